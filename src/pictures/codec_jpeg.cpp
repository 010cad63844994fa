// JPEG reader and writer on libjpeg. The library's error_exit would end the process; ours
// records the failure and longjmps back. Every call that can fail runs inside a small
// function holding the setjmp, and all C++ objects live in the caller's context.
#include <cstdio>  // jpeglib.h needs FILE and size_t first

#include <jpeglib.h>  // before jerror.h, whose list depends on the library's settings

#include <jerror.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <new>
#include <vector>

#include "pictures/picture_codecs.h"

namespace picture_codecs {
namespace {

// A progressive JPEG with more scans than this is refused: every scan walks the whole
// picture again, so a few bytes per scan could keep the reader busy for minutes. Real
// pictures have a dozen scans at most.
constexpr int kMaxJpegScans = 1000;

struct JpegError {
    jpeg_error_mgr Manager;  // first member: libjpeg hands us a pointer to it
    std::jmp_buf Jump;
    int ExitCode = 0;         // the message code of the failure that ended the work
    int ExitParameter = 0;    // and its first number (a marker code, a precision)
    bool EndedEarly = false;  // the file ended before its end marker
    bool TooManyScans = false;
};

[[noreturn]] void JpegErrorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    err->ExitCode = err->Manager.msg_code;
    err->ExitParameter = err->Manager.msg_parm.i[0];
    std::longjmp(err->Jump, 1);
}

// Warnings are silent, but some say that the image data is incomplete, where libjpeg would
// go on and fill the rest of the picture with grey: that picture is refused at once. The
// end of the file alone is only noted: libjpeg also reports it when nothing but the end
// marker is missing after complete data; when data was still needed, the decoder then
// meets the end (a marker) in the middle of its data, which is reported as well.
void JpegEmitMessage(j_common_ptr cinfo, int level) {
    if (level >= 0) return;
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    switch (err->Manager.msg_code) {
        case JWRN_JPEG_EOF:
            err->EndedEarly = true;
            break;
        case JWRN_HIT_MARKER:
        case JWRN_MUST_RESYNC:
        case JWRN_HUFF_BAD_CODE:
        case JWRN_ARITH_BAD_CODE:
            std::longjmp(err->Jump, 1);  // refused as damaged
        default:
            break;
    }
}

void JpegOutputMessage(j_common_ptr) {}

void InstallErrorManager(JpegError& err) {
    jpeg_std_error(&err.Manager);
    err.Manager.error_exit = JpegErrorExit;
    err.Manager.emit_message = JpegEmitMessage;
    err.Manager.output_message = JpegOutputMessage;
}

// Stops a file with too many scans while libjpeg reads them (the marker walk below
// refuses such files first; this holds should the two ever count differently).
void JpegProgressMonitor(j_common_ptr cinfo) {
    if (!cinfo->is_decompressor) return;
    if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxJpegScans) {
        auto* err = reinterpret_cast<JpegError*>(cinfo->err);
        err->TooManyScans = true;
        std::longjmp(err->Jump, 1);
    }
}

// ---- the data, read from its source a piece at a time --------------------------------------

// libjpeg's source of data: the ByteSource read forward, a piece at a time into a buffer of
// one piece, as libjpeg asks for more, the way libjpeg's own source reads a stdio file. The
// file's size costs no memory. At the end of the data it gives libjpeg an end marker and the
// warning that the data ended (JWRN_JPEG_EOF), as libjpeg's own sources do, so that libjpeg
// ends its work where it would with the whole data in memory.
struct PieceSource {
    jpeg_source_mgr Manager;  // first member: libjpeg hands us a pointer to it
    ByteSource* Source = nullptr;
    std::uint64_t Next = 0;  // the offset of the next piece in the source
    bool StartOfData = true;
    std::vector<JOCTET> Buffer;
};

const JOCTET kEndMarker[2] = {0xFF, JPEG_EOI};

void StartPieces(j_decompress_ptr cinfo) { reinterpret_cast<PieceSource*>(cinfo->src)->StartOfData = true; }

