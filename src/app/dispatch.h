// Starting a conversion in the main window: from the checked palette item to its palette
// builder and engine, shown in the window. The items themselves are dispatch/palette_items.h.
#pragma once

#include "dispatch/palette_items.h"
#include "state/types.h"

// Builds the palette of one item and runs its engine in the main window. Does nothing for
// an id outside the palette group.
void RunPaletteItem(Int id);
// Start Conversion: only with a picture loaded; the first checked palette item wins.
void StartConversion();
// The Analysis items 1000..1007, shown in the main window.
void RunAnalysisItem(Int item);

// Removes the check mark of every palette item.
void UncheckPaletteItems();
