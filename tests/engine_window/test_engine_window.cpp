// Needs the window layer and the picture drawing layer; it links once both are in the build.
// The conversion engines on the program state, seen through the window layer's model (no
// display needed). These link the window and picture layers.
#include <gtest/gtest.h>

#include "app/ids.h"
#include "state/state.h"
#include "engine/engine.h"
#include "app/conversion_window.h"
#include "window/gui.h"
#include "pictures/picture.h"
#include "support/scripted_random.h"
#include "support/test_driver.h"

using namespace ids;

namespace {

class EngineWindow : public ::testing::Test {
protected:
    // Builds a main window with a Resolution menu whose item 24 is checked, clears any scripted
    // random source, and creates the two marker images that the state markers show.
    void SetUp() override {
        ReleasePlatform();
        FreeAllImages();
        ZeroProgramState();
        SetStartupValues();
        CreateWindowFrame(kMainWindow, 0, 0, 1027, 515, " Mosswick 3.0", 0);
        CreateIconMenuBar(1, kMainWindow);
        AddMenuTitle(" Resolution ");
        AddMenuItem(24, "Current ");
        AddMenuItem(ids::kResolutionNotExtendItem, "Not Extend");
        AddMenuItem(ids::kResolutionExtendItem, "Extend (authentic)");
        SetMenuItemChecked(24, true);
        SetRandomSourceForTesting({});
        EXPECT_TRUE(CreateBlankImage(ids::kSetMarkerImage, 14, 14));
        EXPECT_TRUE(CreateBlankImage(ids::kUnsetMarkerImage, 16, 16));
    }

    // A loaded picture of the given size, every pixel `colour`.
    void LoadPicture(Int width, Int height, std::uint32_t colour) {
        // The file size is set to twice the working size, so the size field can show both, as in
        // 12x8 / 6x4.
        EXPECT_TRUE(CreateBlankImage(kSourceImage, width, height));
        Picture* picture = GetNativeImageHandle(kSourceImage);
        std::fill(picture->Pixels.begin(), picture->Pixels.end(), colour);
        State.ImageLoaded = 1;
        State.FileWidth = width * 2;
        State.FileHeight = height * 2;
        State.WorkingWidth = width;
        State.WorkingHeight = height;
        State.LastFilePath = "/pictures/test.png";
    }

    // Fills rows 1..n with column 0 zero, sets PaletteCount to n and the native size to 1024x768.
    void SetPalette(std::initializer_list<std::array<Int, 3>> entries, const std::string& title = "Test") {
        Int i = 1;
        for (const auto& e : entries) {
            State.PaletteTable[static_cast<std::size_t>(i)] = {0, e[0], e[1], e[2]};
            ++i;
        }
        State.PaletteCount = i - 1;
        State.PaletteTitle = title;
        State.NativeWidth = 1024;
        State.NativeHeight = 768;
    }
};

}  // namespace

