// The commands of the menu and the buttons whose work lies outside the window shell:
// pictures, palette files, the conversion and the dominant-colour analysis.
#pragma once

#include <cstdint>

// "Load Image ", the "LOAD IMAGE" button and the load placeholder.
void LoadSourceImage();
// "Save Converted Image " and the "SAVE IMAGE" button.
void SaveConvertedImage();
// "Load Palette ".
void LoadPaletteFile();
// "Save Current Palette ".
void SavePaletteFile();
// "Start Conversion " and the "START CONVERSION" button.
void StartConversion();
// The eight items of the Analysis menu, 1000..1007.
void RunAnalysisItem(std::int64_t item);
