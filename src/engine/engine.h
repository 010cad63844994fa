// The conversion engines: the generic nearest-entry conversion, the per-channel X-bit RGB
// quantiser and the palette swatch strip. All read and write the program-wide state.
#pragma once

void ConvertImage();
void ConvertRgbBits();
void ShowPaletteStrip();