TEST_F(EngineWindow, ConvertImageWritesStatusResultAndFlags) {
    LoadPicture(6, 4, PackColor(250, 10, 10));
    GetNativeImageHandle(kSourceImage)->At(5, 3) = PackColor(0, 0, 240);
    // The red-ish (250, 10, 10) is expected to become entry 2 and the blue (0, 0, 240) entry 3.
    SetPalette({{0, 0, 0}, {255, 0, 0}, {0, 0, 255}, {255, 255, 255}}, "Four");
    ConvertImage(&MainWindowDisplay());

    EXPECT_EQ(driver::Control(kPathField).Text, " P:  /pictures/test.png");
    EXPECT_EQ(driver::Control(kSizeField).Text, " O/R:  12x8 / 6x4");
    EXPECT_EQ(driver::Control(kPaletteField).Text, " To:  Four");
    EXPECT_TRUE(driver::Control(kPathField).Sunken);
    EXPECT_EQ(driver::WindowTitle(kMainWindow), "Conversion completed to Four");
    EXPECT_TRUE(driver::Control(kProgressBar).Hidden);
    EXPECT_EQ(driver::Control(kProgressBar).Value, 100);

    const Picture* result = GetNativeImageHandle(kConvertedImage);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->Width, 6);
    EXPECT_EQ(result->At(0, 0), PackColor(255, 0, 0));
    EXPECT_EQ(result->At(5, 3), PackColor(0, 0, 255));
    EXPECT_EQ(State.OutputPlanes.Blue[5][3], 255);
    const auto view = driver::Control(kConvertedView);
    EXPECT_EQ(view.Kind, driver::ControlKind::ImageView);
    EXPECT_EQ(view.X, 513);
    // The view is 4 wider than the 6-pixel picture.
    EXPECT_EQ(view.Width, 6 + 4);
    EXPECT_EQ(State.ConvertedPresent, 1);
    EXPECT_EQ(State.PalettePresent, 1);
    EXPECT_EQ(State.BestDistance, 1000000000);
    EXPECT_EQ(State.BestIndex, 0);
    EXPECT_EQ(State.DistanceExponent, 2);
    EXPECT_EQ(State.DitherDivisor, 15);
    EXPECT_EQ(State.PixelBlue, 240);  // the last pixel matched
    // Four entries: four sunken swatches at x 1, 256, 511 and 766.
    EXPECT_EQ(driver::Control(4003).X, 1);
    EXPECT_EQ(driver::Control(4006).X, 766);
    EXPECT_EQ(driver::Control(4003).Y, 460);
    EXPECT_TRUE(driver::Control(4006).Sunken);
    // Image 4 holds the swatch of entry 2 (image id = entry + 2), which is red.
    EXPECT_EQ(GetNativeImageHandle(4)->At(3, 3), PackColor(255, 0, 0));
}

TEST_F(EngineWindow, DitheringPathFiltersTheFilterPlanes) {
    // The same edge as in the edge filter test. With the start-up divisor of 15, red at (1, 1)
    // becomes 210, and the palette holds (210, 100, 100), so the output keeps 210.
    LoadPicture(4, 3, PackColor(100, 100, 100));
    GetNativeImageHandle(kSourceImage)->At(1, 1) = PackColor(200, 100, 100);
    GetNativeImageHandle(kSourceImage)->At(2, 1) = PackColor(40, 100, 100);
    GetNativeImageHandle(kSourceImage)->At(1, 2) = PackColor(200, 100, 100);
    GetNativeImageHandle(kSourceImage)->At(2, 2) = PackColor(200, 100, 100);
    SetPalette({{0, 0, 0}, {255, 255, 255}, {100, 100, 100}, {210, 100, 100}});
    State.DitheringOn = 1;
    ConvertImage(&MainWindowDisplay());
    EXPECT_EQ(State.FilterPlanes.Red[1][1], 210);
    EXPECT_EQ(State.OutputPlanes.Red[1][1], 210);
    EXPECT_EQ(State.PixelPlanes.Red[1][1], 0);  // the plain planes are not used
}

// The expected percentages match column * 100 / (width - 1), truncated: 255 gives 49, 256 gives 50
// and 511 gives 100.
TEST_F(EngineWindow, ProgressPercentagesAndLabels) {
    State.WorkingWidth = 512;
    BeginPassProgress();
    ShowPassProgress(" Decrypting... ", 0);
    EXPECT_EQ(driver::WindowTitle(kMainWindow), " Decrypting... 0 %");
    ShowPassProgress(" Decrypting... ", 255);
    EXPECT_EQ(driver::WindowTitle(kMainWindow), " Decrypting... 49 %");
    EXPECT_EQ(driver::Control(kProgressBar).Value, 49);
    ShowPassProgress(" Decrypting... ", 256);
    EXPECT_EQ(State.ProgressPercent, 50);
    ShowPassProgress(" Decrypting... ", 511);
    EXPECT_EQ(driver::WindowTitle(kMainWindow), " Decrypting... 100 %");
    // A new pass with another label shows at once, even at an unchanged percentage.
    ShowPassProgress(" Converting... ", 511);
    EXPECT_EQ(driver::WindowTitle(kMainWindow), " Converting... 100 %");
}

