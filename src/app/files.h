// The file commands: Load Image, Save Converted Image, Load Palette, Save Current Palette.
#pragma once

#include <string>

#include "platform/picture.h"

void LoadSourceImage();
void SaveConvertedImage();
void LoadPaletteFile();
void SavePaletteFile();

// The working size of a picture of the given file size: with keepAspect the ratio is kept
// and nothing is enlarged (fitting into 512 by 384), otherwise every picture becomes 512 by
// 384. Never gives a side of 0.
struct WorkingSize {
    long long Width;
    long long Height;
};
WorkingSize FitWorkingSize(long long fileWidth, long long fileHeight, bool keepAspect);
// FitWorkingSize as the picture reader takes it.
SizeChooser FitChooser(bool keepAspect);

// Where a save writes: the typed name when it exists as a file or already ends in the
// extension (compared without case), else the name with the extension appended.
std::string SaveTarget(const std::string& typedName, const std::string& extension);

// Writes a file through a temporary file in the same folder, renamed over the target only
// when complete. `write` fills the temporary path and returns false with a reason on failure.
bool WriteFileSafely(const std::string& target, bool (*write)(const std::string& path, std::string& error),
                     std::string& error);
