// Every fixed film, series, game, application, scheme and curious palette: the menu item,
// the title, the native size, N, and its first, one middle and its last entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "palette_helpers.h"

namespace {

// Holds one expected fixed item: its title, native width and height, count N, and the colours of
// row 1, of row Middle and of row N.
struct FixedItemCase {
    std::int64_t ItemId;
    const char* Title;
    std::int64_t Width;
    std::int64_t Height;
    std::int64_t Count;
    Colour First;
    std::int64_t Middle;
    Colour MiddleColour;
    Colour Last;
};

// 63 items, one for each entry of the film and game/scheme catalogues. Middle is about half of the
// count: 378 gives 189, 17 gives 9 and 15 gives 8.
const FixedItemCase kFixedItems[] = {
    {49, "Monkey Island 2 (Amiga)", 640, 400, 256, {0, 0, 0}, 128, {203, 227, 255}, {255, 243, 93}},
    {50, "Deluxe Paint 4 (Amiga)", 640, 400, 256, {0, 0, 0}, 128, {0, 65, 65}, {243, 243, 243}},
    {58, "Settlers 2 (Amiga)", 640, 400, 192, {0, 0, 0}, 96, {175, 0, 0}, {255, 255, 255}},
    {59, "Quake 2 (PC)", 256, 320, 256, {0, 0, 0}, 128, {0, 0, 0}, {159, 92, 83}},
    {60, "Super Mario Bros. (NES)", 256, 240, 20, {204, 75, 9}, 10, {72, 176, 0}, {1, 0, 4}},
    {61, "Pac-Man (Atari)", 192, 160, 10, {32, 38, 90}, 5, {116, 143, 17}, {0, 0, 0}},
    {62, "AMOS (Amiga)", 640, 400, 29, {0, 0, 0}, 15, {48, 117, 117}, {239, 239, 239}},
    {82, "Silkworm (Amiga)", 640, 400, 20, {0, 0, 0}, 10, {255, 255, 0}, {255, 255, 255}},
    {83, "Ninja Warriors (Atari ST)", 320, 200, 32, {0, 0, 0}, 16, {153, 153, 175}, {255, 221, 0}},
    {85, "Omnicron Conspiracy (DOS)", 256, 320, 16, {0, 0, 0}, 8, {149, 149, 149}, {255, 255, 255}},
    {86, "Cartooners (DOS)", 256, 320, 16, {0, 0, 0}, 8, {198, 4, 9}, {255, 255, 255}},
    {87, "Gods (DOS)", 256, 320, 15, {0, 0, 0}, 8, {144, 139, 178}, {246, 181, 143}},
    {88, "Doom (PC)", 256, 320, 256, {0, 0, 0}, 128, {11, 23, 7}, {152, 0, 136}},
    {89, "Wolfenstein (PC)", 256, 320, 256, {0, 0, 0}, 128, {0, 64, 64}, {152, 0, 136}},
    {90, "Victorian Elegant", 1024, 768, 20, {39, 40, 32}, 10, {88, 57, 33}, {218, 199, 97}},
    {91, "Annie Hall 1977", 1024, 768, 378, {166, 116, 101}, 189, {136, 95, 99}, {136, 89, 105}},
    {92, "Vintage poster 1930's", 1024, 768, 18, {192, 131, 21}, 9, {119, 109, 169}, {51, 51, 51}},
    {93, "Vintage classic", 1024, 768, 27, {22, 40, 46}, 14, {197, 70, 61}, {224, 152, 80}},
    {94, "Gableknot", 1024, 768, 17, {0, 0, 51}, 9, {204, 51, 51}, {204, 153, 102}},
    {95, "Kodachrome vintage", 1024, 768, 33, {0, 0, 0}, 17, {153, 51, 153}, {255, 255, 255}},
    {96, "Spring late 1800's", 1024, 768, 19, {151, 185, 174}, 10, {207, 199, 172}, {123, 168, 153}},
    {97, "1960's Decorating Style", 1024, 768, 16, {44, 64, 98}, 8, {135, 39, 40}, {200, 169, 173}},
    {204, "Teletext 1976", 40, 25, 8, {0, 0, 0}, 4, {255, 63, 253}, {255, 255, 255}},
    {205, "BIOS", 320, 200, 4, {0, 0, 0}, 2, {0, 170, 170}, {170, 170, 170}},
    {206, "Schindler's List", 1024, 768, 378, {14, 14, 14}, 189, {220, 218, 207}, {220, 212, 213}},
    {207, "E.T. The Extra-Terrestrial", 1024, 768, 378, {134, 115, 101}, 189, {11, 15, 4}, {11, 9, 10}},
    {208, "Jurrasic Park", 1024, 768, 378, {81, 113, 151}, 189, {9, 11, 12}, {9, 5, 18}},
    {209, "Pulp Fiction", 1024, 768, 378, {104, 28, 5}, 189, {255, 214, 97}, {255, 208, 103}},
    {210, "Amelie from Montmartre", 1024, 768, 378, {208, 152, 78}, 189, {18, 27, 10}, {18, 21, 16}},
    {211, "One Flew Over (...)", 1024, 768, 378, {233, 171, 156}, 189, {36, 52, 27}, {36, 46, 33}},
    {212, "Once Upon a Time in (...)", 1024, 768, 378, {151, 140, 112}, 189, {65, 45, 32}, {65, 39, 38}},
    {213, "The Shawshank Redemption", 1024, 768, 378, {73, 72, 70}, 189, {28, 25, 22}, {28, 19, 28}},
    {214, "American Beauty", 1024, 768, 378, {234, 224, 215}, 189, {129, 130, 113}, {129, 124, 119}},
    {215, "Gladiator", 1024, 768, 378, {239, 202, 160}, 189, {14, 10, 0}, {14, 4, 3}},
    {216, "The Godfather", 1024, 768, 378, {140, 135, 131}, 189, {24, 20, 0}, {24, 14, 5}},
    {217, "Kill Bill", 1024, 768, 378, {11, 13, 12}, 189, {76, 64, 36}, {76, 58, 42}},
    {218, "The Wolf of Wall Street", 1024, 768, 378, {212, 195, 175}, 189, {23, 22, 16}, {23, 16, 22}},
    {219, "Inception", 1024, 768, 378, {204, 213, 196}, 189, {13, 15, 0}, {13, 9, 6}},
    {220, "Jaws", 1024, 768, 378, {223, 233, 245}, 189, {17, 12, 0}, {17, 6, 2}},
    {221, "Lost", 1024, 768, 378, {127, 142, 83}, 189, {30, 30, 16}, {30, 24, 22}},
    {222, "The Simpsons", 1024, 768, 378, {237, 242, 248}, 189, {83, 69, 46}, {83, 63, 52}},
    {223, "Baywatch", 1024, 768, 378, {225, 216, 147}, 189, {86, 76, 65}, {86, 70, 71}},
    {224, "Beverly Hills 90210", 1024, 768, 378, {109, 138, 94}, 189, {37, 71, 123}, {37, 65, 129}},
    {225, "Desperate Housewives", 1024, 768, 378, {242, 226, 201}, 189, {43, 39, 50}, {43, 33, 56}},
    {226, "Knight Rider", 1024, 768, 378, {215, 200, 205}, 189, {54, 64, 62}, {54, 58, 68}},
    {227, "Ghostbusters", 1024, 768, 378, {162, 146, 120}, 189, {9, 9, 0}, {9, 3, 3}},
    {228, "Raiders of the Lost Ark", 1024, 768, 378, {223, 172, 45}, 189, {9, 9, 0}, {9, 3, 5}},
    {229, "Dior spring/summer 2014", 1024, 768, 10, {54, 161, 163}, 5, {213, 198, 218}, {77, 76, 80}},
    {231, "Heritage Colors 1820-1920", 1024, 768, 40, {143, 160, 106}, 20, {126, 126, 64}, {143, 111, 26}},
    {233, "V pe\u0159in\u011B", 1024, 768, 256, {210, 179, 151}, 128, {1, 149, 175}, {174, 176, 251}},
    {234, "The Aviator", 1024, 768, 378, {80, 109, 113}, 189, {106, 70, 58}, {106, 64, 64}},
    {235, "Finding Nemo", 1024, 768, 378, {228, 192, 254}, 189, {117, 109, 209}, {117, 103, 215}},
    {236, "Gravity", 1024, 768, 378, {220, 230, 232}, 189, {23, 37, 18}, {23, 31, 24}},
    {237, "Swept Away", 1024, 768, 378, {255, 246, 239}, 189, {41, 6, 0}, {41, 0, 4}},
    {238, "Black Hawk Down", 1024, 768, 378, {194, 213, 147}, 189, {9, 9, 0}, {9, 3, 3}},
    {239, "Django Unchained", 1024, 768, 378, {139, 138, 133}, 189, {32, 20, 0}, {32, 14, 2}},
    {240, "The Dark Knight", 1024, 768, 378, {253, 249, 237}, 189, {30, 20, 0}, {30, 14, 5}},
    {241, "American Hustle", 1024, 768, 378, {170, 147, 113}, 189, {21, 20, 4}, {21, 14, 10}},
    {252, "Boredom", 1024, 768, 24, {134, 185, 189}, 12, {231, 194, 159}, {245, 169, 113}},
    {253, "Vintage Girl", 1024, 768, 5, {132, 150, 165}, 3, {241, 178, 99}, {186, 82, 31}},
    {345, "Spectral colors", 1024, 768, 143, {0, 0, 145}, 72, {36, 182, 36}, {255, 255, 218}},
    {347, "Tallowmix", 1024, 768, 17, {0, 0, 0}, 9, {0, 102, 102}, {248, 248, 248}},
    {348, "Mars One", 1024, 768, 256, {0, 0, 0}, 128, {218, 218, 182}, {149, 93, 60}},
};

// Sorts the ids of each catalogue, compares them with the expected lists, and then checks that
// every entry has a builder of its own.
TEST(FixedPaletteCatalogue, HoldsExactlyTheFilmAndGameSchemeItems) {
    std::vector<std::int64_t> films;
    for (const auto& entry : MovieCatalogue()) films.push_back(entry.ItemId);
    std::vector<std::int64_t> expectedFilms = {91, 233, 234, 235, 236, 237, 238, 239, 240, 241};
    // With the ten ids listed above, the 23 ids from 206 to 228 make 33 film items.
    for (std::int64_t id = 206; id <= 228; ++id) expectedFilms.push_back(id);
    std::sort(films.begin(), films.end());
    std::sort(expectedFilms.begin(), expectedFilms.end());
    EXPECT_EQ(films, expectedFilms);

    std::vector<std::int64_t> others;
    for (const auto& entry : GameSchemeCatalogue()) others.push_back(entry.ItemId);
    // These 30 ids are listed out of numeric order, so both vectors are sorted before they are
    // compared.
    std::vector<std::int64_t> expectedOthers = {49, 50, 58,  59,  60,  61,  62,  82,  83,  85,  86,  87,  88,  89,  90,
                                                92, 93, 94,  95,  96,  97,  229, 231, 253, 204, 205, 252, 345, 347, 348};
    std::sort(others.begin(), others.end());
    std::sort(expectedOthers.begin(), expectedOthers.end());
    EXPECT_EQ(others, expectedOthers);

    // A set of function pointers counts a builder shared by two items only once.
    std::set<PaletteBuilder> builders;
    for (auto catalogue : {MovieCatalogue(), GameSchemeCatalogue()})
        for (const auto& entry : catalogue) {
            EXPECT_NE(entry.Build, nullptr);
            builders.insert(entry.Build);
        }
    // 33 films plus 30 others make 63 entries, so 63 distinct builders means no two items share
    // one.
    EXPECT_EQ(builders.size(), 63u) << "every item has a builder of its own";
    // Keeps the table in step with the catalogues, with one case per item.
    EXPECT_EQ(std::size(kFixedItems), 63u);
}

// BuildItem zeroes the state and clears rows 1..512 before the builder runs, so every item starts
// from the same point.
TEST(FixedPaletteCatalogue, EveryItemBuildsItsTitleSizeCountAndEntries) {
    for (const auto& item : kFixedItems) {
        SCOPED_TRACE("item " + std::to_string(item.ItemId));
        BuildItem(item.ItemId);
        EXPECT_EQ(State.PaletteTitle, item.Title);
        EXPECT_EQ(State.NativeWidth, item.Width);
        EXPECT_EQ(State.NativeHeight, item.Height);
        EXPECT_EQ(State.PaletteCount, item.Count);
        EXPECT_EQ(EntryAt(1), item.First);
        EXPECT_EQ(EntryAt(item.Middle), item.MiddleColour);
        EXPECT_EQ(EntryAt(item.Count), item.Last);
    }
}

// A builder writes the title, the size, N and columns 1..3 of rows 1..N, and nothing
// else; it reads nothing, so it gives the same palette whatever was there before.
TEST(FixedPaletteCatalogue, BuildersWriteOnlyRowsOneToNAndIgnoreEarlierState) {
    // 77777 lies outside 0..255, so a cell still holding it was not written by the builder.
    constexpr std::int64_t kMark = 77777;
    for (const auto& item : kFixedItems) {
        SCOPED_TRACE("item " + std::to_string(item.ItemId));
        ZeroProgramState();
        for (auto& row : State.PaletteTable) row = {kMark, kMark, kMark, kMark};
        State.PaletteTitle = "previous";
        State.NativeWidth = 5;
        State.NativeHeight = 6;
        State.PaletteCount = 1000;
        // These fields get nonzero values that the zeroed rerun below does not have, so the
        // matching rows show the builder did not depend on them.
        State.LoopI = 3;
        State.CpcMode = 2;
        State.AmigaAga = 1;
        // Calls the builder directly rather than through BuildItem, so the marked table and the
        // stale fields stay in place.
        FindBuilder(item.ItemId)();
        ASSERT_EQ(State.PaletteCount, item.Count);
        std::vector<Colour> first;
        for (std::int64_t i = 1; i <= item.Count; ++i) {
            first.push_back(EntryAt(i));
            // Written rows must lie in 0..255 in all three colour columns, which also shows that
            // none of them kept the marker.
            for (int c = 1; c <= 3; ++c) ASSERT_GE(State.PaletteTable[i][c], 0);
            for (int c = 1; c <= 3; ++c) ASSERT_LE(State.PaletteTable[i][c], 255);
        }
        // Checks column 0 over rows 0 to 1024, row 0 included, and then the three colour columns
        // of row 0.
        for (std::int64_t i = 0; i <= 1024; ++i) EXPECT_EQ(State.PaletteTable[i][0], kMark) << "column 0, row " << i;
        EXPECT_EQ(EntryAt(0), (Colour{kMark, kMark, kMark}));
        // An ASSERT stops this item at the first row above N that lost its marker.
        for (std::int64_t i = item.Count + 1; i <= 1024; ++i)
            ASSERT_EQ(EntryAt(i), (Colour{kMark, kMark, kMark})) << "row " << i;

        // Again from a zeroed table: the same palette.
        BuildItem(item.ItemId);
        // The rerun starts from zeroed and cleared rows, yet rows 1..N must match the run over
        // marked state entry for entry.
        EXPECT_EQ(State.PaletteTitle, item.Title);
        for (std::int64_t i = 1; i <= item.Count; ++i) ASSERT_EQ(EntryAt(i), first[i - 1]) << "entry " << i;
    }
}

}  // namespace
