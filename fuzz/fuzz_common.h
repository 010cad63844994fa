// Shared by the fuzz targets: the pixel limit they decode with, and a helper that puts a
// format's magic bytes in front of the fuzzer's input so that it reaches the codec at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/picture.h"
#include "platform/picture_codecs.h"

// Smaller than the program's 100 million pixels, so that a legitimately huge picture in a
// few bytes (JPEG and JPEG 2000 allow that) stays inside the fuzzer's memory limit.
constexpr std::int64_t kFuzzMaxPixels = std::int64_t{1} << 21;

inline std::vector<std::uint8_t> WithMagic(std::initializer_list<std::uint8_t> magic, const std::uint8_t* data,
                                           std::size_t size) {
    std::vector<std::uint8_t> bytes(magic);
    bytes.insert(bytes.end(), data, data + size);
    return bytes;
}

// A decoded picture must be well formed, and within the pixel limit it was decoded with.
inline void CheckDecoded(bool ok, const Picture& picture, const std::string& error,
                         std::int64_t maxPixels = kFuzzMaxPixels) {
    if (ok) {
        if (picture.Width <= 0 || picture.Height <= 0 || picture.Width * picture.Height > maxPixels ||
            picture.Pixels.size() != static_cast<std::size_t>(picture.Width * picture.Height)) {
            __builtin_trap();
        }
        for (std::uint32_t px : picture.Pixels) {
            if (px > 0xFFFFFFu) __builtin_trap();
        }
    } else if (error.empty()) {
        __builtin_trap();  // every failure carries a reason
    }
}
