// Placeholder until the film palettes land.
#include "palettes/catalogue.h"
std::span<const CatalogueEntry> MovieCatalogue() { return {}; }
