#include "palettes/painting_palette.h"

#include <string>

#include "state/state.h"
#include "palettes/catalogue.h"

void StoreArtPalette(const PaintingPalette& painting) {
    SetPaletteHeader(std::string(painting.Painter), 1024, 768, static_cast<Int>(painting.Entries.size()));
    StoreLatticeEntries(painting.Entries);
}
