// Placeholder until the video-mode palettes land.
#include "palettes/catalogue.h"
void BuildModePalette() {}
void BuildAmigaPalette() {}
void BuildSamCoupePalette() {}
void BuildSamCoupeMode3Palette() {}
void BuildMsx2Palette() {}
void StoreNineBitLattice() {}
