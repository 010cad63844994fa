// PNG reader and writer on libpng. libpng reports errors by longjmp; every call that can
// fail runs inside a small function holding the setjmp, and all C++ objects live in the
// caller's context so that no destructor is skipped.
//
// The reader feeds the file to libpng's progressive reader a piece at a time and takes
// each row from libpng's own row buffer as it is decoded, without libpng's transforms:
// the samples are turned into 0x00BBGGRR here, so that libpng's two row buffers stay the
// size of a raw row. Memory is those two rows (and, for an interlaced picture, the picture
// itself, assembled from the passes), checked against the budget before libpng allocates.
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "pictures/picture_codecs.h"

namespace picture_codecs {
namespace {

// The largest expansion deflate allows (a 258-byte match coded in two bits), with room to
// spare; a PNG whose rows could not fit into its file even at this rate is truncated.
constexpr std::uint64_t kMaxDeflateRatio = 1040;
// How much of the file is handed to libpng at a time, and how many pixels are converted
// at a time.
constexpr std::size_t kFeedBytes = 64 * 1024;
constexpr std::size_t kPiecePixels = 4096;

struct PngReadContext {
    ByteSource* Source = nullptr;
    RowSink* Sink = nullptr;
    std::int64_t MaxPixels = 0;
    png_structp Png = nullptr;
    png_infop Info = nullptr;
    std::string Error;  // set by our own checks before they stop libpng
    bool OutOfMemory = false;

