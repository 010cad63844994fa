// Placeholder until the random palettes land.
#include "palettes/catalogue.h"
void BuildRandomPalette() {}
void BuildRandomMonoPalette() {}
void BuildRandomGreyPalette() {}
