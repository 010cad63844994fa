// JPEG reader: the input follows the start-of-image marker FF D8 and the next marker's FF.
// Decoded with the program's own pixel limit and memory budget: the reader must keep to
// its budget whatever a header claims, and the fuzzer is to find where it does not.
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes = WithMagic({0xFF, 0xD8, 0xFF}, data, size);
    Picture picture;
    std::string error;
    const bool ok = picture_codecs::DecodeJpeg(bytes.data(), bytes.size(), picture, error);
    CheckDecoded(ok, picture, error, kMaxPicturePixels);
    return 0;
}
