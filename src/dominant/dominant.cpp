// Placeholder until the dominant-colour analysis lands.
#include "dominant/dominant.h"
void BuildDominantCubePalette() {}
void AnalyzeDominantColors() {}
void ConvertToDominantColors() {}