boolean FillPiece(j_decompress_ptr cinfo) {
    auto* src = reinterpret_cast<PieceSource*>(cinfo->src);
    const std::size_t got = src->Source->ReadAt(src->Next, src->Buffer.data(), src->Buffer.size());
    if (got == 0) {
        if (src->StartOfData) ERREXIT(cinfo, JERR_INPUT_EMPTY);
        WARNMS(cinfo, JWRN_JPEG_EOF);
        src->Manager.next_input_byte = kEndMarker;
        src->Manager.bytes_in_buffer = sizeof kEndMarker;
        return TRUE;
    }
    src->Next += got;
    src->StartOfData = false;
    src->Manager.next_input_byte = src->Buffer.data();
    src->Manager.bytes_in_buffer = got;
    return TRUE;
}

// What lies beyond the piece in the buffer (a long segment libjpeg does not keep) is not read
// at all: the next piece starts after it.
void SkipBytes(j_decompress_ptr cinfo, long count) {
    if (count <= 0) return;
    auto* src = reinterpret_cast<PieceSource*>(cinfo->src);
    const auto skip = static_cast<std::size_t>(count);
    if (skip <= src->Manager.bytes_in_buffer) {
        src->Manager.next_input_byte += skip;
        src->Manager.bytes_in_buffer -= skip;
        return;
    }
    src->Next += skip - src->Manager.bytes_in_buffer;
    src->Manager.bytes_in_buffer = 0;  // libjpeg asks for the next piece before it reads on
}

void EndPieces(j_decompress_ptr) {}

// The walk over the markers below reads the ByteSource through a window of one piece.

// The byte at `at`; false at the end of the data.
bool ByteAt(SourceWindow& data, std::uint64_t at, std::uint8_t& byte) {
    const std::uint8_t* held = data.At(at, 1);
    if (held == nullptr) return false;
    byte = *held;
    return true;
}

// The offset of the first FF byte from `at` on, or of the end of the data.
std::uint64_t NextMark(SourceWindow& data, std::uint64_t at) {
    while (const std::uint8_t* from = data.At(at, 1)) {
        const std::size_t left = data.HeldFrom(at);
        if (const void* mark = std::memchr(from, 0xFF, left)) {
            return at + static_cast<std::size_t>(static_cast<const std::uint8_t*>(mark) - from);
        }
        at += left;
    }
    return at;
}

struct JpegReadContext {
    jpeg_decompress_struct Info;
    JpegError Error;
    jpeg_progress_mgr Progress;
    bool Created = false;
    bool MultipleScans = false;  // libjpeg keeps every coefficient of the picture
    PieceSource Source;
    std::vector<std::uint8_t> WalkBuffer;  // a piece for the walk over the markers
    std::vector<std::uint8_t> Row;
};

// Why libjpeg stopped. A well-formed kind of JPEG that it does not decode is named; a file
// whose data is cut or contradicts itself is damaged. The frame header (SOF) comes before
// every scan, so a frame or marker of another kind met before it (no components known yet)
// is the file's own kind; met after it, the file contradicts itself.
const char* JpegFailure(const JpegReadContext& ctx) {
    if (ctx.Error.TooManyScans) return kTooManyScans;
    const int parameter = ctx.Error.ExitParameter;
    const bool beforeFrame = ctx.Info.num_components == 0;
    switch (ctx.Error.ExitCode) {
        case JERR_OUT_OF_MEMORY:
        case JERR_NO_BACKING_STORE:
            return kOutOfMemory;
        case JERR_BAD_PRECISION:
            // A DCT-based JPEG has 8 or 12 bits a sample; libjpeg is built for 8.
            return parameter == 12 ? kJpeg12Bit : kDamaged;
        case JERR_SOF_UNSUPPORTED:  // the frame marker
            if (!beforeFrame) return kDamaged;
            switch (parameter) {
                case 0xC3:  // lossless, Huffman or arithmetic coded
                case 0xCB:
                    return kJpegLossless;
                case 0xC5:  // the differential frames of a hierarchical JPEG
                case 0xC6:
                case 0xC7:
                case 0xCD:
                case 0xCE:
                case 0xCF:
                    return kJpegHierarchical;
                default:  // 0xC8, kept for extensions of the format
                    return kUnsupportedKind;
            }
        case JERR_UNKNOWN_MARKER:
            if (beforeFrame && parameter == 0xDE) return kJpegHierarchical;  // DHP: the hierarchy's size
            if (beforeFrame && parameter == 0xF7) return kJpegLs;            // JPEG-LS's frame
            return kDamaged;
        case JERR_IMAGE_TOO_BIG:
            return kJpegTooWide;
        case JERR_EMPTY_IMAGE:
            // A height of 0 says that a DNL marker after the first scan gives it; a width or a
            // component count of 0 the format does not allow.
            return ctx.Info.image_height == 0 && ctx.Info.image_width > 0 && ctx.Info.num_components > 0
                       ? kJpegHeightAfterData
                       : kDamaged;
        case JERR_ARITH_NOTIMPL:
            return kJpegArithmetic;
        case JERR_NOT_COMPILED:
            if (ctx.Info.arith_code) return kJpegArithmetic;
            return ctx.Info.progressive_mode ? kJpegProgressive : kUnsupportedKind;
        default:
            return kDamaged;
    }
}

