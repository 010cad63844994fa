// The streaming resize and the PNG and JPEG 2000 readers against literal reference twins: the
// resize that held the whole picture with a table of taps per source pixel, the PNG reader
// that let libpng's transforms expand every kind of sample, and OpenJPEG's own decoding of
// codestreams of every layout (and, for Y, Cb, Cr ones, its command-line decoder's colours).
// Each must give the same pixels, to the last bit, on every kind of input.
#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>

#include "support/picture_fixtures.h"
#include "support/picture_writers.h"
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

// ---- JPEG 2000: OpenJPEG's own decoding, brought to 8 bits ------------------------------------

using ImagePointer = std::unique_ptr<opj_image_t, decltype(&opj_image_destroy)>;

// OpenJPEG's decoding of every component of a codestream, with its default settings, at the
// resolution `reduce` levels below the full one; empty when OpenJPEG refuses it.
ImagePointer OpenJpegDecode(const Bytes& j2k, int reduce = 0) {
    fixtures::TempFolder temp;
    const std::string path = temp.Path("picture.j2k");
    fixtures::WriteFile(path, j2k);
    opj_stream_t* stream = opj_stream_create_default_file_stream(path.c_str(), OPJ_TRUE);
    opj_codec_t* codec = opj_create_decompress(OPJ_CODEC_J2K);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    parameters.cp_reduce = static_cast<OPJ_UINT32>(reduce);
    opj_image_t* decoded = nullptr;
    const bool ok = stream && codec && opj_setup_decoder(codec, &parameters) &&
                    opj_read_header(stream, codec, &decoded) && opj_decode(codec, stream, decoded) &&
                    opj_end_decompress(codec, stream);
    ImagePointer image(decoded, opj_image_destroy);
    if (codec) opj_destroy_codec(codec);
    if (stream) opj_stream_destroy(stream);
    if (!ok) image.reset();
    return image;
}

// A sample of `precision` bits at 8 bits, as the reader brings every codestream to 8 bits:
// signed samples are moved up by half their range, then more bits are cut off and fewer
// stretched to 0..255 with rounding.
std::uint32_t EightBits(std::int64_t v, int precision, bool isSigned) {
    if (isSigned) v += std::int64_t{1} << (precision - 1);
    const std::int64_t top = (std::int64_t{1} << precision) - 1;
    v = std::clamp<std::int64_t>(v, 0, top);
    if (precision > 8) return static_cast<std::uint32_t>(v >> (precision - 8));
    return static_cast<std::uint32_t>((v * 255 + top / 2) / top);
}

std::int64_t CeilShift(std::int64_t a, int n) { return (a + (std::int64_t{1} << n) - 1) >> n; }

// Y, Cb, Cr to red, green and blue as opj_decompress computes it: Cb and Cr less half the
// range, each made a float, times the matrix's constants in double, truncated to an integer,
// added to Y and clamped to the samples' range.
void YccToRgb(std::int64_t y, std::int64_t cb, std::int64_t cr, int precision, std::int64_t rgb[3]) {
    const std::int64_t half = std::int64_t{1} << (precision - 1);
    const double b = static_cast<float>(cb - half);
    const double r = static_cast<float>(cr - half);
    rgb[0] = y + static_cast<int>(1.402 * r);
    rgb[1] = y - static_cast<int>(0.344 * b + 0.714 * r);
    rgb[2] = y + static_cast<int>(1.772 * b);
    for (int i = 0; i < 3; ++i) rgb[i] = std::clamp<std::int64_t>(rgb[i], 0, 2 * half - 1);
}

