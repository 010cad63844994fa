// zlib's inflate for the tests, kept apart: zlib.h names a type Byte as the state does.
#pragma once

#include <cstdint>
#include <vector>

// Inflates a whole zlib stream into exactly `size` bytes; false when it does not.
bool InflateExactly(const std::vector<std::uint8_t>& stream, std::size_t size, std::vector<std::uint8_t>& out);
