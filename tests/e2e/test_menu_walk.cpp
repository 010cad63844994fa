// Every palette item of " Convert to... ", chosen in the real menu and converted with
// "Start Conversion ": its title, size, native screen, engine and a finished result.
#include <map>

#include "e2e/e2e_support.h"

using e2e::Image;
using e2e::Rgb;

namespace {

using E = PaletteEngine;

// One row of the walk's expectation: the menu item id, the title and entry count N that the
// palette must get, its native screen size, and the engine the conversion must run. Rows given
// with three values keep 1024×768 and the plain Convert engine.
struct Expected {
    std::int64_t Item;
    std::string Title;
    std::int64_t N;
    std::int64_t NativeWidth = 1024;
    std::int64_t NativeHeight = 768;
    PaletteEngine Engine = E::Convert;
};

// Builds the table from three sources: literal rows, painting rows whose title is the painter's
// name, and random-palette rows, three for each N. Every id must appear once, which the first test
// checks against the 221 palette items.
std::vector<Expected> ExpectedItems() {
    std::vector<Expected> rows = {
        // Computers, consoles and graphics cards.
        {3, "Commodore VIC-20", 16, 176, 184},
        {5, "Atari XE/XL", 256, 80, 192},
        {6, "Spectrum 256-Colors Emulator", 256, 256, 192},
        {8, "Commodore 64/128", 16, 160, 200},
        {9, "Commodore C-16 & Plus/4", 121, 320, 200},
        {10, "Apple II", 16, 140, 192},
        {11, "Sharp MZ-800", 16, 320, 200},
        {13, "ZX Spectrum", 16, 256, 192},
        {14, "Amstrad CPC (full)", 27, 160, 200},
        {242, "Amstrad CPC Mode 0", 27, 160, 200, E::Limited16},
        {243, "Amstrad CPC Mode 1", 27, 320, 200, E::Limited4},
        {244, "Amstrad CPC Mode 2", 27, 640, 200, E::Limited2},
        {43, "BBC Micro", 16, 320, 256},
        {48, "Thomson Computers", 16, 320, 200},
        {12, "MSX Original", 15, 256, 192},
        {81, "Mattel Aquarius", 16, 80, 72},
        {42, "Acorn Archimedes RISC OS", 16, 800, 600},
        {44, "IBM CGA (NTSC)", 16, 320, 200},
        {84, "IBM EGA", 64, 640, 350, E::Limited16},
        {98, "IBM VGA", 246, 320, 200},
        {41, "Apple Macintosh II 1987", 16, 512, 384},
        {230, "iOS 7 icons", 46, 744, 1392},
        {47, "Sega Master System", 64, 256, 192},
        {46, "NES", 51, 256, 240},
        {45, "Intellivision", 16, 159, 96},
        {63, "Game Boy", 16, 160, 144},
        {40, "Atari 2600 (NTSC)", 128, 192, 160},
        // Video modes.
        {7, "Sam Coupé (full)", 128, 256, 192},
        {200, "Sam Coupé Mode 4", 128, 256, 192, E::Limited16},
        {201, "Sam Coupé Mode 3", 128, 512, 192, E::Limited4},
        {4, "Atari ST (Low)", 512, 320, 200, E::Limited16},
        {202, "Atari ST (Medium)", 512, 640, 200, E::Limited4},
        {203, "Atari ST (full)", 512, 320, 200},
        {74, "MSX2", 256, 256, 212},
        {245, "MSX2 Mode 5", 512, 256, 212, E::Limited16},
        {246, "MSX2 Mode 6", 512, 512, 212, E::Limited4},
        {247, "MSX2 Mode 7", 512, 512, 212, E::Limited16},
        {15, "Amiga 500 ECS", 512, 1280, 256, E::Limited64},
        {232, "Amiga 1200 AGA", 512, 640, 480, E::Limited256},
        {248, "8 bit (3-3-2) standard", 512, 1024, 768, E::RgbBits},
        {346, "8 bit (3-3-2) compensated", 512, 1024, 768, E::RgbBits},
        {249, "12 bit (4-4-4)", 512, 1024, 768, E::RgbBits},
        {250, "15 bit (5-5-5)", 512, 1024, 768, E::RgbBits},
        {251, "16 bit (5-6-5)", 512, 1024, 768, E::RgbBits},
        // Games and applications.
        {49, "Monkey Island 2 (Amiga)", 256, 640, 400},
        {50, "Deluxe Paint 4 (Amiga)", 256, 640, 400},
        {58, "Settlers 2 (Amiga)", 192, 640, 400},
        {59, "Quake 2 (PC)", 256, 256, 320},
        {60, "Super Mario Bros. (NES)", 20, 256, 240},
        {61, "Pac-Man (Atari)", 10, 192, 160},
        {62, "AMOS (Amiga)", 29, 640, 400},
        {82, "Silkworm (Amiga)", 20, 640, 400},
        {83, "Ninja Warriors (Atari ST)", 32, 320, 200},
        {85, "Omnicron Conspiracy (DOS)", 16, 256, 320},
        {86, "Cartooners (DOS)", 16, 256, 320},
        {87, "Gods (DOS)", 15, 256, 320},
        {88, "Doom (PC)", 256, 256, 320},
        {89, "Wolfenstein (PC)", 256, 256, 320},
        // Colour schemes and "Curious".
        {90, "Victorian Elegant", 20},
        {92, "Vintage poster 1930's", 18},
        {93, "Vintage classic", 27},
        {94, "Gableknot", 17},
        {95, "Kodachrome vintage", 33},
        {96, "Spring late 1800's", 19},
        {97, "1960's Decorating Style", 16},
        {229, "Dior spring/summer 2014", 10},
        {231, "Heritage Colors 1820-1920", 40},
        {253, "Vintage Girl", 5},
        {204, "Teletext 1976", 8, 40, 25},
        {205, "BIOS", 4, 320, 200},
        {252, "Boredom", 24},
        {345, "Spectral colors", 143},
        {347, "Tallowmix", 17},
        {348, "Mars One", 256},
        // Films and series.
        {91, "Annie Hall 1977", 378},
        {206, "Schindler's List", 378},
        {207, "E.T. The Extra-Terrestrial", 378},
        {208, "Jurrasic Park", 378},
        {209, "Pulp Fiction", 378},
        {210, "Amelie from Montmartre", 378},
        {211, "One Flew Over (...)", 378},
        {212, "Once Upon a Time in (...)", 378},
        {213, "The Shawshank Redemption", 378},
        {214, "American Beauty", 378},
        {215, "Gladiator", 378},
        {216, "The Godfather", 378},
        {217, "Kill Bill", 378},
        {218, "The Wolf of Wall Street", 378},
        {219, "Inception", 378},
        {220, "Jaws", 378},
        {221, "Lost", 378},
        {222, "The Simpsons", 378},
        {223, "Baywatch", 378},
        {224, "Beverly Hills 90210", 378},
        {225, "Desperate Housewives", 378},
        {226, "Knight Rider", 378},
        {227, "Ghostbusters", 378},
        {228, "Raiders of the Lost Ark", 378},
        {233, "V peřině", 256},
        {234, "The Aviator", 378},
        {235, "Finding Nemo", 378},
        {236, "Gravity", 378},
        {237, "Swept Away", 378},
        {238, "Black Hawk Down", 378},
        {239, "Django Unchained", 378},
        {240, "The Dark Knight", 378},
        {241, "American Hustle", 378},
        // The palette text file loaded before the walk.
        {65, "Custom palette", 5},
    };

    // Paintings: the painter's name, N as the label says.
    const std::pair<const char*, std::vector<std::pair<std::int64_t, std::int64_t>>> painters[] = {
        {"Da Vinci", {{280, 39}, {281, 62}, {288, 45}, {289, 59}, {290, 50}, {291, 52}, {292, 52}}},
        {"Rembrandt", {{268, 26}, {282, 59}, {283, 46}, {284, 40}, {285, 46}, {286, 51}, {287, 49}}},
        {"Rubens", {{269, 56}, {293, 61}, {294, 81}, {295, 72}, {296, 88}, {297, 78}, {298, 74}}},
        {"Caravaggio", {{270, 61}, {299, 42}, {300, 82}, {301, 64}, {302, 37}, {303, 38}, {304, 72}}},
        {"Picasso", {{271, 70}, {305, 115}, {306, 101}, {307, 109}, {308, 123}, {309, 116}, {310, 73}}},
        {"Renoir", {{273, 89}, {311, 86}, {312, 88}, {313, 78}, {314, 79}, {315, 60}, {316, 107}}},
        {"Van Gogh", {{274, 80}, {317, 84}, {318, 87}, {319, 88}, {320, 100}, {321, 58}, {322, 91}}},
        {"Monet", {{275, 91}, {323, 87}, {324, 92}, {325, 54}, {326, 87}, {327, 87}, {328, 101}}},
        {"Degas", {{276, 52}, {329, 76}, {330, 86}, {331, 47}, {332, 75}, {333, 86}, {334, 55}}},
        {"Michelangelo", {{277, 63}, {335, 80}, {336, 66}, {337, 68}, {338, 75}, {339, 72}, {340, 52}}},
        {"Tizian", {{278, 50}, {341, 55}, {272, 84}, {279, 63}, {342, 67}, {343, 75}, {344, 72}}},
    };
    // Each painting item gets the painter as its title and the label's N, with the default size
    // and engine.
    for (const auto& [painter, items] : painters) {
        for (const auto& [item, n] : items) rows.push_back({item, painter, n});
    }

    // Random palettes: N is the number the label begins with.
    struct RandomRow {
        // Item ids of the three random variants for one N: plain colours, monochromatic and
        // black-and-white.
        std::int64_t N, Colors, Mono, Grey;
    };
    const RandomRow randoms[] = {
        {5, 254, 258, 262},   {8, 255, 259, 263},   {10, 256, 260, 264}, {16, 51, 66, 75},
        {27, 52, 67, 265},    {32, 64, 68, 76},     {51, 53, 69, 266},   {64, 54, 70, 77},
        {128, 55, 71, 78},    {192, 257, 261, 267}, {256, 56, 72, 79},   {512, 57, 73, 80},
    };
    for (const RandomRow& r : randoms) {
        const std::string n = std::to_string(r.N);
        // The titles of the colour and B/W variants have two spaces after "Random" and the
        // monochromatic one has a single space; each must match State.PaletteTitle exactly.
        rows.push_back({r.Colors, "Random  (" + n + " colors)", r.N});
        rows.push_back({r.Mono, "Random (" + n + " monochromatic)", r.N});
        rows.push_back({r.Grey, "Random  (" + n + " B/W)", r.N});
    }
    return rows;
}

// Gives each engine a readable name so that EXPECT_STREQ reports a mismatch by name; values
// outside the listed enumerators fall through to "?".
const char* EngineName(PaletteEngine engine) {
    switch (engine) {
        case E::None: return "None";
        case E::Convert: return "ConvertImage";
        case E::Limited2: return "ConvertLimited2";
        case E::Limited4: return "ConvertLimited4";
        case E::Limited16: return "ConvertLimited16";
        case E::Limited64: return "ConvertLimited64";
        case E::Limited256: return "ConvertLimited256";
        case E::RgbBits: return "ConvertRgbBits";
    }
    return "?";
}

// K for the limited-colour engines and 0 for all others; the walk uses a non-zero value to pick
// the limited expectation.
std::size_t ColourLimit(PaletteEngine engine) {
    switch (engine) {
        case E::Limited2: return 2;
        case E::Limited4: return 4;
        case E::Limited16: return 16;
        case E::Limited64: return 64;
        case E::Limited256: return 256;
        default: return 0;
    }
}

// The palette items as the real menu shows them: the commands under " Convert to... ".
std::vector<driver::MenuItemInfo> PaletteItemsOfTheMenu() {
    std::vector<driver::MenuItemInfo> items;
    // Only commands are kept: id 0, separators and submenu headers are skipped, and rfind at
    // position 0 tests that the menu path starts with the " Convert to... " prefix.
    for (const driver::MenuItemInfo& info : driver::MenuItems(0)) {
        if (info.Id == 0 || info.IsSeparator || info.IsSubmenu) continue;
        if (info.Path.rfind(" Convert to... ", 0) != 0) continue;
        items.push_back(info);
    }
    return items;
}

}  // namespace

