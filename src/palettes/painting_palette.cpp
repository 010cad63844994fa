/*
 * Stores a painting palette under the painter's name at 1024 by 768, with its rows taken from the
 * lattice.
 */
#include "palettes/painting_palette.h"

#include <string>

#include "palettes/catalogue.h"
#include "state/state.h"

void StoreArtPalette(const PaintingPalette& painting) {
    SetPaletteHeader(std::string(painting.Painter), 1024, 768, static_cast<Int>(painting.Entries.size()));
    StoreLatticeEntries(painting.Entries);
}
