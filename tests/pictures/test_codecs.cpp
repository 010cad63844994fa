// Reading and writing pictures: round trips, every reader's variants, and broken inputs.
#include <gtest/gtest.h>

#include <cstdio>  // before jpeglib.h

#include <jpeglib.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "pictures/picture.h"
#include "pictures/picture_codecs.h"
#include "support/hostile_support.h"
#include "support/picture_fixtures.h"

using fixtures::Bytes;

namespace {

constexpr std::int64_t kImage = 7;

std::uint32_t U32BE(const Bytes& b, std::size_t at) {
    return (static_cast<std::uint32_t>(b[at]) << 24) | (static_cast<std::uint32_t>(b[at + 1]) << 16) |
           (static_cast<std::uint32_t>(b[at + 2]) << 8) | b[at + 3];
}
std::uint32_t U32LE(const Bytes& b, std::size_t at) {
    return b[at] | (static_cast<std::uint32_t>(b[at + 1]) << 8) | (static_cast<std::uint32_t>(b[at + 2]) << 16) |
           (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
std::uint32_t U16LE(const Bytes& b, std::size_t at) { return b[at] | (static_cast<std::uint32_t>(b[at + 1]) << 8); }

Picture Decode(const Bytes& bytes) {
    Picture picture;
    std::string error;
    EXPECT_TRUE(DecodePicture(bytes.data(), bytes.size(), picture, error)) << error;
    return picture;
}

void ExpectPixels(const Picture& picture, std::int64_t width, std::int64_t height,
                  const std::vector<std::uint32_t>& pixels) {
    ASSERT_EQ(picture.Width, width);
    ASSERT_EQ(picture.Height, height);
    ASSERT_EQ(picture.Pixels.size(), pixels.size());
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        EXPECT_EQ(picture.Pixels[i], pixels[i]) << "pixel " << i % width << "," << i / width;
    }
}

class PictureFiles : public ::testing::Test {
protected:
    void TearDown() override { FreeAllImages(); }
    fixtures::TempFolder temp;
};

// ---- writers and round trips ---------------------------------------------------------

TEST_F(PictureFiles, PngAndBmpRoundTripsKeepEveryPixel) {
    for (ImageFormat format : {ImageFormatPng, ImageFormatBmp}) {
        for (auto [w, h] : {std::pair<int, int>{1, 1}, {5, 3}, {64, 17}, {3, 40}}) {
            SCOPED_TRACE(testing::Message() << "format " << format << " size " << w << "x" << h);
            const Picture original = fixtures::NoisyPicture(w, h, static_cast<std::uint32_t>(w * 31 + h));
            SetImage(1, original);
            const std::string path = temp.Path("round");
            ASSERT_TRUE(WriteImageFile(1, path, format)) << LastImageError();
            ASSERT_TRUE(ReadImageFile(2, path)) << LastImageError();
            ExpectPixels(*GetNativeImageHandle(2), w, h, original.Pixels);
        }
    }
}

TEST_F(PictureFiles, BmpHasTheStandard54ByteHeadersAndPaddedBottomUpRows) {
    // 5 by 3: rows of 15 bytes padded to 16.
    Picture picture = fixtures::SolidPicture(5, 3, PackColor(1, 2, 3));
    picture.At(0, 0) = PackColor(0xAA, 0xBB, 0xCC);  // top-left: first pixel of the last stored row
    picture.At(4, 2) = PackColor(0x11, 0x22, 0x33);  // bottom-right: last pixel of the first stored row
    std::vector<std::uint8_t> bmp;
    std::string error;
    ASSERT_TRUE(EncodePicture(picture, ImageFormatBmp, bmp, error)) << error;
    ASSERT_EQ(bmp.size(), 54u + 3 * 16);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(U32LE(bmp, 2), 102u);  // file size
    EXPECT_EQ(U32LE(bmp, 6), 0u);    // two reserved words
    EXPECT_EQ(U32LE(bmp, 10), 54u);  // pixel data offset
    EXPECT_EQ(U32LE(bmp, 14), 40u);  // information header size
    EXPECT_EQ(U32LE(bmp, 18), 5u);
    EXPECT_EQ(U32LE(bmp, 22), 3u);  // positive: bottom-up
    EXPECT_EQ(U16LE(bmp, 26), 1u);
    EXPECT_EQ(U16LE(bmp, 28), 24u);
    EXPECT_EQ(U32LE(bmp, 30), 0u);   // no compression
    EXPECT_EQ(U32LE(bmp, 34), 48u);  // image size: height times row length
    for (std::size_t at : {38u, 42u, 46u, 50u}) EXPECT_EQ(U32LE(bmp, at), 0u) << at;
    // First stored row is the bottom one, pixels as B, G, R, then one padding byte.
    EXPECT_EQ(bmp[54 + 12], 0x33);
    EXPECT_EQ(bmp[54 + 13], 0x22);
    EXPECT_EQ(bmp[54 + 14], 0x11);
    EXPECT_EQ(bmp[54 + 15], 0);
    EXPECT_EQ(bmp[54 + 32], 0xCC);
    EXPECT_EQ(bmp[54 + 33], 0xBB);
    EXPECT_EQ(bmp[54 + 34], 0xAA);
}

TEST_F(PictureFiles, PngIsEightBitRgbUnfilteredAtTopCompression) {
    const Picture picture = fixtures::NoisyPicture(37, 11);
    std::vector<std::uint8_t> png;
    std::string error;
    ASSERT_TRUE(EncodePicture(picture, ImageFormatPng, png, error)) << error;

    // Walk the chunks: IHDR fields, then all IDAT data joined.
    ASSERT_GT(png.size(), 33u);
    std::size_t at = 8;
    Bytes idat;
    bool sawHeader = false;
    while (at + 12 <= png.size()) {
        const std::uint32_t length = U32BE(png, at);
        const std::string type(png.begin() + static_cast<long>(at) + 4, png.begin() + static_cast<long>(at) + 8);
        const std::size_t data = at + 8;
        if (type == "IHDR") {
            sawHeader = true;
            EXPECT_EQ(U32BE(png, data), 37u);
            EXPECT_EQ(U32BE(png, data + 4), 11u);
            EXPECT_EQ(png[data + 8], 8) << "bit depth";
            EXPECT_EQ(png[data + 9], 2) << "colour type RGB";
            EXPECT_EQ(png[data + 12], 0) << "interlace";
        } else if (type == "IDAT") {
            idat.insert(idat.end(), png.begin() + static_cast<long>(data),
                        png.begin() + static_cast<long>(data + length));
        }
        at = data + length + 4;
    }
    ASSERT_TRUE(sawHeader);
    ASSERT_GE(idat.size(), 2u);
    // zlib header: deflate (method 8), and level 3 of 0..3 in the FLEVEL bits: level 9.
    EXPECT_EQ(idat[0] & 0x0F, 8);
    EXPECT_EQ(idat[1] >> 6, 3);

    const std::size_t rowLength = 1 + 3 * 37;
    Bytes raw(rowLength * 11 + 16);
    uLongf rawSize = static_cast<uLongf>(raw.size());
    ASSERT_EQ(uncompress(raw.data(), &rawSize, idat.data(), static_cast<uLong>(idat.size())), Z_OK);
    ASSERT_EQ(rawSize, rowLength * 11);
    for (int y = 0; y < 11; ++y) {
        EXPECT_EQ(raw[static_cast<std::size_t>(y) * rowLength], 0) << "filter byte of row " << y;
        const std::uint32_t first = picture.At(0, y);
        EXPECT_EQ(raw[y * rowLength + 1], ColorRed(first));
        EXPECT_EQ(raw[y * rowLength + 2], ColorGreen(first));
        EXPECT_EQ(raw[y * rowLength + 3], ColorBlue(first));
    }
}

TEST_F(PictureFiles, JpegRoundTripStaysCloseAndUsesQuality70) {
    const Picture original = fixtures::SmoothPicture(48, 32);
    SetImage(1, original);
    const std::string path = temp.Path("round.jpg");
    ASSERT_TRUE(WriteImageFile(1, path, ImageFormatJpeg)) << LastImageError();
    ASSERT_TRUE(ReadImageFile(2, path)) << LastImageError();
    const Picture& back = *GetNativeImageHandle(2);
    ASSERT_EQ(back.Width, 48);
    ASSERT_EQ(back.Height, 32);
    std::int64_t worst = 0;
    double total = 0;
    for (std::size_t i = 0; i < back.Pixels.size(); ++i) {
        for (auto channel : {ColorRed, ColorGreen, ColorBlue}) {
            const std::int64_t d = std::llabs(channel(back.Pixels[i]) - channel(original.Pixels[i]));
            worst = std::max(worst, d);
            total += static_cast<double>(d);
        }
    }
    EXPECT_LE(worst, 24);
    EXPECT_LE(total / (3.0 * static_cast<double>(back.Pixels.size())), 3.0);

    // Quality 70 scales the standard luminance table by 60 %: its first entry 16 becomes 10.
    const Bytes file = fixtures::ReadFile(path);
    jpeg_decompress_struct info;
    jpeg_error_mgr err;
    info.err = jpeg_std_error(&err);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
    ASSERT_EQ(jpeg_read_header(&info, TRUE), JPEG_HEADER_OK);
    EXPECT_EQ(info.num_components, 3);
    EXPECT_FALSE(info.progressive_mode);
    ASSERT_NE(info.quant_tbl_ptrs[0], nullptr);
    EXPECT_EQ(info.quant_tbl_ptrs[0]->quantval[0], 10);
    jpeg_destroy_decompress(&info);
}

TEST_F(PictureFiles, WritingFailsCleanlyWithAReason) {
    EXPECT_FALSE(WriteImageFile(99, temp.Path("none.png"), ImageFormatPng));
    EXPECT_FALSE(LastImageError().empty());
    SetImage(1, fixtures::SolidPicture(2, 2, 0));
    EXPECT_FALSE(WriteImageFile(1, temp.Path("no-such-folder/x.png"), ImageFormatPng));
    EXPECT_FALSE(LastImageError().empty());
    EXPECT_FALSE(WriteImageFile(1, temp.Folder().string(), ImageFormatBmp));
    // JPEG cannot hold more than 65500 pixels a side: a clean refusal, no exit.
    SetImage(3, fixtures::SolidPicture(70000, 1, 0));
    EXPECT_FALSE(WriteImageFile(3, temp.Path("wide.jpg"), ImageFormatJpeg));
    EXPECT_FALSE(LastImageError().empty());
    if (std::FILE* full = std::fopen("/dev/full", "wb")) {
        std::fclose(full);
        EXPECT_FALSE(WriteImageFile(1, "/dev/full", ImageFormatBmp)) << "a full disk is not a success";
    }
}

// The one size check: both sides at least 1, the product at most the limit, for any values
// at all. 2^32 by 2^32 is 2^64, which wraps to 0 in 64 bits: an unchecked product would pass.
TEST(PictureSize, OneCheckForAnyValuesWithItsReason) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t k2to32 = std::int64_t{1} << 32;
    namespace pc = picture_codecs;
    struct Case {
        std::int64_t Width, Height;
        const char* Reason;  // nullptr: within the limit
    };
    const Case cases[] = {
        {1, 1, nullptr},
        {10000, 10000, nullptr},
        {100'000'000, 1, nullptr},
        {10000, 10001, pc::kTooLarge},
        {k2to32, k2to32, pc::kTooLarge},
        {k2to32 * 2, k2to32 / 2, pc::kTooLarge},
        {kMax, kMax, pc::kTooLarge},
        {kMax, 2, pc::kTooLarge},
        {0, 5, pc::kEmpty},
        {0, -1, pc::kEmpty},
        {-1, 5, pc::kDamaged},
        {-1, -1, pc::kDamaged},
        {kMin, -1, pc::kDamaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Width) + " by " + std::to_string(c.Height));
        EXPECT_EQ(PictureSizeWithin(c.Width, c.Height), c.Reason == nullptr);
        std::string error;
        EXPECT_EQ(pc::CheckPictureSize(c.Width, c.Height, kMaxPicturePixels, error), c.Reason == nullptr);
        EXPECT_EQ(error, c.Reason ? c.Reason : "");
        if (c.Reason != nullptr) {
            EXPECT_FALSE(CreateBlankImage(kImage, c.Width, c.Height));
        }
    }
    FreeAllImages();
}

