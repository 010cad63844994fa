// The streaming resize and the PNG reader against literal reference twins: the resize that
// held the whole picture with a table of taps per source pixel, and the PNG reader that let
// libpng's transforms expand every kind of sample. Both must give the same pixels, to the
// last bit, on every kind of input.
#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <random>

#include "support/picture_fixtures.h"
#include "pictures/picture.h"
#include "pictures/picture_codecs.h"

namespace {

using fixtures::Bytes;

// ---- the reference resize: whole picture, taps tabled, transposed for tall pictures ------

struct Tap {
    std::int64_t Source;
    double Weight;
};
struct AxisWeights {
    std::vector<std::size_t> Start;
    std::vector<Tap> Taps;
};

AxisWeights MakeAxisWeights(std::int64_t from, std::int64_t to) {
    AxisWeights w;
    const double scale = static_cast<double>(from) / static_cast<double>(to);
    for (std::int64_t i = 0; i < to; ++i) {
        w.Start.push_back(w.Taps.size());
        if (from == to) {
            w.Taps.push_back({i, 1.0});
        } else if (to < from) {
            const double left = static_cast<double>(i) * scale;
            const double right = static_cast<double>(i + 1) * scale;
            std::int64_t first = static_cast<std::int64_t>(std::floor(left));
            std::int64_t last = static_cast<std::int64_t>(std::ceil(right)) - 1;
            first = std::clamp<std::int64_t>(first, 0, from - 1);
            last = std::clamp<std::int64_t>(last, first, from - 1);
            for (std::int64_t s = first; s <= last; ++s) {
                const double overlap = std::min(right, static_cast<double>(s + 1)) - std::max(left, static_cast<double>(s));
                if (overlap > 0) w.Taps.push_back({s, overlap / scale});
            }
        } else {
            double position = (static_cast<double>(i) + 0.5) * scale - 0.5;
            position = std::clamp(position, 0.0, static_cast<double>(from - 1));
            const std::int64_t left = static_cast<std::int64_t>(std::floor(position));
            const double fraction = position - static_cast<double>(left);
            if (fraction > 0 && left + 1 < from) {
                w.Taps.push_back({left, 1.0 - fraction});
                w.Taps.push_back({left + 1, fraction});
            } else {
                w.Taps.push_back({left, 1.0});
            }
        }
    }
    w.Start.push_back(w.Taps.size());
    return w;
}

std::uint32_t StoreChannel(double value) {
    return static_cast<std::uint32_t>(std::clamp(std::nearbyint(value), 0.0, 255.0));
}

Picture Transpose(const Picture& source) {
    Picture result;
    result.Width = source.Height;
    result.Height = source.Width;
    result.Pixels.resize(source.Pixels.size());
    for (std::int64_t y = 0; y < source.Height; ++y) {
        for (std::int64_t x = 0; x < source.Width; ++x) result.At(y, x) = source.At(x, y);
    }
    return result;
}

Picture ResizeAcrossThenDown(const Picture& source, std::int64_t width, std::int64_t height) {
    const AxisWeights across = MakeAxisWeights(source.Width, width);
    const AxisWeights down = MakeAxisWeights(source.Height, height);
    std::vector<double> middle(static_cast<std::size_t>(width * source.Height) * 3);
    for (std::int64_t y = 0; y < source.Height; ++y) {
        const std::uint32_t* row = source.Pixels.data() + y * source.Width;
        double* out = middle.data() + static_cast<std::size_t>(y * width) * 3;
        for (std::int64_t x = 0; x < width; ++x) {
            double r = 0, g = 0, b = 0;
            for (std::size_t t = across.Start[x]; t < across.Start[x + 1]; ++t) {
                const std::uint32_t c = row[across.Taps[t].Source];
                const double weight = across.Taps[t].Weight;
                r += weight * static_cast<double>(ColorRed(c));
                g += weight * static_cast<double>(ColorGreen(c));
                b += weight * static_cast<double>(ColorBlue(c));
            }
            out[3 * x] = r;
            out[3 * x + 1] = g;
            out[3 * x + 2] = b;
        }
    }
    Picture result;
    result.Width = width;
    result.Height = height;
    result.Pixels.resize(static_cast<std::size_t>(width * height));
    for (std::int64_t y = 0; y < height; ++y) {
        for (std::int64_t x = 0; x < width; ++x) {
            double r = 0, g = 0, b = 0;
            for (std::size_t t = down.Start[y]; t < down.Start[y + 1]; ++t) {
                const double* in = middle.data() + static_cast<std::size_t>(down.Taps[t].Source * width + x) * 3;
                const double weight = down.Taps[t].Weight;
                r += weight * in[0];
                g += weight * in[1];
                b += weight * in[2];
            }
            result.At(x, y) = PackColor(StoreChannel(r), StoreChannel(g), StoreChannel(b));
        }
    }
    return result;
}

Picture ReferenceResizeSmooth(const Picture& source, std::int64_t width, std::int64_t height) {
    if (width == source.Width && height == source.Height) return source;
    if (source.Width * height < width * source.Height) {
        return Transpose(ResizeAcrossThenDown(Transpose(source), height, width));
    }
    return ResizeAcrossThenDown(source, width, height);
}

// The streaming resize fed with rows cut into pieces of `piece` pixels.
Picture ResizeInPieces(const Picture& source, std::int64_t width, std::int64_t height, std::int64_t piece) {
    picture_codecs::SmoothResizer resizer([&](PictureSize) { return PictureSize{width, height}; });
    std::string error;
    EXPECT_TRUE(resizer.Begin(source.Width, source.Height, error)) << error;
    for (std::int64_t y = 0; y < source.Height; ++y) {
        for (std::int64_t x = 0; x < source.Width; x += piece) {
            resizer.Take(source.Pixels.data() + y * source.Width + x,
                         static_cast<std::size_t>(std::min(piece, source.Width - x)));
        }
    }
    return resizer.Finish();
}

TEST(ResizeReference, TheStreamingResizeGivesTheSamePixelsAsTheWholePictureOne) {
    struct Case {
        std::int64_t W, H, ToW, ToH;
    };
    const Case cases[] = {
        // Fits of Load Image: landscape, portrait, square, strips, a small picture stretched.
        {640, 480, 512, 383}, {1920, 1080, 512, 287}, {600, 500, 460, 384}, {768, 1024, 288, 384},
        {1000, 1000, 384, 384}, {2000, 1, 512, 1}, {1, 2000, 1, 384}, {100, 100, 512, 384}, {3, 2, 512, 384},
        {2000, 3, 512, 384}, {3, 2000, 512, 384}, {513, 384, 512, 383}, {512, 385, 511, 384},
        // Odd ratios, one axis kept, one axis up and the other down, both pass orders.
        {7, 5, 3, 2}, {5, 7, 2, 3}, {13, 1, 4, 9}, {1, 13, 9, 4}, {9, 9, 9, 4}, {9, 9, 4, 9}, {10, 3, 3, 10},
        {3, 10, 10, 3}, {17, 11, 17, 23}, {2, 2, 1, 1}, {1, 1, 5, 3}, {97, 89, 31, 37},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.W << "x" << c.H << " to " << c.ToW << "x" << c.ToH);
        const Picture source = fixtures::NoisyPicture(c.W, c.H, static_cast<std::uint32_t>(c.W * 7 + c.H));
        const Picture expected = ReferenceResizeSmooth(source, c.ToW, c.ToH);
        const Picture whole = ResizeSmooth(source, c.ToW, c.ToH);
        ASSERT_EQ(whole.Width, c.ToW);
        ASSERT_EQ(whole.Height, c.ToH);
        EXPECT_EQ(whole.Pixels, expected.Pixels);
        for (std::int64_t piece : {std::int64_t{1}, std::int64_t{3}, std::int64_t{64}}) {
            EXPECT_EQ(ResizeInPieces(source, c.ToW, c.ToH, piece).Pixels, expected.Pixels) << "pieces of " << piece;
        }
    }
}

