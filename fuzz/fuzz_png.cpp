// PNG reader: the input follows the 8-byte PNG signature. Read as Load Image
// reads it: at the program's own pixel limit, fitted into the working area while decoded.
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes = WithMagic({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}, data, size);
    Picture picture;
    PictureSize file;
    std::string error;
    const bool ok = picture_codecs::DecodePictureFitted(bytes.data(), bytes.size(), FitIntoWorkingArea, picture,
                                                        file, error, kFuzzMaxPixels);
    CheckFitted(ok, picture, file, error);
    return 0;
}