// Every writer that runs out of memory says so, in the same words, and not that the picture
// is too large to read. A noisy picture of 12 million pixels is written in a child that may
// take 4 MiB more: too little for any of the files (6 to 36 MB).
TEST(PictureWriters, RunningOutOfMemorySaysSoInTheSameWords) {
    if (hostile::kUnderAddressSanitizer) GTEST_SKIP() << "no address-space limit under AddressSanitizer";
    const Picture noisy = fixtures::NoisyPicture(4000, 3000, 4);
    for (const ImageFormat format : {ImageFormatPng, ImageFormatBmp, ImageFormatJpeg}) {
        SCOPED_TRACE(format);
        const int result = hostile::RunInChild(4 * hostile::kMiB, [&] {
            std::vector<std::uint8_t> bytes;
            std::string error;
            if (EncodePicture(noisy, format, bytes, error)) return 1;
            if (error != picture_codecs::kNoMemoryToWrite) return std::fprintf(stderr, "%s\n", error.c_str()), 2;
            return 0;
        });
        EXPECT_EQ(result, 0) << "1: written, 2: another reason, above 128: a signal";
    }
}

// ---- PNG readers -----------------------------------------------------------------------

TEST_F(PictureFiles, PngVariantsAreExpandedToEightBitRgb) {
    struct Case {
        const char* Name;
        fixtures::PngSpec Spec;
        std::vector<std::uint32_t> Expected;
    };
    std::vector<Case> cases;
    {
        fixtures::PngSpec s;  // 2-bit palette, 3 by 2
        s.Width = 3;
        s.Height = 2;
        s.BitDepth = 2;
        s.ColourType = 3;
        s.PaletteRgb = {10, 20, 30, 200, 100, 0, 0, 0, 255, 7, 8, 9};
        s.Rows = {{0b00011011}, {0b11100100}};  // indices 0 1 2 / 3 2 1
        cases.push_back({"palette 2-bit", s,
                         {PackColor(10, 20, 30), PackColor(200, 100, 0), PackColor(0, 0, 255), PackColor(7, 8, 9),
                          PackColor(0, 0, 255), PackColor(200, 100, 0)}});
        fixtures::PngSpec t = s;  // the same with transparency: colours kept, alpha dropped
        t.TransparencyAlpha = {0, 128, 255, 0};
        cases.push_back({"palette with tRNS", t, cases.back().Expected});
    }
    {
        fixtures::PngSpec s;  // 1-bit grey, 10 wide (crosses a byte)
        s.Width = 10;
        s.BitDepth = 1;
        s.ColourType = 0;
        s.Rows = {{0b10110000, 0b01000000}};
        std::vector<std::uint32_t> e;
        for (int bit : {1, 0, 1, 1, 0, 0, 0, 0, 0, 1}) e.push_back(bit ? 0xFFFFFFu : 0u);
        cases.push_back({"grey 1-bit", s, e});
    }
    {
        fixtures::PngSpec s;  // 4-bit grey: 5 -> 85
        s.Width = 2;
        s.BitDepth = 4;
        s.ColourType = 0;
        s.Rows = {{0x5F}};
        s.TransparentGrey = 5;
        cases.push_back({"grey 4-bit with tRNS", s, {PackColor(85, 85, 85), 0xFFFFFFu}});
    }
    {
        fixtures::PngSpec s;  // 16-bit RGB: high bytes kept
        s.Width = 2;
        s.BitDepth = 16;
        s.ColourType = 2;
        s.Rows = {{0x12, 0x34, 0xAB, 0xCD, 0x00, 0xFF, 0xFF, 0xFF, 0x80, 0x00, 0x01, 0x99}};
        cases.push_back({"RGB 16-bit", s, {PackColor(0x12, 0xAB, 0x00), PackColor(0xFF, 0x80, 0x01)}});
    }
    {
        fixtures::PngSpec s;  // 16-bit grey with alpha
        s.Width = 1;
        s.BitDepth = 16;
        s.ColourType = 4;
        s.Rows = {{0x7F, 0xEE, 0x00, 0x00}};
        cases.push_back({"grey+alpha 16-bit", s, {PackColor(0x7F, 0x7F, 0x7F)}});
    }
    {
        fixtures::PngSpec s;  // 8-bit RGBA and RGB with a transparent colour
        s.Width = 2;
        s.ColourType = 6;
        s.Rows = {{1, 2, 3, 0, 250, 251, 252, 255}};
        cases.push_back({"RGBA", s, {PackColor(1, 2, 3), PackColor(250, 251, 252)}});
        fixtures::PngSpec t;
        t.Width = 2;
        t.ColourType = 2;
        t.Rows = {{1, 2, 3, 9, 9, 9}};
        t.TransparentRgb[0] = 9;
        t.TransparentRgb[1] = 9;
        t.TransparentRgb[2] = 9;
        cases.push_back({"RGB with tRNS", t, {PackColor(1, 2, 3), PackColor(9, 9, 9)}});
    }
    {
        fixtures::PngSpec s;  // 8-bit grey + interlaced RGB
        s.Width = 3;
        s.ColourType = 0;
        s.Rows = {{0, 128, 255}};
        cases.push_back({"grey 8-bit", s, {0u, PackColor(128, 128, 128), 0xFFFFFFu}});
    }
    {
        const Picture noisy = fixtures::NoisyPicture(13, 9);
        fixtures::PngSpec s;
        s.Width = 13;
        s.Height = 9;
        s.Interlaced = true;
        for (int y = 0; y < 9; ++y) {
            Bytes row;
            for (int x = 0; x < 13; ++x) {
                const std::uint32_t c = noisy.At(x, y);
                row.insert(row.end(), {static_cast<std::uint8_t>(ColorRed(c)), static_cast<std::uint8_t>(ColorGreen(c)),
                                       static_cast<std::uint8_t>(ColorBlue(c))});
            }
            s.Rows.push_back(row);
        }
        cases.push_back({"interlaced RGB", s, noisy.Pixels});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Picture p = Decode(fixtures::MakePng(c.Spec));
        ExpectPixels(p, c.Spec.Width, c.Spec.Height, c.Expected);
    }
}

