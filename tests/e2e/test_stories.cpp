// A user's stories through the window: load a picture, pick a palette, convert from the
// menu and from the button, read the window, save the result and the palette, and compare
// the files with results worked out independently.
#include <fstream>
#include <sstream>

#include "e2e/e2e_support.h"

using e2e::Image;
using e2e::Rgb;

namespace {

constexpr std::int64_t kLoadPlaceholder = 9996;
constexpr std::int64_t kConvertedPlaceholder = 9995;

// The window after a finished conversion of a `width` by `height` picture at `path`.
void ExpectConvertedWindow(const std::string& title, const std::string& path, std::int64_t width,
                           std::int64_t height) {
    EXPECT_EQ(driver::WindowTitle(0), "Conversion completed to " + title);
    EXPECT_EQ(driver::Control(200).Text, " P:  " + path);
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    EXPECT_EQ(driver::Control(199).Text, " O/R:  " + size + " / " + size);
    EXPECT_EQ(driver::Control(198).Text, " To:  " + title);
    for (std::int64_t field : {198, 199, 200}) EXPECT_TRUE(driver::Control(field).Sunken) << field;

    const driver::ControlInfo view = driver::Control(2);
    EXPECT_EQ(view.Kind, driver::ControlKind::ImageView);
    EXPECT_FALSE(view.Hidden);
    EXPECT_EQ(view.X, 513);
    EXPECT_EQ(view.Y, 0);
    EXPECT_EQ(view.Width, width + 4);
    EXPECT_EQ(view.Height, height + 4);
    EXPECT_EQ(view.ImageId, 2);
    EXPECT_TRUE(driver::Control(kConvertedPlaceholder).Hidden);
    EXPECT_TRUE(driver::Control(100).Hidden) << "the progress bar is hidden at the end";
    EXPECT_EQ(State.ConvertedPresent, 1);
    EXPECT_EQ(State.PalettePresent, 1);
    // The save commands are offered now.
    EXPECT_FALSE(driver::MenuItemGreyed(2));
    EXPECT_FALSE(driver::MenuItemGreyed(100));
}

}  // namespace