// The picture of OpenJPEG's decoding as the reader shows it: grey from the first component
// (one or two components), else the first three as red, green and blue, or, for three
// components of which the second and third are subsampled alike and the first is not, Y, Cb
// and Cr made red, green and blue. A pixel takes the sample of the component's grid cell it
// lies in (a subsampled component's sample covers dx by dy pixels of the grid from its own
// position on), the first of its row or column where the picture starts inside a cell, the
// last where it ends past the component's samples.
Picture ShownPixels(const opj_image_t& image, int reduce) {
    const std::int64_t x0 = CeilShift(image.x0, reduce);
    const std::int64_t y0 = CeilShift(image.y0, reduce);
    Picture picture;
    picture.Width = CeilShift(image.x1, reduce) - x0;
    picture.Height = CeilShift(image.y1, reduce) - y0;
    picture.Pixels.resize(static_cast<std::size_t>(picture.Width * picture.Height));
    const bool colour = image.numcomps >= 3;
    const opj_image_comp_t* c = image.comps;
    const bool ycc = image.numcomps == 3 && c[0].dx == 1 && c[0].dy == 1 && c[1].dx == c[2].dx &&
                     c[1].dy == c[2].dy && (c[1].dx > 1 || c[1].dy > 1);
    for (std::int64_t y = 0; y < picture.Height; ++y) {
        for (std::int64_t x = 0; x < picture.Width; ++x) {
            std::int64_t samples[3];
            for (int i = 0; i < 3; ++i) {
                const opj_image_comp_t& comp = image.comps[colour ? i : 0];
                // The component's first sample, on the reduced grid.
                const std::int64_t firstX = CeilShift((std::int64_t{image.x0} + comp.dx - 1) / comp.dx, reduce);
                const std::int64_t firstY = CeilShift((std::int64_t{image.y0} + comp.dy - 1) / comp.dy, reduce);
                const std::int64_t cx = std::clamp<std::int64_t>((x0 + x) / comp.dx - firstX, 0, comp.w - 1);
                const std::int64_t cy = std::clamp<std::int64_t>((y0 + y) / comp.dy - firstY, 0, comp.h - 1);
                samples[i] = comp.data[cy * comp.w + cx];
            }
            if (ycc) YccToRgb(samples[0], samples[1], samples[2], static_cast<int>(c[0].prec), samples);
            std::uint32_t rgb[3];
            for (int i = 0; i < 3; ++i) {
                const opj_image_comp_t& comp = image.comps[colour && !ycc ? i : 0];
                rgb[i] = EightBits(samples[i], static_cast<int>(comp.prec), comp.sgnd != 0);
            }
            picture.At(x, y) = PackColor(rgb[0], rgb[1], rgb[2]);
        }
    }
    return picture;
}

constexpr int kSop = 0x02;
constexpr int kEph = 0x04;

// One codestream of a table: its picture and how it is coded.
struct Jpeg2000Case {
    const char* Name;
    fixtures::Jpeg2000Grid Grid;
    std::uint32_t TileWidth = 0;  // 0: one tile
    std::uint32_t TileHeight = 0;
    std::uint32_t TileX0 = 0;  // the tile grid's origin
    std::uint32_t TileY0 = 0;
    int Resolutions = 3;
    int Layers = 1;    // each at half the rate of the next
    float Ratio = 0;   // the last layer's compression ratio; 0: lossless
    int Style = 0;     // COD's Scod: kSop, kEph
    OPJ_PROG_ORDER Order = OPJ_LRCP;
    int Precinct = 0;  // log2 of the precincts' side at every resolution; 0: the largest
    int CodeBlock = 6;  // log2 of the code-blocks' side
    fixtures::PacketHeaders Headers = fixtures::PacketHeaders::InPackets;
    // Tile columns and rows to put before the grid's first and leave out, with the picture's
    // and the tile grid's new origins (see fixtures::WithTilesLeftOutBefore).
    std::uint32_t ColumnsLeftOut = 0;
    std::uint32_t RowsLeftOut = 0;
    std::array<std::uint32_t, 4> NewOrigins = {};  // x0, y0, tile x0, tile y0
    Bytes BeforeCod = {};  // put in the main header between SIZ and COD (see fixtures::WithMainHeaderBytes)
};

