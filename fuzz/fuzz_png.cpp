// PNG reader: the input follows the 8-byte PNG signature.
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes = WithMagic({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}, data, size);
    Picture picture;
    std::string error;
    const bool ok = picture_codecs::DecodePng(bytes.data(), bytes.size(), picture, error, kFuzzMaxPixels);
    CheckDecoded(ok, picture, error);
    return 0;
}
