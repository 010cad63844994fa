// Reader of raw JPEG 2000 codestreams on OpenJPEG. The decoding is written once over a byte
// source: it runs in this process for data in memory, and in the reader program
// (mosswick-read-jpeg2000, jpeg2000_reader_main.cpp) for a file, where the kernel holds its
// memory to the budget (jpeg2000_process.cpp).
//
// What OpenJPEG allocates follows the headers in ways no outside account keeps up with
// (structures for every precinct and code-block of every resolution, every component and
// tile; a record of every marker segment), so none is attempted here. The codestream is
// walked only for what names a true reason (a missing tile that holds samples, samples over
// 31 bits, the pixel limit) and for what chooses the scale: the sample planes of the decoded
// components and our picture must fit the budget, at the least reduction OpenJPEG allows.
#include <openjpeg.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "pictures/jpeg2000_pixels.h"
#include "pictures/jpeg2000_reader.h"
#include "pictures/picture_codecs.h"

namespace picture_codecs {
namespace jpeg2000 {
namespace {

// ---- OpenJPEG's stream, over the byte source: the file is read in pieces as it asks -------

struct SourceStream {
    ByteSource* Source = nullptr;
    std::uint64_t Size = 0;
    std::uint64_t Position = 0;
};

OPJ_SIZE_T StreamRead(void* buffer, OPJ_SIZE_T count, void* user) {
    auto* s = static_cast<SourceStream*>(user);
    const std::uint64_t left = s->Size - s->Position;
    if (left == 0) return static_cast<OPJ_SIZE_T>(-1);
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, left));
    const std::size_t got = s->Source->ReadAt(s->Position, static_cast<std::uint8_t*>(buffer), n);
    if (got == 0) return static_cast<OPJ_SIZE_T>(-1);
    s->Position += got;
    return got;
}

OPJ_OFF_T StreamSkip(OPJ_OFF_T count, void* user) {
    auto* s = static_cast<SourceStream*>(user);
    if (count < 0) {
        const std::uint64_t back = static_cast<std::uint64_t>(-(count + 1)) + 1;
        if (back > s->Position) return -1;
        s->Position -= back;
        return count;
    }
    const std::uint64_t n = std::min<std::uint64_t>(static_cast<std::uint64_t>(count), s->Size - s->Position);
    s->Position += n;
    return static_cast<OPJ_OFF_T>(n);
}

OPJ_BOOL StreamSeek(OPJ_OFF_T position, void* user) {
    auto* s = static_cast<SourceStream*>(user);
    if (position < 0 || static_cast<std::uint64_t>(position) > s->Size) return OPJ_FALSE;
    s->Position = static_cast<std::uint64_t>(position);
    return OPJ_TRUE;
}

void QuietMessage(const char*, void*) {}

// OpenJPEG reports its failed allocations as errors; they make the reason.
void NoteError(const char* message, void* user) {
    if (message != nullptr && (std::strstr(message, "memory") != nullptr || std::strstr(message, "alloc") != nullptr)) {
        *static_cast<bool*>(user) = true;
    }
}

// ---- the walk: the codestream's own account of itself, read before OpenJPEG acts on it ------

// The walk reads the source through a window (SourceWindow) of this size: it takes a few
// bytes of each marker segment, and a codestream of millions of them costs a read of the
// source for each 64 KiB.
constexpr std::size_t kWalkWindowBytes = std::size_t{64} << 10;  // SIZ is at most 49192

constexpr std::uint32_t kMaxTiles = 65535;  // the format's limit

struct Jp2Component {
    int Precision = 8;
    std::uint32_t Dx = 1;
    std::uint32_t Dy = 1;
};

struct Jp2Layout {
    std::uint32_t X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
    std::uint32_t TileX0 = 0, TileY0 = 0, TileWidth = 0, TileHeight = 0;
    std::uint32_t TilesAcross = 0, TilesDown = 0;
    std::vector<Jp2Component> Components;
    bool Transform = false;  // a multiple-component transform in some coding style
    // The fewest decomposition levels of any coding style (COD, COC) of the codestream:
    // OpenJPEG refuses a reduction by as many resolutions as any style it reads has.
    int FewestLevels = 32;
    std::vector<bool> TileSeen;
    // The compressed data OpenJPEG holds at once: the tile-parts of the largest tile (of a
    // single tile, all of them), read whole before the tile is decoded.
    std::uint64_t LargestTileBytes = 0;
};

// Unsupported: samples of more than 31 bits (the format allows 38), which OpenJPEG cannot hold.
enum class Jp2Walk { Ok, Damaged, TooLarge, Unsupported };

std::uint32_t Be16(const std::uint8_t* p) { return (static_cast<std::uint32_t>(p[0]) << 8) | p[1]; }
std::uint32_t Be32(const std::uint8_t* p) { return (Be16(p) << 16) | Be16(p + 2); }

std::int64_t CeilDiv(std::int64_t a, std::int64_t b) { return (a + b - 1) / b; }
std::int64_t CeilShift(std::int64_t a, int n) { return (a + (std::int64_t{1} << n) - 1) >> n; }

// A COD or COC marker segment (after its length): its levels and, for a COD, the transform.
// False when its values are out of the format's range.
bool ReadCodingMarker(std::uint32_t marker, const std::uint8_t* p, std::size_t length, std::size_t components,
                      Jp2Layout& layout) {
    std::size_t style = 0;  // where SPcod / SPcoc start: levels, code-block size, style, wavelet
    if (marker == 0xFF52) {  // COD: Scod, progression, layers, transform, SPcod
        if (length < 5) return false;
        if (Be16(p + 2) == 0 || p[1] > 4) return false;
        if (p[4] != 0) layout.Transform = true;
        style = 5;
    } else {  // COC: component (one byte, two from 257 components on), Scoc, SPcoc
        const std::size_t indexBytes = components < 257 ? 1 : 2;
        if (length < indexBytes + 1) return false;
        const std::uint32_t component = indexBytes == 1 ? p[0] : Be16(p);
        if (component >= components) return false;
        style = indexBytes + 1;
    }
    if (length < style + 5) return false;
    const int levels = p[style];
    const int blockWidthLog = p[style + 1] + 2;
    const int blockHeightLog = p[style + 2] + 2;
    if (levels > 32 || blockWidthLog > 10 || blockHeightLog > 10 || blockWidthLog + blockHeightLog > 12) return false;
    layout.FewestLevels = std::min(layout.FewestLevels, levels);
    return true;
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

// The markers of a header from `at` up to (not past) a marker that ends it: SOT for the main
// header, SOD for a tile-part's (which ends at `end`). Reads the coding styles; false when a
// segment is malformed or runs past the end.
bool WalkHeader(SourceWindow& in, std::uint64_t& at, std::uint64_t end, std::uint32_t stop, std::size_t components,
                bool segmentlessMarkers, Jp2Layout& layout, bool* codSeen) {
    for (;;) {
        const std::uint8_t* head = in.At(at, 2);
        if (head == nullptr || at + 2 > end) return false;
        const std::uint32_t marker = Be16(head);
        if (marker == stop) return true;
        if (segmentlessMarkers && marker >= 0xFF30 && marker <= 0xFF3F) {  // a marker without a segment
            at += 2;
            continue;
        }
        head = in.At(at, 4);
        if (head == nullptr || at + 4 > end) return false;
        const std::uint32_t length = Be16(head + 2);
        if ((marker & 0xFF00) != 0xFF00 || length < 2 || length > end - at - 2) return false;
        if (marker == 0xFF52 || marker == 0xFF53) {
            // The styles' first bytes are all the walk reads of them.
            const std::uint8_t* segment = in.At(at + 4, std::min<std::size_t>(length - 2, 16));
            if (segment == nullptr || !ReadCodingMarker(marker, segment, length - 2, components, layout)) return false;
            if (marker == 0xFF52 && codSeen != nullptr) *codSeen = true;
        }
        at += 2 + length;
    }
}

Jp2Walk WalkCodestream(SourceWindow& in, std::uint64_t size, std::int64_t maxPixels, Jp2Layout& layout,
                       std::string& error) {
    // SIZ follows SOC: Lsiz, Rsiz, the image and tile grid, Csiz, 3 bytes per component.
    const std::uint8_t* siz = in.At(4, 38);
    if (siz == nullptr) return Jp2Walk::Damaged;
    const std::size_t sizLength = Be16(siz);
    const std::size_t components = Be16(siz + 36);
    if (components < 1 || components > 16384 || sizLength != 38 + 3 * components) return Jp2Walk::Damaged;
    siz = in.At(4, sizLength);
    if (siz == nullptr) return Jp2Walk::Damaged;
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
    const std::uint64_t tiles = across * down;
    layout.Components.resize(components);
    layout.TileSeen.assign(static_cast<std::size_t>(tiles), false);
    std::vector<std::uint64_t> tileBytes(static_cast<std::size_t>(tiles), 0);
    for (std::size_t c = 0; c < components; ++c) {
        const std::uint8_t* p = siz + 38 + 3 * c;
        Jp2Component& comp = layout.Components[c];
        comp.Precision = (p[0] & 0x7F) + 1;
        comp.Dx = p[1];
        comp.Dy = p[2];
        if (comp.Dx == 0 || comp.Dy == 0) return Jp2Walk::Damaged;
        if (comp.Precision > 31) return Jp2Walk::Unsupported;
    }

    // The main header, up to the first tile-part; it must give a coding style.
    std::uint64_t at = 4 + sizLength;
    bool mainCod = false;
    if (!WalkHeader(in, at, size, 0xFF90, components, true, layout, &mainCod) || !mainCod) return Jp2Walk::Damaged;

    // The tile-parts: SOT (Isot, Psot, TPsot, TNsot), the tile-part header up to SOD, data.
    for (;;) {
        const std::uint8_t* sot = in.At(at, 2);
        if (sot == nullptr || Be16(sot) != 0xFF90) break;
        sot = in.At(at, 12);
        if (sot == nullptr || Be16(sot + 2) != 10) return Jp2Walk::Damaged;
        const std::uint32_t index = Be16(sot + 4);
        const std::uint64_t partLength = Be32(sot + 6);
        if (index >= tiles) return Jp2Walk::Damaged;
        // A length of 0 marks the last tile-part, which runs to the end of the codestream.
        if (partLength != 0 && (partLength < 14 || partLength > size - at)) return Jp2Walk::Damaged;
        const std::uint64_t end = partLength == 0 ? size : at + partLength;
        layout.TileSeen[index] = true;
        tileBytes[index] += end - at;
        layout.LargestTileBytes = std::max(layout.LargestTileBytes, tileBytes[index]);
        std::uint64_t p = at + 12;
        if (!WalkHeader(in, p, end, 0xFF93, components, false, layout, nullptr)) return Jp2Walk::Damaged;
        if (partLength == 0) break;
        at = end;
    }
    // A tile that holds samples must have come: without it the codestream was cut, or its
    // header claims more tiles than it has. A tile that holds none (a strip of the grid
    // between a subsampled component's samples) may be left out, and OpenJPEG reads the
    // codestream without it.
    for (std::size_t t = 0; t < layout.TileSeen.size(); ++t) {
        if (!layout.TileSeen[t] && TileHoldsSamples(layout, t)) return Jp2Walk::Damaged;
    }
    return Jp2Walk::Ok;
}

// ---- the scale and the components to decode, from the header alone --------------------------

struct Jp2Plan {
    int Reduce = 0;
    std::vector<OPJ_UINT32> Decoded;  // the components to decode; empty: all
};

// A side of the picture on a component's grid at a resolution `shift` levels below the full one.
std::int64_t ComponentSide(std::int64_t begin, std::int64_t end, std::uint32_t step, int shift) {
    return CeilShift(CeilDiv(end, step), shift) - CeilShift(CeilDiv(begin, step), shift);
}

// What the plan counts at `reduce` levels down: the compressed data held at once, the decoded
// components' sample planes (OpenJPEG's, 4 bytes a sample) and our picture (4 bytes a pixel).
std::int64_t PlannedBytes(const Jp2Layout& layout, const Jp2Plan& plan, int reduce) {
    const std::size_t used = plan.Decoded.empty() ? layout.Components.size() : plan.Decoded.size();
    std::int64_t memory = static_cast<std::int64_t>(layout.LargestTileBytes) +
                          (CeilShift(layout.X1, reduce) - CeilShift(layout.X0, reduce)) *
                              (CeilShift(layout.Y1, reduce) - CeilShift(layout.Y0, reduce)) * 4;
    for (std::size_t c = 0; c < used; ++c) {
        const Jp2Component& comp = layout.Components[c];
        memory += ComponentSide(layout.X0, layout.X1, comp.Dx, reduce) *
                  ComponentSide(layout.Y0, layout.Y1, comp.Dy, reduce) * 4;
    }
    return memory;
}

// Grey (with alpha or more) or the first three components as red, green and blue are shown;
// OpenJPEG undoes a colour transform only when it decodes every component. The smallest
// reduction at which what PlannedBytes counts fits the budget, up to the fewest levels of any
// coding style. A first choice from the header's own numbers, not an account of OpenJPEG's
// structures: the limit on the reader's process decides in the end.
bool PlanJpeg2000(const Jp2Layout& layout, std::int64_t budget, Jp2Plan& plan) {
    const std::size_t components = layout.Components.size();
    const std::size_t shown = components >= 3 ? 3 : 1;
    if (shown < components && !layout.Transform) {
        for (std::size_t c = 0; c < shown; ++c) plan.Decoded.push_back(static_cast<OPJ_UINT32>(c));
    }
    for (int r = 0; r <= layout.FewestLevels; ++r) {
        if (PlannedBytes(layout, plan, r) <= budget) {
            plan.Reduce = r;
            return true;
        }
    }
    return false;
}

// The signature box that starts a boxed JPEG 2000 file (.jp2).
constexpr std::uint8_t kJp2Signature[12] = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A};

bool IsCodestream(const std::uint8_t* data, std::size_t size) {
    return size >= 4 && data[0] == 0xFF && data[1] == 0x4F && data[2] == 0xFF && data[3] == 0x51;
}

// The size of the picture that a codestream's SIZ segment states (Xsiz - XOsiz by Ysiz -
// YOsiz), unchecked; 0 by 0 when it cannot be read or is below nothing.
PictureSize StatedSize(ByteSource& source) {
    std::uint8_t siz[24] = {};  // SOC, SIZ's marker, Lsiz and Rsiz, then Xsiz, Ysiz, XOsiz, YOsiz
    if (source.ReadAt(0, siz, sizeof siz) != sizeof siz) return {};
    const std::int64_t width = std::int64_t{Be32(siz + 8)} - Be32(siz + 16);
    const std::int64_t height = std::int64_t{Be32(siz + 12)} - Be32(siz + 20);
    return width > 0 && height > 0 ? PictureSize{width, height} : PictureSize{};
}

// The refusal of a source that is no codestream: a boxed file, or not JPEG 2000 at all.
bool RefuseOtherThanCodestream(ByteSource& source, std::string& error) {
    std::uint8_t head[sizeof kJp2Signature] = {};
    const std::size_t got = source.ReadAt(0, head, sizeof head);
    if (IsCodestream(head, got)) return false;
    error = got == sizeof head && std::memcmp(head, kJp2Signature, sizeof head) == 0 ? kJpeg2000Boxed : kNotAPicture;
    return true;
}

// Memory of our own for the picture, in a Picture.
class PictureTarget final : public PixelTarget {
public:
    explicit PictureTarget(Picture& picture) : picture_(picture) {}
    bool Prepare(std::int64_t width, std::int64_t height, std::int64_t, std::int64_t, std::string& error) override {
        return AllocatePicture(picture_, width, height, error);
    }
    bool Take(const Planes& planes, std::string&) override {
        planes.Draw(0, planes.Height, picture_.Pixels.data());
        return true;
    }
    void Release() override { picture_ = Picture{}; }

private:
    Picture& picture_;
};

// The reasons the reader program may give, by number (0: none).
constexpr const char* kReasons[] = {
    nullptr,       kDamaged,   kOutOfMemory,          kTooLarge,      kEmpty,
    kNotAPicture,  kJpeg2000TooPrecise, kJpeg2000Boxed, kJpeg2000ReaderMissing, kNotReadInFull,
    kJpeg2000DecodingNotStarted, kJpeg2000ReaderLimited,
};

// OpenJPEG shares out the work of one tile at a time among its threads (its code-blocks, its
// wavelet passes): a thread for each 16384 pixels of the largest tile at most. Starting one
// costs more than it saves on a small tile (a 64 by 64 picture loads a third slower on 8
// threads than on one; a 256 by 256 one in a third of the time on 4), and a codestream of many
// small tiles pays that for every tile.
constexpr std::int64_t kPixelsPerThread = 16384;

// The largest tile's pixels at `reduce` levels down.
std::int64_t LargestTilePixels(const Jp2Layout& layout, int reduce) {
    std::int64_t largest = 0;
    for (std::size_t t = 0; t < layout.TileSeen.size(); ++t) {
        const Jp2Rect r = TileRect(layout, t);
        largest = std::max(largest, (CeilShift(r.X1, reduce) - CeilShift(r.X0, reduce)) *
                                        (CeilShift(r.Y1, reduce) - CeilShift(r.Y0, reduce)));
    }
    return largest;
}

// OpenJPEG's threads for a decoding at `reduce`, of up to `threads`.
int TileThreads(const Jp2Layout& layout, int reduce, int threads) {
    return static_cast<int>(
        std::clamp<std::int64_t>(LargestTilePixels(layout, reduce) / kPixelsPerThread, 1, std::max(threads, 1)));
}

// OpenJPEG's threads set whatever the environment says (OPJ_NUM_THREADS, which it reads
// otherwise): none but this one for a single thread, and none but this one too when the
// threads cannot be started (their stacks are within the reader's limit).
bool SetThreads(opj_codec_t* codec, int threads) {
    return (threads > 1 && opj_codec_set_threads(codec, threads)) || opj_codec_set_threads(codec, 0);
}

// The codestream decoded by OpenJPEG at a scale, for a target to draw.
class OpenJpegPlanes final : public Planes {
public:
    OpenJpegPlanes(const opj_image_t& image, const Jp2Layout& layout, int reduce, std::int64_t width,
                   std::int64_t height, int threads)
        : Planes(width, height, threads), image_(image), layout_(layout), reduce_(reduce) {}
    void Draw(std::int64_t firstRow, std::int64_t rows, std::uint32_t* out) const override {
        DrawRowsOnThreads(image_, layout_.Components.size(), layout_.X0, layout_.Y0, reduce_, Width, firstRow, rows,
                          out, Threads);
    }
    bool Grey() const override { return IsGrey(image_); }
    void DrawGrey(std::int64_t firstRow, std::int64_t rows, std::uint8_t* out) const override {
        DrawGreyRowsOnThreads(image_, layout_.X0, layout_.Y0, reduce_, Width, firstRow, rows, out, Threads);
    }

private:
    const opj_image_t& image_;
    const Jp2Layout& layout_;
    int reduce_;
};

// What one decoding at a scale is given: OpenJPEG's threads, and the drawing's at most.
struct AttemptThreads {
    int Decode = 1;
    int Draw = 1;
};

// One decoding at `reduce` levels down into `target`, with OpenJPEG's codec and stream made
// for it; `outOfMemory` says whether it failed for want of memory (OpenJPEG's word, or the
// watch's), `onThreads` whether more than one thread was at work when it failed.
bool DecodeWith(opj_codec_t* codec, opj_stream_t* stream, opj_image_t*& image, const Jp2Layout& layout,
                const Jp2Plan& plan, int reduce, AttemptThreads threads, PixelTarget& target, Decoded& decoded,
                std::string& error, bool& outOfMemory, bool& onThreads) {
    // The picture on the reference grid reduced by `reduce` levels.
    const std::int64_t width = CeilShift(layout.X1, reduce) - CeilShift(layout.X0, reduce);
    const std::int64_t height = CeilShift(layout.Y1, reduce) - CeilShift(layout.Y0, reduce);
    const std::int64_t fileWidth = std::int64_t{layout.X1} - layout.X0;
    const std::int64_t fileHeight = std::int64_t{layout.Y1} - layout.Y0;

    opj_set_info_handler(codec, QuietMessage, nullptr);
    opj_set_warning_handler(codec, QuietMessage, nullptr);
    opj_set_error_handler(codec, NoteError, &outOfMemory);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    parameters.cp_reduce = static_cast<OPJ_UINT32>(reduce);
    // OpenJPEG's threads hold their memory from their start, here, to the codec's end.
    onThreads = threads.Decode > 1;
    if (!opj_setup_decoder(codec, &parameters) || !opj_decoder_set_strict_mode(codec, OPJ_TRUE) ||
        !SetThreads(codec, threads.Decode) || !opj_read_header(stream, codec, &image) || !image) {
        if (outOfMemory) error = kOutOfMemory;
        return false;
    }
    const bool sameLayout = image->x0 == layout.X0 && image->y0 == layout.Y0 && image->x1 == layout.X1 &&
                            image->y1 == layout.Y1 && image->numcomps == layout.Components.size() &&
                            image->comps != nullptr;
    if (!sameLayout || (!plan.Decoded.empty() && !opj_set_decoded_components(
                                                     codec, static_cast<OPJ_UINT32>(plan.Decoded.size()),
                                                     plan.Decoded.data(), OPJ_FALSE))) {
        return false;  // damaged
    }
    // The picture is taken before the decoding: a limit it does not fit shows at once.
    if (!target.Prepare(width, height, fileWidth, fileHeight, error)) {
        outOfMemory = error == kOutOfMemory;
        return false;
    }
    if (!opj_decode(codec, stream, image) || !opj_end_decompress(codec, stream)) {
        error = outOfMemory ? kOutOfMemory : kDamaged;
        return false;
    }
    if (!CanDraw(*image)) {
        error = kDamaged;
        return false;
    }
    onThreads = onThreads || threads.Draw > 1;
    if (!target.Take(OpenJpegPlanes(*image, layout, reduce, width, height, threads.Draw), error)) {
        outOfMemory = error == kOutOfMemory;
        return false;
    }
    decoded.Width = width;
    decoded.Height = height;
    decoded.FileWidth = reduce > 0 ? fileWidth : 0;
    decoded.FileHeight = reduce > 0 ? fileHeight : 0;
    decoded.Fitted = target.Fits() ? 1 : 0;
    return true;
}

// DecodeWith on a codec and a stream of its own over `source`; where it fails for want of
// memory, `error` may not say so (its text could not be had).
bool DecodeAt(ByteSource& source, const Jp2Layout& layout, const Jp2Plan& plan, int reduce, AttemptThreads threads,
              PixelTarget& target, Decoded& decoded, std::string& error, bool& outOfMemory, bool& onThreads) {
    SourceStream input{&source, source.Size(), 0};
    opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE);
    opj_codec_t* codec = opj_create_decompress(OPJ_CODEC_J2K);
    opj_image_t* image = nullptr;
    bool ok = false;
    outOfMemory = false;
    onThreads = false;
    error = kDamaged;
    if (stream && codec) {
        opj_stream_set_user_data(stream, &input, nullptr);
        opj_stream_set_user_data_length(stream, input.Size);
        opj_stream_set_read_function(stream, StreamRead);
        opj_stream_set_skip_function(stream, StreamSkip);
        opj_stream_set_seek_function(stream, StreamSeek);
        try {
            ok = DecodeWith(codec, stream, image, layout, plan, reduce, threads, target, decoded, error, outOfMemory,
                            onThreads);
        } catch (const std::bad_alloc&) {
            // Our own allocations at this scale (the drawing's, the fit's, a reason's text) are
            // refused by the same limit as OpenJPEG's.
            ok = false;
            outOfMemory = true;
        }
    } else {
        outOfMemory = true;
    }
    if (image) opj_image_destroy(image);
    if (codec) opj_destroy_codec(codec);
    if (stream) opj_stream_destroy(stream);
    return ok;
}

