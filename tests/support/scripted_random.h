// Scripted random draws for the tests.
#pragma once

#include <cstdint>
#include <functional>

// Every later draw of RandomBetween and RandomUpTo calls `source(low, high)` with
// low <= high. An empty function restores the program's generator.
void SetRandomSourceForTesting(std::function<std::int64_t(std::int64_t, std::int64_t)> source);
