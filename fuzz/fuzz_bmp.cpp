// BMP reader: the input follows the "BM" signature.
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes = WithMagic({'B', 'M'}, data, size);
    Picture picture;
    std::string error;
    const bool ok = picture_codecs::DecodeBmp(bytes.data(), bytes.size(), picture, error, kFuzzMaxPixels);
    CheckDecoded(ok, picture, error);
    return 0;
}
