// Reader of raw JPEG 2000 codestreams on OpenJPEG, from memory.
#include <openjpeg.h>

#include <algorithm>
#include <cstring>

#include "platform/picture_codecs.h"

namespace picture_codecs {
namespace {

// Lets OpenJPEG read from the caller's buffer. Each callback keeps Position within 0..Size, and
// the buffer must outlive the decode.
struct MemoryStream {
    const std::uint8_t* Data = nullptr;
    std::size_t Size = 0;
    std::size_t Position = 0;
};

OPJ_SIZE_T StreamRead(void* buffer, OPJ_SIZE_T count, void* user) {
    auto* s = static_cast<MemoryStream*>(user);
    const std::size_t left = s->Size - s->Position;
    // Signals end of data as (OPJ_SIZE_T)-1 rather than 0.
    if (left == 0) return static_cast<OPJ_SIZE_T>(-1);
    const std::size_t n = std::min<std::size_t>(count, left);
    std::memcpy(buffer, s->Data + s->Position, n);
    s->Position += n;
    return n;
}

OPJ_OFF_T StreamSkip(OPJ_OFF_T count, void* user) {
    auto* s = static_cast<MemoryStream*>(user);
    if (count < 0) {
        // Computes the size of a backward skip without negating the most negative OPJ_OFF_T: -5
        // gives 4 + 1 = 5. A skip before the start fails with -1.
        const std::size_t back = static_cast<std::size_t>(-(count + 1)) + 1;
        if (back > s->Position) return -1;
        s->Position -= back;
        return count;
    }
    const std::size_t left = s->Size - s->Position;
    // A forward skip stops at the end and reports how many bytes it actually passed.
    const std::size_t n = std::min<std::size_t>(static_cast<std::uint64_t>(count), left);
    s->Position += n;
    return static_cast<OPJ_OFF_T>(n);
}

OPJ_BOOL StreamSeek(OPJ_OFF_T position, void* user) {
    auto* s = static_cast<MemoryStream*>(user);
    // Seeking to exactly Size is allowed, leaving nothing to read.
    if (position < 0 || static_cast<std::uint64_t>(position) > s->Size) return OPJ_FALSE;
    s->Position = static_cast<std::size_t>(position);
    return OPJ_TRUE;
}

void QuietMessage(const char*, void*) {}

// One component's sample at picture pixel (x, y), scaled to 0..255. The component may be
// subsampled: its samples cover dx by dy pixels of the reference grid.
std::uint32_t Sample(const opj_image_comp_t& comp, std::uint32_t imageX0, std::uint32_t imageY0, std::int64_t x,
                     std::int64_t y) {
    // Adds the image origin to reach the reference grid, then divides by dx and dy and takes away
    // the component origin. With dx 2 and both origins 0, pixel x 5 reads sample 2; indices
    // outside the component are clamped to its edge.
    const std::int64_t gridX = static_cast<std::int64_t>(imageX0) + x;
    const std::int64_t gridY = static_cast<std::int64_t>(imageY0) + y;
    std::int64_t cx = gridX / comp.dx - static_cast<std::int64_t>(comp.x0);
    std::int64_t cy = gridY / comp.dy - static_cast<std::int64_t>(comp.y0);
    cx = std::clamp<std::int64_t>(cx, 0, static_cast<std::int64_t>(comp.w) - 1);
    cy = std::clamp<std::int64_t>(cy, 0, static_cast<std::int64_t>(comp.h) - 1);
    std::int64_t v = comp.data[static_cast<std::size_t>(cy) * comp.w + static_cast<std::size_t>(cx)];
    const int precision = static_cast<int>(comp.prec);
    // Signed samples are shifted up by half their range. Precision above 8 drops low bits; below
    // 8, values are scaled with rounding, so a 1-bit 1 gives 255.
    if (comp.sgnd) v += std::int64_t{1} << (precision - 1);
    const std::int64_t top = (std::int64_t{1} << precision) - 1;
    v = std::clamp<std::int64_t>(v, 0, top);
    if (precision > 8) return static_cast<std::uint32_t>(v >> (precision - 8));
    if (precision < 8) return static_cast<std::uint32_t>((v * 255 + top / 2) / top);
    return static_cast<std::uint32_t>(v);
}

}  // namespace

bool LooksLikeJpeg2000(const std::uint8_t* data, std::size_t size) {
    return size >= 4 && data[0] == 0xFF && data[1] == 0x4F && data[2] == 0xFF && data[3] == 0x51;
}

bool DecodeJpeg2000(const std::uint8_t* data, std::size_t size, Picture& out, std::string& error,
                    std::int64_t maxPixels, std::int64_t memoryBudget) {
    (void)memoryBudget;
    if (!LooksLikeJpeg2000(data, size)) {
        error = kNotAPicture;
        return false;
    }
    MemoryStream memory{data, size, 0};
    opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE);
    opj_codec_t* codec = opj_create_decompress(OPJ_CODEC_J2K);
    opj_image_t* image = nullptr;
    bool ok = false;
    // Set in advance, so every failure below that sets no error of its own reports damage.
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
        opj_set_error_handler(codec, QuietMessage, nullptr);