TEST_F(EngineWindow, OnePixelWidePictureShowsZeroThenHundredPercent) {
    // With width 1 there is no width - 1 to divide by, and the single column shows 100.
    State.WorkingWidth = 1;
    BeginPassProgress();
    ShowPassProgress("Converting... ", 0);
    EXPECT_EQ(State.ProgressPercent, 100);
    EXPECT_EQ(driver::WindowTitle(kMainWindow), "Converting... 100 %");

    LoadPicture(1, 5, PackColor(1, 2, 3));
    SetPalette({{0, 0, 0}, {1, 2, 3}});
    ConvertImage(&MainWindowDisplay());
    EXPECT_EQ(State.OutputPlanes.Blue[0][4], 3);
}

TEST_F(EngineWindow, NotExtendShowsTheFittedSizeAndExtendTheWorkingSize) {
    // Not Extend fits 288x384 into 80x192. The height is 384 * 80 / 288 = 106.67, shown as 106,
    // and the view is 80 + 4 wide.
    LoadPicture(288, 384, PackColor(9, 9, 9));
    SetPalette({{0, 0, 0}, {9, 9, 9}});
    State.NativeWidth = 80;
    State.NativeHeight = 192;
    SetMenuItemChecked(24, false);
    SetMenuItemChecked(ids::kResolutionNotExtendItem, true);
    ConvertImage(&MainWindowDisplay());
    EXPECT_EQ(State.DisplayWidth, 80.0f);
    EXPECT_EQ(State.DisplayHeight, 106.0f);
    EXPECT_EQ(QueryImageWidth(kConvertedImage), 80);
    EXPECT_EQ(driver::Control(kConvertedView).Width, 84);

    SetMenuItemChecked(ids::kResolutionNotExtendItem, false);
    // Extend keeps the working size of 288x384.
    SetMenuItemChecked(ids::kResolutionExtendItem, true);
    ConvertImage(&MainWindowDisplay());
    EXPECT_EQ(QueryImageWidth(kConvertedImage), 288);
    EXPECT_EQ(QueryImageHeight(kConvertedImage), 384);
}

TEST_F(EngineWindow, FitNeverReusesAnEarlierSize) {
    // Larger than the native width and exactly the native height.
    LoadPicture(512, 200, PackColor(9, 9, 9));
    SetPalette({{9, 9, 9}});
    State.NativeWidth = 320;
    State.NativeHeight = 200;
    // Zeroing the display sizes means the expected 320x125 (200 * 320 / 512) must come from this
    // fit, not from earlier values.
    State.DisplayWidth = 0.0f;
    State.DisplayHeight = 0.0f;
    SetMenuItemChecked(24, false);
    SetMenuItemChecked(ids::kResolutionNotExtendItem, true);
    ConvertImage(&MainWindowDisplay());
    EXPECT_EQ(QueryImageWidth(kConvertedImage), 320);
    EXPECT_EQ(QueryImageHeight(kConvertedImage), 125);
}

TEST_F(EngineWindow, StateMarkersFollowTheSettings) {
    LoadPicture(2, 2, 0);
    SetPalette({{0, 0, 0}});
    // With SwapMode 3, marker control 5674 shows the set image and 7791 is not yet created. With
    // SwapMode 1, 5674 is hidden and 7791 shows the unset image at x 754.
    State.SwapMode = 3;
    ConvertImage(&MainWindowDisplay());
    EXPECT_EQ(driver::Control(5674).ImageId, ids::kSetMarkerImage);
    EXPECT_FALSE(driver::Control(5674).Hidden);
    EXPECT_EQ(driver::Control(7791).Kind, driver::ControlKind::None);
    State.SwapMode = 1;
    ConvertImage(&MainWindowDisplay());
    EXPECT_TRUE(driver::Control(5674).Hidden);
    EXPECT_EQ(driver::Control(7791).ImageId, ids::kUnsetMarkerImage);
    EXPECT_EQ(driver::Control(7791).X, 754);
    // A marker never set is left alone.
    EXPECT_EQ(driver::Control(7789).Kind, driver::ControlKind::None);
}

