// Placeholder until limited-colour conversion lands.
#include "limited/limited.h"
void ConvertLimited2() {}
void ConvertLimited4() {}
void ConvertLimited16() {}
void ConvertLimited64() {}
void ConvertLimited256() {}