    png_uint_32 Width = 0;
    png_uint_32 Height = 0;
    int BitDepth = 0;
    int ColourType = 0;
    bool Interlaced = false;
    std::uint32_t Palette[256] = {};  // entries the file does not give are black
    std::uint64_t RowsExpected = 0;
    std::uint64_t RowsSeen = 0;
    Picture Assembled;  // interlaced pictures: the passes are put together here
};

void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void PngWarning(png_structp, png_const_charp) {}

png_voidp PngAllocate(png_structp png, png_alloc_size_t size) {
    void* p = std::malloc(size);
    if (p == nullptr) {
        if (auto* ctx = static_cast<PngReadContext*>(png_get_mem_ptr(png))) ctx->OutOfMemory = true;
    }
    return p;
}

void PngFree(png_structp, png_voidp p) { std::free(p); }

// The samples of a raw row turned into packed colours. `first` counts pixels into the row.
void ConvertPixels(const PngReadContext& ctx, png_const_bytep row, std::size_t first, std::size_t count,
                   std::uint32_t* out) {
    const int depth = ctx.BitDepth;
    if (ctx.ColourType == PNG_COLOR_TYPE_PALETTE || (ctx.ColourType == PNG_COLOR_TYPE_GRAY && depth < 8)) {
        // Packed samples, the first pixel in the highest bits of a byte.
        const std::size_t perByte = static_cast<std::size_t>(8 / depth);
        const unsigned mask = (1u << depth) - 1;
        for (std::size_t k = 0; k < count; ++k) {
            const std::size_t x = first + k;
            const unsigned shift = static_cast<unsigned>(8 - depth * static_cast<int>(1 + x % perByte));
            const unsigned value = (row[x / perByte] >> shift) & mask;
            if (ctx.ColourType == PNG_COLOR_TYPE_PALETTE) {
                out[k] = ctx.Palette[value];
            } else {
                const unsigned grey = value * (255 / mask);  // 1, 2, 4 bits: times 255, 85, 17
                out[k] = PackColor(grey, grey, grey);
            }
        }
        return;
    }
    // 8 or 16 bits a sample; of 16 bits the high byte is kept.
    const std::size_t step = depth == 16 ? 2 : 1;
    std::size_t channels = 1;
    switch (ctx.ColourType) {
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            channels = 2;
            break;
        case PNG_COLOR_TYPE_RGB:
            channels = 3;
            break;
        case PNG_COLOR_TYPE_RGB_ALPHA:
            channels = 4;
            break;
        default:
            break;
    }
    const std::size_t pixelBytes = channels * step;
    const bool colour = channels >= 3;
    for (std::size_t k = 0; k < count; ++k) {
        png_const_bytep p = row + (first + k) * pixelBytes;
        out[k] = colour ? PackColor(p[0], p[step], p[2 * step]) : PackColor(p[0], p[0], p[0]);
    }
}

// Checks the header's claims and makes ready for the rows; false, with ctx.Error set, when
// the picture is refused. Never leaves by longjmp.
bool PrepareForRows(PngReadContext& ctx, png_structp png, png_infop info) {
    try {
        int interlace = 0;
        png_get_IHDR(png, info, &ctx.Width, &ctx.Height, &ctx.BitDepth, &ctx.ColourType, &interlace, nullptr,
                     nullptr);
        ctx.Interlaced = interlace != PNG_INTERLACE_NONE;
        if (!CheckPictureSize(ctx.Width, ctx.Height, ctx.MaxPixels, ctx.Error)) return false;
        const std::uint64_t rowBytes = png_get_rowbytes(png, info);
        if ((rowBytes + 1) * ctx.Height > ctx.Source->Size() * kMaxDeflateRatio + 1024) {
            ctx.Error = kDamaged;  // the file is far too short for the rows its header claims
            return false;
        }
        // libpng keeps the current and the previous raw row (and a few bytes more); an
        // interlaced picture is assembled whole.
        const std::uint64_t pixels = std::uint64_t{ctx.Width} * ctx.Height;
        const std::uint64_t need = 2 * (rowBytes + 64) + (ctx.Interlaced ? pixels * 4 : 0);
        if (need > static_cast<std::uint64_t>(kDecodeMemoryBudget)) {
            ctx.Error = kOutOfMemory;
            return false;
        }
        if (ctx.ColourType == PNG_COLOR_TYPE_PALETTE) {
            png_colorp palette = nullptr;
            int entries = 0;
            if (png_get_PLTE(png, info, &palette, &entries) == PNG_INFO_PLTE && palette != nullptr) {
                for (int i = 0; i < std::min(entries, 256); ++i) {
                    ctx.Palette[i] = PackColor(palette[i].red, palette[i].green, palette[i].blue);
                }
            }
        }
        if (ctx.Interlaced) {
            ctx.RowsExpected = 0;
            for (int pass = 0; pass < 7; ++pass) {
                if (PNG_PASS_COLS(ctx.Width, pass) != 0) ctx.RowsExpected += PNG_PASS_ROWS(ctx.Height, pass);
            }
            if (!AllocatePicture(ctx.Assembled, ctx.Width, ctx.Height, ctx.Error)) return false;
        } else {
            ctx.RowsExpected = ctx.Height;
        }
        return ctx.Sink->Begin(ctx.Width, ctx.Height, ctx.Error);
    } catch (const std::bad_alloc&) {
        ctx.Error = kOutOfMemory;
        return false;
    }
}

// libpng has read everything before the image data.
void PngInfoReady(png_structp png, png_infop info) {
    auto* ctx = static_cast<PngReadContext*>(png_get_progressive_ptr(png));
    if (!PrepareForRows(*ctx, png, info)) png_error(png, "refused");
    png_start_read_image(png);
}

// One decoded row: a row of the picture, or of one pass of an interlaced picture.
void PngRowReady(png_structp png, png_bytep row, png_uint_32 rowNumber, int pass) {
    auto* ctx = static_cast<PngReadContext*>(png_get_progressive_ptr(png));
    if (row == nullptr || ctx->RowsSeen >= ctx->RowsExpected) return;
    // After the last row no more of the file is fed to libpng. (It is not stopped from
    // here: png_process_data_pause inside a row callback leaves libpng's count of the
    // bytes it holds wrong, and it then runs on past them.)
    ++ctx->RowsSeen;
    std::uint32_t piece[kPiecePixels];
    if (!ctx->Interlaced) {
        for (std::size_t x = 0; x < ctx->Width; x += kPiecePixels) {
            const std::size_t count = std::min<std::size_t>(kPiecePixels, ctx->Width - x);
            ConvertPixels(*ctx, row, x, count, piece);
            ctx->Sink->Take(piece, count);
        }
        return;
    }
    if (pass < 0 || pass > 6) return;
    const std::uint64_t y = PNG_ROW_FROM_PASS_ROW(std::uint64_t{rowNumber}, pass);
    const std::size_t columns = PNG_PASS_COLS(ctx->Width, pass);
    if (y >= ctx->Height) return;
    std::uint32_t* target = ctx->Assembled.Pixels.data() + y * ctx->Width;
    for (std::size_t x = 0; x < columns; x += kPiecePixels) {
        const std::size_t count = std::min<std::size_t>(kPiecePixels, columns - x);
        ConvertPixels(*ctx, row, x, count, piece);
        for (std::size_t k = 0; k < count; ++k) {
            const std::uint64_t column = PNG_COL_FROM_PASS_COL(std::uint64_t{x + k}, pass);
            if (column < ctx->Width) target[column] = piece[k];
        }
    }
}

// Follows the chunks of the file as it is fed: where the IDAT chunks end.
struct ChunkWalk {
    std::uint64_t Next = 8;   // where the next chunk not yet looked at begins (after the signature)
    std::uint64_t IdatEnd = 0;  // the end, checksum included, of the last IDAT chunk seen
    std::uint64_t Stop = UINT64_MAX;  // where the first chunk after the IDAT chunks begins