// ---- the header ------------------------------------------------------------------------------

// False when libjpeg refused the header (JpegFailure says why) or the colour space is none
// Mosswick reads (`unknownColours`).
bool ReadJpegHeader(JpegReadContext& ctx, bool& unknownColours) {
    if (setjmp(ctx.Error.Jump)) return false;
    jpeg_create_decompress(&ctx.Info);
    ctx.Created = true;
    ctx.Source.Manager.init_source = StartPieces;
    ctx.Source.Manager.fill_input_buffer = FillPiece;
    ctx.Source.Manager.skip_input_data = SkipBytes;
    ctx.Source.Manager.resync_to_restart = jpeg_resync_to_restart;
    ctx.Source.Manager.term_source = EndPieces;
    ctx.Source.Manager.next_input_byte = nullptr;
    ctx.Source.Manager.bytes_in_buffer = 0;
    ctx.Info.src = &ctx.Source.Manager;
    if (jpeg_read_header(&ctx.Info, TRUE) != JPEG_HEADER_OK) return false;
    ctx.MultipleScans = jpeg_has_multiple_scans(&ctx.Info);
    switch (ctx.Info.jpeg_color_space) {
        case JCS_GRAYSCALE:
        case JCS_YCbCr:
        case JCS_RGB:
            ctx.Info.out_color_space = JCS_RGB;
            return true;
        case JCS_CMYK:
        case JCS_YCCK:
            // libjpeg turns YCCK into CMYK; the step to RGB is ours.
            ctx.Info.out_color_space = JCS_CMYK;
            return true;
        default:
            // libjpeg knows no colour space of 2 or more than 4 components.
            unknownColours = true;
            return false;
    }
}

// ---- the scans, counted from the file's markers before libjpeg reads them ----------------

struct JpegScans {
    int Count = 0;
    bool TooMany = false;
    // A scan holds fewer bytes than its blocks need at the least, or a component never
    // receives its data: the file was cut, or its header lies about the picture's size.
    bool Incomplete = false;
};

