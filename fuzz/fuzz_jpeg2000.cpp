// JPEG 2000 codestream reader: the input follows the SOC and SIZ markers FF 4F FF 51.
// Decoded with the program's own pixel limit and memory budget: the reader must keep to
// its budget whatever a header claims, and the fuzzer is to find where it does not.
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes = WithMagic({0xFF, 0x4F, 0xFF, 0x51}, data, size);
    Picture picture;
    std::string error;
    const bool ok = picture_codecs::DecodeJpeg2000(bytes.data(), bytes.size(), picture, error);
    CheckDecoded(ok, picture, error, kMaxPicturePixels);
    return 0;
}