// The case's codestream, of noisy samples.
Bytes MakeCodestream(const Jpeg2000Case& c) {
    std::mt19937 random(7);
    const fixtures::Jpeg2000Grid& grid = c.Grid;
    Bytes j2k = fixtures::EncodeJpeg2000(
        grid,
        [&](int component, OPJ_INT32* samples) {
            const auto size = fixtures::Jpeg2000ComponentSize(grid, static_cast<std::size_t>(component));
            const std::uint32_t top = (1u << grid.Precision) - 1;
            for (std::size_t i = 0; i < std::size_t{size[0]} * size[1]; ++i) {
                samples[i] = static_cast<OPJ_INT32>(random() % (top + 1));
            }
        },
        [&](opj_cparameters_t& settings) {
            settings.numresolution = c.Resolutions;
            settings.tcp_mct = 0;
            settings.csty |= c.Style;
            settings.prog_order = c.Order;
            settings.cblockw_init = 1 << c.CodeBlock;
            settings.cblockh_init = 1 << c.CodeBlock;
            if (c.Precinct) {
                settings.csty |= 0x01;
                settings.res_spec = c.Resolutions;
                for (int r = 0; r < c.Resolutions; ++r) {
                    settings.prcw_init[r] = 1 << c.Precinct;
                    settings.prch_init[r] = 1 << c.Precinct;
                }
            }
            if (c.TileWidth) {
                settings.tile_size_on = OPJ_TRUE;
                settings.cp_tdx = static_cast<int>(c.TileWidth);
                settings.cp_tdy = static_cast<int>(c.TileHeight);
                settings.cp_tx0 = static_cast<int>(c.TileX0);
                settings.cp_ty0 = static_cast<int>(c.TileY0);
            }
            settings.tcp_numlayers = c.Layers;
            for (int layer = 0; layer < c.Layers; ++layer) {
                settings.tcp_rates[layer] = static_cast<float>(1 << (c.Layers - 1 - layer)) * c.Ratio;
                if (c.Ratio == 0) settings.tcp_rates[layer] = layer + 1 == c.Layers ? 0 : static_cast<float>(2 << (c.Layers - layer));
            }
        });
    if (c.ColumnsLeftOut || c.RowsLeftOut) {
        j2k = fixtures::WithTilesLeftOutBefore(j2k, c.ColumnsLeftOut, c.RowsLeftOut, c.NewOrigins[0], c.NewOrigins[1],
                                               c.NewOrigins[2], c.NewOrigins[3]);
    }
    if (!c.BeforeCod.empty()) j2k = fixtures::WithMainHeaderBytes(j2k, c.BeforeCod);
    return fixtures::MovePacketHeaders(j2k, c.Headers);
}

Picture MustDecodeJpeg2000(const Bytes& j2k) {
    Picture decoded;
    std::string error;
    EXPECT_TRUE(picture_codecs::DecodeJpeg2000(j2k.data(), j2k.size(), decoded, error)) << error;
    return decoded;
}

