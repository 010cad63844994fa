// The commands of the menu and the buttons whose work lies outside the window shell:
// pictures and palette files (LoadSourceImage, SaveConvertedImage, LoadPaletteFile,
// SavePaletteFile), the conversion (StartConversion) and the dominant-colour analysis
// (RunAnalysisItem), and the palette choice (UncheckPaletteItems, IsPaletteItemId).
#pragma once

#include "app/dispatch.h"
#include "app/files.h"
