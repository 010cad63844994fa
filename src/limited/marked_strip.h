// The palette strip of the limited-colour conversions: every entry of the palette as a
// swatch, the entries chosen by the ranking drawn 4 pixels lower than the others.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "state/types.h"

// One row of the marked strip's layout table (exact palette sizes only, no ranges).
struct MarkedStripRow {
    Int ImageWidth = 0;
    Int ImageHeight = 0;
    Int Step = 0;
    Int FirstX = 0;
    bool Bordered = false;
};

// Where one swatch goes: entry j, image j + 2 of ImageWidth by ImageHeight, view 4002 + j
// at (X, Y), created with a sunken border or without, with the requested size (which the
// view replaces by its image's size).
struct MarkedSwatch {
    Int Entry = 0;
    Int X = 0;
    Int Y = 0;
    Int ImageWidth = 0;
    Int ImageHeight = 0;
    Int RequestedWidth = 0;
    Int RequestedHeight = 0;
    bool Bordered = false;
};

// The row for N entries as the member reading `placesRead` places (4, 16, 64 or 256)
// draws it; nothing when N is not a row of the table.
std::optional<MarkedStripRow> FindMarkedStripRow(Int n, Int placesRead);

// Whether the member reading `placesRead` places lowers chosen entries in the row for N.
bool MarkedStripLowersRow(Int n, Int placesRead);

// The swatches of the marked strip for N entries; `places` are the places 1..M of
// DominantIndex that the member reads. Empty when N is not a row of the table.
std::vector<MarkedSwatch> LayOutMarkedStrip(Int n, Int placesRead, std::span<const Int> places);