// Layouts whose pixels are OpenJPEG's own, component by component. Made with OpenJPEG's
// encoder; the last rows hold what the reader once refused as damaged:
// (a) tiles without samples left out (OpenJPEG's encoder cannot write such tiles; a
//     codestream may leave them out, and OpenJPEG reads it without them);
// (b) one component sampled 2 across with SOP and EPH markers and 6 layers, also with a
//     tile column between its samples left out;
// (c) components sampled by steps that are no powers of two of each other (4 and 5) in the
//     position-driven progressions, which OpenJPEG walks without landing on some precincts,
//     whose packets it then neither writes nor reads: a tile's data holds fewer packets than
//     the tile has precincts;
// (d) a COC before the COD in the main header: OpenJPEG gives the COD's style to every
//     component, the COC's component too, and reads the packets of that style (here far fewer
//     than the COC's 5 levels of 2 by 2 precincts would have);
// (e) markers without a segment (FF30 to FF3F) in the main header, which OpenJPEG passes over.
const std::vector<Jpeg2000Case>& LayoutCases() {
    using fixtures::PacketHeaders;
    static const std::vector<Jpeg2000Case> cases = {
        {.Name = "grey, one tile", .Grid = {.X1 = 37, .Y1 = 29}},
        {.Name = "grey, 12 bits", .Grid = {.X1 = 37, .Y1 = 29, .Precision = 12}},
        {.Name = "grey sampled 5 across and 3 down", .Grid = {.X1 = 97, .Y1 = 61, .Sampling = {{5, 3}}}},
        {.Name = "grey sampled 2 across", .Grid = {.X1 = 64, .Y1 = 40, .Sampling = {{2, 1}}}},
        {.Name = "grey at an image offset", .Grid = {.X0 = 13, .Y0 = 7, .X1 = 60, .Y1 = 50}},
        {.Name = "grey at an image offset, tile grid offset, 3 by 3 tiles",
         .Grid = {.X0 = 13, .Y0 = 7, .X1 = 60, .Y1 = 50},
         .TileWidth = 20,
         .TileHeight = 18,
         .TileX0 = 5,
         .TileY0 = 2},
        {.Name = "grey in 80 tiles", .Grid = {.X1 = 80, .Y1 = 40}, .TileWidth = 8, .TileHeight = 5, .Resolutions = 2},
        {.Name = "colour, SOP", .Grid = {.X1 = 33, .Y1 = 20, .Sampling = {{1, 1}, {1, 1}, {1, 1}}}, .Style = kSop},
        {.Name = "colour, EPH, 4 layers",
         .Grid = {.X1 = 33, .Y1 = 20, .Sampling = {{1, 1}, {1, 1}, {1, 1}}},
         .Layers = 4,
         .Style = kEph},
        {.Name = "grey, 3 layers, packet headers in the main header",
         .Grid = {.X1 = 50, .Y1 = 30},
         .TileWidth = 16,
         .TileHeight = 16,
         .Layers = 3,
         .Style = kSop | kEph,
         .Headers = PacketHeaders::MainHeader},
        {.Name = "colour sampled 2 and 3 across, 2 layers, packet headers in the tile headers",
         .Grid = {.X0 = 3, .X1 = 50, .Y1 = 30, .Sampling = {{1, 1}, {2, 1}, {3, 1}}},
         .TileWidth = 16,
         .TileHeight = 16,
         .Layers = 2,
         .Style = kSop | kEph,
         .Headers = PacketHeaders::TileHeaders},
        // Y, Cb, Cr of 4:1:1; three components that are no Y, Cb, Cr: shown as they are.
        {.Name = "Y, Cb, Cr, 2nd and 3rd sampled 4 across (4:1:1)",
         .Grid = {.X1 = 40, .Y1 = 9, .Sampling = {{1, 1}, {4, 1}, {4, 1}}}},
        {.Name = "colour, all sampled 2 by 2", .Grid = {.X1 = 40, .Y1 = 9, .Sampling = {{2, 2}, {2, 2}, {2, 2}}}},
        {.Name = "four components, 2nd and 3rd sampled 2 across",
         .Grid = {.X1 = 40, .Y1 = 9, .Sampling = {{1, 1}, {2, 1}, {2, 1}, {1, 1}}}},
        {.Name = "(a) grey sampled 5 by 3 at (1, 160) in 5 by 5 tiles of 379 by 161, the first row left out",
         .Grid = {.X0 = 1, .Y0 = 161, .X1 = 1800, .Y1 = 780, .Sampling = {{5, 3}}},
         .TileWidth = 379,
         .TileHeight = 161,
         .TileY0 = 161,
         .Resolutions = 6,
         .RowsLeftOut = 1,
         .NewOrigins = {1, 160, 0, 0}},
        {.Name = "(b) grey sampled 2 across, SOP and EPH, 6 layers",
         .Grid = {.X1 = 96, .Y1 = 64, .Sampling = {{2, 1}}},
         .Resolutions = 6,
         .Layers = 6,
         .Style = kSop | kEph},
        {.Name = "(b) grey sampled 2 across at x 63, SOP and EPH, 6 layers, the first tile column left out",
         .Grid = {.X0 = 64, .X1 = 192, .Y1 = 64, .Sampling = {{2, 1}}},
         .TileWidth = 64,
         .TileHeight = 64,
         .TileX0 = 64,
         .Resolutions = 6,
         .Layers = 6,
         .Style = kSop | kEph,
         .ColumnsLeftOut = 1,
         .NewOrigins = {63, 0, 0, 0}},
        {.Name = "(d) grey, lossy, a COC of component 0 before the COD",
         .Grid = {.X1 = 96, .Y1 = 64},
         .Ratio = 100,
         // COC: component 0, precincts given; 5 levels, code-blocks of 4 by 4, the 5/3
         // transform, precincts of 2 by 2 at every resolution.
         .BeforeCod = {0xFF, 0x53, 0x00, 0x0F, 0x00, 0x01, 0x05, 0x00, 0x00, 0x00, 0x01, 0x11, 0x11, 0x11, 0x11,
                       0x11, 0x11}},
        {.Name = "(e) grey, markers FF30 and FF3F in the main header",
         .Grid = {.X1 = 37, .Y1 = 29},
         .BeforeCod = {0xFF, 0x30, 0xFF, 0x3F}},
    };
    return cases;
}

