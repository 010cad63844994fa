// Starting a conversion: from the checked palette item to its palette builder and engine.
#pragma once

#include <cstdint>
#include <span>

#include "palettes/catalogue.h"

// Which engine converts with an item's palette.
enum class PaletteEngine { None, Convert, Limited2, Limited4, Limited16, Limited64, Limited256, RgbBits };

// One item of the palette radio group (ids 3..15, 40..98, 200..348).
struct PaletteItem {
    Int Id = 0;
    void (*Prepare)() = nullptr;      // state the item sets before its builder (selectors, titles)
    PaletteBuilder Build = nullptr;   // nullptr: the item has no builder (custom palette) or none yet
    PaletteEngine Engine = PaletteEngine::None;
    Int RandomCount = 0;     // N of a random item, else 0
};

// The 221 palette items, in ascending order of id.
std::span<const PaletteItem> PaletteItems();
const PaletteItem* FindPaletteItem(Int id);
bool IsPaletteItemId(Int id);

// The engine that the last palette item ran (None before any).
PaletteEngine LastEngineRun();

// Zeroes PaletteTable rows 1..512 and every work plane.
void ClearConversionBuffers();
// Builds the palette of one item and runs its engine (what Start Conversion does for the
// checked item). Does nothing for an id outside the palette group.
void RunPaletteItem(Int id);
// Start Conversion: only with a picture loaded; the first checked palette item wins.
void StartConversion();
// The Analysis items 1000..1007.
void RunAnalysisItem(Int item);

// Removes the check mark of every palette item.
void UncheckPaletteItems();