// The share of the budget above which the plan's own numbers may be why a decoding ran out of
// memory: the planes and the picture shrink fourfold with each level, so it is tried again a
// level down. Below it the want is elsewhere (OpenJPEG's tables of a hostile codestream), and
// a smaller picture would not mend it.
constexpr std::int64_t kRetryShareDivisor = 2;

// The threads to try a scale again on after a decoding on `spread` of them ran out of memory.
// Where it ran out before its threads had taken any memory but their stacks (as OpenJPEG's
// tables of a hostile codestream grow past any budget, a small allocation at a time), straight
// to one thread: such a codestream is refused in twice the time, not four times (a strip of
// 100,000,000 by 1 pixels: 8 s; 20 s with the threads halved). Else as many as would have
// left room for the allocation that failed by the stacks of the threads let go, and half as
// many at most; where no count but one would have (the want is the scale's, not the threads'),
// or that is unknown, straight to one. A scale that one thread cannot read then costs two
// decodings, not one for each count between: a codestream of 40 by 2,293,800 pixels, read at
// full scale by no count of threads, ran out on 8 threads 17.5 MB short with 2 MiB of stacks,
// and was decoded on 8, 4, 2 and 1 (about 5.4 s to load, 2.8 s now); one of 1000 by 99,000,
// 1.7 MB short, on 8, 4, 2 and 1 too, where one reads it (about 7 s, 3.9 s now). OpenJPEG's
// other memory for its threads (a buffer for each share of a wavelet pass) is taken by the
// thread that decodes, mixed with the rest, so the stacks alone are counted: where that memory
// is the want, one thread reads what fewer would, but more slowly. Halving, where the stacks
// are the want (a lossy 8000 by 6280 photo at the budget's edge, which with stacks of 1 MiB ran
// out on 8 threads and read on 4), costs less than going straight to one thread, which reads a
// lossless 48-megapixel photo six times as slowly as eight.
int ThreadsAfterRunningOut(int spread, const AttemptOutcome& outcome) {
    const std::int64_t stacks = outcome.WorkerStacks;
    const std::int64_t shortfall = std::max<std::int64_t>(outcome.Shortfall, 0);
    if (outcome.WorkersAllocated == 0 || stacks <= 0 || shortfall >= stacks) return 1;
    return static_cast<int>(std::clamp<std::int64_t>(spread * (stacks - shortfall) / stacks, 1, spread / 2));
}

