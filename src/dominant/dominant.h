// The picture's own dominant colours, found against the 512-colour lattice.
#pragma once

void BuildDominantCubePalette();
void AnalyzeDominantColors();
void ConvertToDominantColors();