// Walks the markers after the header libjpeg has read: counts the scans and measures the
// entropy-coded data of each. With Huffman codes every block takes at least one bit for its
// DC difference, and in a sequential scan one more for its first AC code; a scan with fewer
// bytes than that, or a component that no scan starts, means missing data. (Arithmetic
// coding can take less than a bit per block; there only the components are checked.) The
// data is read a piece at a time into `buffer`, as libjpeg reads it.
JpegScans WalkJpegScans(ByteSource& source, std::vector<std::uint8_t>& buffer, const jpeg_decompress_struct& info) {
    JpegScans scans;
    SourceWindow data(source, buffer);
    const std::uint64_t size = source.Size();
    const int components = info.num_components;
    bool started[MAX_COMPONENTS] = {};
    std::uint64_t at = 2;
    std::uint8_t byte = 0;
    while (ByteAt(data, at, byte)) {
        if (byte != 0xFF) {  // stray bytes before a marker: libjpeg skips them too
            at = NextMark(data, at);
            continue;
        }
        bool more = true;
        while ((more = ByteAt(data, at, byte)) && byte == 0xFF) ++at;  // fill bytes
        if (!more) break;
        const std::uint8_t code = byte;
        ++at;
        if (code == 0xD9) break;  // end of image
        if (code == 0x00 || code == 0x01 || (code >= 0xD0 && code <= 0xD8)) continue;  // no segment
        std::uint8_t high = 0, low = 0;
        if (!ByteAt(data, at, high) || !ByteAt(data, at + 1, low)) break;
        const std::uint64_t length = (std::uint64_t{high} << 8) | low;
        if (length < 2 || length > size - at) break;  // libjpeg reports the damage itself
        const std::uint64_t segmentAt = at;
        at += length;
        if (code != 0xDA) continue;

        if (++scans.Count > kMaxJpegScans) {
            scans.TooMany = true;
            return scans;
        }
        // The scan's header: its length, its component count and up to 255 components, the
        // spectral selection and the successive approximation.
        std::uint8_t segment[2 + 1 + 2 * 255 + 3];
        const std::size_t kept = static_cast<std::size_t>(std::min<std::uint64_t>(length, sizeof segment));
        std::size_t got = 0;
        while (got < kept && ByteAt(data, segmentAt + got, segment[got])) ++got;
        if (got < kept) break;

        // The entropy-coded data runs to the next marker that is not a restart marker.
        const std::uint64_t begin = at;
        for (;;) {
            at = NextMark(data, at);
            std::uint8_t next = 0;
            if (!ByteAt(data, at + 1, next)) {  // no mark, or a mark as the last byte
                if (ByteAt(data, at, next)) ++at;
                break;
            }
            if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
                at += 2;
            } else if (next == 0xFF) {
                ++at;
            } else {
                break;
            }
        }
        const std::uint64_t bytes = at - begin;

        const int inScan = length >= 3 ? segment[2] : 0;
        if (length < static_cast<std::uint64_t>(6 + 2 * inScan)) continue;  // libjpeg refuses it
        const int spectralStart = segment[3 + 2 * inScan];
        const int highBit = segment[5 + 2 * inScan] >> 4;
        const bool startsBlocks = !info.progressive_mode || (spectralStart == 0 && highBit == 0);
        const std::uint64_t bitsPerBlock = info.progressive_mode ? 1 : 2;
        std::uint64_t neededBits = 0;
        for (int i = 0; i < inScan; ++i) {
            const int id = segment[3 + 2 * i];
            for (int c = 0; c < components; ++c) {
                const jpeg_component_info& comp = info.comp_info[c];
                if (comp.component_id != id) continue;
                if (startsBlocks) {
                    started[c] = true;
                    neededBits += bitsPerBlock * comp.width_in_blocks * comp.height_in_blocks;
                }
                break;
            }
        }
        if (!info.arith_code && bytes * 8 < neededBits) scans.Incomplete = true;
    }
    for (int c = 0; c < components; ++c) {
        if (!started[c]) scans.Incomplete = true;
    }
    return scans;
}

// ---- memory -------------------------------------------------------------------------------

// What decoding at the output size libjpeg has computed takes: the coefficients of the
// whole picture when it has several scans, libjpeg's row buffers (a generous guess), and
// our picture with its row.
struct JpegMemory {
    std::int64_t Library = 0;
    std::int64_t Picture = 0;
    std::int64_t Total() const { return Library + Picture; }
};

JpegMemory EstimateJpegMemory(const JpegReadContext& ctx) {
    const jpeg_decompress_struct& info = ctx.Info;
    JpegMemory memory;
    if (ctx.MultipleScans) {
        for (int c = 0; c < info.num_components; ++c) {
            const jpeg_component_info& comp = info.comp_info[c];
            const std::int64_t across = (comp.width_in_blocks + comp.h_samp_factor - 1) / comp.h_samp_factor;
            const std::int64_t down = (comp.height_in_blocks + comp.v_samp_factor - 1) / comp.v_samp_factor;
            memory.Library += across * comp.h_samp_factor * down * comp.v_samp_factor *
                              static_cast<std::int64_t>(sizeof(JBLOCK));
        }
    }
    memory.Library += 64 * static_cast<std::int64_t>(info.image_width) * info.num_components + (std::int64_t{1} << 20);
    const std::int64_t pixels = static_cast<std::int64_t>(info.output_width) * info.output_height;
    memory.Picture = pixels * static_cast<std::int64_t>(sizeof(std::uint32_t)) +
                     static_cast<std::int64_t>(info.output_width) * 4;
    return memory;
}