// (c): the position-driven progressions, lossy so that the data is short.
const std::vector<Jpeg2000Case>& SteppedCases() {
    static const std::vector<Jpeg2000Case> cases = [] {
        std::vector<Jpeg2000Case> made;
        for (OPJ_PROG_ORDER order : {OPJ_RPCL, OPJ_PCRL, OPJ_CPRL}) {
            made.push_back({.Name = "(c) colour sampled 4 by 4, 5 by 4, 5 by 3, EPH, 5 layers, lossy",
                            .Grid = {.X0 = 173, .Y0 = 169, .X1 = 419, .Y1 = 318, .Sampling = {{4, 4}, {5, 4}, {5, 3}}},
                            .TileWidth = 168,
                            .TileHeight = 149,
                            .TileX0 = 56,
                            .TileY0 = 25,
                            .Resolutions = 1,
                            .Layers = 5,
                            .Ratio = 20,
                            .Style = kEph,
                            .Order = order,
                            .Precinct = 2,
                            .CodeBlock = 2});
        }
        return made;
    }();
    return cases;
}

TEST(Jpeg2000Reference, EveryLayoutGivesThePixelsOfOpenJpegsOwnDecoding) {
    std::vector<Jpeg2000Case> cases = LayoutCases();
    // Every layout in every progression order.
    for (const Jpeg2000Case& c : LayoutCases()) {
        for (OPJ_PROG_ORDER order : {OPJ_RLCP, OPJ_RPCL, OPJ_PCRL, OPJ_CPRL}) {
            cases.push_back(c);
            cases.back().Order = order;
        }
    }
    for (const Jpeg2000Case& c : SteppedCases()) cases.push_back(c);
    for (const Jpeg2000Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Name << ", progression " << c.Order);
        const Bytes j2k = MakeCodestream(c);
        const ImagePointer reference = OpenJpegDecode(j2k);
        ASSERT_TRUE(reference) << "OpenJPEG does not read the fixture";
        const Picture expected = ShownPixels(*reference, 0);
        const Picture decoded = MustDecodeJpeg2000(j2k);
        EXPECT_EQ(decoded.Width, expected.Width);
        EXPECT_EQ(decoded.Height, expected.Height);
        EXPECT_EQ(decoded.Pixels, expected.Pixels);
    }
}

TEST(Jpeg2000Reference, ACodestreamWithoutATileThatHoldsSamplesIsDamaged) {
    // As (a), with the first tile row holding samples: one row down, 159, which is a multiple of 3.
    Jpeg2000Case c = LayoutCases()[14];
    ASSERT_EQ(c.NewOrigins[1], 160u);
    c.NewOrigins[1] = 159;
    const Bytes j2k = MakeCodestream(c);
    Picture decoded;
    std::string error;
    EXPECT_FALSE(picture_codecs::DecodeJpeg2000(j2k.data(), j2k.size(), decoded, error));
    EXPECT_EQ(error, picture_codecs::kDamaged);
}

// ---- JPEG 2000 Y, Cb, Cr: opj_decompress's colours -------------------------------------------

// A binary PNM (P5 or P6) as opj_decompress writes it: samples of 1 byte, or of 2 (big-endian)
// above a maximum of 255.
struct Pnm {
    std::int64_t Width = 0, Height = 0, Channels = 0, Maximum = 0;
    std::vector<std::int64_t> Samples;
};

Pnm ReadPnm(const Bytes& b) {
    Pnm pnm;
    std::size_t at = 0;
    auto number = [&] {
        while (at < b.size() && (std::isspace(b[at]) || b[at] == '#')) {
            if (b[at] == '#') {
                while (at < b.size() && b[at] != '\n') ++at;
            } else {
                ++at;
            }
        }
        std::int64_t v = 0;
        while (at < b.size() && std::isdigit(b[at])) v = v * 10 + (b[at++] - '0');
        return v;
    };
    if (b.size() < 2 || b[0] != 'P' || (b[1] != '5' && b[1] != '6')) return pnm;
    pnm.Channels = b[1] == '6' ? 3 : 1;
    at = 2;
    pnm.Width = number();
    pnm.Height = number();
    pnm.Maximum = number();
    ++at;  // one white space before the samples
    const std::int64_t count = pnm.Width * pnm.Height * pnm.Channels;
    const std::size_t bytes = pnm.Maximum > 255 ? 2 : 1;
    if (b.size() < at + static_cast<std::size_t>(count) * bytes) return {};
    for (std::int64_t i = 0; i < count; ++i, at += bytes) {
        pnm.Samples.push_back(bytes == 2 ? (std::int64_t{b[at]} << 8) | b[at + 1] : b[at]);
    }
    return pnm;
}