TEST_F(E2eTest, ZxSpectrumFromMenuAndButtonSavedAsPngAndBmp) {
    const Image source = e2e::ManyColourPicture(64, 48);
    RunMainLoopPass();
    EXPECT_TRUE(driver::MenuItemGreyed(26)) << "no conversion without a picture";
    const std::string path = LoadNewPicture(source, "source.png");
    EXPECT_EQ(driver::Control(1).Width, 64 + 4);
    EXPECT_TRUE(driver::Control(kLoadPlaceholder).Hidden);
    EXPECT_TRUE(e2e::SamePixels(source, e2e::ProgramImage(1))) << "the loaded picture keeps its pixels";

    Select(13);
    EXPECT_EQ(CheckedPaletteItems(), std::vector<std::int64_t>{13});
    EXPECT_EQ(driver::MenuItemLabel(13), "ZX Spectrum (16)");

    // Start-up settings: p = 2, no Penalty Saturation, no Dominant Color, standard channels.
    const Image expected = e2e::ExpectedConversion(source, e2e::ZxSpectrumByRule(), e2e::Settings{});
    ASSERT_EQ(e2e::DistinctColours(expected) > 4, true) << "the picture reaches several palette entries";

    StartFromMenu();
    ExpectConvertedWindow("ZX Spectrum", path, 64, 48);
    EXPECT_EQ(State.PaletteCount, 16);
    EXPECT_EQ(State.NativeWidth, 256);
    EXPECT_EQ(State.NativeHeight, 192);
    EXPECT_EQ(e2e::CurrentPalette(), e2e::ZxSpectrumByRule());
    EXPECT_TRUE(e2e::SamePixels(expected, e2e::ProgramImage(2)));
    // The strip: 16 swatches under the pictures.
    EXPECT_EQ(driver::Control(4003).Kind, driver::ControlKind::ImageView);
    EXPECT_EQ(driver::Control(4018).Kind, driver::ControlKind::ImageView);

    // Another palette in between, then the button converts to the ZX Spectrum again.
    Select(8);
    StartFromMenu();
    EXPECT_EQ(driver::WindowTitle(0), "Conversion completed to Commodore 64/128");
    ASSERT_FALSE(e2e::SamePixels(expected, e2e::ProgramImage(2)));
    Select(13);
    StartFromButton();
    ExpectConvertedWindow("ZX Spectrum", path, 64, 48);
    EXPECT_TRUE(e2e::SamePixels(expected, e2e::ProgramImage(2)));

    SaveConvertedFromMenu("zx", 0);
    SaveConvertedFromButton("zx", 1);
    ASSERT_TRUE(std::filesystem::exists(PathOf("zx.png")));
    ASSERT_TRUE(std::filesystem::exists(PathOf("zx.bmp")));
    EXPECT_TRUE(e2e::SamePixels(expected, e2e::ReadPng(PathOf("zx.png"))));
    EXPECT_TRUE(e2e::SamePixels(expected, e2e::ReadBmp24(PathOf("zx.bmp"))));
    // JPEG, the third filter: a JPEG file under the name with ".jpg" appended.
    SaveConvertedFromMenu("zx", 2);
    const std::vector<std::uint8_t> jpeg = e2e::ReadBytes(PathOf("zx.jpg"));
    ASSERT_GT(jpeg.size(), 4u);
    EXPECT_EQ(jpeg[0], 0xFF);
    EXPECT_EQ(jpeg[1], 0xD8);
    EXPECT_EQ(jpeg[jpeg.size() - 2], 0xFF);
    EXPECT_EQ(jpeg[jpeg.size() - 1], 0xD9);

    const auto& dialogs = driver::ShownDialogs();
    ASSERT_GE(dialogs.size(), 3u);
    EXPECT_EQ(dialogs[0].Title, "LOAD Image");
    EXPECT_EQ(dialogs.back().Kind, "save");
    EXPECT_EQ(dialogs.back().Text, "PNG (*.png)|*.png|BMP (*.bmp)|*.bmp|JPG (*.jpg)|*.jpg");
    EXPECT_EQ(dialogs.back().Title, "SAVE Image");
}

TEST_F(E2eTest, ZxSpectrumWithEffectsAndSwappedChannels) {
    const Image source = e2e::ManyColourPicture(64, 48);
    const std::string path = LoadNewPicture(source, "effects.png");

    // Each box opens its level panel in the next loop pass; the bar then sets the level.
    auto setEffect = [](std::int64_t box, std::int64_t bar, std::int64_t level) {
        driver::ToggleCheckBox(box);
        Settle();
        ASSERT_EQ(driver::Control(bar).Kind, driver::ControlKind::ScrollBar) << bar;
        ASSERT_FALSE(driver::Control(bar).Hidden) << bar;
        if (level >= 0) {
            driver::MoveScrollBar(bar, level);
            Settle();
        }
    };
    setEffect(5667, 503, 60);  // Contrast Priority 60: exponent 4
    setEffect(5671, 507, 60);  // Light Setting 60: offset 9
    setEffect(5668, 504, 30);  // Dark Color Difference 30: step 4
    setEffect(5670, 506, -1);  // Penalty Saturation at its start-up level 1: tolerance 2
    Select(106);                // Swap "RGB > BGR"
    EXPECT_TRUE(driver::MenuItemChecked(106));
    Select(13);

    e2e::Settings settings;
    settings.LightOffset = 9;
    settings.DarkDifference = true;
    settings.DarkStep = 4;
    settings.SwapMode = 3;
    settings.Match.DistanceExponent = 4;
    settings.Match.PenaltyOn = true;
    settings.Match.PenaltyTolerance = 2;
    const Image expected = e2e::ExpectedConversion(source, e2e::ZxSpectrumByRule(), settings);
    const Image plain = e2e::ExpectedConversion(source, e2e::ZxSpectrumByRule(), e2e::Settings{});
    ASSERT_FALSE(e2e::SamePixels(plain, expected)) << "the effects change the result";

    StartFromButton();
    ExpectConvertedWindow("ZX Spectrum", path, 64, 48);
    EXPECT_TRUE(e2e::SamePixels(expected, e2e::ProgramImage(2)));
    // The swap marker shows the green check.
    EXPECT_EQ(driver::Control(5674).ImageId, 2019);
    EXPECT_FALSE(driver::Control(5674).Hidden);

    SaveConvertedFromMenu("effects-zx", 0);
    EXPECT_TRUE(e2e::SamePixels(expected, e2e::ReadPng(PathOf("effects-zx.png"))));

    // "Default Settings " and "Standard": the start-up result again.
    Select(22);
    Select(104);
    StartFromMenu();
    EXPECT_TRUE(e2e::SamePixels(plain, e2e::ProgramImage(2)));
}