TEST_F(EngineWindow, StripHidesTheOldSwatchesAndShowsRandomOnesForDeepRgb) {
    SetPalette({{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}, {5, 5, 5}, {6, 6, 6}});
    ShowPaletteStrip();
    EXPECT_FALSE(driver::Control(4008).Hidden);
    // Three entries fall in the layout range that shows no swatches, so all six earlier views,
    // 4003..4008, must be hidden.
    SetPalette({{1, 1, 1}, {2, 2, 2}, {3, 3, 3}});
    ShowPaletteStrip();
    for (Int id = 4003; id <= 4008; ++id) EXPECT_TRUE(driver::Control(id).Hidden) << id;

    State.PaletteCount = 512;
    State.RgbBitsMode = 12;
    // The random source always returns 0. The checked swatch pixels are fixed values that appear
    // regardless of the random colours.
    SetRandomSourceForTesting([](std::int64_t, std::int64_t) { return 0; });  // black random colours
    ShowPaletteStrip();
    EXPECT_EQ(driver::Control(4514).X, 1022);
    const Picture* swatch = GetNativeImageHandle(514);
    ASSERT_NE(swatch, nullptr);
    EXPECT_EQ(swatch->Width, 2);
    EXPECT_EQ(swatch->At(0, 5), PackColor(255, 255, 255));
    EXPECT_EQ(swatch->At(1, 0), PackColor(255, 255, 255));
    EXPECT_EQ(swatch->At(1, 1), PackColor(232, 232, 232));
    EXPECT_EQ(swatch->At(1, 11), PackColor(11, 11, 11));
    SetRandomSourceForTesting({});
}

TEST_F(EngineWindow, ConvertRgbBitsQuantisesEveryPixel) {
    LoadPicture(3, 2, PackColor(128, 128, 128));
    SetPalette({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}}, "8 bit");
    // The expected colours for modes 8 and 16 are fixed values from the quantiser for input (128,
    // 128, 128).
    State.RgbBitsMode = 8;
    ConvertRgbBits(&MainWindowDisplay());
    EXPECT_EQ(GetNativeImageHandle(kConvertedImage)->At(2, 1), PackColor(145, 145, 170));
    EXPECT_EQ(driver::WindowTitle(kMainWindow), "Conversion completed to 8 bit");
    State.RgbBitsMode = 16;
    ConvertRgbBits(&MainWindowDisplay());
    EXPECT_EQ(GetNativeImageHandle(kConvertedImage)->At(0, 0), PackColor(131, 129, 131));
}

TEST_F(EngineWindow, CorruptionBlackensOnTheDrawAndKeepsTheLastDraw) {
    LoadPicture(4, 4, PackColor(200, 200, 200));
    SetPalette({{200, 200, 200}});
    State.CorruptionLevel = 1;
    int n = 0;
    // Each pixel draws from 0..50, 16 draws in all. Pixels are plotted column by column, so draw
    // index 5 is x 1, y 1, which turns black. The stored draw is the last one, 7.
    SetRandomSourceForTesting([&n](std::int64_t low, std::int64_t high) {
        EXPECT_EQ(low, 0);
        EXPECT_EQ(high, 50);
        return (n++ == 5) ? 3 : 7;
    });
    ConvertImage(&MainWindowDisplay());
    SetRandomSourceForTesting({});
    EXPECT_EQ(n, 16);
    EXPECT_EQ(State.CorruptionRange, 50);
    EXPECT_EQ(State.CorruptionDraw, 7);
    // The sixth plotted pixel, column-wise: x 1, y 1.
    EXPECT_EQ(GetNativeImageHandle(kConvertedImage)->At(1, 1), 0u);
    EXPECT_EQ(GetNativeImageHandle(kConvertedImage)->At(1, 2), PackColor(200, 200, 200));
}

