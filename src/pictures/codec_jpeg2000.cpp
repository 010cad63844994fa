// Reader of raw JPEG 2000 codestreams on OpenJPEG, from memory.
#include <openjpeg.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <vector>

#include "pictures/picture_codecs.h"

namespace picture_codecs {
namespace {

struct MemoryStream {
    const std::uint8_t* Data = nullptr;
    std::size_t Size = 0;
    std::size_t Position = 0;
};

OPJ_SIZE_T StreamRead(void* buffer, OPJ_SIZE_T count, void* user) {
    auto* s = static_cast<MemoryStream*>(user);
    const std::size_t left = s->Size - s->Position;
    if (left == 0) return static_cast<OPJ_SIZE_T>(-1);
    const std::size_t n = std::min<std::size_t>(count, left);
    std::memcpy(buffer, s->Data + s->Position, n);
    s->Position += n;
    return n;
}

OPJ_OFF_T StreamSkip(OPJ_OFF_T count, void* user) {
    auto* s = static_cast<MemoryStream*>(user);
    if (count < 0) {
        const std::size_t back = static_cast<std::size_t>(-(count + 1)) + 1;
        if (back > s->Position) return -1;
        s->Position -= back;
        return count;
    }
    const std::size_t left = s->Size - s->Position;
    const std::size_t n = std::min<std::size_t>(static_cast<std::uint64_t>(count), left);
    s->Position += n;
    return static_cast<OPJ_OFF_T>(n);
}

OPJ_BOOL StreamSeek(OPJ_OFF_T position, void* user) {
    auto* s = static_cast<MemoryStream*>(user);
    if (position < 0 || static_cast<std::uint64_t>(position) > s->Size) return OPJ_FALSE;
    s->Position = static_cast<std::size_t>(position);
    return OPJ_TRUE;
}

void QuietMessage(const char*, void*) {}

// OpenJPEG reports its failed allocations as errors; they make the reason.
void NoteError(const char* message, void* user) {
    if (message != nullptr && (std::strstr(message, "memory") != nullptr || std::strstr(message, "alloc") != nullptr)) {
        *static_cast<bool*>(user) = true;
    }
}

// ---- the codestream's own account of itself, read before OpenJPEG acts on it ------------
//
// OpenJPEG allocates from what the headers claim: coding parameters for every tile and
// component while it reads the main header, and for each tile structures for every code-block
// and precinct of every resolution, whatever the picture's data holds. The walk below reads
// the image and tile size (SIZ), the coding styles (COD, COC) and every tile-part (SOT), so
// that the memory is known, and a tile that is missing or cut is found, before any of that.

constexpr std::uint32_t kMaxTiles = 65535;  // the format's limit
// OpenJPEG's structures, measured with a margin: the main header's coding parameters and the
// decoder's record of each component, coding parameters per tile and per component of each
// tile, and the decoding structures of a code-block and of a precinct.
constexpr std::int64_t kComponentParameterBytes = 2048;
constexpr std::int64_t kTileParameterBytes = 10 << 10;
constexpr std::int64_t kTileComponentParameterBytes = 1536;
constexpr std::int64_t kCodeBlockBytes = 512;
constexpr std::int64_t kPrecinctBytes = 256;

struct Jp2Component {
    int Precision = 8;
    std::uint32_t Dx = 1;
    std::uint32_t Dy = 1;
};

// The coding style of one component: decomposition levels, code-block size and precincts.
struct Jp2Coding {
    bool Set = false;
    int Levels = 5;
    int BlockWidthLog = 6;
    int BlockHeightLog = 6;
    std::array<std::uint8_t, 33> PrecinctLogs{};  // width in the low nibble, height in the high
};

struct Jp2Tile {
    bool Seen = false;
    bool Transform = false;  // multiple-component transform
    int Layers = 0;          // 0: as the main header says
    int Order = -1;          // progression order; -1: as the main header says
    Jp2Coding Cod;
    std::vector<Jp2Coding> Coc;  // one per component, made at the tile's first COC
    std::uint64_t DataBytes = 0;  // after SOD, in all its tile-parts
};

struct Jp2Layout {
    std::uint32_t X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
    std::uint32_t TileX0 = 0, TileY0 = 0, TileWidth = 0, TileHeight = 0;
    std::uint32_t TilesAcross = 0, TilesDown = 0;
    std::vector<Jp2Component> Components;
    bool Transform = false;
    int Layers = 1;
    int Order = 0;               // progression order of the main header's COD
    bool PackedHeaders = false;  // packet headers in PPM or PPT markers, away from the data
    Jp2Coding Cod;
    std::vector<Jp2Coding> Coc;  // one per component
    std::vector<Jp2Tile> Tiles;
};

// Unsupported: samples of more than 31 bits (the format allows 38), which OpenJPEG cannot hold.
enum class Jp2Walk { Ok, Damaged, TooLarge, Unsupported, OutOfMemory };

std::uint32_t Be16(const std::uint8_t* p) { return (static_cast<std::uint32_t>(p[0]) << 8) | p[1]; }
std::uint32_t Be32(const std::uint8_t* p) { return (Be16(p) << 16) | Be16(p + 2); }

std::int64_t CeilDiv(std::int64_t a, std::int64_t b) { return (a + b - 1) / b; }
std::int64_t CeilShift(std::int64_t a, int n) { return (a + (std::int64_t{1} << n) - 1) >> n; }

// SPcod / SPcoc: levels, code-block size, style, transform, then precinct sizes when the
// style byte says so. False when the values are out of the format's range.
bool ReadCodingStyle(const std::uint8_t* p, std::size_t length, bool precincts, Jp2Coding& coding) {
    if (length < 5) return false;
    coding.Set = true;
    coding.Levels = p[0];
    coding.BlockWidthLog = p[1] + 2;
    coding.BlockHeightLog = p[2] + 2;
    if (coding.Levels > 32 || coding.BlockWidthLog > 10 || coding.BlockHeightLog > 10 ||
        coding.BlockWidthLog + coding.BlockHeightLog > 12) {
        return false;
    }
    coding.PrecinctLogs.fill(0xFF);
    if (precincts) {
        if (length < 5 + static_cast<std::size_t>(coding.Levels) + 1) return false;
        for (int r = 0; r <= coding.Levels; ++r) coding.PrecinctLogs[static_cast<std::size_t>(r)] = p[5 + r];
    }
    return true;
}

// One COD or COC marker segment (after its length), into the main or a tile's styles. Every
// component's COC is kept: OpenJPEG builds its structures for every component, decoded or not.
// A COD gives its style to every component of its header (the main one or the tile's), as
// OpenJPEG reads it: a COC that came before it in that header no longer counts.
bool ReadCodingMarker(std::uint32_t marker, const std::uint8_t* p, std::size_t length, std::size_t components,
                      bool& transform, int& layers, int& order, Jp2Coding& cod, std::vector<Jp2Coding>& coc) {
    if (marker == 0xFF52) {  // COD: Scod, progression, layers, transform, SPcod
        if (length < 5) return false;
        for (Jp2Coding& earlier : coc) earlier.Set = false;
        order = p[1];
        layers = static_cast<int>(Be16(p + 2));
        if (layers == 0 || order > 4) return false;
        transform = p[4] != 0;
        return ReadCodingStyle(p + 5, length - 5, (p[0] & 1) != 0, cod);
    }
    // COC: component (one byte, two from 257 components on), Scoc, SPcoc
    const std::size_t indexBytes = components < 257 ? 1 : 2;
    if (length < indexBytes + 1) return false;
    const std::uint32_t component = indexBytes == 1 ? p[0] : Be16(p);
    if (component >= components) return false;
    coc.resize(components);
    return ReadCodingStyle(p + indexBytes + 1, length - indexBytes - 1, (p[indexBytes] & 1) != 0, coc[component]);
}

// A tile's area on the reference grid: its cell of the tile grid within the picture.
struct Jp2Rect {
    std::int64_t X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
};

Jp2Rect TileRect(const Jp2Layout& layout, std::size_t t) {
    const std::int64_t p = static_cast<std::int64_t>(t % layout.TilesAcross);
    const std::int64_t q = static_cast<std::int64_t>(t / layout.TilesAcross);
    return {std::max<std::int64_t>(layout.TileX0 + p * layout.TileWidth, layout.X0),
            std::max<std::int64_t>(layout.TileY0 + q * layout.TileHeight, layout.Y0),
            std::min<std::int64_t>(layout.TileX0 + (p + 1) * layout.TileWidth, layout.X1),
            std::min<std::int64_t>(layout.TileY0 + (q + 1) * layout.TileHeight, layout.Y1)};
}

// Whether some component has a sample in the tile: a sample lies on each multiple of the
// component's steps (dx, dy) of the grid.
bool TileHoldsSamples(const Jp2Layout& layout, std::size_t t) {
    const Jp2Rect r = TileRect(layout, t);
    for (const Jp2Component& comp : layout.Components) {
        if (CeilDiv(r.X0, comp.Dx) < CeilDiv(r.X1, comp.Dx) && CeilDiv(r.Y0, comp.Dy) < CeilDiv(r.Y1, comp.Dy)) {
            return true;
        }
    }
    return false;
}

Jp2Walk WalkCodestream(const std::uint8_t* data, std::size_t size, std::int64_t maxPixels, std::int64_t budget,
                       Jp2Layout& layout, std::string& error) {
    // SIZ follows SOC: Lsiz, Rsiz, the image and tile grid, Csiz, 3 bytes per component.
    if (size < 42) return Jp2Walk::Damaged;
    const std::uint8_t* siz = data + 4;
    const std::size_t sizLength = Be16(siz);
    const std::size_t components = Be16(siz + 36);
    if (components < 1 || components > 16384 || sizLength != 38 + 3 * components || 4 + sizLength > size) {
        return Jp2Walk::Damaged;
    }
    layout.X1 = Be32(siz + 4);
    layout.Y1 = Be32(siz + 8);
    layout.X0 = Be32(siz + 12);
    layout.Y0 = Be32(siz + 16);
    layout.TileWidth = Be32(siz + 20);
    layout.TileHeight = Be32(siz + 24);
    layout.TileX0 = Be32(siz + 28);
    layout.TileY0 = Be32(siz + 32);
    if (layout.X1 <= layout.X0 || layout.Y1 <= layout.Y0 || layout.TileWidth == 0 || layout.TileHeight == 0 ||
        layout.TileX0 > layout.X0 || layout.TileY0 > layout.Y0 ||
        std::uint64_t{layout.TileX0} + layout.TileWidth <= layout.X0 ||
        std::uint64_t{layout.TileY0} + layout.TileHeight <= layout.Y0) {
        return Jp2Walk::Damaged;
    }
    if (!CheckPictureSize(std::int64_t{layout.X1} - layout.X0, std::int64_t{layout.Y1} - layout.Y0, maxPixels,
                          error)) {
        return Jp2Walk::TooLarge;
    }
    const std::uint64_t across = CeilDiv(std::int64_t{layout.X1} - layout.TileX0, layout.TileWidth);
    const std::uint64_t down = CeilDiv(std::int64_t{layout.Y1} - layout.TileY0, layout.TileHeight);
    if (across * down > kMaxTiles) return Jp2Walk::Damaged;
    layout.TilesAcross = static_cast<std::uint32_t>(across);
    layout.TilesDown = static_cast<std::uint32_t>(down);
    // The coding parameters OpenJPEG keeps for every tile and component, before anything else.
    // (They also bound our own: a style per component of each tile with COC markers.)
    const std::int64_t tiles = static_cast<std::int64_t>(across * down);
    if (static_cast<std::int64_t>(components) * kComponentParameterBytes +
            tiles * (kTileParameterBytes + static_cast<std::int64_t>(components) * kTileComponentParameterBytes) >
        budget) {
        return Jp2Walk::OutOfMemory;
    }
    try {
        layout.Components.resize(components);
        layout.Coc.resize(components);
        layout.Tiles.resize(static_cast<std::size_t>(tiles));
    } catch (const std::bad_alloc&) {
        return Jp2Walk::OutOfMemory;
    }
    for (std::size_t c = 0; c < components; ++c) {
        const std::uint8_t* p = siz + 38 + 3 * c;
        Jp2Component& comp = layout.Components[c];
        comp.Precision = (p[0] & 0x7F) + 1;
        comp.Dx = p[1];
        comp.Dy = p[2];
        if (comp.Dx == 0 || comp.Dy == 0) return Jp2Walk::Damaged;
        if (comp.Precision > 31) return Jp2Walk::Unsupported;
    }

    // The main header, up to the first tile-part.
    std::size_t at = 4 + sizLength;
    for (;;) {
        if (at + 4 > size) return Jp2Walk::Damaged;
        const std::uint32_t marker = Be16(data + at);
        if (marker == 0xFF90) break;
        if (marker >= 0xFF30 && marker <= 0xFF3F) {  // a marker without a segment
            at += 2;
            continue;
        }
        const std::size_t length = Be16(data + at + 2);
        if ((marker & 0xFF00) != 0xFF00 || length < 2 || length > size - at - 2) return Jp2Walk::Damaged;
        if ((marker == 0xFF52 || marker == 0xFF53) &&
            !ReadCodingMarker(marker, data + at + 4, length - 2, components, layout.Transform, layout.Layers,
                              layout.Order, layout.Cod, layout.Coc)) {
            return Jp2Walk::Damaged;
        }
        if (marker == 0xFF60) layout.PackedHeaders = true;
        at += 2 + length;
    }
    if (!layout.Cod.Set) return Jp2Walk::Damaged;

    // The tile-parts: SOT (Isot, Psot, TPsot, TNsot), the tile-part header up to SOD, data.
    while (at + 2 <= size && Be16(data + at) == 0xFF90) {
        if (at + 12 > size || Be16(data + at + 2) != 10) return Jp2Walk::Damaged;
        const std::uint32_t index = Be16(data + at + 4);
        const std::uint64_t partLength = Be32(data + at + 6);
        if (index >= tiles) return Jp2Walk::Damaged;
        // A length of 0 marks the last tile-part, which runs to the end of the codestream.
        const std::size_t end = partLength == 0 ? size : at + static_cast<std::size_t>(partLength);
        if (partLength != 0 && (partLength < 14 || partLength > size - at)) return Jp2Walk::Damaged;
        Jp2Tile& tile = layout.Tiles[index];
        if (!tile.Seen) {
            tile.Seen = true;
            tile.Transform = layout.Transform;
        }
        std::size_t p = at + 12;
        for (;;) {
            if (p + 2 > end) return Jp2Walk::Damaged;
            const std::uint32_t marker = Be16(data + p);
            if (marker == 0xFF93) {  // SOD: the data follows
                tile.DataBytes += end - p - 2;
                break;
            }
            if (p + 4 > end) return Jp2Walk::Damaged;
            const std::size_t length = Be16(data + p + 2);
            if ((marker & 0xFF00) != 0xFF00 || length < 2 || length > end - p - 2) return Jp2Walk::Damaged;
            try {
                if ((marker == 0xFF52 || marker == 0xFF53) &&
                    !ReadCodingMarker(marker, data + p + 4, length - 2, components, tile.Transform, tile.Layers,
                                      tile.Order, tile.Cod, tile.Coc)) {
                    return Jp2Walk::Damaged;
                }
            } catch (const std::bad_alloc&) {
                return Jp2Walk::OutOfMemory;
            }
            if (marker == 0xFF61) layout.PackedHeaders = true;
            p += 2 + length;
        }
        if (partLength == 0) break;
        at = end;
    }
    // A tile that holds samples must have come: without it the codestream was cut, or its
    // header claims more tiles than it has. A tile that holds none (a strip of the grid
    // between a subsampled component's samples) may be left out, and OpenJPEG reads the
    // codestream without it.
    for (std::size_t t = 0; t < layout.Tiles.size(); ++t) {
        if (!layout.Tiles[t].Seen && TileHoldsSamples(layout, t)) return Jp2Walk::Damaged;
    }
    return Jp2Walk::Ok;
}

// The style OpenJPEG uses for a component of a tile: the tile's COC, the tile's COD, the
// main COC, the main COD, the first one present.
const Jp2Coding& CodingOf(const Jp2Layout& layout, const Jp2Tile& tile, std::size_t component) {
    if (component < tile.Coc.size() && tile.Coc[component].Set) return tile.Coc[component];
    if (tile.Cod.Set) return tile.Cod;
    if (component < layout.Coc.size() && layout.Coc[component].Set) return layout.Coc[component];
    return layout.Cod;
}

// A side of a region of the reference grid on a component's grid at a resolution `shift`
// levels below the full one.
struct Span {
    std::int64_t Begin = 0;
    std::int64_t End = 0;
};

Span ComponentSpan(std::int64_t begin, std::int64_t end, std::uint32_t step, int shift) {
    return {CeilShift(CeilDiv(begin, step), shift), CeilShift(CeilDiv(end, step), shift)};
}

// The precincts of resolution r are 2^these grid cells of the resolution across and down
// (2^15, the format's largest, when the coding style gives none).
int PrecinctWidthLog(const Jp2Coding& coding, int r) {
    const std::uint8_t logs = coding.PrecinctLogs[static_cast<std::size_t>(r)];
    return logs == 0xFF ? 15 : logs & 0x0F;
}

int PrecinctHeightLog(const Jp2Coding& coding, int r) {
    const std::uint8_t logs = coding.PrecinctLogs[static_cast<std::size_t>(r)];
    return logs == 0xFF ? 15 : logs >> 4;
}

// Cells of a grid of 2^log that meet [begin, end).
std::int64_t Cells(std::int64_t begin, std::int64_t end, int log) {
    if (end <= begin) return 0;
    return CeilShift(end, log) - (begin >> log);
}

struct Jp2Plan {
    int Reduce = 0;
    std::array<OPJ_UINT32, 3> Decoded{};  // the components to decode; DecodedCount 0: all
    OPJ_UINT32 DecodedCount = 0;
    std::int64_t Memory = 0;
};

// What OpenJPEG builds for one component of one tile, at every resolution (the structures
// do not shrink with a reduced resolution), whether the component is decoded or not:
// code-blocks, precincts of each band, and precincts of each resolution (one packet each in
// every layer).
struct Jp2Count {
    std::int64_t Blocks = 0;
    std::int64_t BandPrecincts = 0;
    std::int64_t Precincts = 0;
};

Jp2Count CountTileComponent(const Jp2Layout& layout, std::size_t t, std::size_t c) {
    const Jp2Tile& tile = layout.Tiles[t];
    const Jp2Coding& coding = CodingOf(layout, tile, c);
    const Jp2Component& comp = layout.Components[c];
    const Jp2Rect rect = TileRect(layout, t);
    const std::int64_t cx0 = CeilDiv(rect.X0, comp.Dx), cx1 = CeilDiv(rect.X1, comp.Dx);
    const std::int64_t cy0 = CeilDiv(rect.Y0, comp.Dy), cy1 = CeilDiv(rect.Y1, comp.Dy);
    Jp2Count count;
    for (int r = 0; r <= coding.Levels; ++r) {
        const int shift = coding.Levels - r;
        const int precinctW = PrecinctWidthLog(coding, r);
        const int precinctH = PrecinctHeightLog(coding, r);
        const std::int64_t precincts = Cells(CeilShift(cx0, shift), CeilShift(cx1, shift), precinctW) *
                                       Cells(CeilShift(cy0, shift), CeilShift(cy1, shift), precinctH);
        count.Precincts += precincts;
        // Code-blocks never cross a precinct: in a band they are at most half a precinct.
        const int blockW = std::max(0, std::min(coding.BlockWidthLog, r == 0 ? precinctW : precinctW - 1));
        const int blockH = std::max(0, std::min(coding.BlockHeightLog, r == 0 ? precinctH : precinctH - 1));
        if (r == 0) {
            count.Blocks += Cells(CeilShift(cx0, shift), CeilShift(cx1, shift), blockW) *
                            Cells(CeilShift(cy0, shift), CeilShift(cy1, shift), blockH);
            count.BandPrecincts += precincts;
            continue;
        }
        // The three detail bands of this level: high-pass across, down, or both.
        const int level = shift + 1;
        const std::int64_t half = std::int64_t{1} << (level - 1);
        for (int band = 1; band <= 3; ++band) {
            const std::int64_t ox = band & 1 ? half : 0;
            const std::int64_t oy = band & 2 ? half : 0;
            count.Blocks += Cells(CeilShift(cx0 - ox, level), CeilShift(cx1 - ox, level), blockW) *
                            Cells(CeilShift(cy0 - oy, level), CeilShift(cy1 - oy, level), blockH);
        }
        count.BandPrecincts += 3 * precincts;
    }
    return count;
}

// ---- the packets OpenJPEG reads ---------------------------------------------------------------
//
// A tile's data holds one packet for each layer and each precinct its progression visits, and
// every packet takes at least a byte (its header's first bit says whether it is empty).
//
// The layer- and resolution-first progressions (LRCP, RLCP) visit every precinct of every
// resolution of every component. The position-driven ones (RPCL, PCRL, CPRL) are walked by
// OpenJPEG, when it writes and when it reads, across the tile's area on the reference grid:
// from the tile's left edge, then at each multiple of a step, the least precinct width in grid
// units (dx times 2^(precinct width log + levels below)) of all components (RPCL, PCRL) or of
// the one component (CPRL); a precinct is taken where the walk lands on its left edge, and the
// first one also at the tile's edge when it starts before it. The same down. When the
// components' sampling steps are no powers of two of each other (5 and 4, say), the walk
// never lands on some precinct edges, and those packets are neither written nor read. The
// count below follows that walk, with OpenJPEG's own limits on its 32-bit arithmetic (a
// resolution whose numbers would overflow is skipped).

constexpr std::uint64_t kUint32Max = 0xFFFFFFFFu;
constexpr std::uint64_t kInt32Max = 0x7FFFFFFFu;

// The walk's step across (or down) for one component: the least of dx * 2^(precinct log +
// levels below) over its resolutions that fit in 32 bits; 0 when none does.
std::uint64_t WalkStep(const Jp2Coding& coding, std::uint32_t sampling, bool across) {
    std::uint64_t step = 0;
    for (int r = 0; r <= coding.Levels; ++r) {
        const int log = (across ? PrecinctWidthLog(coding, r) : PrecinctHeightLog(coding, r)) + coding.Levels - r;
        if (log >= 32 || sampling > (kUint32Max >> log)) continue;
        const std::uint64_t candidate = std::uint64_t{sampling} << log;
        step = step == 0 ? candidate : std::min(step, candidate);
    }
    return step;
}

std::uint64_t Gcd(std::uint64_t a, std::uint64_t b) {
    while (b != 0) {
        const std::uint64_t r = a % b;
        a = b;
        b = r;
    }
    return a;
}

// Precincts the walk takes across (or down) one resolution: the tile spans [t0, t1) of the
// grid, the resolution's samples are `unit` grid units apart, its precincts 2^log samples.
std::int64_t PrecinctsWalked(std::int64_t t0, std::int64_t t1, std::uint64_t unit, int log, std::uint64_t step) {
    const std::uint64_t edge = unit << log;  // a precinct's width in grid units (checked to fit)
    const std::uint64_t first = static_cast<std::uint64_t>(CeilDiv(t0, static_cast<std::int64_t>(unit)));
    std::int64_t count = first % (std::uint64_t{1} << log) != 0 ? 1 : 0;  // starts before the tile
    if (static_cast<std::uint64_t>(t0) % edge == 0) ++count;              // starts at its edge
    const std::uint64_t lcm = edge / Gcd(edge, step) * step;              // < 2^63: edge < 2^31
    count += static_cast<std::int64_t>((static_cast<std::uint64_t>(t1) - 1) / lcm - static_cast<std::uint64_t>(t0) / lcm);
    return count;
}

// Packets of one component of a tile in each layer, as OpenJPEG reads them in `order`; the
// steps are the position walk's (unused for LRCP and RLCP).
std::int64_t PacketsOf(const Jp2Layout& layout, std::size_t t, std::size_t c, int order, std::uint64_t stepX,
                       std::uint64_t stepY) {
    const Jp2Coding& coding = CodingOf(layout, layout.Tiles[t], c);
    const Jp2Component& comp = layout.Components[c];
    const Jp2Rect rect = TileRect(layout, t);
    const std::int64_t cx0 = CeilDiv(rect.X0, comp.Dx), cx1 = CeilDiv(rect.X1, comp.Dx);
    const std::int64_t cy0 = CeilDiv(rect.Y0, comp.Dy), cy1 = CeilDiv(rect.Y1, comp.Dy);
    const bool byPosition = order >= 2;
    std::int64_t packets = 0;
    for (int r = 0; r <= coding.Levels; ++r) {
        const int shift = coding.Levels - r;
        const int logW = PrecinctWidthLog(coding, r);
        const int logH = PrecinctHeightLog(coding, r);
        const std::int64_t across = Cells(CeilShift(cx0, shift), CeilShift(cx1, shift), logW);
        const std::int64_t down = Cells(CeilShift(cy0, shift), CeilShift(cy1, shift), logH);
        if (!byPosition || across == 0 || down == 0) {
            packets += across * down;
            continue;
        }
        if (stepX == 0 || stepY == 0 || shift >= 32) continue;
        const std::uint64_t unitX = std::uint64_t{comp.Dx} << shift;
        const std::uint64_t unitY = std::uint64_t{comp.Dy} << shift;
        if (unitX > kInt32Max || unitY > kInt32Max || logW + shift >= 31 || logH + shift >= 31 ||
            (unitX << logW) > kUint32Max || (unitY << logH) > kUint32Max) {
            continue;
        }
        packets += PrecinctsWalked(rect.X0, rect.X1, unitX, logW, stepX) *
                   PrecinctsWalked(rect.Y0, rect.Y1, unitY, logH, stepY);
    }
    return packets;
}

// Whether each tile's data holds a byte for each packet OpenJPEG will read from it. A tile
// with fewer bytes was cut, or its header lies about the picture's size. Not counted: packet
// headers kept in PPM or PPT markers. (Progression order changes, POC markers, are not
// followed: the order of the coding style is.)
bool PacketsFitTheData(const Jp2Layout& layout) {
    if (layout.PackedHeaders) return true;
    const std::size_t components = layout.Components.size();
    for (std::size_t t = 0; t < layout.Tiles.size(); ++t) {
        const Jp2Tile& tile = layout.Tiles[t];
        if (!tile.Seen) continue;  // a tile left out holds no samples
        const int order = tile.Order >= 0 ? tile.Order : layout.Order;
        // RPCL and PCRL walk with one step for all components.
        std::uint64_t stepX = 0;
        std::uint64_t stepY = 0;
        for (std::size_t c = 0; order != 4 && c < components; ++c) {
            const Jp2Coding& coding = CodingOf(layout, tile, c);
            const std::uint64_t x = WalkStep(coding, layout.Components[c].Dx, true);
            const std::uint64_t y = WalkStep(coding, layout.Components[c].Dy, false);
            if (x != 0) stepX = stepX == 0 ? x : std::min(stepX, x);
            if (y != 0) stepY = stepY == 0 ? y : std::min(stepY, y);
        }
        std::int64_t packets = 0;
        for (std::size_t c = 0; c < components; ++c) {
            if (order == 4) {  // CPRL: each component its own step; OpenJPEG stops at one without
                const Jp2Coding& coding = CodingOf(layout, tile, c);
                stepX = WalkStep(coding, layout.Components[c].Dx, true);
                stepY = WalkStep(coding, layout.Components[c].Dy, false);
                if (stepX == 0 || stepY == 0) break;
            }
            packets += PacketsOf(layout, t, c, order, stepX, stepY);
        }
        const std::int64_t layers = tile.Layers > 0 ? tile.Layers : layout.Layers;
        if (static_cast<std::uint64_t>(layers * packets) > tile.DataBytes) return false;
    }
    return true;
}

// Chooses the decoded components and the smallest resolution reduction within the budget:
// OpenJPEG's parameters and structures (for every component: leaving one undecoded spares
// only its samples), its sample planes (int32) at the reduced size, a tile's planes when
// there are several tiles, the data it copies (what the tile-parts hold after their SOD: the
// bytes after the last tile-part, such as padding behind the end marker, are never copied),
// and our picture. OpenJPEG refuses a reduction that any component, decoded or not, has not
// the levels for.
bool PlanJpeg2000(const Jp2Layout& layout, std::int64_t budget, Jp2Plan& plan) {
    const std::size_t components = layout.Components.size();
    bool transform = layout.Transform;
    for (const Jp2Tile& tile : layout.Tiles) transform = transform || tile.Transform;
    // Grey (with alpha or more) or the first three as red, green and blue. OpenJPEG undoes a
    // colour transform only when it decodes every component.
    std::size_t used = components >= 3 ? 3 : 1;
    if (used < components && !transform) {
        for (std::size_t c = 0; c < used; ++c) plan.Decoded[c] = static_cast<OPJ_UINT32>(c);
        plan.DecodedCount = static_cast<OPJ_UINT32>(used);
    } else {
        used = components;
    }
    const std::size_t tiles = layout.Tiles.size();
    int maxReduce = 32;
    const std::int64_t perTile =
        kTileParameterBytes + static_cast<std::int64_t>(components) * kTileComponentParameterBytes;
    std::int64_t fixed = static_cast<std::int64_t>(components) * kComponentParameterBytes +
                         static_cast<std::int64_t>(tiles) * perTile;
    for (const Jp2Tile& tile : layout.Tiles) fixed += static_cast<std::int64_t>(tile.DataBytes);
    std::int64_t largestTile = 0;
    for (std::size_t t = 0; t < tiles; ++t) {
        std::int64_t structures = 0;
        for (std::size_t c = 0; c < components; ++c) {
            maxReduce = std::min(maxReduce, CodingOf(layout, layout.Tiles[t], c).Levels);
            const Jp2Count count = CountTileComponent(layout, t, c);
            structures += count.Blocks * kCodeBlockBytes + count.BandPrecincts * kPrecinctBytes;
        }
        largestTile = std::max(largestTile, structures);
    }
    fixed += largestTile;
    for (int r = 0; r <= maxReduce; ++r) {
        std::int64_t memory = fixed;
        for (std::size_t c = 0; c < used; ++c) {
            const Jp2Component& comp = layout.Components[c];
            const Span x = ComponentSpan(layout.X0, layout.X1, comp.Dx, r);
            const Span y = ComponentSpan(layout.Y0, layout.Y1, comp.Dy, r);
            memory += (x.End - x.Begin) * (y.End - y.Begin) * 4;
            if (tiles > 1) {  // a tile's planes, besides the picture's (a tile is no larger than it)
                const Span tx = ComponentSpan(0, std::min(layout.TileWidth, layout.X1 - layout.X0), comp.Dx, r);
                const Span ty = ComponentSpan(0, std::min(layout.TileHeight, layout.Y1 - layout.Y0), comp.Dy, r);
                memory += (tx.End + 1) * (ty.End + 1) * 4;
            }
        }
        const std::int64_t width = CeilShift(layout.X1, r) - CeilShift(layout.X0, r);
        const std::int64_t height = CeilShift(layout.Y1, r) - CeilShift(layout.Y0, r);
        memory += width * height * 4;  // our picture
        if (memory <= budget) {
            plan.Reduce = r;
            plan.Memory = memory;
            return true;
        }
    }
    return false;
}


// A sample of `precision` bits at 8 bits: signed samples moved up by half their range, then
// more bits cut off, or fewer stretched to the whole range with rounding.
std::uint32_t EightBits(std::int64_t v, int precision, bool isSigned) {
    if (isSigned) v += std::int64_t{1} << (precision - 1);
    const std::int64_t top = (std::int64_t{1} << precision) - 1;
    v = std::clamp<std::int64_t>(v, 0, top);
    if (precision > 8) return static_cast<std::uint32_t>(v >> (precision - 8));
    if (precision < 8) return static_cast<std::uint32_t>((v * 255 + top / 2) / top);
    return static_cast<std::uint32_t>(v);
}

// One component's sample at picture pixel (x, y), scaled to 0..255. The picture is on the
// reference grid reduced by `reduce` resolution levels, starting at `gridX0`, `gridY0`; the
// component may be subsampled: its samples cover dx by dy pixels of that grid, the first at
// `originX`, `originY` of its own grid. A component without samples in the picture reads 0.
std::uint32_t Sample(const opj_image_comp_t& comp, std::int64_t gridX0, std::int64_t gridY0, std::int64_t originX,
                     std::int64_t originY, std::int64_t x, std::int64_t y) {
    std::int64_t v = 0;
    if (comp.w > 0 && comp.h > 0) {
        std::int64_t cx = (gridX0 + x) / comp.dx - originX;
        std::int64_t cy = (gridY0 + y) / comp.dy - originY;
        cx = std::clamp<std::int64_t>(cx, 0, static_cast<std::int64_t>(comp.w) - 1);
        cy = std::clamp<std::int64_t>(cy, 0, static_cast<std::int64_t>(comp.h) - 1);
        v = comp.data[static_cast<std::size_t>(cy) * comp.w + static_cast<std::size_t>(cx)];
    }
    return EightBits(v, static_cast<int>(comp.prec), comp.sgnd != 0);
}

// ---- Y, Cb, Cr with subsampled chroma --------------------------------------------------------
//
// Three components, the second and third (Cb, Cr) halved across (4:2:2) or across and down
// (4:2:0) and the first (Y) not, are the Y'CbCr of video and cameras. They become red, green and
// blue as OpenJPEG's command-line decoder (opj_decompress) makes them from a raw codestream,
// to the last bit: its own rounding of the sYCC matrix, in float and double as it computes it;
// each chroma sample for two luma samples across (and the two rows of a pair for 4:2:0), walked
// through the chroma plane as it walks; and its edges: where the picture starts at an odd column
// of the grid the first column takes chroma 0 (in the lower row of a 4:2:0 pair, the row's
// first chroma sample), where it starts at an odd row the first row (4:2:0) takes chroma 0,
// and a last odd column past the chroma plane's width takes chroma 0. (Chroma 0 is the far
// end of the range, not neutral: that is how opj_decompress shows those edges.) Where its walk
// would read past the chroma plane (only at a reduced resolution) the chroma is 0 too.

bool IsSubsampledYcc(const opj_image_t& image, std::size_t components) {
    if (components != 3) return false;
    const opj_image_comp_t* c = image.comps;
    return c[0].dx == 1 && c[0].dy == 1 && c[1].dx == 2 && c[2].dx == 2 &&
           ((c[1].dy == 2 && c[2].dy == 2) || (c[1].dy == 1 && c[2].dy == 1));
}

// Where each luma sample finds its chroma in opj_decompress's walk: an index into the chroma
// planes (of ChromaWidth samples a row), or -1 for chroma 0. The picture and the chroma planes
// have the sizes opj_decompress gives them; at a reduced resolution OpenJPEG's own planes may
// be a row or column larger, with the same first sample.
struct ChromaWalk {
    bool HalvedDown = false;  // 4:2:0
    bool OddX = false;        // the picture starts at an odd column of the grid
    bool OddY = false;        // ... an odd row (4:2:0 only)
    std::int64_t LoopWidth = 0;   // luma columns after an odd first one
    std::int64_t LoopHeight = 0;  // luma rows after an odd first one
    std::int64_t ChromaWidth = 0;
    std::int64_t RowAdvance = 0;  // chroma samples passed for each row (pair of rows for 4:2:0)

