// BMP reader: the input follows the "BM" signature. Read as Load Image
// reads it: at the program's own pixel limit (a lower one for run-length pictures, see
// fuzz_common.h), fitted into the working area while decoded.
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes = WithMagic({'B', 'M'}, data, size);
    Picture picture;
    PictureSize file;
    std::string error;
    const bool ok = picture_codecs::DecodePictureFitted(bytes.data(), bytes.size(), FitIntoWorkingArea, picture,
                                                        file, error, FuzzPixelLimit(bytes.data(), bytes.size()));
    CheckFitted(ok, picture, file, error);
    return 0;
}
