// JPEG and JPEG 2000 files for the readers' limits: honest pictures written through libjpeg
// and OpenJPEG or marker by marker, and the same with headers that lie.
#pragma once

#include <cstdint>
#include <vector>

#include "pictures/picture.h"

namespace fixtures {

using Bytes = std::vector<std::uint8_t>;

enum class JpegScans {
    Interleaved,    // baseline: one scan of all components
    PerComponent,   // sequential, one scan for each component
    Progressive,    // libjpeg's usual progression of 10 scans
};
// A colour JPEG through libjpeg (YCbCr, 2x2 subsampled chroma).
Bytes MakeColourJpeg(const Picture& picture, JpegScans scans, int quality = 95);

// A four-component JPEG from C, M, Y, K samples (4 bytes a pixel, as given), stored as CMYK
// or converted by libjpeg to YCCK. libjpeg adds Adobe's marker to both unless told not to.
Bytes MakeCmykJpeg(std::uint32_t width, std::uint32_t height, const Bytes& cmyk, bool ycck, bool adobeMarker);

// A progressive JPEG written marker by marker: `components` (1, 3 or 4) full-size
// components, every sample mid-grey; one DC scan per component in `dcScansOf` (all when
// empty: component numbers from 1), then `acScans` AC scans (coefficients 1..63, the
// components in turn), each one run of end-of-block codes. Every scan is complete and small,
// so that huge pictures and many scans take few bytes.
Bytes MakeFlatProgressiveJpeg(std::uint16_t width, std::uint16_t height, int components, int acScans,
                              const std::vector<int>& dcScansOf = {});

// The JPEG with its frame header changed to claim another size.
Bytes JpegClaiming(Bytes jpeg, std::uint16_t width, std::uint16_t height);

// The JPEG's entropy-coded data is cut at `fraction` of the file; with `endMarker` the
// 2-byte end marker is put back after the cut.
Bytes CutJpeg(const Bytes& jpeg, double fraction, bool endMarker);

// The bytes of a JPEG up to (not including) its scan number `scan` (from 1), without end marker.
Bytes JpegBeforeScan(const Bytes& jpeg, int scan);

struct Jpeg2000Spec {
    std::uint32_t Width = 16;
    std::uint32_t Height = 16;
    int Components = 3;
    std::uint32_t TileWidth = 0;  // 0: one tile
    std::uint32_t TileHeight = 0;
    int Resolutions = 3;
    int CodeBlock = 64;  // side of the code-blocks
    int Precinct = 0;    // side of the precincts at every resolution; 0: the default
    bool Noisy = true;   // noisy samples, else flat
    bool ColourTransform = true;  // OpenJPEG's choice (on from three components), or off
};
// A lossless codestream through OpenJPEG.
Bytes MakeJpeg2000Codestream(const Jpeg2000Spec& spec);

// The codestream with its image size (SIZ) changed, and its tile size when not 0.
Bytes Jpeg2000Claiming(Bytes j2k, std::uint32_t width, std::uint32_t height, std::uint32_t tileWidth = 0,
                       std::uint32_t tileHeight = 0);

}  // namespace fixtures
