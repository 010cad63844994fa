// JPEG reader and writer on libjpeg. The library's error_exit would end the process; ours
// records the failure and longjmps back. Every call that can fail runs inside a small
// function holding the setjmp, and all C++ objects live in the caller's context.
#include <cstdio>  // jpeglib.h needs FILE and size_t first

#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstdlib>
#include <new>

#include "platform/picture_codecs.h"

namespace picture_codecs {
namespace {

// Working memory libjpeg may take for one picture (coefficient buffers of progressive
// pictures, mostly); beyond it the read fails instead of swapping or exhausting memory.
constexpr long kJpegMemoryLimit = 1536L * 1024 * 1024;

struct JpegError {
    jpeg_error_mgr Manager;  // first member: libjpeg hands us a pointer to it
    std::jmp_buf Jump;
    bool Truncated = false;
};

[[noreturn]] void JpegErrorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    std::longjmp(err->Jump, 1);
}

// Warnings are silent, except running out of data: libjpeg would fill the rest of the
// picture with grey, we call the file truncated.
void JpegEmitMessage(j_common_ptr cinfo, int level) {
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    if (level < 0 && err->Manager.msg_code == JWRN_JPEG_EOF) {
        err->Truncated = true;
        std::longjmp(err->Jump, 1);
    }
}

void JpegOutputMessage(j_common_ptr) {}

void InstallErrorManager(JpegError& err) {
    jpeg_std_error(&err.Manager);
    err.Manager.error_exit = JpegErrorExit;
    err.Manager.emit_message = JpegEmitMessage;
    err.Manager.output_message = JpegOutputMessage;
}

struct JpegReadContext {
    jpeg_decompress_struct Info;
    JpegError Error;
    bool Created = false;
    std::vector<std::uint8_t> Row;
};

enum class HeaderResult { Ok, Failed, UnsupportedColours };

HeaderResult ReadJpegHeader(JpegReadContext& ctx, const std::uint8_t* data, std::size_t size) {
    if (setjmp(ctx.Error.Jump)) return HeaderResult::Failed;
    jpeg_create_decompress(&ctx.Info);
    ctx.Created = true;
    // A limit from the JPEGMEM variable, when smaller, stays in force.
    if (ctx.Info.mem->max_memory_to_use == 0 || ctx.Info.mem->max_memory_to_use > kJpegMemoryLimit) {
        ctx.Info.mem->max_memory_to_use = kJpegMemoryLimit;
    }
    jpeg_mem_src(&ctx.Info, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&ctx.Info, TRUE) != JPEG_HEADER_OK) return HeaderResult::Failed;
    switch (ctx.Info.jpeg_color_space) {
        case JCS_GRAYSCALE:
        case JCS_YCbCr:
        case JCS_RGB:
            ctx.Info.out_color_space = JCS_RGB;
            return HeaderResult::Ok;
        default:
            return HeaderResult::UnsupportedColours;  // CMYK and YCCK
    }
}

bool StartJpegDecompress(JpegReadContext& ctx) {
    if (setjmp(ctx.Error.Jump)) return false;
    jpeg_start_decompress(&ctx.Info);
    return ctx.Info.output_components == 3;
}

bool ReadJpegRows(JpegReadContext& ctx, Picture& picture) {
    if (setjmp(ctx.Error.Jump)) return false;
    JSAMPROW row = ctx.Row.data();
    while (ctx.Info.output_scanline < ctx.Info.output_height) {
        const std::int64_t y = ctx.Info.output_scanline;
        if (jpeg_read_scanlines(&ctx.Info, &row, 1) != 1) return false;
        std::uint32_t* dst = picture.Pixels.data() + y * picture.Width;
        for (std::int64_t x = 0; x < picture.Width; ++x) {
            dst[x] = PackColor(row[3 * x], row[3 * x + 1], row[3 * x + 2]);
        }
    }
    // Every row is in; a missing end marker after them does not matter.
    return true;
}

struct JpegWriteContext {
    jpeg_compress_struct Info;
    JpegError Error;
    bool Created = false;
    unsigned char* Buffer = nullptr;
    unsigned long BufferSize = 0;
    std::vector<std::uint8_t> Row;
};

bool WriteJpeg(JpegWriteContext& ctx, const Picture& picture) {
    if (setjmp(ctx.Error.Jump)) return false;
    jpeg_create_compress(&ctx.Info);
    ctx.Created = true;
    jpeg_mem_dest(&ctx.Info, &ctx.Buffer, &ctx.BufferSize);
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
    if (!LooksLikeJpeg(data, size)) {
        error = kNotAPicture;
        return false;
    }
    JpegReadContext ctx;
    InstallErrorManager(ctx.Error);
    ctx.Info.err = &ctx.Error.Manager;

    bool ok = false;
    Picture picture;
    const HeaderResult header = ReadJpegHeader(ctx, data, size);
    if (header == HeaderResult::Failed) {
        error = kDamaged;
    } else if (header == HeaderResult::UnsupportedColours) {
        error = kUnsupportedKind;
    } else if (!CheckPictureSize(ctx.Info.image_width, ctx.Info.image_height, maxPixels, error)) {
        // error set
    } else if (!StartJpegDecompress(ctx)) {
        error = kDamaged;
    } else if (!CheckPictureSize(ctx.Info.output_width, ctx.Info.output_height, maxPixels, error)) {
        // error set
    } else if (AllocatePicture(picture, ctx.Info.output_width, ctx.Info.output_height, error)) {
        bool rowReady = true;
        try {
            ctx.Row.resize(static_cast<std::size_t>(ctx.Info.output_width) * 3);
        } catch (const std::bad_alloc&) {
            rowReady = false;
            error = kOutOfMemory;
        }
        if (rowReady) {
            ok = ReadJpegRows(ctx, picture);
            if (!ok) error = kDamaged;
        }
    }
    if (ctx.Created) jpeg_destroy_decompress(&ctx.Info);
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
        error = kOutOfMemory;
        return false;
    }
    InstallErrorManager(ctx.Error);
    ctx.Info.err = &ctx.Error.Manager;
    bool ok = WriteJpeg(ctx, picture);
    if (ctx.Created) jpeg_destroy_compress(&ctx.Info);
    if (ok) {
        try {
            out.assign(ctx.Buffer, ctx.Buffer + ctx.BufferSize);
        } catch (const std::bad_alloc&) {
            ok = false;
            error = kOutOfMemory;
        }
    } else {
        error = kCannotEncode;
    }
    std::free(ctx.Buffer);
    if (!ok) out.clear();
    return ok;
}

}  // namespace picture_codecs