    // Looks at the chunks that begin in the `size` bytes at `offset`; says where feeding
    // must stop.
    std::uint64_t Look(ByteSource& source, std::uint64_t offset, const std::uint8_t* bytes, std::size_t size) {
        while (Stop == UINT64_MAX && Next < offset + size) {
            std::uint8_t header[8];
            if (Next >= offset && Next + 8 <= offset + size) {
                std::memcpy(header, bytes + (Next - offset), 8);
            } else if (source.ReadAt(Next, header, 8) != 8) {
                break;  // the file ends inside a chunk header
            }
            const std::uint64_t length = (std::uint64_t{header[0]} << 24) | (std::uint64_t{header[1]} << 16) |
                                         (std::uint64_t{header[2]} << 8) | header[3];
            const bool idat = std::memcmp(header + 4, "IDAT", 4) == 0;
            if (!idat && IdatEnd != 0) {
                Stop = Next;
                break;
            }
            Next += 12 + length;
            if (idat) IdatEnd = Next;
        }
        return Stop;
    }
};

bool FeedPng(PngReadContext& ctx, png_bytep data, std::size_t size) {
    if (setjmp(png_jmpbuf(ctx.Png))) return false;
    png_process_data(ctx.Png, ctx.Info, data, size);
    return true;
}

struct PngWriteContext {
    std::vector<std::uint8_t>* Out = nullptr;
    png_structp Png = nullptr;
    png_infop Info = nullptr;
    std::vector<std::uint8_t> Row;
    bool OutOfMemory = false;
};

void PngWriteError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void PngWriteData(png_structp png, png_bytep data, png_size_t length) {
    auto* ctx = static_cast<PngWriteContext*>(png_get_io_ptr(png));
    bool failed = false;
    try {
        ctx->Out->insert(ctx->Out->end(), data, data + length);
    } catch (...) {
        failed = true;
    }
    if (failed) {
        ctx->OutOfMemory = true;
        png_error(png, "out of memory");
    }
}

void PngFlush(png_structp) {}

bool WritePngRows(PngWriteContext& ctx, const Picture& picture) {
    if (setjmp(png_jmpbuf(ctx.Png))) return false;
    png_set_write_fn(ctx.Png, &ctx, PngWriteData, PngFlush);
    png_set_IHDR(ctx.Png, ctx.Info, static_cast<png_uint_32>(picture.Width), static_cast<png_uint_32>(picture.Height),
                 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(ctx.Png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(ctx.Png, 9);
    png_write_info(ctx.Png, ctx.Info);
    std::uint8_t* row = ctx.Row.data();
    for (std::int64_t y = 0; y < picture.Height; ++y) {
        const std::uint32_t* src = picture.Pixels.data() + y * picture.Width;
        for (std::int64_t x = 0; x < picture.Width; ++x) {
            row[3 * x] = static_cast<std::uint8_t>(ColorRed(src[x]));
            row[3 * x + 1] = static_cast<std::uint8_t>(ColorGreen(src[x]));
            row[3 * x + 2] = static_cast<std::uint8_t>(ColorBlue(src[x]));
        }
        png_write_row(ctx.Png, row);
    }
    png_write_end(ctx.Png, nullptr);
    return true;
}

}  // namespace

bool LooksLikePng(const std::uint8_t* data, std::size_t size) {
    return size >= 8 && png_sig_cmp(data, 0, 8) == 0;
}

bool ReadPng(ByteSource& source, RowSink& sink, std::string& error, std::int64_t maxPixels) {
    std::uint8_t signature[8] = {};
    if (source.ReadAt(0, signature, 8) != 8 || !LooksLikePng(signature, 8)) {
        error = kNotAPicture;
        return false;
    }
    PngReadContext ctx;
    ctx.Source = &source;
    ctx.Sink = &sink;
    ctx.MaxPixels = maxPixels;
    ctx.Png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &ctx, PngError, PngWarning, &ctx, PngAllocate, PngFree);
    if (!ctx.Png) {
        error = kOutOfMemory;
        return false;
    }
    ctx.Info = png_create_info_struct(ctx.Png);
    if (!ctx.Info) {
        png_destroy_read_struct(&ctx.Png, nullptr, nullptr);
        error = kOutOfMemory;
        return false;
    }
    png_set_progressive_read_fn(ctx.Png, &ctx, PngInfoReady, PngRowReady, nullptr);
    // Size limits are ours (PngInfoReady); libpng's own per-side limit would refuse long strips.
    png_set_user_limits(ctx.Png, 0x7FFFFFFF, 0x7FFFFFFF);
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    // Let the fuzzer past the checksums to the chunk contents.
    png_set_crc_action(ctx.Png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
#endif

    bool ok = true;
    std::vector<std::uint8_t> buffer;
    try {
        buffer.resize(kFeedBytes);
    } catch (const std::bad_alloc&) {
        ok = false;
        ctx.OutOfMemory = true;
    }
    // Feed the file up to the end of the image data: the run of IDAT chunks, each with its
    // checksum. What follows is never read, and the picture is whole when every row has
    // come and the IDAT chunk that held the last of them was complete.
    ChunkWalk chunks;
    std::uint64_t offset = 0;
    while (ok) {
        const std::size_t got = source.ReadAt(offset, buffer.data(), buffer.size());
        if (got == 0) break;  // the end of the file
        const std::uint64_t stop = chunks.Look(source, offset, buffer.data(), got);
        const std::size_t feed = static_cast<std::size_t>(std::min<std::uint64_t>(got, stop - offset));
        if (feed > 0) ok = FeedPng(ctx, buffer.data(), feed);
        offset += feed;
        if (offset >= stop) break;
        if (ctx.RowsExpected != 0 && ctx.RowsSeen == ctx.RowsExpected && chunks.IdatEnd != 0 &&
            offset >= chunks.IdatEnd) {
            break;
        }
    }
    png_destroy_read_struct(&ctx.Png, &ctx.Info, nullptr);
    const bool whole = ctx.RowsExpected != 0 && ctx.RowsSeen == ctx.RowsExpected && chunks.IdatEnd != 0 &&
                       offset >= chunks.IdatEnd;
    ok = ok && whole;
    if (!ok) {
        error = !ctx.Error.empty() ? ctx.Error : ctx.OutOfMemory ? kOutOfMemory : kDamaged;
        return false;
    }
    if (ctx.Interlaced) {
        for (std::int64_t y = 0; y < ctx.Assembled.Height; ++y) {
            sink.Take(ctx.Assembled.Pixels.data() + y * ctx.Assembled.Width, static_cast<std::size_t>(ctx.Width));
        }
    }
    return true;
}

bool DecodePng(const std::uint8_t* data, std::size_t size, Picture& out, std::string& error,
               std::int64_t maxPixels) {
    if (!LooksLikePng(data, size)) {
        error = kNotAPicture;
        return false;
    }
    return ReadIntoPicture(data, size, out, error, maxPixels, ReadPng);
}

bool EncodePng(const Picture& picture, std::vector<std::uint8_t>& out, std::string& error) {
    if (!IsWellFormed(picture) || picture.Width > 0x7FFFFFFF || picture.Height > 0x7FFFFFFF) {
        error = kCannotEncode;
        return false;
    }
    PngWriteContext ctx;
    ctx.Out = &out;
    out.clear();
    try {
        ctx.Row.resize(static_cast<std::size_t>(picture.Width) * 3);
    } catch (const std::bad_alloc&) {
        error = kNoMemoryToWrite;
        return false;
    }
    ctx.Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &ctx, PngWriteError, PngWarning);
    if (!ctx.Png) {
        error = kNoMemoryToWrite;
        return false;
    }
    ctx.Info = png_create_info_struct(ctx.Png);
    if (!ctx.Info) {
        png_destroy_write_struct(&ctx.Png, nullptr);
        error = kNoMemoryToWrite;
        return false;
    }
    png_set_user_limits(ctx.Png, 0x7FFFFFFF, 0x7FFFFFFF);
    const bool ok = WritePngRows(ctx, picture);
    png_destroy_write_struct(&ctx.Png, &ctx.Info);
    if (!ok) {
        error = ctx.OutOfMemory ? kNoMemoryToWrite : kCannotEncode;
        out.clear();
    }
    return ok;
}

}  // namespace picture_codecs
