// The libjpeg and OpenJPEG writers behind the JPEG and JPEG 2000 fixtures, for fixtures that
// choose their own parameters. Kept apart from picture_fixtures.h so that the libraries'
// headers (and their macros) reach only the files that write such pictures.
#pragma once

#include <cstdio>  // before jpeglib.h

#include <jpeglib.h>
#include <openjpeg.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "pictures/picture.h"
#include "support/picture_fixtures.h"

namespace fixtures {

// Chooses the parameters, after libjpeg's defaults for the colour space.
using JpegSetup = std::function<void(jpeg_compress_struct& info)>;
// Fills row `y`: width times components samples.
using JpegRow = std::function<void(std::uint32_t y, std::uint8_t* line)>;

// A JPEG through libjpeg from rows of `components` samples a pixel in `space`.
Bytes CompressJpeg(std::uint32_t width, std::uint32_t height, int components, J_COLOR_SPACE space,
                   const JpegSetup& setup, const JpegRow& row);
// A JPEG through libjpeg of the picture's red, green and blue.
Bytes CompressRgbJpeg(const Picture& picture, const JpegSetup& setup);

// Fills component `component`'s width times height samples, row by row. Called for the
// components in order.
using Jpeg2000Fill = std::function<void(int component, OPJ_INT32* samples)>;
// Changes the encoder's parameters after the lossless, single-layer ones.
using Jpeg2000Setup = std::function<void(opj_cparameters_t& settings)>;

// A codestream through OpenJPEG of `components` unsigned components (three: sRGB, else grey)
// of `precision` bits.
Bytes EncodeJpeg2000(std::uint32_t width, std::uint32_t height, int components, int precision,
                     const Jpeg2000Fill& fill, const Jpeg2000Setup& setup);

// The picture of a codestream: unsigned components of `Precision` bits on the reference grid
// from (X0, Y0) to (X1, Y1) (excluded), one for each entry of Sampling: the component's
// sample spacing across (dx) and down (dy). Component c has the samples of the grid points
// that are multiples of its spacing, Jpeg2000ComponentSize of them.
struct Jpeg2000Grid {
    std::uint32_t X0 = 0;
    std::uint32_t Y0 = 0;
    std::uint32_t X1 = 16;
    std::uint32_t Y1 = 16;
    int Precision = 8;
    std::vector<std::array<std::uint32_t, 2>> Sampling = {{1, 1}};
};
// Width and height of component c's sample plane.
std::array<std::uint32_t, 2> Jpeg2000ComponentSize(const Jpeg2000Grid& grid, std::size_t c);

// A codestream through OpenJPEG of the grid's components, filled in order; `setup` chooses
// the coding after the lossless, single-layer defaults (tiles, tile grid origin, layers,
// SOP and EPH markers in csty, ...).
Bytes EncodeJpeg2000(const Jpeg2000Grid& grid, const Jpeg2000Fill& fill, const Jpeg2000Setup& setup);

// Where the packet headers of a codestream are kept.
enum class PacketHeaders {
    InPackets,    // each before its packet's data, as OpenJPEG writes them
    MainHeader,   // all in the main header's PPM markers
    TileHeaders,  // in PPT markers, in the header of their tile-part
};
// The codestream with its packet headers moved to `where`. OpenJPEG's encoder writes them only
// in the packets, so they are taken out here: the codestream must have been written with SOP
// and EPH markers (csty 0x06), which mark where each header starts and ends (the bytes FF 91
// and FF 92 cannot occur inside a header or a packet's data). The EPH markers go with the
// headers, the SOP markers stay with the data.
Bytes MovePacketHeaders(const Bytes& j2k, PacketHeaders where);

// The codestream with `columns` tile columns and `rows` tile rows more at the start of its tile
// grid, left out (no tile-part of theirs follows): SIZ's image offset and tile grid origin
// become (x0, y0) and (tileX0, tileY0), and every tile-part is renumbered. The codestream is
// valid when the added tiles hold no samples, and the components keep their samples when the
// new offsets round up to the same first sample on every component's grid.
Bytes WithTilesLeftOutBefore(Bytes j2k, std::uint32_t columns, std::uint32_t rows, std::uint32_t x0,
                             std::uint32_t y0, std::uint32_t tileX0, std::uint32_t tileY0);

// The codestream with `bytes` (marker segments, or markers that have none) in its main header
// right after SIZ, before the coding style (COD) that OpenJPEG's encoder writes next.
Bytes WithMainHeaderBytes(const Bytes& j2k, const Bytes& bytes);

}  // namespace fixtures
