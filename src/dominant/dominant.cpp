// Placeholder until the dominant-colour analysis lands.
#include "dominant/dominant.h"
void AnalyzeDominantColors() {}
void ConvertToDominantColors() {}