bool HaveOpjDecompress() { return std::system("command -v opj_decompress >/dev/null 2>&1") == 0; }

// opj_decompress's picture of a codestream, at `reduce` levels below the full resolution, with
// its other options (-p 8S: every component scaled to 8 bits).
Pnm OpjDecompress(const Bytes& j2k, int reduce, const std::string& options = "") {
    fixtures::TempFolder temp;
    const std::string in = temp.Path("in.j2k");
    const std::string out = temp.Path("out.ppm");
    fixtures::WriteFile(in, j2k);
    const std::string command = "opj_decompress -quiet -i '" + in + "' -o '" + out + "' -r " + std::to_string(reduce) +
                                " " + options + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return {};
    return ReadPnm(fixtures::ReadFile(out));
}

// The 8-bit picture of opj_decompress's samples, each brought to 8 bits as the reader does.
Picture PnmPicture(const Pnm& pnm, int precision) {
    Picture picture;
    picture.Width = pnm.Width;
    picture.Height = pnm.Height;
    for (std::int64_t i = 0; i < pnm.Width * pnm.Height; ++i) {
        const std::int64_t* s = &pnm.Samples[static_cast<std::size_t>(i * pnm.Channels)];
        picture.Pixels.push_back(PackColor(EightBits(s[0], precision, false), EightBits(s[1], precision, false),
                                           EightBits(s[2], precision, false)));
    }
    return picture;
}

Jpeg2000Case Ycc(const char* name, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1,
                 std::uint32_t chromaDown, int precision) {
    return {.Name = name,
            .Grid = {.X0 = x0,
                     .Y0 = y0,
                     .X1 = x1,
                     .Y1 = y1,
                     .Precision = precision,
                     .Sampling = {{1, 1}, {2, chromaDown}, {2, chromaDown}}}};
}

