// PNG reader and writer on libpng. libpng reports errors by longjmp; every call that can
// fail runs inside a small function holding the setjmp, and all C++ objects live in the
// caller's context so that no destructor is skipped.
#include <png.h>

#include <bit>
#include <csetjmp>
#include <cstring>
#include <new>

#include "platform/picture_codecs.h"

namespace picture_codecs {
namespace {

// The largest expansion deflate allows (a 258-byte match coded in two bits), with room to
// spare; a PNG whose rows could not fit into its file even at this rate is truncated.
constexpr std::uint64_t kMaxDeflateRatio = 1040;

struct PngReadContext {
    const std::uint8_t* Data = nullptr;
    std::size_t Size = 0;
    std::size_t Position = 0;
    png_structp Png = nullptr;
    png_infop Info = nullptr;
    std::string Message;
    bool Truncated = false;
    std::vector<png_bytep> Rows;
};

void PngError(png_structp png, png_const_charp message) {
    auto* ctx = static_cast<PngReadContext*>(png_get_error_ptr(png));
    if (ctx && message) ctx->Message = message;
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

void PngReadData(png_structp png, png_bytep out, png_size_t length) {
    auto* ctx = static_cast<PngReadContext*>(png_get_io_ptr(png));
    if (length > ctx->Size - ctx->Position) {
        ctx->Truncated = true;
        png_error(png, "truncated");
    }
    std::memcpy(out, ctx->Data + ctx->Position, length);
    ctx->Position += length;
}

// Reads the chunks before the image data and the header's fields. Allocates nothing that
// depends on the picture's size.
bool ReadPngHeader(PngReadContext& ctx, png_uint_32& width, png_uint_32& height, std::uint64_t& rawBytes) {
    if (setjmp(png_jmpbuf(ctx.Png))) return false;
    png_read_info(ctx.Png, ctx.Info);
    int bitDepth = 0, colourType = 0;
    png_get_IHDR(ctx.Png, ctx.Info, &width, &height, &bitDepth, &colourType, nullptr, nullptr, nullptr);
    rawBytes = static_cast<std::uint64_t>(png_get_rowbytes(ctx.Png, ctx.Info) + 1) * height;
    return true;
}

// Sets up the transformations to 8-bit RGB plus one more byte; libpng allocates its row
// buffers here, so this runs only after the size has been checked.
bool PrepareRows(PngReadContext& ctx) {
    if (setjmp(png_jmpbuf(ctx.Png))) return false;
    const int bitDepth = png_get_bit_depth(ctx.Png, ctx.Info);
    const int colourType = png_get_color_type(ctx.Png, ctx.Info);
    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(ctx.Png);
    if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(ctx.Png);
    if (png_get_valid(ctx.Png, ctx.Info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(ctx.Png);
    if (bitDepth == 16) png_set_strip_16(ctx.Png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(ctx.Png);
    // Alpha stays as the fourth byte and is cleared afterwards; colour without alpha gets a
    // filler byte, so every row holds four bytes per pixel: R, G, B, and one more.
    png_set_filler(ctx.Png, 0, PNG_FILLER_AFTER);
    png_set_interlace_handling(ctx.Png);
    png_read_update_info(ctx.Png, ctx.Info);
    return true;
}

bool ReadPngRows(PngReadContext& ctx) {
    if (setjmp(png_jmpbuf(ctx.Png))) return false;
    png_read_image(ctx.Png, ctx.Rows.data());
    return true;
}

bool CheckRowLayout(PngReadContext& ctx, png_uint_32 width) {
    if (setjmp(png_jmpbuf(ctx.Png))) return false;
    return png_get_channels(ctx.Png, ctx.Info) == 4 && png_get_bit_depth(ctx.Png, ctx.Info) == 8 &&
           png_get_rowbytes(ctx.Png, ctx.Info) == static_cast<png_size_t>(width) * 4;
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

bool DecodePng(const std::uint8_t* data, std::size_t size, Picture& out, std::string& error,
               std::int64_t maxPixels) {
    if (!LooksLikePng(data, size)) {
        error = kNotAPicture;
        return false;
    }
    PngReadContext ctx;
    ctx.Data = data;
    ctx.Size = size;
    ctx.Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &ctx, PngError, PngWarning);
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
    png_set_read_fn(ctx.Png, &ctx, PngReadData);
    // Size limits are ours (below); libpng's own per-side limit would refuse long strips.
    png_set_user_limits(ctx.Png, 0x7FFFFFFF, 0x7FFFFFFF);
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    // Let the fuzzer past the checksums to the chunk contents.
    png_set_crc_action(ctx.Png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
#endif

    bool ok = false;
    Picture picture;
    png_uint_32 width = 0, height = 0;
    std::uint64_t rawBytes = 0;
    if (!ReadPngHeader(ctx, width, height, rawBytes)) {
        error = kDamaged;
    } else if (!CheckPictureSize(width, height, maxPixels, error)) {
        // error set
    } else if (rawBytes > static_cast<std::uint64_t>(size) * kMaxDeflateRatio + 1024) {
        error = kDamaged;  // the file is far too short for the rows its header claims
    } else if (!PrepareRows(ctx)) {
        error = kDamaged;
    } else if (!CheckRowLayout(ctx, width)) {
        error = kUnsupportedKind;
    } else if (AllocatePicture(picture, width, height, error)) {
        bool rowsReady = true;
        try {
            ctx.Rows.resize(height);
        } catch (const std::bad_alloc&) {
            rowsReady = false;
            error = kOutOfMemory;
        }
        if (rowsReady) {
            for (png_uint_32 y = 0; y < height; ++y) {
                ctx.Rows[y] = reinterpret_cast<png_bytep>(picture.Pixels.data() + static_cast<std::size_t>(y) * width);
            }
            if (ReadPngRows(ctx)) {
                ok = true;
            } else {
                error = kDamaged;
            }
        }
    }
    png_destroy_read_struct(&ctx.Png, &ctx.Info, nullptr);
    if (!ok) return false;

    // Rows hold the bytes R, G, B, X; turn each into 0x00BBGGRR.
    for (std::uint32_t& pixel : picture.Pixels) {
        if constexpr (std::endian::native == std::endian::big) {
            pixel = ((pixel >> 24) & 0xFFu) | ((pixel >> 8) & 0xFF00u) | ((pixel << 8) & 0xFF0000u);
        } else {
            pixel &= 0x00FFFFFFu;
        }
    }
    out = std::move(picture);
    return true;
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
        error = kOutOfMemory;
        return false;
    }
    ctx.Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &ctx, PngWriteError, PngWarning);
    if (!ctx.Png) {
        error = kOutOfMemory;
        return false;
    }
    ctx.Info = png_create_info_struct(ctx.Png);
    if (!ctx.Info) {
        png_destroy_write_struct(&ctx.Png, nullptr);
        error = kOutOfMemory;
        return false;
    }
    png_set_user_limits(ctx.Png, 0x7FFFFFFF, 0x7FFFFFFF);
    const bool ok = WritePngRows(ctx, picture);
    png_destroy_write_struct(&ctx.Png, &ctx.Info);
    if (!ok) {
        error = ctx.OutOfMemory ? kOutOfMemory : kCannotEncode;
        out.clear();
    }
    return ok;
}

}  // namespace picture_codecs
