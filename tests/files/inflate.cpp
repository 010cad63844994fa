#include "files/inflate.h"

#include <zlib.h>

bool InflateExactly(const std::vector<std::uint8_t>& stream, std::size_t size, std::vector<std::uint8_t>& out) {
    out.assign(size + 1, 0);  // one byte more shows a stream that is too long
    uLongf got = static_cast<uLongf>(out.size());
    const int rc = uncompress(out.data(), &got, stream.data(), static_cast<uLong>(stream.size()));
    if (rc != Z_OK || got != size) return false;
    out.resize(size);
    return true;
}