// Decode, but for what the source itself says of its reading.
bool DecodeSource(ByteSource& source, std::int64_t maxPixels, std::int64_t memoryBudget, PixelTarget& target,
                  Decoded& decoded, std::string& error, int threads, AllocationWatch* watch, AttemptRunner* runner) {
    if (RefuseOtherThanCodestream(source, error)) return false;
    Jp2Layout layout;
    Jp2Plan plan;
    try {
        std::vector<std::uint8_t> window(kWalkWindowBytes);
        SourceWindow in(source, window);
        switch (WalkCodestream(in, source.Size(), maxPixels, layout, error)) {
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
        }
        if (!PlanJpeg2000(layout, memoryBudget, plan)) {
            error = kOutOfMemory;
            return false;
        }
    } catch (const std::bad_alloc&) {
        error = kOutOfMemory;
        return false;
    }
    // One decoding at a scale, as its outcome. A decoding that went through with an allocation
    // failed on the way is not trusted: OpenJPEG does not report every one of its failures.
    // An attempt allocates nothing once its decoding is over, out of memory as it may be.
    const auto attempt = [&](int reduce, AttemptThreads attemptThreads) {
        if (watch != nullptr) watch->Reset();
        AttemptOutcome outcome;
        bool ok = false;
        bool outOfMemory = false;
        bool onThreads = false;
        try {
            std::string attemptError;
            ok = DecodeAt(source, layout, plan, reduce, attemptThreads, target, outcome.Result, attemptError,
                          outOfMemory, onThreads);
            outcome.Reason = ReasonCode(attemptError);
        } catch (const std::bad_alloc&) {  // the text of a reason
            ok = false;
            outOfMemory = true;
        }
        if (watch != nullptr && watch->Failed()) {
            ok = false;
            outOfMemory = true;
            outcome.WorkersAllocated = watch->WorkersAllocated() ? 1 : 0;
            outcome.Shortfall = watch->Shortfall();
            outcome.WorkerStacks = watch->WorkerStacks();
        }
        outcome.Ok = ok ? 1 : 0;
        outcome.OutOfMemory = !ok && outOfMemory ? 1 : 0;
        outcome.OnThreads = !ok && onThreads ? 1 : 0;
        if (outcome.OutOfMemory != 0) outcome.Reason = ReasonCode(kOutOfMemory);
        if (source.Failed()) {  // whatever was made of its bytes is not the file
            outcome.Ok = 0;
            outcome.OutOfMemory = 0;
            outcome.Reason = ReasonCode(kNotReadInFull);
        }
        if (outcome.Ok != 0) outcome.Reason = 0;
        return outcome;
    };
    AttemptRunner here;
    AttemptRunner& run = runner != nullptr ? *runner : here;
    // The plan is a first choice: where the limit refuses it for want of memory, the next scale.
    for (int reduce = plan.Reduce;; ++reduce) {
        // Threads hold memory of their own (a stack, OpenJPEG's buffers), as much as how the
        // work falls to them makes it. Where a decoding on threads runs out, the scale is tried
        // again on fewer (ThreadsAfterRunningOut), down to one thread, whose memory does not
        // vary: a scale is given up only where one thread cannot read it, so that it is the
        // scale a single CPU reads. (A decoding on more threads never takes less memory than
        // on fewer: where it fits, one thread's does too.)
        AttemptOutcome outcome;
        const int tileThreads = TileThreads(layout, reduce, threads);
        for (int spread = std::max(threads, 1);;) {
            const AttemptThreads given{std::min(tileThreads, spread), spread};
            outcome = run.Run([&] { return attempt(reduce, given); });
            if (outcome.OutOfMemory == 0 || outcome.OnThreads == 0 || spread == 1) break;
            spread = ThreadsAfterRunningOut(spread, outcome);
        }
        if (outcome.Ok != 0) {
            decoded = outcome.Result;
            return true;
        }
        error = ReasonText(outcome.Reason);
        if (outcome.OutOfMemory == 0 || reduce >= layout.FewestLevels ||
            PlannedBytes(layout, plan, reduce) <= memoryBudget / kRetryShareDivisor) {
            return false;
        }
        target.Release();
    }
}

}  // namespace

