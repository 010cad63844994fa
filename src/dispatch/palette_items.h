// The palette items of the " Convert to... " menu and the Analysis items, without the window:
// each item's state, palette builder and engine, run on the program state with a display that
// may be nullptr. The main window's Start Conversion (app/dispatch.h) runs these with its own
// display; a conversion without a window runs them with none.
#pragma once

#include <span>

#include "engine/engine.h"
#include "palettes/catalogue.h"
#include "state/types.h"

// Which engine converts with an item's palette.
enum class PaletteEngine { None, Convert, Limited2, Limited4, Limited16, Limited64, Limited256, RgbBits };

// One item of the palette radio group (ids 3..15, 40..98, 200..348).
struct PaletteItem {
    Int Id = 0;
    void (*Prepare)() = nullptr;      // state the item sets before its builder (selectors, titles)
    PaletteBuilder Build = nullptr;   // nullptr: the item has no builder (custom palette) or none yet
    PaletteEngine Engine = PaletteEngine::None;
    Int RandomCount = 0;              // N of a random item, else 0
};

// The 221 palette items, in ascending order of id.
std::span<const PaletteItem> PaletteItems();
const PaletteItem* FindPaletteItem(Int id);
bool IsPaletteItemId(Int id);

// The engine that the last palette item ran (None before any).
PaletteEngine LastEngineRun();

// Zeroes PaletteTable rows 1..512 and every work plane.
void ClearConversionBuffers();

// Builds the palette of one item and runs its engine, showing it on `display`: what Start
// Conversion does for the checked item. Does nothing for an id outside the palette group.
// When memory runs out in a pass, the conversion stops with the title "Conversion to <title>
// failed" and the notice, and the converted picture and its flags stay as they were (as
// FinishConversion keeps them when the converted picture cannot be had).
void RunPaletteItem(Int id, ConversionDisplay* display);

// One of the Analysis items 1000..1007: DominantCount, the lattice palette and the analysis
// (1000, 1004, 1006, 1003) or the conversion to the dominant colours (1001, 1005, 1007, 1002).
// Does nothing for any other id. When memory runs out in a pass it stops as RunPaletteItem
// does, with the title "Analysis failed" or "Conversion failed".
void RunAnalysisItem(Int item, ConversionDisplay* display);