// Chooses the largest of the scales 8/8, 4/8, 2/8 and 1/8 at which the picture fits the
// budget; false when none does.
bool ChooseJpegScale(JpegReadContext& ctx, std::int64_t budget, JpegMemory& memory) {
    if (setjmp(ctx.Error.Jump)) return false;
    for (unsigned eighths : {8u, 4u, 2u, 1u}) {
        ctx.Info.scale_num = eighths;
        ctx.Info.scale_denom = 8;
        jpeg_calc_output_dimensions(&ctx.Info);
        memory = EstimateJpegMemory(ctx);
        if (memory.Total() <= budget) return true;
    }
    return false;
}

bool StartJpegDecompress(JpegReadContext& ctx) {
    if (setjmp(ctx.Error.Jump)) return false;
    jpeg_start_decompress(&ctx.Info);
    return ctx.Info.output_components == (ctx.Info.out_color_space == JCS_CMYK ? 4 : 3);
}

// CMYK to RGB: each of red, green and blue is what its ink and the black ink leave of the
// white. Adobe's programs store the inks inverted (0 full ink), and mark their files.
std::uint32_t CmykToRgb(const JSAMPLE* cmyk, bool inverted) {
    const std::uint32_t k = inverted ? cmyk[3] : 255u - cmyk[3];
    std::uint32_t rgb[3];
    for (int i = 0; i < 3; ++i) {
        const std::uint32_t left = inverted ? cmyk[i] : 255u - cmyk[i];
        // Rounded to nearest; 255 is odd, so no product lies half way.
        rgb[i] = (left * k + 127) / 255;
    }
    return PackColor(rgb[0], rgb[1], rgb[2]);
}

bool ReadJpegRows(JpegReadContext& ctx, Picture& picture) {
    if (setjmp(ctx.Error.Jump)) return false;
    JSAMPROW row = ctx.Row.data();
    const bool cmyk = ctx.Info.out_color_space == JCS_CMYK;
    const bool inverted = ctx.Info.saw_Adobe_marker;
    while (ctx.Info.output_scanline < ctx.Info.output_height) {
        const std::int64_t y = ctx.Info.output_scanline;
        if (jpeg_read_scanlines(&ctx.Info, &row, 1) != 1) return false;
        std::uint32_t* dst = picture.Pixels.data() + y * picture.Width;
        if (cmyk) {
            for (std::int64_t x = 0; x < picture.Width; ++x) dst[x] = CmykToRgb(row + 4 * x, inverted);
        } else {
            for (std::int64_t x = 0; x < picture.Width; ++x) {
                dst[x] = PackColor(row[3 * x], row[3 * x + 1], row[3 * x + 2]);
            }
        }
    }
    return true;
}

// Every row is in. A file that ended without its end marker is still complete, unless it is
// progressive and its last scans are missing: some coefficient never received all its bits.
bool JpegDataComplete(const JpegReadContext& ctx) {
    if (!ctx.Error.EndedEarly || !ctx.Info.progressive_mode || ctx.Info.coef_bits == nullptr) return true;
    for (int c = 0; c < ctx.Info.num_components; ++c) {
        for (int k = 0; k < DCTSIZE2; ++k) {
            if (ctx.Info.coef_bits[c][k] != 0) return false;
        }
    }
    return true;
}

// libjpeg's output, into a vector that grows as it fills. (libjpeg's own memory destination
// frees the first buffer it handed out when it grows, and after a failure the buffer it
// holds then cannot be had back: it would be freed twice or lost.)
struct VectorDestination {
    jpeg_destination_mgr Manager;  // first member: libjpeg hands us a pointer to it
    std::vector<std::uint8_t>* Out = nullptr;
};

// Makes room for as many bytes again as are written; false when memory runs out.
bool GrowDestination(VectorDestination& dest) {
    const std::size_t used = dest.Out->size();
    try {
        dest.Out->resize(std::max<std::size_t>(used * 2, 64 * 1024));
    } catch (const std::bad_alloc&) {
        return false;
    }
    dest.Manager.next_output_byte = dest.Out->data() + used;
    dest.Manager.free_in_buffer = dest.Out->size() - used;
    return true;
}

