// Recognition by content and every reader behind it, on the raw input.
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Picture picture;
    std::string error;
    const bool ok = picture_codecs::DecodePictureWithLimit(data, size, picture, error, kFuzzMaxPixels);
    CheckDecoded(ok, picture, error);
    return 0;
}