TEST(ResizeReference, APictureThatKeepsItsSizeIsCopiedNotResampled) {
    const Picture source = fixtures::NoisyPicture(37, 11, 5);
    EXPECT_EQ(ResizeInPieces(source, 37, 11, 5).Pixels, source.Pixels);
}

// ---- the reference PNG reader: libpng's transforms to 8-bit RGB plus a fourth byte ------

struct ReferenceContext {
    const std::uint8_t* Data;
    std::size_t Size;
    std::size_t Position = 0;
};

void ReferenceError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void ReferenceWarning(png_structp, png_const_charp) {}
void ReferenceRead(png_structp png, png_bytep out, png_size_t length) {
    auto* ctx = static_cast<ReferenceContext*>(png_get_io_ptr(png));
    if (length > ctx->Size - ctx->Position) png_error(png, "truncated");
    std::memcpy(out, ctx->Data + ctx->Position, length);
    ctx->Position += length;
}

bool ReferenceDecodeRows(png_structp png, png_infop info, std::vector<std::uint32_t>& pixels, png_uint_32& width,
                         png_uint_32& height) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_info(png, info);
    width = png_get_image_width(png, info);
    height = png_get_image_height(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    const int colourType = png_get_color_type(png, info);
    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (bitDepth == 16) png_set_strip_16(png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    png_set_filler(png, 0, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    pixels.assign(static_cast<std::size_t>(width) * height, 0u);
    std::vector<png_bytep> rows(height);
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = reinterpret_cast<png_bytep>(pixels.data() + std::size_t{y} * width);
    png_read_image(png, rows.data());
    return true;
}

Picture ReferenceDecodePng(const Bytes& bytes) {
    ReferenceContext ctx{bytes.data(), bytes.size()};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, ReferenceError, ReferenceWarning);
    png_infop info = png_create_info_struct(png);
    png_set_read_fn(png, &ctx, ReferenceRead);
    Picture picture;
    png_uint_32 width = 0, height = 0;
    const bool ok = ReferenceDecodeRows(png, info, picture.Pixels, width, height);
    png_destroy_read_struct(&png, &info, nullptr);
    EXPECT_TRUE(ok);
    picture.Width = width;
    picture.Height = height;
    for (std::uint32_t& pixel : picture.Pixels) pixel &= 0x00FFFFFFu;  // R, G, B, filler on a little-endian machine
    return picture;
}

TEST(PngReference, EveryKindOfSampleGivesTheColoursLibpngsTransformsGave) {
    struct Kind {
        int ColourType;
        int BitDepth;
        int Channels;
    };
    const Kind kinds[] = {{0, 1, 1}, {0, 2, 1}, {0, 4, 1}, {0, 8, 1}, {0, 16, 1}, {2, 8, 3}, {2, 16, 3},
                          {3, 1, 1}, {3, 2, 1}, {3, 4, 1}, {3, 8, 1}, {4, 8, 2}, {4, 16, 2}, {6, 8, 4},
                          {6, 16, 4}};
    const std::pair<std::uint32_t, std::uint32_t> sizes[] = {{1, 1}, {3, 2}, {9, 7}, {33, 5}, {2, 17}};
    std::mt19937 random(12);
    int made = 0;
    for (const Kind& kind : kinds) {
        for (auto [width, height] : sizes) {
            for (bool interlaced : {false, true}) {
                for (bool transparency : {false, true}) {
                    SCOPED_TRACE(testing::Message() << "colour type " << kind.ColourType << ", " << kind.BitDepth
                                                    << " bits, " << width << "x" << height
                                                    << (interlaced ? ", interlaced" : "")
                                                    << (transparency ? ", tRNS" : ""));
                    if (transparency && (kind.ColourType == 4 || kind.ColourType == 6)) continue;
                    fixtures::PngSpec spec;
                    spec.Width = width;
                    spec.Height = height;
                    spec.BitDepth = kind.BitDepth;
                    spec.ColourType = kind.ColourType;
                    spec.Interlaced = interlaced;
                    const std::size_t rowBytes = (std::size_t{width} * kind.Channels * kind.BitDepth + 7) / 8;
                    for (std::uint32_t y = 0; y < height; ++y) {
                        Bytes row(rowBytes);
                        for (auto& b : row) b = static_cast<std::uint8_t>(random());
                        spec.Rows.push_back(row);
                    }
                    if (kind.ColourType == 3) {
                        // Fewer entries than the indices reach: indices past the end are black.
                        const int entries = std::max(1, (1 << kind.BitDepth) - 3);
                        for (int i = 0; i < 3 * entries; ++i) spec.PaletteRgb.push_back(static_cast<std::uint8_t>(random()));
                        if (transparency) spec.TransparencyAlpha.assign(static_cast<std::size_t>(std::min(entries, 2)), 77);
                    } else if (transparency && kind.ColourType == 0) {
                        spec.TransparentGrey = 1;
                    } else if (transparency) {
                        spec.TransparentRgb[0] = spec.TransparentRgb[1] = spec.TransparentRgb[2] = 3;
                    }
                    const Bytes png = fixtures::MakePng(spec);
                    const Picture expected = ReferenceDecodePng(png);
                    Picture decoded;
                    std::string error;
                    ASSERT_TRUE(picture_codecs::DecodePng(png.data(), png.size(), decoded, error)) << error;
                    EXPECT_EQ(decoded.Width, expected.Width);
                    EXPECT_EQ(decoded.Height, expected.Height);
                    EXPECT_EQ(decoded.Pixels, expected.Pixels);
                    ++made;
                }
            }
        }
    }
    EXPECT_GT(made, 200);
}

}  // namespace