namespace {

struct FamilyCase {
    std::int64_t Item;
    const char* Label;
    const char* Title;
    std::int64_t N;
    std::int64_t NativeWidth, NativeHeight;
};

}  // namespace

// A film, a game and a random palette, each converted and saved through the window.
TEST_F(E2eTest, FilmGameAndRandomPalettesConvertAndSave) {
    const Image source = e2e::ManyColourPicture(64, 48);
    const std::string path = LoadNewPicture(source, "families.png");
    const FamilyCase cases[] = {
        {91, "Annie Hall 1977 (378)", "Annie Hall 1977", 378, 1024, 768},
        {60, "Super Mario Bros. (NES) (20)", "Super Mario Bros. (NES)", 20, 256, 240},
        {52, "27 colors", "Random  (27 colors)", 27, 1024, 768},
    };
    // The path field shows the name of the latest file dialog: the picture, then each save.
    std::string lastDialogPath = path;
    for (const FamilyCase& c : cases) {
        SCOPED_TRACE(c.Label);
        EXPECT_EQ(driver::MenuItemLabel(c.Item), c.Label);
        Select(c.Item);
        StartFromMenu();
        ExpectConvertedWindow(c.Title, lastDialogPath, 64, 48);
        EXPECT_EQ(State.PaletteTitle, c.Title);
        EXPECT_EQ(State.PaletteCount, c.N);
        EXPECT_EQ(State.NativeWidth, c.NativeWidth);
        EXPECT_EQ(State.NativeHeight, c.NativeHeight);

        const std::vector<Rgb> palette = e2e::CurrentPalette();
        const std::string name = "family-" + std::to_string(c.Item);
        SaveConvertedFromMenu(name, 0);
        lastDialogPath = PathOf(name);
        const Image saved = e2e::ReadPng(PathOf(name + ".png"));
        EXPECT_EQ(saved.Width, 64);
        EXPECT_EQ(saved.Height, 48);
        EXPECT_EQ(e2e::PixelsOutside(saved, palette), 0);
        EXPECT_TRUE(e2e::SamePixels(e2e::ExpectedConversion(source, palette, e2e::Settings{}), saved));
    }
}

// With "Not Extend" the result is fitted to the game's native screen, and saved at that size.
TEST_F(E2eTest, NotExtendSavesTheGameAtItsNativeFit) {
    LoadNewPicture(e2e::ManyColourPicture(320, 200), "wide.png");
    Select(25);
    Select(60);
    StartFromMenu();
    EXPECT_EQ(driver::WindowTitle(0), "Conversion completed to Super Mario Bros. (NES)");
    // 320 by 200 against 256 by 240: wider, not taller, so 256 by 200 / (320 / 256).
    EXPECT_EQ(driver::Control(2).Width, 256 + 4);
    EXPECT_EQ(driver::Control(2).Height, 160 + 4);
    SaveConvertedFromMenu("fitted", 1);
    const Image saved = e2e::ReadBmp24(PathOf("fitted.bmp"));
    EXPECT_EQ(saved.Width, 256);
    EXPECT_EQ(saved.Height, 160);
}

