// Commands still to come; each does nothing yet.
#include "app/commands.h"

void LoadSourceImage() {}
void SaveConvertedImage() {}
void LoadPaletteFile() {}
void SavePaletteFile() {}
void StartConversion() {}
void RunAnalysisItem(std::int64_t) {}