// opj_decompress pairs the luma samples from the picture's first column (and row, for 4:2:0)
// on; where the picture starts at an odd column (row) of the grid it gives the first column
// (row) chroma 0, and a last column past the chroma plane chroma 0 too. The reader gives every
// pixel the chroma sample whose cell covers it (ShownPixels), which at even origins is the
// same pairing: there every pixel is opj_decompress's, elsewhere every pixel but those edges.
TEST(Jpeg2000Reference, SubsampledYCbCrGivesTheColoursOfOpjDecompress) {
    if (!HaveOpjDecompress()) {
        GTEST_SKIP() << "opj_decompress (Debian package libopenjp2-tools, see tools/install-deps.sh) is not installed";
    }
    std::vector<Jpeg2000Case> cases = {
        Ycc("4:2:2, 8 bits", 0, 0, 40, 24, 1, 8),
        Ycc("4:2:0, 8 bits", 0, 0, 40, 24, 2, 8),
        Ycc("4:2:2, 10 bits", 0, 0, 40, 24, 1, 10),
        Ycc("4:2:0, 12 bits", 0, 0, 40, 24, 2, 12),
        Ycc("4:2:0, 4 bits", 0, 0, 40, 24, 2, 4),
        Ycc("4:2:2, odd size", 0, 0, 41, 23, 1, 8),
        Ycc("4:2:0, odd size", 0, 0, 41, 23, 2, 8),
        Ycc("4:2:0, at an even place", 6, 4, 30, 20, 2, 8),
        Ycc("4:2:2, at an odd column", 7, 4, 48, 27, 1, 8),
        Ycc("4:2:0, at an odd column and row", 7, 5, 48, 28, 2, 8),
        Ycc("4:2:0, at an odd column and row, odd size", 7, 5, 47, 29, 2, 10),
        Ycc("4:2:0, at an even column and odd row", 6, 3, 30, 20, 2, 8),
        Ycc("4:2:0, 3 by 3 at an odd place", 3, 3, 6, 6, 2, 8),
    };
    Jpeg2000Case tiled = Ycc("4:2:0 in 16 tiles at a tile grid offset", 8, 6, 70, 50, 2, 8);
    tiled.TileWidth = 20;
    tiled.TileHeight = 16;
    tiled.TileX0 = 4;
    tiled.TileY0 = 2;
    cases.push_back(tiled);
    // Kind (c) of the old refusals as users sent it.
    // (OpenJPEG's encoder reads past its buffers on several tiles of subsampled components at
    // an odd column, so the picture starts at x 122 here; the odd start is tried in one tile.)
    Jpeg2000Case tall = Ycc("4:2:2, 5 by 12416 at x 122 in 97 tiles", 122, 0, 127, 12416, 1, 8);
    tall.TileWidth = 128;
    tall.TileHeight = 128;
    tall.Resolutions = 6;
    cases.push_back(tall);
    for (const Jpeg2000Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Bytes j2k = MakeCodestream(c);
        const Pnm reference = OpjDecompress(j2k, 0);
        ASSERT_EQ(reference.Channels, 3) << "opj_decompress does not read the fixture";
        const Picture theirs = PnmPicture(reference, c.Grid.Precision);
        const ImagePointer planes = OpenJpegDecode(j2k);
        ASSERT_TRUE(planes);
        const Picture expected = ShownPixels(*planes, 0);
        const Picture decoded = MustDecodeJpeg2000(j2k);
        ASSERT_EQ(decoded.Width, theirs.Width);
        ASSERT_EQ(decoded.Height, theirs.Height);
        EXPECT_EQ(decoded.Pixels, expected.Pixels);
        const bool oddColumn = (c.Grid.X0 & 1) != 0;
        const bool oddRow = (c.Grid.Y0 & 1) != 0 && c.Grid.Sampling[1][1] == 2;
        int differ = 0;
        for (std::int64_t y = oddRow ? 1 : 0; y < decoded.Height; ++y) {
            for (std::int64_t x = oddColumn ? 1 : 0; x < decoded.Width - (oddColumn ? 1 : 0); ++x) {
                differ += decoded.At(x, y) != theirs.At(x, y);
            }
        }
        EXPECT_EQ(differ, 0) << "pixels unlike opj_decompress's away from its edges";
        if (!oddColumn && !oddRow) {
            EXPECT_EQ(decoded.Pixels, theirs.Pixels);
        }
        // Samples of more than 8 bits: also opj_decompress's own scaling to 8 bits, a shift.
        if (c.Grid.Precision > 8 && !oddColumn && !oddRow) {
            const Pnm eight = OpjDecompress(j2k, 0, "-p 8S");
            ASSERT_EQ(eight.Maximum, 255);
            EXPECT_EQ(decoded.Pixels, PnmPicture(eight, 8).Pixels);
        }
    }
}

