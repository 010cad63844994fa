// The X-bit RGB items as the user meets them: each channel cut to a few bits and spread back
// over 0..255; the 8-bit item in its standard and compensated forms.
#include "e2e_modes/mode_story.h"

#include <cmath>

namespace mode_story {
namespace {

using RgbBitsStory = ModeStory;

// trunc(trunc(c / D) * M) with D and M of the bit count.
Int Level(Int c, int bits) {
    double d = 0, m = 0;
    switch (bits) {
        case 2: d = 64; m = 85; break;
        case 3: d = 32; m = 36.4285714; break;
        case 4: d = 16; m = 17; break;
        case 5: d = 8; m = 8.22580645; break;
        case 6: d = 4; m = 4.04761904; break;
        default: ADD_FAILURE() << "no level for " << bits << " bits"; return c;
    }
    const double steps = std::trunc(static_cast<double>(c) / d);
    return static_cast<Int>(std::trunc(steps * m));
}

// The compensated 3-3-2 ladder for red or green; values below 32 keep the cleared plane's 0.
Int Ladder(Int c) {
    const Int t = static_cast<Int>(std::trunc(static_cast<double>(c) / 32));
    if (t >= 7) return Level(c, 6);
    if (t == 6) return Level(c, 5);
    if (t == 5) return Level(c, 4);
    if (t == 4) return Level(c, 3);
    if (t >= 1) return Level(c, 2);
    return 0;
}

Int Clamp(Int v) { return std::clamp<Int>(v, 0, 255); }

Rgb Quantise(const Rgb& p, int mode, bool compensated) {
    if (mode == 8 && compensated) {
        const Int remainder = p.Blue - 64 * static_cast<Int>(std::trunc(static_cast<double>(p.Blue) / 64));
        if (remainder >= 33) return {Clamp(Ladder(p.Red)), Clamp(Ladder(p.Green)), Clamp(Level(p.Blue, 2))};
    }
    int r = 0, g = 0, b = 0;
    switch (mode) {
        case 8: r = 3; g = 3; b = 2; break;
        case 12: r = 4; g = 4; b = 4; break;
        case 15: r = 5; g = 5; b = 5; break;
        case 16: r = 5; g = 6; b = 5; break;
        default: break;
    }
    return {Clamp(Level(p.Red, r)), Clamp(Level(p.Green, g)), Clamp(Level(p.Blue, b))};
}

// The first pixels of the picture, with what each item makes of them.
struct Telling {
    Rgb Pixel;
    Rgb Standard, Compensated, TwelveBit;
};
const std::vector<Telling>& TellingPixels() {
    static const std::vector<Telling> pixels = {
        {{255, 255, 255}, {254, 254, 255}, {254, 254, 255}, {255, 255, 255}},
        {{128, 128, 128}, {145, 145, 170}, {145, 145, 170}, {136, 136, 136}},
        {{200, 200, 96}, {218, 218, 85}, {218, 218, 85}, {204, 204, 102}},
        {{200, 200, 97}, {218, 218, 85}, {205, 205, 85}, {204, 204, 102}},
        {{20, 100, 40}, {0, 109, 0}, {0, 85, 0}, {17, 102, 34}},
        {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
    };
    return pixels;
}

Picture XBitPicture() {
    Picture p;
    p.Width = 40;
    p.Height = 30;
    std::uint32_t state = 249;
    for (Int i = 0; i < 40 * 30; ++i) {
        if (i < static_cast<Int>(TellingPixels().size())) {
            const Rgb& c = TellingPixels()[static_cast<std::size_t>(i)].Pixel;
            p.Pixels.push_back(PackColor(c.Red, c.Green, c.Blue));
            continue;
        }
        state = state * 1664525u + 1013904223u;
        p.Pixels.push_back(state >> 8 & 0xFFFFFFu);
    }
    return p;
}

Picture Expected(const Picture& picture, int mode, bool compensated) {
    Picture out = picture;
    for (std::uint32_t& px : out.Pixels) {
        const Rgb c = Quantise(Unpack(px), mode, compensated);
        px = PackColor(c.Red, c.Green, c.Blue);
    }
    return out;
}

// The strip of the 512-entry X-bit palette: the 8-bit items show the 256 colours of the
// 3-3-2 table, 3 by 23 at x 4 i - 3; the 12-bit item 512 two-pixel random swatches.
void ExpectStripOf(int mode) {
    const Int shown = mode == 8 ? 256 : 512;
    for (Int i = 1; i <= shown; ++i) {
        const driver::ControlInfo swatch = driver::Control(4002 + i);
        ASSERT_EQ(swatch.Kind, driver::ControlKind::ImageView) << "swatch " << i;
        EXPECT_FALSE(swatch.Hidden) << "swatch " << i;
        EXPECT_EQ(swatch.X, mode == 8 ? 4 * i - 3 : 2 * i - 2) << "swatch " << i;
        EXPECT_EQ(swatch.Width, mode == 8 ? 3 : 2);
        EXPECT_EQ(swatch.Height, 23);
    }
    for (Int i = shown + 1; i <= 512; ++i) {
        const driver::ControlInfo swatch = driver::Control(4002 + i);
        EXPECT_TRUE(swatch.Kind == driver::ControlKind::None || swatch.Hidden) << "swatch " << i;
    }
    if (mode == 8) {
        // Entry 32 r + 4 g + b + 1: red and green in steps of 36, blue in steps of 85.
        for (const auto& [entry, colour] : std::vector<std::pair<Int, Rgb>>{
                 {1, {0, 0, 0}}, {2, {0, 0, 85}}, {5, {0, 36, 0}}, {33, {36, 0, 0}}, {256, {252, 252, 255}}}) {
            const Picture* image = GetNativeImageHandle(driver::Control(4002 + entry).ImageId);
            ASSERT_NE(image, nullptr);
            EXPECT_EQ(Unpack(image->At(0, 0)), colour) << "swatch " << entry;
        }
    }
}

TEST_F(RgbBitsStory, EightAndTwelveBitResultsFollowTheChannelFormulas) {
    const Picture picture = XBitPicture();
    // The formulas of the test give the values the program is known to give.
    for (const Telling& t : TellingPixels()) {
        EXPECT_EQ(Quantise(t.Pixel, 8, false), t.Standard) << t.Pixel;
        EXPECT_EQ(Quantise(t.Pixel, 8, true), t.Compensated) << t.Pixel;
        EXPECT_EQ(Quantise(t.Pixel, 12, false), t.TwelveBit) << t.Pixel;
    }
    LoadPicture(picture);

    const std::int64_t standard = ItemNamed("standard", "8 bit (3-3-2)");
    const std::int64_t compensated = ItemNamed("compensated", "8 bit (3-3-2)");
    const std::int64_t twelve = ItemNamed("12 bit (4-4-4)", "X-bit RGB");
    EXPECT_EQ(standard, 248);
    EXPECT_EQ(compensated, 346);
    EXPECT_EQ(twelve, 249);
    const std::int64_t start = ItemNamed("Start Conversion ", " Conversion ");

    struct Run {
        std::int64_t Item;
        const char* File;
        int Mode;
        bool Compensated;
        const char* Title;
    };
    // 12 bit once after "compensated" and once after "standard": the same picture both times.
    const Run runs[] = {
        {standard, "standard.png", 8, false, "Conversion completed to 8 bit (3-3-2) standard"},
        {compensated, "compensated.png", 8, true, "Conversion completed to 8 bit (3-3-2) compensated"},
        {twelve, "twelve-after-compensated.png", 12, false, "Conversion completed to 12 bit (4-4-4)"},
        {standard, "standard-again.png", 8, false, "Conversion completed to 8 bit (3-3-2) standard"},
        {twelve, "twelve-after-standard.png", 12, false, "Conversion completed to 12 bit (4-4-4)"},
    };
    std::vector<Picture> saved;
    for (const Run& run : runs) {
        SCOPED_TRACE(run.File);
        Choose(run.Item);
        Choose(start);
        EXPECT_EQ(LastEngineRun(), PaletteEngine::RgbBits);
        EXPECT_EQ(Title(), run.Title);
        EXPECT_EQ(State.RgbBitsMode, 0);
        ExpectStripOf(run.Mode);
        saved.push_back(ReadSavedPng(SaveConverted(run.File)));
        ExpectSamePixels(saved.back(), Expected(picture, run.Mode, run.Compensated));
        for (std::size_t i = 0; i < TellingPixels().size(); ++i) {
            const Telling& t = TellingPixels()[i];
            const Rgb want = run.Mode == 12 ? t.TwelveBit : (run.Compensated ? t.Compensated : t.Standard);
            EXPECT_EQ(Unpack(saved.back().Pixels[i]), want) << t.Pixel;
        }
    }
    EXPECT_EQ(State.Compensated332, 0);
    EXPECT_NE(saved[0].Pixels, saved[1].Pixels) << "the compensation changes this picture";
    EXPECT_EQ(saved[2].Pixels, saved[4].Pixels);
    EXPECT_EQ(saved[0].Pixels, saved[3].Pixels);
}

}  // namespace
}  // namespace mode_story
