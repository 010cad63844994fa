// Recognition by content and every reader behind it, on the raw input: once whole, as the
// interface images are read, and once fitted into the working area while decoded, as Load
// Image reads a file.
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::int64_t maxPixels = FuzzPixelLimit(data, size);
    Picture picture;
    std::string error;
    const bool ok = picture_codecs::DecodePictureWithLimit(data, size, picture, error, maxPixels);
    CheckDecoded(ok, picture, error);
    Picture fitted;
    PictureSize file;
    std::string fittedError;
    const bool fittedOk = picture_codecs::DecodePictureFitted(data, size, FitIntoWorkingArea, fitted, file,
                                                              fittedError, maxPixels);
    CheckFitted(fittedOk, fitted, file, fittedError);
    // The two reads agree on what they accept.
    if (ok != fittedOk) __builtin_trap();
    return 0;
}
