// The file commands: Load Image, Save Converted Image, Load Palette, Save Current Palette.
#pragma once

#include <string>

#include "pictures/working_size.h"

void LoadSourceImage();
void SaveConvertedImage();
void LoadPaletteFile();
void SavePaletteFile();

// Where a save writes: the typed name when it exists as a file or already ends in the
// extension (compared without case), else the name with the extension appended.
std::string SaveTarget(const std::string& typedName, const std::string& extension);
