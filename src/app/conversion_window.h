// The main window's side of a conversion: the status fields, the palette strips, the
// progress bar and the title bar during the passes, the converted picture's view with its
// fit to the native resolution, and the state markers. The engines reach these through
// MainWindowDisplay(); the file commands use the status fields and the strip directly.
#pragma once

#include <string>

#include "app/ids.h"
#include "engine/engine.h"
#include "state/types.h"

// The display through which the engines show a conversion in the main window.
ConversionDisplay& MainWindowDisplay();

// Writes the three status fields under the pictures: the path (200), the file and working
// sizes (199) and " To:  " followed by `paletteTitle` (198).
void WriteStatusFields(const std::string& paletteTitle);

// Hides the converted placeholder and writes the status fields with the palette title.
void ShowConversionStatus();

// The swatch strip of the current palette at y 460 (PaletteCount, PaletteTable, RgbBitsMode).
void ShowPaletteStrip();

// The strip of a limited-colour conversion: every entry of the palette as a swatch, the
// entries named in DominantIndex places 1..placesRead (4, 16, 64 or 256) drawn 4 pixels lower.
void ShowPaletteStripMarked(Int placesRead);

// Beginning of a pass: the progress bar (control 100, 0..100) created anew and shown.
void BeginPassProgress();

// After pixel column x of a pass: ProgressPercent, the bar and the main window's title
// (label, percentage, " %"). The window is touched only when what it shows changes. A picture
// one column wide shows 0 % and then 100 %.
void ShowPassProgress(const std::string& label, Int x);

// The end of the passes: the progress bar hidden and, unless `title` is empty, the title.
void EndPassProgress(const std::string& title);

// The display fit of ConvertedImage to the native size (menu items 25 and 103),
// ConvertedView, and the four state markers.
void ShowConvertedImage();
