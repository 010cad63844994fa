// The picture's own dominant colours, found against the 512-colour lattice.
#pragma once

#include "engine/engine.h"

void BuildDominantCubePalette();
void AnalyzeDominantColors(ConversionDisplay* display = nullptr);
void ConvertToDominantColors(ConversionDisplay* display = nullptr);