// Keys the table by item id: there must be 221 distinct ids, each listed once and each accepted by
// IsPaletteItemId, so a row added twice or under a wrong id fails here before the long walk.
TEST_F(E2eTest, TheExpectedTableCoversThePaletteGroupOnce) {
    std::map<std::int64_t, int> seen;
    for (const Expected& row : ExpectedItems()) ++seen[row.Item];
    EXPECT_EQ(seen.size(), 221u);
    for (const auto& [item, times] : seen) {
        EXPECT_EQ(times, 1) << item;
        EXPECT_TRUE(IsPaletteItemId(item)) << item;
    }
}

TEST_F(E2eTest, EveryPaletteItemOfTheMenuConverts) {
    // A 32×24 picture with many colours, loaded through the File menu; every result is compared
    // against conversions of it.
    const Image source = e2e::ManyColourPicture(32, 24);
    const std::string picturePath = LoadNewPicture(source, "walk.png");

    // A palette text file of five entries makes "Custom palette" available.
    const std::vector<Rgb> custom = {{0, 0, 0}, {255, 255, 255}, {200, 30, 40}, {20, 160, 60}, {30, 50, 210}};
    {
        // The palette text format written here: the entry count and a blank line, then each
        // entry's red, green and blue on their own CRLF lines, followed by a blank line.
        std::ofstream file(PathOf("five.txt"), std::ios::binary);
        file << custom.size() << "\r\n\r\n";
        for (const Rgb& c : custom) file << c.R << "\r\n" << c.G << "\r\n" << c.B << "\r\n\r\n";
    }
    driver::AnswerNextFileDialog(PathOf("five.txt"));
    // Item 101 loads the palette file through the answered dialog. Afterwards the Custom palette
    // item 65 must not be greyed, or Select would stop at it during the walk.
    Select(101);
    ASSERT_FALSE(driver::MenuItemGreyed(65));

    // The ids come from the real menu; they are the palette group and the dispatch's items.
    const std::vector<driver::MenuItemInfo> menuItems = PaletteItemsOfTheMenu();
    // The menu must list exactly 221 distinct palette commands, and their ids must equal the ids
    // that PaletteItems dispatches, so the menu and the dispatch cannot drift apart.
    ASSERT_EQ(menuItems.size(), 221u);
    std::set<std::int64_t> menuIds;
    for (const auto& info : menuItems) menuIds.insert(info.Id);
    EXPECT_EQ(menuIds.size(), 221u);
    std::set<std::int64_t> dispatchIds;
    for (const PaletteItem& item : PaletteItems()) dispatchIds.insert(item.Id);
    EXPECT_EQ(menuIds, dispatchIds);

    std::map<std::int64_t, Expected> expected;
    for (const Expected& row : ExpectedItems()) expected[row.Item] = row;

    // Ids whose conversion did not finish, reported together after the loop so that one failure
    // does not hide the others.
    std::vector<std::string> notCompleted;
    for (const driver::MenuItemInfo& info : menuItems) {
        SCOPED_TRACE("item " + std::to_string(info.Id) + " \"" + info.Label + "\"");
        const auto found = expected.find(info.Id);
        // A menu item without a table row fails and is skipped, since there is nothing to compare
        // it against.
        if (found == expected.end()) {
            ADD_FAILURE() << "not in the expected table";
            continue;
        }
        const Expected& want = found->second;

        Select(info.Id);
        // Choosing a palette item must leave it as the only checked one.
        EXPECT_EQ(CheckedPaletteItems(), std::vector<std::int64_t>{info.Id});

        // Clear what a finished conversion leaves, so that only this one can show it.
        State.ConvertedPresent = 0;
        FreeImage(2);
        SetWindowFrameTitle(0, "");
        StartFromMenu();

        EXPECT_EQ(State.PaletteTitle, want.Title);
        EXPECT_EQ(State.PaletteCount, want.N);
        EXPECT_EQ(State.NativeWidth, want.NativeWidth);
        EXPECT_EQ(State.NativeHeight, want.NativeHeight);
        // Names are compared rather than enum values, so a failure prints which engine ran.
        EXPECT_STREQ(EngineName(LastEngineRun()), EngineName(want.Engine));

        // Completion needs all three signs: the window title names the palette, ConvertedPresent
        // is 1 and image 2 exists. Without them the pixel checks are skipped by the continue.
        const bool completed = driver::WindowTitle(0) == "Conversion completed to " + want.Title &&
                               State.ConvertedPresent == 1 && ImageExists(2);
        if (!completed) {
            notCompleted.push_back(std::to_string(info.Id));
            ADD_FAILURE() << "the conversion did not complete: title \"" << driver::WindowTitle(0)
                          << "\", ConvertedPresent " << int(State.ConvertedPresent);
            continue;
        }
        // Control 198 shows the target palette's title, and control 2 must display the converted
        // image 2.
        EXPECT_EQ(driver::Control(198).Text, " To:  " + want.Title);
        EXPECT_EQ(driver::Control(2).ImageId, 2);
        const Image result = e2e::ProgramImage(2);
        // The result keeps the source's 32×24 size; the palette's native size is not applied to
        // it.
        EXPECT_EQ(result.Width, 32);
        EXPECT_EQ(result.Height, 24);
        // For the custom item the palette must be exactly the five entries written to the file, in
        // the same order.
        if (info.Id == 65) {
            EXPECT_EQ(e2e::CurrentPalette(), custom);
        }

        // The result, worked out independently for the engine the item names.
        const std::vector<Rgb> palette = e2e::CurrentPalette();
        // Default Settings: no light offset, dark difference, proximity or dithering, swap mode 1
        // and default matching, taken as the program's state at start.
        const e2e::Settings startup;
        Image expectedResult;
        if (want.Engine == E::RgbBits) {
            // Items 249, 250 and 251 are the 12-, 15- and 16-bit modes. 248 and 346 fall to 8 bit,
            // and only 346 uses the compensated 3-3-2 rule.
            const int mode = info.Id == 249 ? 12 : info.Id == 250 ? 15 : info.Id == 251 ? 16 : 8;
            expectedResult = e2e::ExpectedRgbBits(source, mode, info.Id == 346, startup);
        } else if (const std::size_t limit = ColourLimit(want.Engine); limit > 0) {
            expectedResult = e2e::ExpectedLimitedConversion(source, palette, limit, startup);
            EXPECT_LE(e2e::DistinctColours(result), limit);
        } else {
            expectedResult = e2e::ExpectedConversion(source, palette, startup);
        }
        EXPECT_TRUE(e2e::SamePixels(expectedResult, result));
        // RGB-bits output is built from channel levels, not palette entries, so only the other
        // engines must produce palette colours alone.
        if (want.Engine != E::RgbBits) {
            // Every pixel is an entry of the palette.
            EXPECT_EQ(e2e::PixelsOutside(result, palette), 0);
        }
    }
    // One summary failure lists every id that did not complete, in menu order.
    if (!notCompleted.empty()) {
        std::string list;
        for (const std::string& id : notCompleted) list += " " + id;
        ADD_FAILURE() << notCompleted.size() << " items did not complete:" << list;
    }
    // After the whole walk RgbBitsMode must be back at 0, and control 200 must still show the
    // loaded palette file's path.
    EXPECT_EQ(State.RgbBitsMode, 0);
    EXPECT_EQ(driver::Control(200).Text, " P:  " + PathOf("five.txt"));
    (void)picturePath;
}