// Y, Cb, Cr at every subsampling the reader takes (4:2:0, 4:2:2, 4:1:1, 4:1:0) and at every
// parity of the origin: no pixel is without chroma. A flat picture (grey, and a colour) is one
// colour everywhere, edges included (the colour worked through the matrix: Y 100, Cb 90, Cr
// 170 is red 100 + (int)(1.402 * 42) = 158, green 100 - (int)(0.344 * -38 + 0.714 * 42) =
// 100 - (int)16.916 = 84, blue 100 + (int)(1.772 * -38) = 100 - 67 = 33); a noisy one is OpenJPEG's planes shown by ShownPixels.
TEST(Jpeg2000Reference, YCbCrAtEverySubsamplingAndOriginGivesEveryPixelTheChromaOfItsCell) {
    const std::array<std::uint32_t, 2> subsamplings[] = {{2, 2}, {2, 1}, {4, 1}, {4, 2}};
    const std::array<std::uint32_t, 2> origins[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {3, 2}};
    struct Flat {
        OPJ_INT32 Y, Cb, Cr;
        std::uint32_t Colour;
    };
    const Flat flats[] = {{100, 128, 128, PackColor(100, 100, 100)}, {100, 90, 170, PackColor(158, 84, 33)}};
    for (const auto& sampling : subsamplings) {
        for (const auto& origin : origins) {
            SCOPED_TRACE(testing::Message() << "chroma sampled " << sampling[0] << " by " << sampling[1] << " at "
                                            << origin[0] << ", " << origin[1]);
            const fixtures::Jpeg2000Grid grid = {.X0 = origin[0],
                                                 .Y0 = origin[1],
                                                 .X1 = origin[0] + 13,
                                                 .Y1 = origin[1] + 7,
                                                 .Sampling = {{1, 1}, sampling, sampling}};
            const auto lossless = [](opj_cparameters_t& settings) {
                settings.numresolution = 2;
                settings.tcp_mct = 0;
            };
            for (const Flat& flat : flats) {
                const Bytes j2k = fixtures::EncodeJpeg2000(
                    grid,
                    [&](int c, OPJ_INT32* samples) {
                        const auto size = fixtures::Jpeg2000ComponentSize(grid, static_cast<std::size_t>(c));
                        std::fill(samples, samples + std::size_t{size[0]} * size[1],
                                  c == 0 ? flat.Y : (c == 1 ? flat.Cb : flat.Cr));
                    },
                    lossless);
                const Picture decoded = MustDecodeJpeg2000(j2k);
                ASSERT_EQ(decoded.Width, 13);
                ASSERT_EQ(decoded.Height, 7);
                EXPECT_EQ(decoded.Pixels, std::vector<std::uint32_t>(13 * 7, flat.Colour));
            }
            std::mt19937 random(origin[0] * 5 + origin[1] + sampling[0] * 17 + sampling[1]);
            const Bytes noisy = fixtures::EncodeJpeg2000(
                grid,
                [&](int c, OPJ_INT32* samples) {
                    const auto size = fixtures::Jpeg2000ComponentSize(grid, static_cast<std::size_t>(c));
                    for (std::size_t i = 0; i < std::size_t{size[0]} * size[1]; ++i) {
                        samples[i] = static_cast<OPJ_INT32>(random() % 256);
                    }
                },
                lossless);
            const ImagePointer planes = OpenJpegDecode(noisy);
            ASSERT_TRUE(planes);
            EXPECT_EQ(MustDecodeJpeg2000(noisy).Pixels, ShownPixels(*planes, 0).Pixels);
        }
    }
}

// At a reduced scale: opj_decompress's colours where the picture starts at the grid's origin
// (even at every scale), OpenJPEG's planes of that scale shown by the same rule elsewhere.
TEST(Jpeg2000Reference, SubsampledYCbCrReadAtAReducedScaleGivesTheColoursOfOpjDecompressAtThatScale) {
    if (!HaveOpjDecompress()) {
        GTEST_SKIP() << "opj_decompress (Debian package libopenjp2-tools, see tools/install-deps.sh) is not installed";
    }
    constexpr std::int64_t KiB = 1024;
    for (std::uint32_t origin : {0u, 5u}) {
        for (std::uint32_t chromaDown : {1u, 2u}) {
            SCOPED_TRACE(testing::Message() << (chromaDown == 1 ? "4:2:2" : "4:2:0") << " at " << origin << ", "
                                            << origin * 3 / 5);
            Jpeg2000Case c = Ycc("", origin, origin * 3 / 5, origin + 512, origin * 3 / 5 + 387, chromaDown, 8);
            c.Resolutions = 4;
            const Bytes j2k = MakeCodestream(c);
            Picture decoded;
            std::string error;
            // Too little memory for the whole picture, enough at half its size.
            ASSERT_TRUE(picture_codecs::DecodeJpeg2000WithBudget(j2k.data(), j2k.size(), decoded, error,
                                                                 kMaxPicturePixels, 1500 * KiB))
                << error;
            ASSERT_EQ(decoded.FileWidth, 512);
            ASSERT_EQ(decoded.Width, CeilShift(origin + 512, 1) - CeilShift(origin, 1));
            const ImagePointer planes = OpenJpegDecode(j2k, 1);
            ASSERT_TRUE(planes);
            EXPECT_EQ(decoded.Pixels, ShownPixels(*planes, 1).Pixels);
            if (origin == 0) {
                const Pnm reference = OpjDecompress(j2k, 1);
                ASSERT_EQ(reference.Channels, 3);
                EXPECT_EQ(decoded.Pixels, PnmPicture(reference, 8).Pixels);
            }
        }
    }
}

}  // namespace
