/*
 * Binds the palette and analysis runners to the main window's display. The start and uncheck
 * commands walk menu ids 3..348, skipping any id that is not a palette item.
 */
#include "app/dispatch.h"

#include "app/conversion_window.h"
#include "window/gui.h"
#include "state/state.h"

void RunPaletteItem(Int id) { RunPaletteItem(id, &MainWindowDisplay()); }

void StartConversion() {
    if (State.ImageLoaded != 1) return;
    // Ids are tried in ascending order, so the lowest checked palette id is the one run.
    for (Int id = 3; id <= 348; ++id) {
        if (!IsPaletteItemId(id)) continue;
        if (IsMenuItemChecked(id)) {
            RunPaletteItem(id);
            return;
        }
    }
}

void RunAnalysisItem(Int item) { RunAnalysisItem(item, &MainWindowDisplay()); }

void UncheckPaletteItems() {
    for (Int id = 3; id <= 348; ++id) {
        if (IsPaletteItemId(id)) SetMenuItemChecked(id, false);
    }
}
