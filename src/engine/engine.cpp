// Placeholder until the engine lands.
#include "engine/engine.h"
void ConvertImage() {}
void ConvertRgbBits() {}
void ShowPaletteStrip() {}
