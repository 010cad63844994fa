// Placeholder until the old-master palettes land.
#include "palettes/catalogue.h"
std::span<const CatalogueEntry> ArtMastersCatalogue() { return {}; }
