// Placeholder until the game and scheme palettes land.
#include "palettes/catalogue.h"
std::span<const CatalogueEntry> GameSchemeCatalogue() { return {}; }
