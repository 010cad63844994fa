// The engines on the program state without a window: what each one shows, and in which
// order, through its display; and that a conversion nobody watches gives the same result.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dominant/dominant.h"
#include "engine/engine.h"
#include "limited/limited.h"
#include "pictures/picture.h"
#include "state/state.h"

namespace {

// A 3 by 2 picture: six pixels, and every pass reports columns 0, 1 and 2.
constexpr Int kWidth = 3;
constexpr Int kHeight = 2;

// Every call of the display as one line of text.
class RecordingDisplay final : public ConversionDisplay {
public:
    // The display calls in the order the engine made them.
    std::vector<std::string> Calls;

    void ShowConversionStatus() override { Calls.push_back("status"); }
    void ShowPaletteStrip() override { Calls.push_back("strip"); }
    // For example, ShowMarkedPaletteStrip(4) records "marked 4".
    void ShowMarkedPaletteStrip(Int placesRead) override { Calls.push_back("marked " + std::to_string(placesRead)); }
    void BeginPass(const std::string& label, bool freshDisplay) override {
        // For example, BeginPass(" Converting... ", false) records "pass ' Converting... '
        // continued".
        Calls.push_back("pass '" + label + (freshDisplay ? "' fresh" : "' continued"));
    }
    void PassColumnDone(Int x) override { Calls.push_back("column " + std::to_string(x)); }
    void EndProgress(const std::string& title) override { Calls.push_back("end '" + title + "'"); }
    void ShowConvertedImage() override { Calls.push_back("shown"); }
};

// The calls of one pass over the kWidth columns.
std::vector<std::string> Pass(const std::string& label, bool fresh = true) {
    // Pass(" Decrypting... ") gives four lines: the pass header, then column 0, column 1 and
    // column 2.
    std::vector<std::string> calls{"pass '" + label + (fresh ? "' fresh" : "' continued")};
    for (Int x = 0; x < kWidth; ++x) calls.push_back("column " + std::to_string(x));
    return calls;
}

// Joins the parts in the order given, so an expected list reads like the engine's sequence.
std::vector<std::string> Calls(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

void PrepareState(bool dithering) {
    // Every case starts from the same state, because the tests share the global program state.
    ZeroProgramState();
    SetStartupValues();
    Picture picture;
    picture.Width = kWidth;
    picture.Height = kHeight;
    // Six packed colours, one for each pixel of the 3 by 2 picture.
    picture.Pixels = {PackColor(250, 10, 10), PackColor(10, 240, 10), PackColor(10, 10, 230),
                      PackColor(240, 240, 240), PackColor(20, 20, 20), PackColor(250, 10, 10)};
    SetImage(kSourceImage, picture);
    State.FileWidth = State.WorkingWidth = kWidth;
    State.FileHeight = State.WorkingHeight = kHeight;
    State.ImageLoaded = 1;
    State.DitheringOn = dithering ? 1 : 0;
    // Five palette colours: black, red, green, blue and white.
    const Int entries[][3] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    for (Int i = 1; i <= 5; ++i) {
        // The table is indexed from 1, with components in places 1 to 3. For example, i = 2 writes
        // 255, 0, 0 to PaletteTable[2][1..3].
        for (int c = 0; c < 3; ++c) State.PaletteTable[static_cast<std::size_t>(i)][c + 1] = entries[i - 1][c];
    }
    State.PaletteCount = 5;
    State.PaletteTitle = "Five";
    State.NativeWidth = 1024;
    State.NativeHeight = 768;
    State.RgbBitsMode = 12;
}

// The plain conversion call list; ConvertImage without dithering and ConvertRgbBits both expect
// it.
const std::vector<std::string> kConvertImagePlain = Calls({{"status", "strip"}, Pass(" Decrypting... "),
                                                           Pass(" Converting... "),
                                                           {"end 'Conversion completed to Five'", "shown"}});

struct ProtocolCase {
    const char* Name;
    void (*Engine)(ConversionDisplay*);
    bool Dithering;
    std::vector<std::string> Expected;
};

class DisplayProtocol : public ::testing::TestWithParam<ProtocolCase> {};

// Each case gets fresh state and its own recording display, and the whole call list must match
// exactly, pass labels and their spaces included.
TEST_P(DisplayProtocol, ShowsEveryStepInOrder) {
    const ProtocolCase& c = GetParam();
    PrepareState(c.Dithering);
    RecordingDisplay display;
    c.Engine(&display);
    EXPECT_EQ(display.Calls, c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Engines, DisplayProtocol,
    ::testing::Values(
        ProtocolCase{"ConvertImagePlain", ConvertImage, false, kConvertImagePlain},
        // The edge filter between the passes shows nothing.
        ProtocolCase{"ConvertImageDithering", ConvertImage, true,
                     Calls({{"status", "strip"}, Pass(" Analyzing... "), Pass("Converting... "),
                            {"end 'Conversion completed to Five'", "shown"}})},
        ProtocolCase{"ConvertRgbBits", ConvertRgbBits, false, kConvertImagePlain},
        // The counting pass gets a display of its own; the restricted pass runs on in it.
        ProtocolCase{"Limited4Plain", ConvertLimited4, false,
                     Calls({{"status", "strip"}, Pass(" Decrypting... "), Pass(" Analyzing... "), {"marked 4"},
                            Pass(" Converting... ", false), {"end 'Conversion completed to Five'", "shown"}})},
        ProtocolCase{"Limited2Dithering", ConvertLimited2, true,
                     Calls({{"status", "strip"}, Pass(" Analyzing... "), Pass("Analyzing... "), {"marked 4"},
                            Pass("Converting... ", false), {"end 'Conversion completed to Five'", "shown"}})},
        ProtocolCase{"Limited16", ConvertLimited16, false,
                     Calls({{"status", "strip"}, Pass(" Decrypting... "), Pass(" Analyzing... "), {"marked 16"},
                            Pass(" Converting... ", false), {"end 'Conversion completed to Five'", "shown"}})},
        // The analysis always takes the plain path, draws no strip until its palette is installed.
        ProtocolCase{"AnalyzeDominantColors",
                     [](ConversionDisplay* d) {
                         // The analysis needs DominantCount and the cube palette in place before
                         // it runs.
                         State.DominantCount = 16;
                         BuildDominantCubePalette();
                         AnalyzeDominantColors(d);
                     },
                     true,
                     Calls({{"status"}, Pass(" Decrypting... "), Pass(" Analyzing... "),
                            {"end ''", "end 'Analysis completed'", "strip"}})},
        ProtocolCase{"ConvertToDominantColors",
                     [](ConversionDisplay* d) {
                         State.DominantCount = 16;
                         BuildDominantCubePalette();
                         ConvertToDominantColors(d);
                     },
                     false,
                     Calls({{"status"}, Pass(" Decrypting... "), Pass(" Analyzing... "), {"end ''", "strip"},
                            {"status", "strip"}, Pass(" Decrypting... "), Pass(" Converting... "),
                            {"end 'Conversion completed to Dominant Colors'", "shown"}})}),
    [](const ::testing::TestParamInfo<ProtocolCase>& param) { return std::string(param.param.Name); });

// The output colours of the working picture.
std::vector<Int> OutputColours() {
    // Column by column, y inner, three channels per pixel: 3 × 2 × 3 = 18 values.
    std::vector<Int> colours;
    for (std::size_t x = 0; x < kWidth; ++x) {
        for (std::size_t y = 0; y < kHeight; ++y) {
            colours.insert(colours.end(), {State.OutputPlanes.Red[x][y], State.OutputPlanes.Green[x][y],
                                           State.OutputPlanes.Blue[x][y]});
        }
    }
    return colours;
}

// The display only watches: with or without it the state and the converted picture agree.
TEST(DisplayProtocol, ResultDoesNotDependOnTheDisplay) {
    // Both paths are checked, since dithering changes the passes the engine runs.
    for (const bool dithering : {false, true}) {
        PrepareState(dithering);
        // A null display runs the conversion with nobody watching.
        ConvertLimited16(nullptr);
        // A copy, so the second run cannot change what it is compared with.
        const Picture unwatched = *GetNativeImageHandle(kConvertedImage);
        const auto dominantIndex = State.DominantIndex;
        const std::vector<Int> colours = OutputColours();
        EXPECT_EQ(State.ConvertedPresent, 1);
        EXPECT_EQ(State.PalettePresent, 1);

        // Reset again, so the watched run starts from the same state as the unwatched one.
        PrepareState(dithering);
        RecordingDisplay display;
        ConvertLimited16(&display);
        // Streaming dithering tags a failure with 0 or 1 to show which path broke.
        EXPECT_EQ(GetNativeImageHandle(kConvertedImage)->Pixels, unwatched.Pixels) << dithering;
        EXPECT_EQ(State.DominantIndex, dominantIndex) << dithering;
        EXPECT_EQ(OutputColours(), colours) << dithering;
    }
}

}  // namespace