    ChromaWalk(const opj_image_t& image, std::int64_t lumaWidth, std::int64_t lumaHeight, std::int64_t chromaWidth) {
        HalvedDown = image.comps[1].dy == 2;
        OddX = (image.x0 & 1u) != 0;
        OddY = HalvedDown && (image.y0 & 1u) != 0;
        LoopWidth = lumaWidth - (OddX ? 1 : 0);
        LoopHeight = lumaHeight - (OddY ? 1 : 0);
        ChromaWidth = chromaWidth;
        RowAdvance = LoopWidth / 2 + ((LoopWidth & 1) != 0 && (LoopWidth - 1) / 2 < ChromaWidth ? 1 : 0);
    }

    std::int64_t Index(std::int64_t x, std::int64_t y) const {
        std::int64_t rowStart = y * RowAdvance;
        bool lowerOfPair = false;
        if (HalvedDown) {
            if (OddY && y == 0) return -1;
            const std::int64_t k = y - (OddY ? 1 : 0);
            const std::int64_t paired = LoopHeight & ~std::int64_t{1};
            rowStart = (std::min(k, paired) / 2) * RowAdvance;
            lowerOfPair = k < paired && (k & 1) != 0;
        }
        if (OddX && x == 0) return lowerOfPair ? rowStart : -1;
        const std::int64_t j = x - (OddX ? 1 : 0);
        if (j >= (LoopWidth & ~std::int64_t{1}) && j / 2 == ChromaWidth) return -1;
        return rowStart + j / 2;
    }
};

// opj_decompress's sycc_to_rgb: Cb and Cr centred on half the range, the matrix in its own
// float and double arithmetic, each result truncated and clamped to the precision's range.
void YccToRgb(std::int64_t offset, std::int64_t top, std::int64_t y, std::int64_t cb, std::int64_t cr,
              std::int64_t rgb[3]) {
    cb -= offset;
    cr -= offset;
    const double fcb = static_cast<double>(static_cast<float>(cb));
    const double fcr = static_cast<double>(static_cast<float>(cr));
    rgb[0] = y + static_cast<std::int64_t>(static_cast<int>(1.402 * fcr));
    rgb[1] = y - static_cast<std::int64_t>(static_cast<int>(0.344 * fcb + 0.714 * fcr));
    rgb[2] = y + static_cast<std::int64_t>(static_cast<int>(1.772 * fcb));
    for (int i = 0; i < 3; ++i) rgb[i] = std::clamp<std::int64_t>(rgb[i], 0, top);
}

}  // namespace

bool LooksLikeJpeg2000(const std::uint8_t* data, std::size_t size) {
    return size >= 4 && data[0] == 0xFF && data[1] == 0x4F && data[2] == 0xFF && data[3] == 0x51;
}

bool DecodeJpeg2000(const std::uint8_t* data, std::size_t size, Picture& out, std::string& error,
                    std::int64_t maxPixels) {
    return DecodeJpeg2000WithBudget(data, size, out, error, maxPixels, kDecodeMemoryBudget);
}

bool DecodeJpeg2000WithBudget(const std::uint8_t* data, std::size_t size, Picture& out, std::string& error,
                              std::int64_t maxPixels, std::int64_t memoryBudget) {
    if (!LooksLikeJpeg2000(data, size)) {
        error = kNotAPicture;
        return false;
    }
    Jp2Layout layout;
    switch (WalkCodestream(data, size, maxPixels, memoryBudget, layout, error)) {
        case Jp2Walk::Ok:
            break;
        case Jp2Walk::TooLarge:
            return false;  // error set
        case Jp2Walk::Damaged:
            error = kDamaged;
            return false;
        case Jp2Walk::Unsupported:  // the one kind the walk refuses
            error = kJpeg2000TooPrecise;
            return false;
        case Jp2Walk::OutOfMemory:
            error = kOutOfMemory;
            return false;
    }
    if (!PacketsFitTheData(layout)) {
        error = kDamaged;
        return false;
    }
    Jp2Plan plan;
    if (!PlanJpeg2000(layout, memoryBudget, plan)) {
        error = kOutOfMemory;
        return false;
    }
    // The picture on the reference grid reduced by plan.Reduce levels.
    const std::int64_t gridX0 = CeilShift(layout.X0, plan.Reduce);
    const std::int64_t gridY0 = CeilShift(layout.Y0, plan.Reduce);
    const std::int64_t width = CeilShift(layout.X1, plan.Reduce) - gridX0;
    const std::int64_t height = CeilShift(layout.Y1, plan.Reduce) - gridY0;

    MemoryStream memory{data, size, 0};
    opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE);
    opj_codec_t* codec = opj_create_decompress(OPJ_CODEC_J2K);
    opj_image_t* image = nullptr;
    bool ok = false;
    bool outOfMemory = false;
    error = kDamaged;
    Picture picture;