void StartDestination(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<VectorDestination*>(cinfo->dest);
    dest->Out->clear();
    if (!GrowDestination(*dest)) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 10);
}

// Called when the whole of the vector is written.
boolean EmptyDestination(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<VectorDestination*>(cinfo->dest);
    if (!GrowDestination(*dest)) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 10);
    return TRUE;
}

void FinishDestination(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<VectorDestination*>(cinfo->dest);
    dest->Out->resize(dest->Out->size() - dest->Manager.free_in_buffer);
}

struct JpegWriteContext {
    jpeg_compress_struct Info;
    JpegError Error;
    VectorDestination Destination;
    bool Created = false;
    std::vector<std::uint8_t> Row;
};

bool WriteJpeg(JpegWriteContext& ctx, const Picture& picture) {
    if (setjmp(ctx.Error.Jump)) return false;
    jpeg_create_compress(&ctx.Info);
    ctx.Created = true;
    ctx.Destination.Manager.init_destination = StartDestination;
    ctx.Destination.Manager.empty_output_buffer = EmptyDestination;
    ctx.Destination.Manager.term_destination = FinishDestination;
    ctx.Info.dest = &ctx.Destination.Manager;
    ctx.Info.image_width = static_cast<JDIMENSION>(picture.Width);
    ctx.Info.image_height = static_cast<JDIMENSION>(picture.Height);
    ctx.Info.input_components = 3;
    ctx.Info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&ctx.Info);
    jpeg_set_quality(&ctx.Info, 70, TRUE);
    jpeg_start_compress(&ctx.Info, TRUE);
    JSAMPROW row = ctx.Row.data();
    for (std::int64_t y = 0; y < picture.Height; ++y) {
        const std::uint32_t* src = picture.Pixels.data() + y * picture.Width;
        for (std::int64_t x = 0; x < picture.Width; ++x) {
            row[3 * x] = static_cast<JSAMPLE>(ColorRed(src[x]));
            row[3 * x + 1] = static_cast<JSAMPLE>(ColorGreen(src[x]));
            row[3 * x + 2] = static_cast<JSAMPLE>(ColorBlue(src[x]));
        }
        jpeg_write_scanlines(&ctx.Info, &row, 1);
    }
    jpeg_finish_compress(&ctx.Info);
    return true;
}

}  // namespace