namespace {

// Lattice colour of index 1..512: green slowest, then red, then blue.
Rgb LatticeColour(std::int64_t index) {
    static constexpr std::int64_t kLevels[8] = {0, 36, 72, 109, 145, 182, 218, 255};
    const std::int64_t i = index - 1;
    return Rgb{kLevels[(i / 8) % 8], kLevels[i / 64], kLevels[i % 8]};
}

// Expands "1-2, 9-10, 65" into 1, 2, 9, 10, 65.
std::vector<std::int64_t> ExpandEntrySet(const std::string& text) {
    std::vector<std::int64_t> indices;
    std::stringstream items(text);
    std::string item;
    while (std::getline(items, item, ',')) {
        const auto dash = item.find('-');
        const std::int64_t first = std::stoll(item.substr(0, dash));
        const std::int64_t last = dash == std::string::npos ? first : std::stoll(item.substr(dash + 1));
        for (std::int64_t i = first; i <= last; ++i) indices.push_back(i);
    }
    return indices;
}

}  // namespace

TEST_F(E2eTest, MonaLisaPaletteSavedAsTextFile) {
    LoadNewPicture(e2e::ManyColourPicture(64, 48), "mona.png");
    EXPECT_TRUE(driver::MenuItemGreyed(100)) << "no palette to save before a conversion";
    EXPECT_EQ(driver::MenuItemLabel(280), "Mona Lisa 1503 (39)");
    Select(280);
    StartFromMenu();
    EXPECT_EQ(driver::WindowTitle(0), "Conversion completed to Da Vinci");
    EXPECT_EQ(driver::Control(198).Text, " To:  Da Vinci");

    const std::vector<std::int64_t> indices = ExpandEntrySet(
        "1-2, 9-10, 65-66, 73-74, 82-83, 90, 138, 146-147, 155, 163, 211, 218-220, 228, 236, 244, 283-284, "
        "290-292, 301, 356, 362-365, 435-438, 512");
    ASSERT_EQ(indices.size(), 39u);
    std::string expected = "39\r\n\r\n";
    for (std::int64_t index : indices) {
        const Rgb c = LatticeColour(index);
        expected += std::to_string(c.R) + "\r\n" + std::to_string(c.G) + "\r\n" + std::to_string(c.B) + "\r\n\r\n";
    }

    driver::AnswerNextFileDialog(PathOf("mona"));
    Select(100);
    EXPECT_EQ(driver::ShownDialogs().back().Title, "SAVE Palette");
    ASSERT_TRUE(std::filesystem::exists(PathOf("mona.txt")));
    const std::vector<std::uint8_t> bytes = e2e::ReadBytes(PathOf("mona.txt"));
    const std::string written(bytes.begin(), bytes.end());
    EXPECT_EQ(written, expected);
    std::int64_t lines = 0;
    for (std::size_t at = written.find("\r\n"); at != std::string::npos; at = written.find("\r\n", at + 2)) ++lines;
    EXPECT_EQ(lines, 2 + 4 * 39);

    // The saved file loads back as the custom palette and converts with it.
    driver::AnswerNextFileDialog(PathOf("mona.txt"));
    Select(101);
    EXPECT_EQ(CheckedPaletteItems(), std::vector<std::int64_t>{65});
    StartFromMenu();
    EXPECT_EQ(driver::WindowTitle(0), "Conversion completed to Custom palette");
    EXPECT_EQ(State.PaletteCount, 39);
    std::vector<Rgb> lattice;
    for (std::int64_t index : indices) lattice.push_back(LatticeColour(index));
    EXPECT_EQ(e2e::CurrentPalette(), lattice);
}

// Dithering (the edge pre-filter) and Proximity R-G-B: the picture goes through both before
// the matching.
TEST_F(E2eTest, DitheringAndProximityOnTheCommodore64) {
    const Image source = e2e::ManyColourPicture(48, 40);
    const std::string path = LoadNewPicture(source, "dither.png");
    driver::ToggleCheckBox(5666);  // Dithering: panel 502
    Settle();
    driver::MoveScrollBar(502, 30);  // divisor 10
    Settle();
    driver::ToggleCheckBox(5676);  // Proximity R-G-B: panel 509
    Settle();
    driver::MoveScrollBar(509, 41);  // divisor 4
    Settle();
    EXPECT_EQ(driver::Control(203).Text, "Proximity R-G-B");
    Select(8);
    StartFromMenu();
    ExpectConvertedWindow("Commodore 64/128", path, 48, 40);

    const std::vector<Rgb> palette = e2e::CurrentPalette();
    ASSERT_EQ(palette.size(), 16u);
    e2e::Settings settings;
    settings.DitherDivisor = 10;
    settings.ProximityDivisor = 4;
    const Image expected = e2e::ExpectedConversion(source, palette, settings);
    e2e::Settings withoutFilter = settings;
    withoutFilter.DitherDivisor = 0;
    ASSERT_FALSE(e2e::SamePixels(e2e::ExpectedConversion(source, palette, withoutFilter), expected))
        << "the edge filter changes the result";
    EXPECT_TRUE(e2e::SamePixels(expected, e2e::ProgramImage(2)));
    SaveConvertedFromButton("dither", 1);
    EXPECT_TRUE(e2e::SamePixels(expected, e2e::ReadBmp24(PathOf("dither.bmp"))));
}

