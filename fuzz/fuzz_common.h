// Shared by the fuzz targets: the pixel limit they decode with, the fit of Load Image, and
// a helper that puts a format's magic bytes in front of the fuzzer's input so that it
// reaches the codec at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pictures/picture.h"
#include "pictures/picture_codecs.h"

// The program's own limit: the readers must refuse what they cannot afford from the
// headers, before they allocate, and the fuzzer's memory limit (-rss_limit_mb) then
// finds every claim a reader trusts too far.
constexpr std::int64_t kFuzzMaxPixels = kMaxPicturePixels;

// Except for run-length BMPs (compression 1 or 2) and JPEG 2000 codestreams: a stream of a
// few bytes may honestly hold up to 100 million pixels, nearly all of them palette entry 0, or
// of empty code-blocks (165 bytes of codestream hold 40 by 2,293,800 grey pixels), and
// decoding and fitting so many takes longer under the sanitizers than the fuzzer's timeout.
// Those are read at a million pixels here; the largest are read under a memory limit by the
// hostile tables and the reader's tests (tests/pictures/test_hostile_files.cpp).
constexpr std::int64_t kFuzzFewBytesMaxPixels = std::int64_t{1} << 20;

// The pixel limit for a whole input (starting with its magic bytes).
inline std::int64_t FuzzPixelLimit(const std::uint8_t* data, std::size_t size) {
    const bool runLengthBmp = size >= 34 && data[0] == 'B' && data[1] == 'M' && (data[30] == 1 || data[30] == 2) &&
                              data[31] == 0 && data[32] == 0 && data[33] == 0;
    const bool codestream = size >= 4 && data[0] == 0xFF && data[1] == 0x4F && data[2] == 0xFF && data[3] == 0x51;
    return runLengthBmp || codestream ? kFuzzFewBytesMaxPixels : kFuzzMaxPixels;
}

// Fits into 512 by 384 keeping the ratio, as Load Image does, never below one pixel.
inline PictureSize FitIntoWorkingArea(PictureSize file) {
    std::int64_t w = file.Width, h = file.Height;
    const double aspect = static_cast<float>(static_cast<double>(w) / static_cast<double>(h));
    if (w > h) {
        if (w > 512) {
            w = 512;
            h = static_cast<std::int64_t>(512.0 / aspect);
        }
        if (h > 384) {
            h = 384;
            w = static_cast<std::int64_t>(aspect * 384.0);
        }
    } else if (h > 384) {
        h = 384;
        w = static_cast<std::int64_t>(384.0 * aspect);
    }
    return {w < 1 ? 1 : w, h < 1 ? 1 : h};
}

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

// A picture read as Load Image reads it must be fitted, from a file size within the limit,
// and well formed.
inline void CheckFitted(bool ok, const Picture& picture, PictureSize file, const std::string& error) {
    if (ok && (file.Width <= 0 || file.Height <= 0 || file.Width * file.Height > kFuzzMaxPixels ||
               !(FitIntoWorkingArea(file) == PictureSize{picture.Width, picture.Height}))) {
        __builtin_trap();
    }
    CheckDecoded(ok, picture, error);
}
