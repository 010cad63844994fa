// Placeholder until the machine palettes land.
#include "palettes/catalogue.h"
std::span<const CatalogueEntry> MachineCatalogue() { return {}; }
void BuildAmstradCpcPalette() {}