// The swatch strip as the window shows it, for palette sizes across the layout table: every
// shown entry has its own view at its x and y 460, the size of its swatch (4 more each way
// with the sunken border), filled with the entry's colour; every other strip view is hidden.
TEST_F(EngineWindow, StripViewsFollowTheLayoutTableForEveryPaletteSize) {
    // Per case: N entries with RgbBitsMode Mode, Shown views, each swatch Width x Height at x =
    // Step * i - Offset, and whether they are sunken.
    struct Case {
        Int N;
        int Mode;
        Int Shown, Width, Height, Step, Offset;
        bool Sunken;
    };
    // For example, N = 4 gives x = 255 * i - 254, that is 1, 256, 511, 766. N = 378 shows only 341
    // views, the last at 3 * 341 - 2 = 1021, and 2 and 3 entries show none. Mode 8 caps the strip
    // at 256.
    const Case cases[] = {
        {2, 0, 0, 0, 0, 0, 0, false},         {3, 0, 0, 0, 0, 0, 0, false},
        {4, 0, 4, 255, 22, 255, 254, true},   {5, 0, 5, 200, 22, 204, 203, true},
        {8, 0, 8, 125, 22, 128, 127, true},   {10, 0, 10, 97, 22, 101, 100, true},
        {15, 0, 15, 64, 22, 68, 68, true},    {16, 0, 16, 60, 22, 64, 64, true},
        {17, 0, 17, 55, 22, 60, 59, true},    {21, 0, 21, 45, 22, 48, 46, true},
        {27, 0, 27, 32, 22, 38, 38, true},    {28, 0, 28, 32, 22, 35, 34, true},
        {34, 0, 34, 20, 22, 25, 24, true},    {64, 0, 64, 12, 22, 16, 16, true},
        {65, 0, 65, 9, 23, 12, 11, true},     {86, 0, 86, 8, 23, 11, 10, true},
        {128, 0, 128, 7, 23, 8, 8, false},    {129, 0, 129, 4, 23, 5, 5, false},
        {256, 0, 256, 3, 23, 4, 3, false},    {378, 0, 341, 2, 23, 3, 2, false},
        {379, 0, 379, 2, 23, 2, 2, false},    {512, 0, 512, 2, 23, 2, 2, false},
        {512, 8, 256, 3, 23, 4, 3, false},    {400, 8, 256, 3, 23, 4, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "N " << c.N << ", RgbBitsMode " << c.Mode);
        // A long strip first, so that every view the new strip does not use must be hidden.
        State.RgbBitsMode = 0;
        State.PaletteCount = 512;
        ShowPaletteStrip();
        for (Int i = 1; i <= 512; ++i) {
            // The colours depend on c.N, so each case differs from the last, and a swatch that was
            // not redrawn would fail the pixel check.
            State.PaletteTable[static_cast<std::size_t>(i)] = {0, i % 256, (3 * i) % 256, (7 * i + c.N) % 256};
        }
        State.PaletteCount = c.N;
        State.RgbBitsMode = static_cast<Byte>(c.Mode);
        ShowPaletteStrip();

        // A sunken view is 4 larger each way than its swatch.
        const Int border = c.Sunken ? 4 : 0;
        for (Int i = 1; i <= c.Shown; ++i) {
            const driver::ControlInfo view = driver::Control(4002 + i);
            ASSERT_EQ(view.Kind, driver::ControlKind::ImageView) << i;
            ASSERT_FALSE(view.Hidden) << i;
            EXPECT_EQ(view.ImageId, i + 2) << i;
            EXPECT_EQ(view.X, c.Step * i - c.Offset) << i;
            EXPECT_EQ(view.Y, 460) << i;
            EXPECT_EQ(view.Width, c.Width + border) << i;
            EXPECT_EQ(view.Height, c.Height + border) << i;
            EXPECT_EQ(view.Sunken, c.Sunken) << i;
            const Picture* swatch = GetNativeImageHandle(i + 2);
            ASSERT_NE(swatch, nullptr) << i;
            ASSERT_EQ(swatch->Width, c.Width) << i;
            ASSERT_EQ(swatch->Height, c.Height) << i;
            const auto& entry = State.PaletteTable[static_cast<std::size_t>(i)];
            const std::uint32_t colour = PackColor(entry[1], entry[2], entry[3]);
            for (const std::uint32_t pixel : swatch->Pixels) ASSERT_EQ(pixel, colour) << i;
        }
        if (c.Shown > 0) {
            // The strip stays inside the 1027-pixel-wide client area.
            const driver::ControlInfo last = driver::Control(4002 + c.Shown);
            // For N = 378, 1021 + 2 = 1023 stays inside 1027.
            EXPECT_LE(last.X + last.Width, 1027);
        }
        for (Int id = 4003 + c.Shown; id <= 4514; ++id) {
            ASSERT_TRUE(driver::Control(id).Hidden) << id;
        }
    }
    State.RgbBitsMode = 0;
}