    if (stream && codec) {
        opj_stream_set_user_data(stream, &memory, nullptr);
        opj_stream_set_user_data_length(stream, size);
        opj_stream_set_read_function(stream, StreamRead);
        opj_stream_set_skip_function(stream, StreamSkip);
        opj_stream_set_seek_function(stream, StreamSeek);
        opj_set_info_handler(codec, QuietMessage, nullptr);
        opj_set_warning_handler(codec, QuietMessage, nullptr);
        opj_set_error_handler(codec, NoteError, &outOfMemory);

        opj_dparameters_t parameters;
        opj_set_default_decoder_parameters(&parameters);
        parameters.cp_reduce = static_cast<OPJ_UINT32>(plan.Reduce);
        if (opj_setup_decoder(codec, &parameters) && opj_decoder_set_strict_mode(codec, OPJ_TRUE) &&
            opj_read_header(stream, codec, &image) && image) {
            const bool sameLayout = image->x0 == layout.X0 && image->y0 == layout.Y0 && image->x1 == layout.X1 &&
                                    image->y1 == layout.Y1 && image->numcomps == layout.Components.size() &&
                                    image->comps != nullptr;
            if (!sameLayout) {
                error = kDamaged;
            } else if (plan.DecodedCount > 0 &&
                       !opj_set_decoded_components(codec, plan.DecodedCount, plan.Decoded.data(), OPJ_FALSE)) {
                error = kDamaged;
            } else if (!opj_decode(codec, stream, image) || !opj_end_decompress(codec, stream)) {
                error = outOfMemory ? kOutOfMemory : kDamaged;
            } else if (AllocatePicture(picture, width, height, error)) {
                // Grey (with or without alpha) or the first three components as red, green, blue,
                // or Y, Cb, Cr made red, green and blue.
                const OPJ_UINT32 colours = image->numcomps >= 3 ? 3 : 1;
                bool complete = image->numcomps >= 1;
                for (OPJ_UINT32 c = 0; complete && c < colours; ++c) {
                    const opj_image_comp_t& comp = image->comps[c];
                    const bool empty = comp.w == 0 || comp.h == 0;
                    if ((!empty && !comp.data) || comp.dx < 1 || comp.dy < 1 || comp.prec < 1 || comp.prec > 31) {
                        complete = false;
                    }
                }
                const bool ycc = complete && IsSubsampledYcc(*image, layout.Components.size());
                bool drawn = complete;
                std::int64_t chromaWidth = 0;
                std::int64_t chromaHeight = 0;
                if (ycc) {
                    // The chroma planes' size at this resolution, as opj_decompress has them.
                    const opj_image_comp_t* c = image->comps;
                    chromaWidth =
                        CeilShift(CeilDiv(layout.X1, 2), plan.Reduce) - CeilShift(CeilDiv(layout.X0, 2), plan.Reduce);
                    chromaHeight = CeilShift(CeilDiv(layout.Y1, c[1].dy), plan.Reduce) -
                                   CeilShift(CeilDiv(layout.Y0, c[1].dy), plan.Reduce);
                    drawn = c[0].w >= width && c[0].h >= height &&
                            (chromaWidth * chromaHeight == 0 || (c[1].w >= chromaWidth && c[1].h >= chromaHeight &&
                                                                 c[2].w >= chromaWidth && c[2].h >= chromaHeight));
                }
                if (!drawn) {
                    error = kDamaged;
                } else if (ycc) {
                    const opj_image_comp_t* comps = image->comps;
                    const int precision = static_cast<int>(comps[0].prec);
                    const bool isSigned = comps[0].sgnd != 0;
                    const std::int64_t offset = std::int64_t{1} << (precision - 1);
                    const std::int64_t top = (std::int64_t{1} << precision) - 1;
                    const ChromaWalk walk(*image, width, height, chromaWidth);
                    const std::int64_t chromaSamples = chromaWidth * chromaHeight;
                    for (std::int64_t y = 0; y < height; ++y) {
                        for (std::int64_t x = 0; x < width; ++x) {
                            const std::int64_t at = walk.Index(x, y);
                            std::int64_t cb = 0;
                            std::int64_t cr = 0;
                            if (at >= 0 && at < chromaSamples) {
                                const std::int64_t row = at / chromaWidth;
                                const std::int64_t column = at % chromaWidth;
                                cb = comps[1].data[static_cast<std::size_t>(row * comps[1].w + column)];
                                cr = comps[2].data[static_cast<std::size_t>(row * comps[2].w + column)];
                            }
                            std::int64_t rgb[3];
                            YccToRgb(offset, top, comps[0].data[static_cast<std::size_t>(y * comps[0].w + x)], cb, cr,
                                     rgb);
                            picture.At(x, y) = PackColor(EightBits(rgb[0], precision, isSigned),
                                                         EightBits(rgb[1], precision, isSigned),
                                                         EightBits(rgb[2], precision, isSigned));
                        }
                    }
                } else {
                    const opj_image_comp_t* channel[3] = {&image->comps[0], &image->comps[colours == 3 ? 1 : 0],
                                                          &image->comps[colours == 3 ? 2 : 0]};
                    std::int64_t originX[3];
                    std::int64_t originY[3];
                    for (int i = 0; i < 3; ++i) {
                        originX[i] = CeilShift(CeilDiv(layout.X0, channel[i]->dx), plan.Reduce);
                        originY[i] = CeilShift(CeilDiv(layout.Y0, channel[i]->dy), plan.Reduce);
                    }
                    for (std::int64_t y = 0; y < height; ++y) {
                        for (std::int64_t x = 0; x < width; ++x) {
                            std::uint32_t rgb[3];
                            for (int i = 0; i < 3; ++i) {
                                rgb[i] = Sample(*channel[i], gridX0, gridY0, originX[i], originY[i], x, y);
                            }
                            picture.At(x, y) = PackColor(rgb[0], rgb[1], rgb[2]);
                        }
                    }
                }
                if (drawn) {
                    if (plan.Reduce > 0) {
                        picture.FileWidth = std::int64_t{layout.X1} - layout.X0;
                        picture.FileHeight = std::int64_t{layout.Y1} - layout.Y0;
                    }
                    ok = true;
                }
            }
        } else if (outOfMemory) {
            error = kOutOfMemory;
        }
    }
    if (image) opj_image_destroy(image);
    if (codec) opj_destroy_codec(codec);
    if (stream) opj_stream_destroy(stream);
    if (!ok) return false;
    out = std::move(picture);
    return true;
}

}  // namespace picture_codecs
