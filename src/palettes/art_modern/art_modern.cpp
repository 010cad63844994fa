// Placeholder until the modern painting palettes land.
#include "palettes/catalogue.h"
std::span<const CatalogueEntry> ArtModernCatalogue() { return {}; }
