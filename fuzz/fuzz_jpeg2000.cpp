// JPEG 2000 codestream reader: the input follows the SOC and SIZ markers FF 4F FF 51.
// Decoded from memory in the fuzzer's own process, with the fuzzers' pixel limit for
// codestreams (FuzzPixelLimit) and the program's memory budget (the scale it chooses). What
// OpenJPEG allocates besides is bounded only by the fuzzer's limits here; a file is decoded in
// the reader program, which the kernel holds to the budget.
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes = WithMagic({0xFF, 0x4F, 0xFF, 0x51}, data, size);
    const std::int64_t maxPixels = FuzzPixelLimit(bytes.data(), bytes.size());
    Picture picture;
    std::string error;
    const bool ok = picture_codecs::DecodeJpeg2000(bytes.data(), bytes.size(), picture, error, maxPixels);
    CheckDecoded(ok, picture, error, maxPixels);
    return 0;
}