// Saving over an existing file asks first: No keeps the file, Yes replaces it.
TEST_F(E2eTest, SavingOverAnExistingPictureAsksFirst) {
    const Image source = e2e::ManyColourPicture(40, 30);
    LoadNewPicture(source, "over.png");
    Select(13);
    StartFromMenu();
    SaveConvertedFromMenu("result", 0);
    const std::vector<std::uint8_t> first = e2e::ReadBytes(PathOf("result.png"));
    ASSERT_FALSE(first.empty());

    Select(63);  // Game Boy: no entry in common with the ZX Spectrum
    StartFromMenu();
    const Image gameBoy = e2e::ProgramImage(2);
    driver::AnswerNextMessageBox(false);
    SaveConvertedFromMenu("result", 0);
    const auto& question = driver::ShownDialogs().back();
    EXPECT_EQ(question.Kind, "question");
    EXPECT_EQ(question.Title, "Overwrite file?");
    EXPECT_EQ(question.Text.rfind("File result", 0), 0u) << question.Text;
    EXPECT_NE(question.Text.find(" already exists. Overwrite existing file?"), std::string::npos) << question.Text;
    EXPECT_EQ(e2e::ReadBytes(PathOf("result.png")), first);

    driver::AnswerNextMessageBox(true);
    SaveConvertedFromMenu("result", 0);
    EXPECT_TRUE(e2e::SamePixels(gameBoy, e2e::ReadPng(PathOf("result.png"))));
    EXPECT_FALSE(std::filesystem::exists(PathOf("result.png.png")));
}

// The Analysis menu: the picture's own 16 colours of the 512-colour lattice.
TEST_F(E2eTest, DominantColoursAnalysedThenConverted) {
    const Image source = e2e::ManyColourPicture(64, 48);
    LoadNewPicture(source, "dominant.png");
    Select(91);

    Select(1000);  // "Start Analysis Only " > "16 dominant colors "
    EXPECT_EQ(driver::WindowTitle(0), "Analysis completed");
    EXPECT_EQ(State.PaletteCount, 16);
    EXPECT_EQ(State.PalettePresent, 1);
    EXPECT_EQ(State.ConvertedPresent, 0) << "the analysis alone converts nothing";
    EXPECT_EQ(CheckedPaletteItems(), std::vector<std::int64_t>{91}) << "the palette choice stays";
    const std::vector<Rgb> analysed = e2e::CurrentPalette();

    Select(1001);  // "Start Conversion to Dominant Colors " > "16 dominant colors "
    EXPECT_EQ(driver::WindowTitle(0), "Conversion completed to Dominant Colors");
    EXPECT_EQ(driver::Control(198).Text, " To:  Dominant Colors");
    EXPECT_EQ(State.PaletteCount, 16);
    const std::vector<Rgb> palette = e2e::CurrentPalette();
    EXPECT_EQ(palette, analysed);
    // Sixteen different lattice colours, in the lattice's own order.
    std::int64_t previous = 0;
    for (const Rgb& c : palette) {
        std::int64_t index = 0;
        for (std::int64_t i = 1; i <= 512; ++i) {
            if (LatticeColour(i) == c) index = i;
        }
        EXPECT_GT(index, previous) << c.R << " " << c.G << " " << c.B;
        previous = index;
    }
    const Image result = e2e::ProgramImage(2);
    EXPECT_EQ(e2e::PixelsOutside(result, palette), 0);
    EXPECT_TRUE(e2e::SamePixels(e2e::ExpectedConversion(source, palette, e2e::Settings{}), result));

    // The next Start Conversion builds the checked film palette again.
    StartFromMenu();
    EXPECT_EQ(driver::WindowTitle(0), "Conversion completed to Annie Hall 1977");
    EXPECT_EQ(State.PaletteCount, 378);
}