// ---- BMP readers -----------------------------------------------------------------------

TEST_F(PictureFiles, BmpVariantsAreRead) {
    const std::uint32_t red = PackColor(255, 0, 0), green = PackColor(0, 255, 0), blue = PackColor(0, 0, 255);
    const std::uint32_t grey = PackColor(90, 90, 90);
    struct Case {
        std::string Name;
        fixtures::BmpSpec Spec;
        std::int64_t Width, Height;
        std::vector<std::uint32_t> Expected;  // rows from the top
    };
    std::vector<Case> cases;
    {
        fixtures::BmpSpec s;  // 1 bit, 10 wide, 2 rows bottom-up
        s.Width = 10;
        s.Height = 2;
        s.BitsPerPixel = 1;
        s.Palette = {red, blue};
        s.StoredRows = {{0b10000000, 0b01000000}, {0b01111111, 0b11000000}};  // bottom row first
        std::vector<std::uint32_t> e;
        for (int bit : {0, 1, 1, 1, 1, 1, 1, 1, 1, 1}) e.push_back(bit ? blue : red);
        for (int bit : {1, 0, 0, 0, 0, 0, 0, 0, 0, 1}) e.push_back(bit ? blue : red);
        cases.push_back({"1 bit", s, 10, 2, e});
    }
    {
        fixtures::BmpSpec s;  // 4 bit, 3 wide, short palette (index beyond it reads black)
        s.Width = 3;
        s.Height = 1;
        s.BitsPerPixel = 4;
        s.Palette = {red, green, blue};
        s.StoredRows = {{0x21, 0x90}};
        cases.push_back({"4 bit", s, 3, 1, {blue, green, 0u}});
    }
    {
        fixtures::BmpSpec s;  // 8 bit, top-down
        s.Width = 2;
        s.Height = -2;
        s.BitsPerPixel = 8;
        s.Palette = std::vector<std::uint32_t>(256, grey);
        s.Palette[7] = green;
        s.StoredRows = {{7, 0}, {0, 7}};  // top row first
        cases.push_back({"8 bit top-down", s, 2, 2, {green, grey, grey, green}});
    }
    {
        fixtures::BmpSpec s;  // 24 bit, 3 wide: rows padded from 9 to 12 bytes
        s.Width = 3;
        s.Height = 2;
        s.StoredRows = {{3, 2, 1, 6, 5, 4, 9, 8, 7}, {0, 0, 255, 0, 255, 0, 255, 0, 0}};
        cases.push_back({"24 bit", s, 3, 2,
                         {red, green, blue, PackColor(1, 2, 3), PackColor(4, 5, 6), PackColor(7, 8, 9)}});
        fixtures::BmpSpec t = s;
        t.Height = -2;
        cases.push_back({"24 bit top-down", t, 3, 2,
                         {PackColor(1, 2, 3), PackColor(4, 5, 6), PackColor(7, 8, 9), red, green, blue}});
    }
    {
        fixtures::BmpSpec s;  // 32 bit, B G R X
        s.Width = 2;
        s.Height = 1;
        s.BitsPerPixel = 32;
        s.StoredRows = {{30, 20, 10, 0xFF, 3, 2, 1, 0}};
        cases.push_back({"32 bit", s, 2, 1, {PackColor(10, 20, 30), PackColor(1, 2, 3)}});
        fixtures::BmpSpec v5 = s;  // V5 header with bit fields A R G B in memory order B G R A
        v5.HeaderSize = 124;
        v5.Compression = 3;
        v5.Masks[0] = 0x0000FF00u;  // red in the second byte
        v5.Masks[1] = 0x00FF0000u;
        v5.Masks[2] = 0xFF000000u;
        v5.StoredRows = {{0, 10, 20, 30, 0, 1, 2, 3}};
        cases.push_back({"32 bit bit fields, V5 header", v5, 2, 1, {PackColor(10, 20, 30), PackColor(1, 2, 3)}});
    }
    {
        fixtures::BmpSpec s;  // 16 bit 5-5-5
        s.Width = 2;
        s.Height = 1;
        s.BitsPerPixel = 16;
        s.StoredRows = {{0x00, 0x7C, 0x1F, 0x00}};  // 0x7C00 red, 0x001F blue
        cases.push_back({"16 bit", s, 2, 1, {red, blue}});
    }
    // The OS/2 1.x form: a 12-byte header with 16-bit sizes, rows bottom-up, palette entries
    // of 3 bytes B, G, R; the short OS/2 2.x form: a 16-byte header of 32-bit sizes, planes
    // and depth alone, and palette entries of 4 bytes.
    for (const std::uint32_t headerSize : {12u, 16u}) {
        const std::string header = ", " + std::to_string(headerSize) + "-byte header";
        fixtures::BmpSpec s;
        s.HeaderSize = headerSize;
        s.Width = 3;
        s.Height = 2;
        s.StoredRows = {{3, 2, 1, 6, 5, 4, 9, 8, 7}, {0, 0, 255, 0, 255, 0, 255, 0, 0}};
        cases.push_back({"24 bit" + header, s, 3, 2,
                         {red, green, blue, PackColor(1, 2, 3), PackColor(4, 5, 6), PackColor(7, 8, 9)}});
        fixtures::BmpSpec p;
        p.HeaderSize = headerSize;
        p.Width = 5;
        p.Height = 1;
        p.BitsPerPixel = 4;
        p.Palette = {grey, red, green, blue};
        p.StoredRows = {{0x01, 0x23, 0x40}};  // index 4 is past the palette's end: black
        cases.push_back({"4 bit" + header, p, 5, 1, {grey, red, green, blue, 0u}});
    }
    {
        fixtures::BmpSpec l;  // the long OS/2 2.x form, laid out as the 40-byte header
        l.HeaderSize = 64;
        l.Width = 5;
        l.Height = 1;
        l.BitsPerPixel = 8;
        l.Palette = {grey, red, green, blue};
        l.StoredRows = {{3, 2, 1, 0, 9}};
        cases.push_back({"8 bit, 64-byte header", l, 5, 1, {blue, green, red, grey, 0u}});
    }
    {
        // Bit fields with an alpha mask, which is not read: four masks after a 40-byte
        // header (compression 6), or in a header of 56 bytes.
        fixtures::BmpSpec s;
        s.Width = 2;
        s.Height = 1;
        s.BitsPerPixel = 32;
        s.Compression = 6;
        s.Masks[0] = 0xFF000000u;  // memory order alpha, blue, green, red
        s.Masks[1] = 0x00FF0000u;
        s.Masks[2] = 0x0000FF00u;
        s.Masks[3] = 0x000000FFu;
        s.StoredRows = {{0x80, 30, 20, 10, 0x00, 3, 2, 1}};
        cases.push_back({"32 bit alpha bit fields, 40-byte header", s, 2, 1,
                         {PackColor(10, 20, 30), PackColor(1, 2, 3)}});
        fixtures::BmpSpec f = s;  // 4-4-4-4, alpha in the top nibble
        f.BitsPerPixel = 16;
        f.Masks[0] = 0x0F00u;
        f.Masks[1] = 0x00F0u;
        f.Masks[2] = 0x000Fu;
        f.Masks[3] = 0xF000u;
        f.StoredRows = {{0x00, 0xFF, 0xF0, 0x30, 0x5F, 0x00}};  // 0xFF00, 0x30F0, 0x005F
        f.Width = 3;
        cases.push_back({"16 bit alpha bit fields, 40-byte header", f, 3, 1, {red, green, PackColor(0, 85, 255)}});
        fixtures::BmpSpec v3 = s;
        v3.HeaderSize = 56;
        v3.Compression = 3;
        cases.push_back({"32 bit bit fields with an alpha mask, 56-byte header", v3, 2, 1,
                         {PackColor(10, 20, 30), PackColor(1, 2, 3)}});
    }
    {
        fixtures::BmpSpec s;  // 2 bit, four pixels a byte from the high bits
        s.Width = 5;
        s.Height = 2;
        s.BitsPerPixel = 2;
        s.Palette = {red, green, blue, grey};
        s.StoredRows = {{0b00011011, 0b10000000}, {0b11100100, 0b01000000}};  // bottom row first
        cases.push_back({"2 bit", s, 5, 2, {grey, blue, green, red, green, red, green, blue, grey, blue}});
        fixtures::BmpSpec p = s;
        p.Palette = {red, green, blue};  // index 3 is past the palette's end: black
        p.Height = 1;
        p.StoredRows = {{0b11100100, 0b11000000}};
        cases.push_back({"2 bit, short palette", p, 5, 1, {0u, blue, green, red, 0u}});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Picture p = Decode(fixtures::MakeBmp(c.Spec));
        ExpectPixels(p, c.Width, c.Height, c.Expected);
    }
}

