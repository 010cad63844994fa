// Resizing and drawing on numbered images.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <limits>
#include <vector>

#include "pictures/picture.h"
#include "pictures/picture_codecs.h"
#include "support/picture_fixtures.h"

namespace {

Picture FromRows(std::int64_t width, std::int64_t height, const std::vector<std::uint32_t>& pixels) {
    Picture p;
    p.Width = width;
    p.Height = height;
    p.Pixels = pixels;
    return p;
}

std::uint32_t Grey(std::int64_t v) { return PackColor(v, v, v); }

class Drawing : public ::testing::Test {
protected:
    void TearDown() override {
        EndImageDrawing();
        FreeAllImages();
    }
};

// ---- resizing ------------------------------------------------------------------------

TEST(Resize, UnchangedSizeIsAnExactCopy) {
    const Picture p = fixtures::NoisyPicture(7, 5);
    EXPECT_EQ(ResizeSmooth(p, 7, 5).Pixels, p.Pixels);
    EXPECT_EQ(ResizeNearest(p, 7, 5).Pixels, p.Pixels);
    SetImage(3, p);
    EXPECT_TRUE(ScaleImageSmooth(3, 7, 5));
    EXPECT_EQ(GetNativeImageHandle(3)->Pixels, p.Pixels);
    FreeAllImages();
}

TEST(Resize, ShrinkingAveragesTheCoveredArea) {
    // 2 by 2 to 1 by 1: red (10+20+30+41)/4 = 25.25 -> 25; green (1+2+3+4)/4 = 2.5 -> 2 (half
    // to even); blue (1+2+3+6)/4 = 3.
    const Picture block = FromRows(2, 2, {PackColor(10, 1, 1), PackColor(20, 2, 2), PackColor(30, 3, 3), PackColor(41, 4, 6)});
    const Picture one = ResizeSmooth(block, 1, 1);
    ASSERT_EQ(one.Pixels.size(), 1u);
    EXPECT_EQ(one.Pixels[0], PackColor(25, 2, 3));

    // 3 to 2 across: each output covers one and a half inputs.
    const Picture row = FromRows(3, 1, {Grey(0), Grey(90), Grey(180)});
    EXPECT_EQ(ResizeSmooth(row, 2, 1).Pixels, (std::vector<std::uint32_t>{Grey(30), Grey(150)}));

    // 4 by 2 to 2 by 1: two separate 2 by 2 blocks.
    const Picture wide = FromRows(4, 2, {Grey(0), Grey(100), Grey(200), Grey(200), Grey(100), Grey(200), Grey(255), Grey(255)});
    EXPECT_EQ(ResizeSmooth(wide, 2, 1).Pixels, (std::vector<std::uint32_t>{Grey(100), Grey(228)}));
}

TEST(Resize, EnlargingInterpolatesBetweenNeighbours) {
    const Picture row = FromRows(2, 1, {Grey(0), Grey(100)});
    EXPECT_EQ(ResizeSmooth(row, 4, 1).Pixels, (std::vector<std::uint32_t>{Grey(0), Grey(25), Grey(75), Grey(100)}));
    // One axis up, the other down: 2 by 2 to 4 by 1.
    const Picture square = FromRows(2, 2, {Grey(0), Grey(100), Grey(100), Grey(200)});
    EXPECT_EQ(ResizeSmooth(square, 4, 1).Pixels, (std::vector<std::uint32_t>{Grey(50), Grey(75), Grey(125), Grey(150)}));
    // A tall picture made wide goes through the other pass order; the values stay the same.
    const Picture tall = FromRows(1, 2, {Grey(0), Grey(100)});
    EXPECT_EQ(ResizeSmooth(tall, 1, 4).Pixels, (std::vector<std::uint32_t>{Grey(0), Grey(25), Grey(75), Grey(100)}));
}

TEST(Resize, NearestPicksTheSampleUnderEachCentre) {
    const Picture p = FromRows(4, 1, {Grey(1), Grey(2), Grey(3), Grey(4)});
    EXPECT_EQ(ResizeNearest(p, 2, 1).Pixels, (std::vector<std::uint32_t>{Grey(2), Grey(4)}));
    const Picture q = FromRows(2, 1, {Grey(1), Grey(2)});
    EXPECT_EQ(ResizeNearest(q, 5, 2).Pixels,
              (std::vector<std::uint32_t>{Grey(1), Grey(1), Grey(2), Grey(2), Grey(2), Grey(1), Grey(1), Grey(2), Grey(2), Grey(2)}));

    SetImage(4, q);
    EXPECT_TRUE(ScaleImageWithMode(4, 4, 1, 1));
    EXPECT_EQ(GetNativeImageHandle(4)->Pixels, (std::vector<std::uint32_t>{Grey(1), Grey(1), Grey(2), Grey(2)}));
    EXPECT_TRUE(ScaleImageWithMode(4, 2, 1, 0));
    EXPECT_EQ(GetNativeImageHandle(4)->Pixels, (std::vector<std::uint32_t>{Grey(1), Grey(2)}));
    FreeAllImages();
}

// A resize of one size to another, a row of the tables below.
struct ResizeCase {
    std::int64_t Width, Height, ToWidth, ToHeight;
    std::string Name() const {
        return std::to_string(Width) + "x" + std::to_string(Height) + " to " + std::to_string(ToWidth) + "x" +
               std::to_string(ToHeight);
    }
};

// A picture resized by SmoothResizer a row at a time (Take), the way every faster path is
// held to.
Picture ResizedRowByRow(const Picture& source, PictureSize to) {
    picture_codecs::SmoothResizer resizer([&](PictureSize) { return to; });
    std::string error;
    EXPECT_TRUE(resizer.Begin(source.Width, source.Height, error)) << error;
    for (std::int64_t y = 0; y < source.Height; ++y) {
        resizer.Take(source.Pixels.data() + y * source.Width, static_cast<std::size_t>(source.Width));
    }
    return resizer.Finish();
}

// Rows taken a band at a time, on one thread or over several, give the same pixels, to the
// last bit, as rows taken one by one: down first and across first, shrinking, enlarging and
// mixed, bands that split the picture unevenly, and a band of the last rows cut short. (A band
// shares its rows among threads from a quarter of a megapixel on.)
TEST(Resize, RowsTakenOnThreadsAreTheRowsTakenOneByOne) {
    const ResizeCase cases[] = {
        {3000, 2000, 512, 341},    // down first
        {2000, 3000, 256, 384},    // across first
        {1600, 1200, 1920, 1440},  // enlarged
        {4000, 600, 512, 384},     // narrower and taller
        {700, 2500, 512, 383},
        {2048, 1, 512, 1},         // a band too small to share
    };
    for (const ResizeCase& c : cases) {
        SCOPED_TRACE(c.Name());
        const Picture source = fixtures::NoisyPicture(c.Width, c.Height, 9);
        const auto chooser = [&](PictureSize) { return PictureSize{c.ToWidth, c.ToHeight}; };
        const Picture expected = ResizedRowByRow(source, {c.ToWidth, c.ToHeight});
        std::string error;
        for (const int threads : {1, 2, 3, 8}) {
            SCOPED_TRACE(threads);
            picture_codecs::SmoothResizer banded(chooser);
            ASSERT_TRUE(banded.Begin(c.Width, c.Height, error)) << error;
            const std::int64_t band = std::max<std::int64_t>(1, c.Height / 3 + 1);
            for (std::int64_t y = 0; y < c.Height; y += band) {
                banded.TakeRows(source.Pixels.data() + y * c.Width, band, threads);  // the last cut to what is left
            }
            EXPECT_EQ(banded.Finish().Pixels, expected.Pixels);
        }
    }
}

// A grey picture resized in one channel (BeginGrey, TakeGreyRows) gives the pixels of its
// colour resize, row by row, to the last bit: each way round, shrinking, enlarging and mixed,
// odd sizes, a size kept, on one thread and on several.
TEST(Resize, GreyResizedInOneChannelIsGreyResizedInColour) {
    const ResizeCase cases[] = {
        {2400, 300, 200, 150},     // across first
        {300, 2400, 150, 200},     // down first
        {3001, 2001, 512, 341},    // bands shared by up to 8 threads
        {2001, 3001, 341, 512},
        {640, 480, 1001, 777},     // enlarged, across first
        {480, 640, 777, 1001},     // and down first
        {1001, 3, 7, 20},          // narrower and taller
        {3, 1001, 20, 7},
        {997, 661, 513, 383},
        {1500, 1000, 1500, 1000},  // kept
        {2048, 1, 512, 1},
    };
    for (const ResizeCase& c : cases) {
        SCOPED_TRACE(c.Name());
        std::vector<std::uint8_t> grey(static_cast<std::size_t>(c.Width * c.Height));
        Picture colour;
        colour.Width = c.Width;
        colour.Height = c.Height;
        const Picture noisy = fixtures::NoisyPicture(c.Width, c.Height, 4);
        for (std::size_t i = 0; i < grey.size(); ++i) {
            grey[i] = static_cast<std::uint8_t>(ColorGreen(noisy.Pixels[i]));
            colour.Pixels.push_back(Grey(grey[i]));
        }
        const auto chooser = [&](PictureSize) { return PictureSize{c.ToWidth, c.ToHeight}; };
        const Picture expected = ResizedRowByRow(colour, {c.ToWidth, c.ToHeight});
        std::string error;
        for (const int threads : {1, 3, 8}) {
            SCOPED_TRACE(threads);
            picture_codecs::SmoothResizer inGrey(chooser);
            ASSERT_TRUE(inGrey.BeginGrey(c.Width, c.Height, error)) << error;
            const std::int64_t band = std::max<std::int64_t>(1, c.Height / 3 + 1);
            for (std::int64_t y = 0; y < c.Height; y += band) {
                inGrey.TakeGreyRows(grey.data() + y * c.Width, band, threads);  // the last cut to what is left
            }
            const Picture resized = inGrey.Finish();
            EXPECT_EQ(resized.Width, c.ToWidth);
            EXPECT_EQ(resized.Pixels, expected.Pixels);
        }
    }
}

TEST(Resize, SizesBelowOneOrBeyondTheLimitDoNothing) {
    const Picture p = fixtures::NoisyPicture(3, 3);
    SetImage(5, p);
    for (auto [w, h] : {std::pair<std::int64_t, std::int64_t>{0, 3}, {3, 0}, {-1, 5}, {5, -1},
                        {std::numeric_limits<std::int64_t>::max(), 2}, {200000, 200000}}) {
        EXPECT_FALSE(ScaleImageSmooth(5, w, h));
        EXPECT_FALSE(ScaleImageWithMode(5, w, h, 1));
        EXPECT_EQ(QueryImageWidth(5), 3);
        EXPECT_EQ(GetNativeImageHandle(5)->Pixels, p.Pixels);
    }
    EXPECT_FALSE(ScaleImageSmooth(77, 10, 10));  // no such image
    EXPECT_FALSE(ImageExists(77));
    FreeAllImages();
}

// ---- drawing ---------------------------------------------------------------------------

TEST_F(Drawing, PixelsOutsideTheTargetReadZeroAndAreNotWritten) {
    EXPECT_TRUE(CreateBlankImage(3, 4, 3));
    ASSERT_TRUE(BeginImageDrawing(3));
    WritePixel(1, 2, PackColor(1, 2, 3));
    EXPECT_EQ(ReadPixel(1, 2), PackColor(1, 2, 3));
    for (auto [x, y] : {std::pair<std::int64_t, std::int64_t>{-1, 0}, {4, 0}, {0, 3}, {0, -1},
                        {std::numeric_limits<std::int64_t>::min(), 0}, {0, std::numeric_limits<std::int64_t>::max()}}) {
        WritePixel(x, y, 0xFFFFFF);
        EXPECT_EQ(ReadPixel(x, y), 0u);
    }
    for (std::uint32_t px : GetNativeImageHandle(3)->Pixels) EXPECT_TRUE(px == 0 || px == PackColor(1, 2, 3));
    EndImageDrawing();
    EXPECT_EQ(ReadPixel(1, 2), 0u);  // no target
    WritePixel(0, 0, 0xFFFFFF);
    EXPECT_FALSE(BeginImageDrawing(99));
    WritePixel(0, 0, 0xFFFFFF);
    EXPECT_EQ(GetNativeImageHandle(3)->At(0, 0), 0u);
}

TEST_F(Drawing, RectanglesAreClipped) {
    EXPECT_TRUE(CreateBlankImage(3, 4, 3));
    ASSERT_TRUE(BeginImageDrawing(3));
    FillRectangle(-2, 1, 4, 5, Grey(9));  // covers x 0..1, y 1..2
    const std::int64_t big = std::numeric_limits<std::int64_t>::max();
    FillRectangle(3, -big, big, big, Grey(7));  // column 3 above y 0 only: nothing... up to y -1
    FillRectangle(big - 1, 0, big, 1, Grey(5));
    FillRectangle(3, 2, 1, 1, Grey(4));
    const std::vector<std::uint32_t> expected = {0, 0, 0, 0, Grey(9), Grey(9), 0, 0, Grey(9), Grey(9), 0, Grey(4)};
    EXPECT_EQ(GetNativeImageHandle(3)->Pixels, expected);
}

TEST_F(Drawing, CirclesCoverTheDiscAroundTheirCentre) {
    EXPECT_TRUE(CreateBlankImage(3, 5, 5));
    ASSERT_TRUE(BeginImageDrawing(3));
    DrawFilledCircle(2, 2, 1, Grey(50));
    const Picture& p = *GetNativeImageHandle(3);
    for (std::int64_t y = 0; y < 5; ++y) {
        for (std::int64_t x = 0; x < 5; ++x) {
            const bool inside = (x - 2) * (x - 2) + (y - 2) * (y - 2) <= 1;
            EXPECT_EQ(p.At(x, y), inside ? Grey(50) : 0u) << x << "," << y;
        }
    }
    DrawFilledCircle(std::numeric_limits<std::int64_t>::min(), 0, std::numeric_limits<std::int64_t>::max(), Grey(1));
    DrawFilledCircle(0, 0, -5, Grey(1));
    EXPECT_EQ(p.At(0, 0), 0u);
}

// The random swatches of the palette strip: a 2 by 23 image, gradient mode, the random colour
// as background, foreground left white, box over the whole image, a circle of radius 30.
TEST_F(Drawing, BoxGradientOfASwatchBlendsFromWhiteAtTheEdges) {
    EXPECT_TRUE(CreateBlankImage(3, 2, 23));
    ASSERT_TRUE(BeginImageDrawing(3));
    SetDrawMode(DrawModeGradient);
    SetBackgroundColor(PackColor(0, 0, 0));
    SetGradientBox(0, 0, 2, 23);
    DrawFilledCircle(0, 0, 30, PackColor(1, 2, 3));
    EndImageDrawing();
    const Picture& p = *GetNativeImageHandle(3);
    for (std::int64_t y = 0; y < 23; ++y) EXPECT_EQ(p.At(0, y), 0xFFFFFFu) << "column 0, row " << y;
    const std::vector<std::pair<std::int64_t, std::int64_t>> column1 = {{0, 255}, {1, 232}, {22, 232}, {2, 210},
                                                                       {21, 210}, {11, 11}, {12, 11}};
    for (auto [y, v] : column1) EXPECT_EQ(p.At(1, y), Grey(v)) << "row " << y;

    // A coloured background: row 5 has t = 13/23, so red 255 t + 10 (1 - t) = 148.47...
    ASSERT_TRUE(BeginImageDrawing(3));
    SetDrawMode(DrawModeGradient);
    SetBackgroundColor(PackColor(10, 100, 200));
    SetGradientBox(0, 0, 2, 23);
    DrawFilledCircle(0, 0, 30, 0);
    EXPECT_EQ(ReadPixel(1, 5), PackColor(148, 187, 231));
    EXPECT_EQ(ReadPixel(0, 5), 0xFFFFFFu);
}

TEST_F(Drawing, GradientOutsideTheBoxIsTheForegroundAndDrawingStartsPlain) {
    EXPECT_TRUE(CreateBlankImage(3, 8, 6));
    ASSERT_TRUE(BeginImageDrawing(3));
    SetDrawMode(DrawModeGradient);
    SetForegroundColor(PackColor(200, 0, 255));
    SetBackgroundColor(PackColor(0, 100, 55));
    SetGradientBox(2, 1, 4, 4);
    FillRectangle(0, 0, 8, 6, 0);
    EXPECT_EQ(ReadPixel(0, 0), PackColor(200, 0, 255));  // outside the box
    EXPECT_EQ(ReadPixel(6, 3), PackColor(200, 0, 255));  // just right of it
    EXPECT_EQ(ReadPixel(2, 3), PackColor(200, 0, 255));  // its first column: t = 1
    EXPECT_EQ(ReadPixel(4, 1), PackColor(200, 0, 255));  // its first row: t = 1
    EXPECT_EQ(ReadPixel(4, 3), PackColor(0, 100, 55));   // the centre: t = 0
    EXPECT_EQ(ReadPixel(3, 3), PackColor(100, 50, 155)); // t = 1/2
    EXPECT_EQ(ReadPixel(5, 4), PackColor(100, 50, 155)); // t = max(1/2, 1/2)

    // A new drawing starts plain, white on black.
    ASSERT_TRUE(BeginImageDrawing(3));
    FillRectangle(0, 0, 1, 1, PackColor(9, 8, 7));
    EXPECT_EQ(ReadPixel(0, 0), PackColor(9, 8, 7));
    SetDrawMode(DrawModeGradient);
    SetGradientBox(0, -1, 2, 2);
    FillRectangle(0, 0, 2, 1, 0);
    EXPECT_EQ(ReadPixel(0, 0), 0xFFFFFFu);  // white foreground at t = 1
    EXPECT_EQ(ReadPixel(1, 0), 0u);         // black background at t = 0
}

TEST_F(Drawing, AReplacedTargetIsNeverWrittenThroughAStaleHandle) {
    EXPECT_TRUE(CreateBlankImage(3, 2, 2));
    ASSERT_TRUE(BeginImageDrawing(3));
    FreeImage(3);
    WritePixel(0, 0, 0xFFFFFF);
    FillRectangle(0, 0, 5, 5, 0xFFFFFF);
    EXPECT_EQ(ReadPixel(0, 0), 0u);
    EXPECT_TRUE(CreateBlankImage(3, 1, 1));
    WritePixel(1, 1, 0xFFFFFF);  // outside the new, smaller picture
    WritePixel(0, 0, 0x123456);
    EXPECT_EQ(GetNativeImageHandle(3)->At(0, 0), 0x123456u);
}

}  // namespace

namespace {

TEST(BlankImages, SizesBeyondTheLimitGiveAnEmptyPictureWithoutOverflow) {
    const std::int64_t big = std::int64_t{1} << 40;
    EXPECT_FALSE(CreateBlankImage(9, big, big));  // the product would overflow 64 bits
    EXPECT_TRUE(ImageExists(9));
    EXPECT_EQ(QueryImageWidth(9), 0);
    EXPECT_TRUE(CreateBlankImage(9, 3, 2));
    EXPECT_EQ(QueryImageWidth(9), 3);
    EXPECT_EQ(GetNativeImageHandle(9)->Pixels, std::vector<std::uint32_t>(6, 0u));
    FreeAllImages();
}

}  // namespace