// Items whose builders share selectors, one right after the other: a selector left by the
// first never steers the second.
TEST_F(E2eTest, SelectorsLeftByOneItemNeverSteerTheNext) {
    LoadNewPicture(e2e::ManyColourPicture(32, 24), "sequence.png");
    struct Step {
        std::int64_t Item;
        const char* Title;
        std::int64_t NativeWidth, NativeHeight, N;
    };
    const Step steps[] = {
        {247, "MSX2 Mode 7", 512, 212, 512}, {74, "MSX2", 256, 212, 256},
        {246, "MSX2 Mode 6", 512, 212, 512}, {4, "Atari ST (Low)", 320, 200, 512},
        {202, "Atari ST (Medium)", 640, 200, 512}, {245, "MSX2 Mode 5", 256, 212, 512},
        {346, "8 bit (3-3-2) compensated", 1024, 768, 512}, {203, "Atari ST (full)", 320, 200, 512},
        {248, "8 bit (3-3-2) standard", 1024, 768, 512}, {247, "MSX2 Mode 7", 512, 212, 512},
        {13, "ZX Spectrum", 256, 192, 16}, {65 /* not loaded: greyed */, nullptr, 0, 0, 0},
        {232, "Amiga 1200 AGA", 640, 480, 512}, {15, "Amiga 500 ECS", 1280, 256, 512},
        {244, "Amstrad CPC Mode 2", 640, 200, 27}, {14, "Amstrad CPC (full)", 160, 200, 27},
        {201, "Sam Coupé Mode 3", 512, 192, 128}, {7, "Sam Coupé (full)", 256, 192, 128},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.Item);
        if (step.Title == nullptr) {
            EXPECT_TRUE(driver::MenuItemGreyed(step.Item)) << "no custom palette loaded";
            continue;
        }
        Select(step.Item);
        StartFromMenu();
        EXPECT_EQ(driver::WindowTitle(0), std::string("Conversion completed to ") + step.Title);
        EXPECT_EQ(State.NativeWidth, step.NativeWidth);
        EXPECT_EQ(State.NativeHeight, step.NativeHeight);
        EXPECT_EQ(State.PaletteCount, step.N);
        EXPECT_EQ(State.RgbBitsMode, 0);
    }
}

// A random item draws a new palette at every conversion.
TEST_F(E2eTest, RandomItemsDrawANewPaletteEachTime) {
    LoadNewPicture(e2e::ManyColourPicture(32, 24), "random.png");
    Select(57);  // "512 colors"
    StartFromMenu();
    const std::vector<Rgb> first = e2e::CurrentPalette();
    StartFromButton();
    const std::vector<Rgb> second = e2e::CurrentPalette();
    ASSERT_EQ(first.size(), 512u);
    ASSERT_EQ(second.size(), 512u);
    EXPECT_NE(first, second);
    EXPECT_EQ(driver::WindowTitle(0), "Conversion completed to Random  (512 colors)");

    Select(80);  // "512 B/W"
    StartFromMenu();
    EXPECT_EQ(driver::WindowTitle(0), "Conversion completed to Random  (512 B/W)");
    for (const Rgb& c : e2e::CurrentPalette()) {
        EXPECT_EQ(c.R, c.G);
        EXPECT_EQ(c.G, c.B);
    }
    const Image result = e2e::ProgramImage(2);
    for (const Rgb& c : result.Pixels) EXPECT_TRUE(c.R == c.G && c.G == c.B);
}