// Run-length BMPs (RLE8 and RLE4) against the palette indices they encode, worked out by
// hand. The palette's entry 0 is green, not black, so that a pixel left out of the stream
// (entry 0) differs from one past the palette's end (black, -1 below).
TEST_F(PictureFiles, RunLengthBmpsGiveThePixelsTheirStreamsEncode) {
    std::vector<std::uint32_t> palette;
    for (std::uint32_t i = 0; i < 16; ++i) palette.push_back(PackColor(i * 16, 255 - i * 8, i * 3));
    struct Case {
        const char* Name;
        int Width, Height;
        bool FourBits;
        Bytes Stream;
        std::vector<int> Indices;  // rows from the top
    };
    const std::vector<Case> cases = {
        // RLE8: bytes (count, index) and escapes 0,0 end of line; 0,1 end of bitmap;
        // 0,2,dx,dy move; 0,n and n indices padded to an even count.
        {"RLE8 runs and end of line", 4, 2, false,
         {3, 1, 1, 2, 0, 0,  //  bottom row: 1 1 1 2
          2, 3, 2, 4, 0, 0,  //  top row: 3 3 4 4
          0, 1},
         {3, 3, 4, 4,
          1, 1, 1, 2}},
        {"RLE8 absolute runs of odd length are padded", 8, 2, false,
         {0, 3, 5, 6, 7, 0, 0, 5, 9, 8, 7, 6, 5, 0,  // 3 and 5 indices, each with a padding byte
          0, 0,
          0, 4, 1, 2, 3, 4, 4, 10,  // 4 indices: no padding
          0, 1},
         {1, 2, 3, 4, 10, 10, 10, 10,
          5, 6, 7, 9, 8, 7, 6, 5}},
        {"RLE8 move right and up leaves entry 0", 5, 3, false,
         {1, 1, 0, 2, 2, 1,  // from (1, bottom row) to (3, the row above)
          2, 2, 0, 0, 1, 3, 0, 1},
         {3, 0, 0, 0, 0,
          0, 0, 0, 2, 2,
          1, 0, 0, 0, 0}},
        {"RLE8 early end of line and end of bitmap leave entry 0", 4, 3, false,
         {2, 5, 0, 0, 1, 6, 0, 1},
         {0, 0, 0, 0,
          6, 0, 0, 0,
          5, 5, 0, 0}},
        {"RLE8 runs past the end of a row are cut there, not wrapped", 3, 2, false,
         {5, 7, 1, 8, 0, 4, 1, 2, 3, 4,  // a run of 5, a run of 1, 4 indices: all past the end after 3
          0, 0,
          0, 4, 9, 10, 11, 12, 0, 1},
         {9, 10, 11,
          7, 7, 7}},
        {"RLE8 move past the right edge drops the rest of the row", 3, 2, false,
         {1, 1, 0, 2, 200, 0, 1, 2, 0, 0, 1, 3, 0, 1},
         {3, 0, 0,
          1, 0, 0}},
        {"RLE8 move past the top ends the picture", 2, 2, false,
         {1, 1, 0, 2, 0, 5, 1, 2, 0, 1},
         {0, 0,
          1, 0}},
        {"RLE8 rows past the top are not read", 2, 1, false,
         {2, 1, 0, 0, 2, 2, 0, 0, 2, 3, 0, 1},
         {1, 1}},
        // A stream may end without its end of bitmap once every row is written (cut streams
        // are refused: BmpRefusalsNameTheKindOrTheDamage).
        {"RLE8 ending at the end of the last row", 2, 2, false,
         {2, 1, 0, 0, 1, 2, 1, 3},
         {2, 3,
          1, 1}},
        {"RLE8 ending with an end of line after the last row", 2, 2, false,
         {2, 1, 0, 0, 2, 2, 0, 0},
         {2, 2,
          1, 1}},
        {"RLE8 ending in the padding of an absolute run that completes the last row", 3, 1, false,
         {0, 3, 4, 5, 6},
         {4, 5, 6}},
        {"RLE8 ending in a move past the top", 2, 2, false,
         {2, 1, 0, 2, 0, 1},
         {0, 0,
          1, 1}},
        {"RLE8 index past the palette's end is black", 2, 1, false,
         {1, 200, 1, 15, 0, 1},
         {-1, 15}},
        // RLE4: a run alternates the high and the low nibble of its byte; absolute indices
        // are two to a byte, high nibble first, and their bytes padded to an even count.
        {"RLE4 runs alternate the two nibbles", 5, 2, true,
         {5, 0x12, 0, 0, 4, 0x3F, 0, 1},
         {3, 15, 3, 15, 0,
          1, 2, 1, 2, 1}},
        {"RLE4 absolute runs of odd length are padded", 8, 2, true,
         {0, 3, 0x12, 0x30,               // 3 indices in 2 bytes: no padding
          0, 5, 0x45, 0x67, 0x80, 0x00,   // 5 indices in 3 bytes and a padding byte
          0, 0,
          0, 4, 0x9A, 0xBC,               // 4 in 2 bytes
          0, 6, 0xDE, 0xF1, 0x23, 0x00,   // 6 in 3 bytes and padding: the last 2 past the end
          0, 1},
         {9, 10, 11, 12, 13, 14, 15, 1,
          1, 2, 3, 4, 5, 6, 7, 8}},
        {"RLE4 move, end of line and end of bitmap", 4, 3, true,
         {2, 0x77, 0, 2, 1, 1, 1, 0x50, 0, 0, 3, 0x89, 0, 1},
         {8, 9, 8, 0,
          0, 0, 0, 5,
          7, 7, 0, 0}},
        {"RLE4 run past the end of a row is cut there", 3, 2, true,
         {5, 0x12, 1, 0x30, 0, 0, 1, 0x40, 0, 1},
         {4, 0, 0,
          1, 2, 1}},
        {"RLE4 ending without end of bitmap after its last row", 5, 1, true,
         {0, 5, 0x12, 0x34, 0x50},
         {1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        fixtures::BmpSpec s;
        s.Width = c.Width;
        s.Height = c.Height;
        s.BitsPerPixel = c.FourBits ? 4 : 8;
        s.Compression = c.FourBits ? 2 : 1;
        s.Palette = palette;
        s.PixelData = c.Stream;
        std::vector<std::uint32_t> expected;
        for (int index : c.Indices) expected.push_back(index < 0 ? 0u : palette[static_cast<std::size_t>(index)]);
        ExpectPixels(Decode(fixtures::MakeBmp(s)), c.Width, c.Height, expected);
    }

    // Rows longer than the reader's pieces of 4096 pixels: 16 moves of 255 and a run of 20
    // fill the bottom row's last 20 pixels; the top row has one pixel at its left.
    fixtures::BmpSpec wide;
    wide.Width = 4100;
    wide.Height = 2;
    wide.BitsPerPixel = 8;
    wide.Compression = 1;
    wide.Palette = palette;
    for (int i = 0; i < 16; ++i) wide.PixelData.insert(wide.PixelData.end(), {0, 2, 255, 0});
    wide.PixelData.insert(wide.PixelData.end(), {20, 3, 0, 0, 1, 5, 0, 1});
    std::vector<std::uint32_t> expected(2 * 4100, palette[0]);
    expected[0] = palette[5];
    for (int x = 4080; x < 4100; ++x) expected[4100 + x] = palette[3];
    ExpectPixels(Decode(fixtures::MakeBmp(wide)), 4100, 2, expected);
}

// ---- JPEG and JPEG 2000 readers --------------------------------------------------------

TEST_F(PictureFiles, GreyJpegBecomesGreyRgb) {
    Bytes samples(16 * 8);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = (i % 16) < 8 ? 40 : 200;
    const Picture p = Decode(fixtures::MakeGreyJpeg(16, 8, samples));
    ASSERT_EQ(p.Width, 16);
    ASSERT_EQ(p.Height, 8);
    for (std::int64_t y = 0; y < 8; ++y) {
        for (std::int64_t x = 0; x < 16; ++x) {
            const std::uint32_t c = p.At(x, y);
            EXPECT_EQ(ColorRed(c), ColorGreen(c));
            EXPECT_EQ(ColorRed(c), ColorBlue(c));
            EXPECT_NEAR(static_cast<double>(ColorRed(c)), x < 8 ? 40 : 200, 6) << x << "," << y;
        }
    }
}

TEST_F(PictureFiles, Jpeg2000CodestreamsAreRead) {
    // Lossless 8-bit RGB: exact.
    const std::uint32_t w = 9, h = 5;
    const Picture noisy = fixtures::NoisyPicture(w, h, 3);
    std::vector<std::int32_t> samples;
    for (auto channel : {ColorRed, ColorGreen, ColorBlue}) {
        for (std::uint32_t px : noisy.Pixels) samples.push_back(static_cast<std::int32_t>(channel(px)));
    }
    const Bytes rgb = fixtures::MakeJpeg2000(w, h, 3, 8, samples);
    ASSERT_GE(rgb.size(), 4u);
    EXPECT_EQ(rgb[0], 0xFF);
    EXPECT_EQ(rgb[1], 0x4F);
    ExpectPixels(Decode(rgb), w, h, noisy.Pixels);

    // 12-bit grey: scaled to 8 bits.
    const std::vector<std::int32_t> grey = {0, 4095, 0x800, 0x7F0};
    const Picture g = Decode(fixtures::MakeJpeg2000(2, 2, 1, 12, grey));
    ExpectPixels(g, 2, 2, {0u, 0xFFFFFFu, PackColor(0x80, 0x80, 0x80), PackColor(0x7F, 0x7F, 0x7F)});

    // 4-bit grey: stretched to the whole 8-bit range.
    const Picture g4 = Decode(fixtures::MakeJpeg2000(2, 1, 1, 4, {15, 5}));
    ExpectPixels(g4, 2, 1, {0xFFFFFFu, PackColor(85, 85, 85)});
}

// ---- broken inputs ---------------------------------------------------------------------

Bytes Cut(Bytes b, std::size_t keep) {
    b.resize(std::min(keep, b.size()));
    return b;
}

Bytes NoisyPng(int w, int h) {
    std::vector<std::uint8_t> out;
    std::string error;
    EXPECT_TRUE(EncodePicture(fixtures::NoisyPicture(w, h), ImageFormatPng, out, error)) << error;
    return out;
}

Bytes NoisyEncoded(ImageFormat format, int w, int h) {
    std::vector<std::uint8_t> out;
    std::string error;
    EXPECT_TRUE(EncodePicture(fixtures::NoisyPicture(w, h), format, out, error)) << error;
    return out;
}

Bytes BmpWithSize(std::int32_t width, std::int32_t height) {
    fixtures::BmpSpec s;
    s.Width = 2;
    s.Height = 2;
    s.StoredRows = {{1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}};
    Bytes b = fixtures::MakeBmp(s);
    for (int i = 0; i < 4; ++i) {
        b[18 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(width) >> (8 * i));
        b[22 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(height) >> (8 * i));
    }
    return b;
}

Bytes RandomBytes(std::size_t n, std::uint32_t seed) {
    const Picture p = fixtures::NoisyPicture(static_cast<std::int64_t>(n), 1, seed);
    Bytes b;
    for (std::uint32_t px : p.Pixels) b.push_back(static_cast<std::uint8_t>(px));
    return b;
}

TEST_F(PictureFiles, BrokenInputsFailCleanlyAndLeaveTheImageAlone) {
    const Picture kept = fixtures::NoisyPicture(2, 2, 42);
    const char* damaged = "is damaged or truncated";
    const char* tooLarge = "is larger than 100 million pixels";
    const char* notPicture = "is not a picture Mosswick can read";

    const Bytes png = NoisyPng(64, 64);
    const Bytes jpeg = NoisyEncoded(ImageFormatJpeg, 64, 64);
    const Bytes bmp = NoisyEncoded(ImageFormatBmp, 64, 64);
    std::vector<std::int32_t> j2kSamples(3 * 32 * 32);
    for (std::size_t i = 0; i < j2kSamples.size(); ++i) j2kSamples[i] = static_cast<std::int32_t>((i * 7919) % 256);
    const Bytes j2k = fixtures::MakeJpeg2000(32, 32, 3, 8, j2kSamples);
    Bytes badCrc = png;
    badCrc[png.size() / 2] ^= 0x55;  // inside the IDAT data
    // The file ends with IEND (12 bytes); before it, the IDAT chunk's checksum.
    Bytes badIdatChecksum = png;
    badIdatChecksum[png.size() - 13] ^= 0x01;
    // The picture was found whole in this form by a fuzzer: a 3 by 3 interlaced picture of
    // 16-bit grey and alpha whose IDAT chunk claims 32808 bytes, far more than the file
    // holds, although its rows are all there. libpng was once stopped inside a row
    // callback here and ran on for ever.
    const Bytes idatPastTheEnd = {
        0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00,
        0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x03, 0x10, 0x04, 0x00, 0x00, 0x01, 0xdb, 0xb6, 0x91, 0xe1, 0x00,
        0x00, 0x80, 0x28, 0x49, 0x44, 0x41, 0x54, 0x08, 0x99, 0x05, 0xc1, 0x01, 0x0d, 0x00, 0x30, 0x0c, 0xc3,
        0xb0, 0xe8, 0x08, 0xaa, 0x21, 0x18, 0x88, 0x02, 0x1c, 0xf3, 0xdc, 0x26, 0xab, 0xe8, 0x94, 0xac, 0xea,
        0x94, 0x03, 0x1e, 0x00, 0x59, 0x3d, 0x40, 0xa7, 0x1f, 0x49, 0xb3, 0x0e, 0x59, 0x1e, 0x63, 0xca, 0x3b,
        0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

    struct Case {
        const char* Name;
        Bytes Data;
        const char* Reason;  // nullptr: any reason
    };
    const std::vector<Case> cases = {
        {"truncated PNG", Cut(png, png.size() / 2), damaged},
        {"PNG signature and IHDR only", Cut(png, 33), damaged},
        {"PNG with a damaged IDAT", badCrc, damaged},
        {"PNG whose last IDAT has a wrong checksum", badIdatChecksum, damaged},
        {"PNG cut before its last IDAT's checksum", Cut(png, png.size() - 16), damaged},
        {"PNG whose rows are all there but whose IDAT runs past the end", idatPastTheEnd, damaged},
        {"truncated JPEG", Cut(jpeg, jpeg.size() / 2), damaged},
        {"JPEG start marker only", Bytes{0xFF, 0xD8, 0xFF}, damaged},
        {"truncated BMP", Cut(bmp, bmp.size() - 10), damaged},
        {"BMP headers only", Cut(bmp, 54), damaged},
        {"BMP file header only", Cut(bmp, 14), damaged},
        {"truncated JPEG 2000", Cut(j2k, j2k.size() / 2), damaged},
        {"JPEG 2000 marker only", Bytes{0xFF, 0x4F, 0xFF, 0x51}, damaged},
        {"BMP with negative width", BmpWithSize(-2, 2), damaged},
        {"BMP with zero height", BmpWithSize(2, 0), nullptr},
        {"BMP with huge width", BmpWithSize(0x7FFFFFFF, 2), tooLarge},
        {"BMP with huge height", BmpWithSize(2, 0x7FFFFFFF), tooLarge},
        {"BMP with the most negative height", BmpWithSize(2, INT32_MIN), tooLarge},
        {"BMP claiming more rows than it holds", BmpWithSize(64, 5000), damaged},
        {"PNG claiming 100000 by 100000", fixtures::MakePngClaimingSize(100000, 100000), tooLarge},
        {"PNG claiming 10000 by 10000 in a few bytes", fixtures::MakePngClaimingSize(10000, 10000), damaged},
        {"PNG claiming rows of 318 million pixels", fixtures::MakePngClaimingSize(0x13000003, 3), tooLarge},
        {"PNG claiming one row of 100 million pixels", fixtures::MakePngClaimingSize(100000000, 1), damaged},
        {"random bytes", RandomBytes(4096, 5), notPicture},
        {"random bytes after BM", [] { Bytes b = RandomBytes(300, 6); b[0] = 'B'; b[1] = 'M'; return b; }(), nullptr},
        {"random bytes after a JPEG start", [] { Bytes b = RandomBytes(300, 7); b[0] = 0xFF; b[1] = 0xD8; b[2] = 0xFF; return b; }(), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        SetImage(kImage, kept);
        const std::string path = temp.Path("broken");
        fixtures::WriteFile(path, c.Data);
        EXPECT_FALSE(ReadImageFile(kImage, path));
        EXPECT_FALSE(LastImageError().empty());
        if (c.Reason) {
            EXPECT_EQ(LastImageError(), c.Reason);
        }
        ExpectPixels(*GetNativeImageHandle(kImage), 2, 2, kept.Pixels);
        // The same bytes from memory.
        EXPECT_FALSE(LoadEmbeddedImage(kImage, c.Data.data(), c.Data.size()));
        ExpectPixels(*GetNativeImageHandle(kImage), 2, 2, kept.Pixels);
    }
}

// Each refusal says what is true of the file: a well-formed kind that Mosswick does not read
// is named, a file that contradicts itself or is cut is damaged.
TEST_F(PictureFiles, BmpRefusalsNameTheKindOrTheDamage) {
    const char* damaged = "is damaged or truncated";
    const char* otherKind = "is a kind of picture Mosswick cannot read";
    // A 4 by 2 picture of the given form, with a palette where its depth has one.
    const auto bmp = [](std::uint32_t headerSize, std::uint32_t compression, std::uint16_t bits,
                        const std::function<void(fixtures::BmpSpec&)>& change = {}) {
        fixtures::BmpSpec s;
        s.Width = 4;
        s.Height = 2;
        s.HeaderSize = headerSize;
        s.Compression = compression;
        s.BitsPerPixel = bits;
        if (bits <= 8) s.Palette.assign(2, PackColor(1, 2, 3));
        s.PixelData.assign(64, 0);
        if (change) change(s);
        return fixtures::MakeBmp(s);
    };
    struct Case {
        const char* Name;
        Bytes Data;
        const char* Reason;
        std::int64_t MaxPixels = kMaxPicturePixels;
    };
    const std::vector<Case> cases = {
        {"embedded JPEG", bmp(40, 4, 0), "is a BMP compressed with embedded JPEG data, which Mosswick cannot read"},
        {"embedded PNG", bmp(124, 5, 0), "is a BMP compressed with embedded PNG data, which Mosswick cannot read"},
        {"OS/2 Huffman 1D", bmp(64, 3, 1),
         "is a BMP compressed with OS/2 Huffman 1D coding, which Mosswick cannot read"},
        {"OS/2 24-bit run-length", bmp(64, 4, 24),
         "is a BMP compressed with OS/2 24-bit run-length coding, which Mosswick cannot read"},
        {"64 bits a pixel", bmp(40, 0, 64), "is a BMP of 64 bits a pixel, which Mosswick cannot read"},
        {"3 bits a pixel", bmp(108, 0, 3), "is a BMP of 3 bits a pixel, which Mosswick cannot read"},
        {"32 bits a pixel with the 12-byte header", bmp(12, 0, 32),
         "is a BMP of 32 bits a pixel in the OS/2 1.x form, which Mosswick cannot read"},
        {"compression 7", bmp(40, 7, 8), "is a BMP with compression 7, which Mosswick cannot read"},
        {"compression 11", bmp(124, 11, 32), "is a BMP with compression 11, which Mosswick cannot read"},
        {"compression 4294967295", bmp(40, 0xFFFFFFFFu, 8),
         "is a BMP with compression 4294967295, which Mosswick cannot read"},
        {"OS/2 compression 6", bmp(64, 6, 32), "is a BMP with compression 6, which Mosswick cannot read"},
        // A compression at a depth it does not go with: refused as before.
        {"RLE8 at 4 bits", bmp(40, 1, 4), otherKind},
        {"RLE4 at 8 bits", bmp(40, 2, 8), otherKind},
        {"bit fields at 24 bits", bmp(40, 3, 24), otherKind},
        {"alpha bit fields at 8 bits", bmp(40, 6, 8), otherKind},
        {"OS/2 Huffman 1D at 8 bits", bmp(64, 3, 8), otherKind},
        {"OS/2 compression 3 at 16 bits, which is not bit fields", bmp(64, 3, 16), otherKind},
        // Damaged.
        {"no bits a pixel", bmp(40, 0, 0), damaged},
        {"a header of 41 bytes", bmp(41, 0, 24), damaged},
        {"alpha bit fields cut in their masks", Cut(bmp(40, 6, 32), 14 + 40 + 14), damaged},
        {"RLE8 stored top-down", bmp(40, 1, 8, [](fixtures::BmpSpec& s) { s.Height = -2; }), damaged},
        {"RLE8 whose data start past the end",
         bmp(40, 1, 8, [](fixtures::BmpSpec& s) { s.ClaimedPixelOffset = 5000; }), damaged},
        // Run-length data that ends before the last row is complete, without an end of bitmap.
        {"RLE8 of no bytes at all", bmp(40, 1, 8, [](fixtures::BmpSpec& s) { s.PixelData.clear(); }), damaged},
        {"RLE8 cut in the last row", bmp(40, 1, 8, [](fixtures::BmpSpec& s) { s.PixelData = {4, 1, 0, 0, 3, 1}; }),
         damaged},
        {"RLE8 cut after the first row", bmp(40, 1, 8, [](fixtures::BmpSpec& s) { s.PixelData = {4, 1, 0, 0}; }),
         damaged},
        {"RLE8 cut in a pair", bmp(40, 1, 8, [](fixtures::BmpSpec& s) { s.PixelData = {4, 1, 0}; }), damaged},
        {"RLE8 cut in an absolute run",
         bmp(40, 1, 8, [](fixtures::BmpSpec& s) { s.PixelData = {4, 1, 0, 0, 0, 4, 1, 1}; }), damaged},
        {"RLE8 cut in a move", bmp(40, 1, 8, [](fixtures::BmpSpec& s) { s.PixelData = {4, 1, 0, 2, 1}; }), damaged},
        {"RLE8 moved into the last row and cut",
         bmp(40, 1, 8, [](fixtures::BmpSpec& s) { s.PixelData = {0, 2, 1, 1}; }), damaged},
        {"RLE4 cut in an absolute run",
         bmp(40, 2, 4, [](fixtures::BmpSpec& s) { s.PixelData = {4, 0x11, 0, 0, 0, 4, 0x12}; }), damaged},
        // 30000 by 30000 indices of a byte each are beyond the reader's memory budget.
        {"RLE8 of 900 million pixels", bmp(40, 1, 8, [](fixtures::BmpSpec& s) { s.Width = s.Height = 30000; }),
         picture_codecs::kOutOfMemory, 1'000'000'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Picture picture;
        std::string error;
        EXPECT_FALSE(picture_codecs::DecodePictureWithLimit(c.Data.data(), c.Data.size(), picture, error, c.MaxPixels));
        EXPECT_EQ(error, c.Reason);
    }
}

TEST_F(PictureFiles, WhatFollowsThePngImageDataIsNeverRead) {
    const Picture noisy = fixtures::NoisyPicture(9, 5);
    const Bytes png = NoisyPng(9, 5);
    // IEND replaced by a chunk with a broken checksum and then random bytes, or cut off.
    Bytes brokenAfter = Cut(png, png.size() - 12);
    const Bytes text = {0, 0, 0, 4, 't', 'E', 'X', 't', 'a', 'b', 'c', 'd', 1, 2, 3, 4};
    brokenAfter.insert(brokenAfter.end(), text.begin(), text.end());
    const Bytes noise = RandomBytes(200, 4);
    brokenAfter.insert(brokenAfter.end(), noise.begin(), noise.end());
    for (const Bytes& bytes : {brokenAfter, Cut(png, png.size() - 12)}) {
        Picture picture;
        std::string error;
        ASSERT_TRUE(DecodePicture(bytes.data(), bytes.size(), picture, error)) << error;
        EXPECT_EQ(picture.Pixels, noisy.Pixels);
    }
}

TEST_F(PictureFiles, FilesThatAreNotThereOrNotFilesFailCleanly) {
    const Picture kept = fixtures::NoisyPicture(3, 1, 9);
    fixtures::WriteFile(temp.Path("empty.png"), {});
    struct Case {
        const char* Name;
        std::string Path;
        const char* Reason;
    };
    const std::vector<Case> cases = {
        {"zero-byte file", temp.Path("empty.png"), "is empty"},
        {"folder", temp.Folder().string(), "is a folder, not a picture file"},
        {"missing file", temp.Path("missing.png"), "cannot be opened"},
        {"empty name", "", "cannot be opened"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        SetImage(kImage, kept);
        EXPECT_FALSE(ReadImageFile(kImage, c.Path));
        EXPECT_EQ(LastImageError(), c.Reason);
        ExpectPixels(*GetNativeImageHandle(kImage), 3, 1, kept.Pixels);
    }
    // A missing image number stays missing.
    EXPECT_FALSE(ReadImageFile(55, temp.Path("missing.png")));
    EXPECT_FALSE(ImageExists(55));
    EXPECT_FALSE(LoadEmbeddedImage(55, nullptr, 0));
    EXPECT_FALSE(ImageExists(55));
}

TEST_F(PictureFiles, ASuccessfulReadReplacesThePictureAndClearsTheError) {
    SetImage(kImage, fixtures::NoisyPicture(3, 1, 9));
    EXPECT_FALSE(ReadImageFile(kImage, temp.Path("missing")));
    const Bytes png = NoisyPng(4, 6);
    ASSERT_TRUE(LoadEmbeddedImage(kImage, png.data(), png.size()));
    EXPECT_TRUE(LastImageError().empty());
    EXPECT_EQ(QueryImageWidth(kImage), 4);
    EXPECT_EQ(QueryImageHeight(kImage), 6);
}

}  // namespace