std::int32_t ReasonCode(std::string_view reason) {
    for (std::size_t i = 1; i < std::size(kReasons); ++i) {
        if (reason == kReasons[i]) return static_cast<std::int32_t>(i);
    }
    return 1;
}

const char* ReasonText(std::int32_t code) {
    return code >= 1 && static_cast<std::size_t>(code) < std::size(kReasons) ? kReasons[code] : kDamaged;
}

bool Decode(ByteSource& source, std::int64_t maxPixels, std::int64_t memoryBudget, PixelTarget& target,
            Decoded& decoded, std::string& error, int threads, AllocationWatch* watch, AttemptRunner* runner) {
    const bool ok = DecodeSource(source, maxPixels, memoryBudget, target, decoded, error, threads, watch, runner);
    if (source.Failed()) {
        error = kNotReadInFull;  // whatever was made of its bytes is not the file
        return false;
    }
    if (ok) error.clear();
    return ok;
}

}  // namespace jpeg2000

bool LooksLikeJpeg2000(const std::uint8_t* data, std::size_t size) {
    // The signature box's first 8 bytes are enough to tell it (and the reader refuses it).
    return jpeg2000::IsCodestream(data, size) ||
           (size >= 8 && std::memcmp(data, jpeg2000::kJp2Signature, 8) == 0);
}