// "Grid 2" keeps only pixels with both coordinates even; "Mimic TV Screen" every even row.
TEST_F(E2eTest, GridAndTvMasksBlackenTheOtherPixels) {
    const Image source = e2e::ManyColourPicture(40, 30);
    LoadNewPicture(source, "grid.png");
    Select(13);
    const Image full = e2e::ExpectedConversion(source, e2e::ZxSpectrumByRule(), e2e::Settings{});
    struct Mask {
        std::int64_t Item;
        bool (*Plotted)(std::int64_t x, std::int64_t y);
    };
    const Mask masks[] = {
        {402, [](std::int64_t x, std::int64_t y) { return x % 2 == 0 && y % 2 == 0; }},
        {405, [](std::int64_t x, std::int64_t y) { return x % 5 == 0 && y % 5 == 0; }},
        {406, [](std::int64_t, std::int64_t y) { return y % 2 == 0; }},
        {401, [](std::int64_t, std::int64_t) { return true; }},
    };
    for (const Mask& mask : masks) {
        SCOPED_TRACE(mask.Item);
        Select(mask.Item);
        EXPECT_TRUE(driver::MenuItemChecked(mask.Item));
        StartFromMenu();
        Image expected = full;
        for (std::int64_t y = 0; y < expected.Height; ++y) {
            for (std::int64_t x = 0; x < expected.Width; ++x) {
                if (!mask.Plotted(x, y)) expected.At(x, y) = Rgb{};
            }
        }
        EXPECT_TRUE(e2e::SamePixels(expected, e2e::ProgramImage(2)));
        const std::string name = "grid-" + std::to_string(mask.Item);
        SaveConvertedFromMenu(name, 0);
        EXPECT_TRUE(e2e::SamePixels(expected, e2e::ReadPng(PathOf(name + ".png"))));
    }
}

// Without a picture the button pauses and changes nothing; the menu item is greyed.
TEST_F(E2eTest, NoConversionWithoutAPicture) {
    RunMainLoopPass();
    Select(13);
    EXPECT_TRUE(driver::MenuItemGreyed(26));
    const std::string title = driver::WindowTitle(0);
    Click(9999);
    EXPECT_EQ(driver::WindowTitle(0), title);
    EXPECT_EQ(State.ConvertedPresent, 0);
    EXPECT_EQ(State.PaletteCount, 0);
    EXPECT_FALSE(ImageExists(2));
    EXPECT_FALSE(driver::Control(9995).Hidden) << "the placeholder stays";
}

// After the "Authors" window the main window is built anew: the converted picture is shown
// again beside the source, and it can still be saved and converted again.
TEST_F(E2eTest, ConvertedPictureSurvivesTheAuthorsWindow) {
    const Image source = e2e::ManyColourPicture(64, 48);
    LoadNewPicture(source, "authors.png");
    Select(106);
    Select(13);
    StartFromMenu();
    const Image converted = e2e::ProgramImage(2);

    constexpr std::int64_t kOk = 6050;
    WhenControlAppears(kOk, [] { driver::ClickControl(kOk); });
    driver::ChooseMenuItem(28);
    RunMainLoopPass();
    Settle();

    EXPECT_EQ(driver::WindowTitle(0), " Mosswick 3.0");
    const driver::ControlInfo view = driver::Control(2);
    EXPECT_EQ(view.Kind, driver::ControlKind::ImageView);
    EXPECT_EQ(view.X, 512);
    EXPECT_EQ(view.ImageId, 2);
    EXPECT_EQ(driver::Control(1).ImageId, 1);
    EXPECT_TRUE(driver::MenuItemChecked(106));
    EXPECT_EQ(driver::Control(5674).ImageId, 2019);

    SaveConvertedFromMenu("after-authors", 1);
    EXPECT_TRUE(e2e::SamePixels(converted, e2e::ReadBmp24(PathOf("after-authors.bmp"))));

    e2e::Settings swapped;
    swapped.SwapMode = 3;
    StartFromButton();
    EXPECT_EQ(driver::WindowTitle(0).rfind("Conversion completed to ", 0), 0u);
    const Image expected = e2e::ExpectedConversion(source, e2e::CurrentPalette(), swapped);
    EXPECT_TRUE(e2e::SamePixels(expected, e2e::ProgramImage(2)));
}