bool LooksLikeJpeg(const std::uint8_t* data, std::size_t size) {
    return size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

bool DecodeJpeg(const std::uint8_t* data, std::size_t size, Picture& out, std::string& error,
                std::int64_t maxPixels) {
    return DecodeJpegWithBudget(data, size, out, error, maxPixels, kDecodeMemoryBudget);
}

bool DecodeJpegWithBudget(const std::uint8_t* data, std::size_t size, Picture& out, std::string& error,
                          std::int64_t maxPixels, std::int64_t memoryBudget) {
    MemorySource source(data, data == nullptr ? 0 : size);
    return DecodeJpegFrom(source, out, error, maxPixels, memoryBudget);
}

bool ReadJpeg(ByteSource& source, RowSink& sink, std::string& error, std::int64_t maxPixels) {
    Picture picture;
    if (!DecodeJpegFrom(source, picture, error, maxPixels, kDecodeMemoryBudget)) return false;
    return FeedPicture(picture, sink, error);
}

bool DecodeJpegFrom(ByteSource& source, Picture& out, std::string& error, std::int64_t maxPixels,
                    std::int64_t memoryBudget, std::size_t pieceBytes) {
    std::uint8_t head[3] = {};
    if (!LooksLikeJpeg(head, source.ReadAt(0, head, sizeof head))) {
        error = kNotAPicture;
        return false;
    }
    JpegReadContext ctx;
    try {
        ctx.Source.Buffer.resize(std::max<std::size_t>(pieceBytes, 1));
        ctx.WalkBuffer.resize(ctx.Source.Buffer.size());
    } catch (const std::bad_alloc&) {
        error = kOutOfMemory;
        return false;
    }
    ctx.Source.Source = &source;
    InstallErrorManager(ctx.Error);
    ctx.Info.err = &ctx.Error.Manager;
    ctx.Progress.progress_monitor = JpegProgressMonitor;
    bool ok = false;
    Picture picture;
    JpegMemory memory;
    bool unknownColours = false;
    if (!ReadJpegHeader(ctx, unknownColours)) {
        error = unknownColours ? kJpegUnknownColours : JpegFailure(ctx);
        // Too wide for libjpeg, and for Mosswick too: the size is the first reason.
        if (ctx.Error.ExitCode == JERR_IMAGE_TOO_BIG) {
            (void)CheckPictureSize(ctx.Info.image_width, ctx.Info.image_height, maxPixels, error);
        }
    } else if (!CheckPictureSize(ctx.Info.image_width, ctx.Info.image_height, maxPixels, error)) {
        // error set
    } else if (const JpegScans scans = WalkJpegScans(source, ctx.WalkBuffer, ctx.Info); scans.TooMany) {
        error = kTooManyScans;
    } else if (scans.Incomplete) {
        error = kDamaged;
    } else if (!ChooseJpegScale(ctx, memoryBudget, memory)) {
        error = kOutOfMemory;
    } else {
        // libjpeg's own limit for its buffers: what the picture leaves of the budget. A
        // smaller limit from the JPEGMEM variable stays in force.
        const long allowance = static_cast<long>(memoryBudget - memory.Picture);
        if (ctx.Info.mem->max_memory_to_use == 0 || ctx.Info.mem->max_memory_to_use > allowance) {
            ctx.Info.mem->max_memory_to_use = allowance;
        }
        ctx.Info.progress = &ctx.Progress;
        if (!StartJpegDecompress(ctx)) {
            error = JpegFailure(ctx);
        } else if (!CheckPictureSize(ctx.Info.output_width, ctx.Info.output_height, maxPixels, error)) {
            // error set
        } else if (AllocatePicture(picture, ctx.Info.output_width, ctx.Info.output_height, error)) {
            bool rowReady = true;
            try {
                ctx.Row.resize(static_cast<std::size_t>(ctx.Info.output_width) *
                               static_cast<std::size_t>(ctx.Info.output_components));
            } catch (const std::bad_alloc&) {
                rowReady = false;
                error = kOutOfMemory;
            }
            if (rowReady) {
                ok = ReadJpegRows(ctx, picture) && JpegDataComplete(ctx);
                if (!ok) error = JpegFailure(ctx);
            }
            if (ok && (picture.Width != static_cast<std::int64_t>(ctx.Info.image_width) ||
                       picture.Height != static_cast<std::int64_t>(ctx.Info.image_height))) {
                picture.FileWidth = ctx.Info.image_width;
                picture.FileHeight = ctx.Info.image_height;
            }
        }
    }
    if (ctx.Created) jpeg_destroy_decompress(&ctx.Info);
    if (source.Failed()) {
        error = kDamaged;  // what was decoded is not the file
        return false;
    }
    if (!ok) return false;
    out = std::move(picture);
    return true;
}

bool EncodeJpeg(const Picture& picture, std::vector<std::uint8_t>& out, std::string& error) {
    if (!IsWellFormed(picture) || picture.Width > JPEG_MAX_DIMENSION || picture.Height > JPEG_MAX_DIMENSION) {
        error = kCannotEncode;
        return false;
    }
    JpegWriteContext ctx;
    try {
        ctx.Row.resize(static_cast<std::size_t>(picture.Width) * 3);
    } catch (const std::bad_alloc&) {
        error = kNoMemoryToWrite;
        return false;
    }
    InstallErrorManager(ctx.Error);
    ctx.Info.err = &ctx.Error.Manager;
    ctx.Destination.Out = &out;
    const bool ok = WriteJpeg(ctx, picture);
    if (ctx.Created) jpeg_destroy_compress(&ctx.Info);
    if (!ok) {
        error = ctx.Error.ExitCode == JERR_OUT_OF_MEMORY ? kNoMemoryToWrite : kCannotEncode;
        out.clear();
    }
    return ok;
}

}  // namespace picture_codecs