bool DecodeJpeg2000(const std::uint8_t* data, std::size_t size, Picture& out, std::string& error,
                    std::int64_t maxPixels) {
    return DecodeJpeg2000WithBudget(data, size, out, error, maxPixels, kDecodeMemoryBudget);
}

namespace {

// Decodes in this process, with no limit but the budget's arithmetic, into `picture`, which
// carries the file's size when it was read at a reduced scale.
bool DecodeHere(ByteSource& source, std::int64_t maxPixels, std::int64_t memoryBudget, Picture& picture,
                std::string& error) {
    jpeg2000::PictureTarget target(picture);
    jpeg2000::Decoded decoded;
    if (!jpeg2000::Decode(source, maxPixels, memoryBudget, target, decoded, error)) return false;
    picture.FileWidth = decoded.FileWidth;
    picture.FileHeight = decoded.FileHeight;
    return true;
}

}  // namespace

bool DecodeJpeg2000WithBudget(const std::uint8_t* data, std::size_t size, Picture& out, std::string& error,
                              std::int64_t maxPixels, std::int64_t memoryBudget) {
    if (data == nullptr || size == 0) {
        error = kNotAPicture;
        return false;
    }
    MemorySource source(data, size);
    Picture picture;
    if (!DecodeHere(source, maxPixels, memoryBudget, picture, error)) return false;
    out = std::move(picture);
    return true;
}

bool ReadJpeg2000(ByteSource& source, RowSink& sink, std::string& error, std::int64_t maxPixels) {
    if (source.Descriptor() >= 0) {
        // A boxed file is named here, before a reader process is started for it.
        if (jpeg2000::RefuseOtherThanCodestream(source, error)) return false;
        // A sink that resizes the picture has it resized by the reader program, which then
        // hands over only the resized picture.
        PictureSize fitted{};
        const PictureSize file = jpeg2000::StatedSize(source);
        if (PictureSizeWithin(file.Width, file.Height, maxPixels)) {
            const PictureSize wanted = sink.SizeFor(file);
            if (wanted != file && PictureSizeWithin(wanted.Width, wanted.Height)) fitted = wanted;
        }
        return ReadJpeg2000File(source.Descriptor(), Jpeg2000ReaderProgram(), sink, error, maxPixels,
                                kDecodeMemoryBudget, fitted);
    }
    Picture picture;
    return DecodeHere(source, maxPixels, kDecodeMemoryBudget, picture, error) && FeedPicture(picture, sink, error);
}

}  // namespace picture_codecs