        opj_dparameters_t parameters;
        opj_set_default_decoder_parameters(&parameters);
        // No size or component is read until the setup calls and the header read have all
        // succeeded and an image exists.
        if (opj_setup_decoder(codec, &parameters) && opj_decoder_set_strict_mode(codec, OPJ_TRUE) &&
            opj_read_header(stream, codec, &image) && image) {
            const std::int64_t width = static_cast<std::int64_t>(image->x1) - image->x0;
            const std::int64_t height = static_cast<std::int64_t>(image->y1) - image->y0;
            // Precision 1..31 keeps the shifts in Sample within int64, and dx, dy of at least 1
            // keep its divisions defined.
            bool usable = image->numcomps >= 1 && image->comps != nullptr;
            for (OPJ_UINT32 c = 0; usable && c < image->numcomps; ++c) {
                const opj_image_comp_t& comp = image->comps[c];
                if (comp.prec < 1 || comp.prec > 31 || comp.dx < 1 || comp.dy < 1) usable = false;
            }
            // The size is checked before opj_decode, so an oversized picture is refused before any
            // decoding work is done.
            if (!CheckPictureSize(width, height, maxPixels, error)) {
                // error set
            } else if (!usable) {
                error = kUnsupportedKind;
            } else if (!opj_decode(codec, stream, image) || !opj_end_decompress(codec, stream)) {
                error = kDamaged;
            } else if (AllocatePicture(picture, width, height, error)) {
                // Grey (with or without alpha) or the first three components as red, green, blue.
                const OPJ_UINT32 colours = image->numcomps >= 3 ? 3 : 1;
                bool complete = true;
                for (OPJ_UINT32 c = 0; c < colours; ++c) {
                    const opj_image_comp_t& comp = image->comps[c];
                    // Sample clamps to w-1 and h-1 and reads comp.data, so an empty or data-less
                    // component cannot be sampled.
                    if (!comp.data || comp.w == 0 || comp.h == 0) complete = false;
                }
                if (!complete) {
                    error = kDamaged;
                } else {
                    const opj_image_comp_t& r = image->comps[0];
                    const opj_image_comp_t& g = image->comps[colours == 3 ? 1 : 0];
                    const opj_image_comp_t& b = image->comps[colours == 3 ? 2 : 0];
                    for (std::int64_t y = 0; y < height; ++y) {
                        for (std::int64_t x = 0; x < width; ++x) {
                            picture.At(x, y) = PackColor(Sample(r, image->x0, image->y0, x, y),
                                                         Sample(g, image->x0, image->y0, x, y),
                                                         Sample(b, image->x0, image->y0, x, y));
                        }
                    }
                    ok = true;
                }
            }
        }
    }
    // Each OpenJPEG object is destroyed only if it was created. `out` is replaced only on success.
    if (image) opj_image_destroy(image);
    if (codec) opj_destroy_codec(codec);
    if (stream) opj_stream_destroy(stream);
    if (!ok) return false;
    out = std::move(picture);
    return true;
}

}  // namespace picture_codecs
