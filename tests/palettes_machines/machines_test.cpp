// The computer, console and graphics-card palettes: catalogue, titles, native sizes,
// counts, entries, and what the builders leave alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "palette_checks.h"
#include "palettes/catalogue.h"
#include "palettes/machines/machine_builders.h"

namespace {

// One expected result per catalogue item: the title and native size the builder sets, the
// PaletteCount it stores, how many different colours entries 1..Count hold, and three sample
// entries (entry 1, entry MiddleIndex, and entry Count as Last). DistinctCount is below Count
// where a colour is stored twice, e.g. ZX Spectrum stores 16 entries but only 15 differ because
// black sits at entries 1 and 9.
struct MachineCase {
    Int ItemId;
    const char* Title;
    Int Width;
    Int Height;
    Int Count;
    Int DistinctCount;
    Rgb First;
    Int MiddleIndex;
    Rgb Middle;
    Rgb Last;
};

// Every fixed machine item of the menu.
const MachineCase kMachineCases[] = {
    {3, "Commodore VIC-20", 176, 184, 16, 16, {0, 0, 0}, 9, {170, 116, 73}, {255, 255, 178}},
    {5, "Atari XE/XL", 80, 192, 256, 256, {0, 0, 0}, 129, {11, 7, 121}, {255, 218, 150}},
    {6, "Spectrum 256-Colors Emulator", 256, 192, 256, 256, {0, 0, 0}, 225, {255, 0, 0}, {255, 255, 255}},
    {8, "Commodore 64/128", 160, 200, 16, 16, {0, 0, 0}, 9, {112, 78, 32}, {150, 150, 150}},
    {9, "Commodore C-16 & Plus/4", 320, 200, 121, 118, {32, 32, 32}, 61, {159, 159, 159}, {0, 0, 0}},
    {10, "Apple II", 140, 192, 16, 15, {0, 0, 0}, 9, {81, 92, 15}, {255, 255, 255}},
    {11, "Sharp MZ-800", 320, 200, 16, 16, {0, 0, 0}, 9, {132, 132, 132}, {255, 255, 255}},
    {12, "MSX Original", 256, 192, 15, 15, {0, 0, 0}, 8, {219, 101, 89}, {255, 255, 255}},
    {13, "ZX Spectrum", 256, 192, 16, 15, {0, 0, 0}, 8, {192, 192, 192}, {255, 255, 255}},
    {40, "Atari 2600 (NTSC)", 192, 160, 128, 127, {0, 0, 0}, 65, {0, 0, 136}, {252, 224, 140}},
    {41, "Apple Macintosh II 1987", 512, 384, 16, 16, {0, 0, 0}, 9, {0, 153, 255}, {255, 255, 255}},
    {42, "Acorn Archimedes RISC OS", 800, 600, 16, 16, {0, 0, 0}, 9, {0, 187, 255}, {0, 68, 153}},
    {43, "BBC Micro", 320, 256, 16, 16, {0, 0, 0}, 9, {0, 46, 255}, {255, 255, 255}},
    {44, "IBM CGA (NTSC)", 320, 200, 16, 16, {0, 0, 0}, 9, {72, 72, 72}, {255, 255, 255}},
    {45, "Intellivision", 159, 96, 16, 16, {0, 0, 0}, 9, {84, 84, 84}, {252, 252, 252}},
    {46, "NES", 256, 240, 51, 51, {0, 0, 0}, 26, {248, 163, 192}, {255, 255, 255}},
    {47, "Sega Master System", 256, 192, 64, 64, {0, 0, 0}, 22, {85, 85, 85}, {255, 255, 255}},
    {48, "Thomson Computers", 320, 200, 16, 16, {0, 0, 0}, 9, {238, 187, 0}, {187, 187, 187}},
    {63, "Game Boy", 160, 144, 16, 12, {230, 214, 156}, 9, {24, 48, 48}, {32, 70, 49}},
    {81, "Mattel Aquarius", 80, 72, 16, 16, {0, 0, 0}, 9, {192, 192, 192}, {48, 48, 48}},
    {84, "IBM EGA", 640, 350, 64, 64, {0, 0, 0}, 21, {170, 85, 0}, {255, 255, 255}},
    {98, "IBM VGA", 320, 200, 246, 246, {0, 0, 0}, 55, {124, 124, 252}, {44, 48, 64}},
    {230, "iOS 7 icons", 744, 1392, 46, 46, {255, 41, 104}, 24, {13, 212, 64}, {252, 91, 196}},
};

// Linear search of MachineCatalogue that returns the Build of the first entry with this item id,
// or nullptr when no entry has it; the tests rely on nullptr to show that an item is absent from
// the catalogue.
PaletteBuilder CatalogueBuilder(Int itemId) {
    for (const CatalogueEntry& e : MachineCatalogue())
        if (e.ItemId == itemId) return e.Build;
    return nullptr;
}

// Runs the item's builder on a clean state with a sentinel-filled palette.
void RunItem(Int itemId) {
    // The builder is looked up before the state is reset, so an unknown item fails here without
    // running anything.
    PaletteBuilder build = CatalogueBuilder(itemId);
    ASSERT_NE(build, nullptr) << "item " << itemId;
    // Resetting before every build keeps each result independent of the previous item, and leaves
    // the sentinel in every cell the builder does not write.
    ResetWithSentinelPalette();
    build();
}

}  // namespace

// Checks the catalogue as a set: the ids must match the expected list in any order, every entry
// must have a builder, and no two entries may point at the same builder.
TEST(MachineCatalogue, HoldsExactlyTheFixedMachineItems) {
    std::vector<Int> ids;
    std::vector<PaletteBuilder> builders;
    for (const CatalogueEntry& e : MachineCatalogue()) {
        ids.push_back(e.ItemId);
        builders.push_back(e.Build);
        EXPECT_NE(e.Build, nullptr) << "item " << e.ItemId;
    }
    std::vector<Int> expected = {3,  5,  6,  8,  9,  10, 11, 12, 13, 40, 41, 42,
                                 43, 44, 45, 46, 47, 48, 63, 81, 84, 98, 230};
    // Sorting removes any dependence on the order in which MachineCatalogue lists its entries.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, expected);
    // After sorting, equal builder pointers sit next to each other, so adjacent_find returns end
    // only when every builder is different.
    std::sort(builders.begin(), builders.end());
    EXPECT_EQ(std::adjacent_find(builders.begin(), builders.end()), builders.end())
        << "two items share one builder";
    // The Amstrad CPC items go through BuildAmstradCpcPalette, never through the catalogue.
    for (Int cpc : {14, 242, 243, 244}) EXPECT_EQ(CatalogueBuilder(cpc), nullptr);
}

// Runs every case in kMachineCases on a clean sentinel state and checks the whole visible result
// of its builder, including that nothing outside rows 1..Count was touched.
TEST(MachinePalettes, TitleSizeCountAndEntriesPerItem) {
    for (const MachineCase& c : kMachineCases) {
        SCOPED_TRACE("item " + std::to_string(c.ItemId));
        RunItem(c.ItemId);
        EXPECT_EQ(State.PaletteTitle, c.Title);
        EXPECT_EQ(State.NativeWidth, c.Width);
        EXPECT_EQ(State.NativeHeight, c.Height);
        // ASSERT rather than EXPECT, because the checks below index entries up to c.Count, which
        // is only meaningful when the stored count matches.
        ASSERT_EQ(State.PaletteCount, c.Count);
        EXPECT_EQ(Entry(1), c.First);
        EXPECT_EQ(Entry(c.MiddleIndex), c.Middle);
        EXPECT_EQ(Entry(c.Count), c.Last);
        // Worked example: Game Boy stores 16 entries, but entries 5..8 repeat entries 3, 2, 4 and
        // 1, so 12 colours differ.
        EXPECT_EQ(DistinctEntries(1, c.Count), static_cast<std::size_t>(c.DistinctCount));
        ExpectChannelsInRange(c.Count);
        // Row 0, column 0 and every row above Count must still hold the sentinel.
        ExpectOnlyRowsWritten(c.Count);
    }
}

// A fixed machine palette must not depend on anything left by an earlier build or on any selector:
// the entries from a clean run are compared with a run made after another palette and odd
// settings.
TEST(MachinePalettes, SameResultWhateverStateCameBefore) {
    for (const MachineCase& c : kMachineCases) {
        SCOPED_TRACE("item " + std::to_string(c.ItemId));
        RunItem(c.ItemId);
        std::vector<Rgb> clean;
        for (Int i = 1; i <= c.Count; ++i) clean.push_back(Entry(i));

        // Another palette, odd selectors and settings, then the same builder again.
        ResetWithSentinelPalette();
        // The VGA palette fills rows 1..246, so an entry that the item's builder failed to write
        // would show a VGA colour instead of the clean value.
        BuildVgaPalette();
        // These selectors are read by the CPC, Atari ST, MSX2, mode, Amiga and other builders;
        // none of them may change a fixed machine palette.
        State.CpcMode = 2;
        State.AtariStMode = 2;
        State.Msx2Mode = 6;
        State.RgbBitsMode = 8;
        State.AmigaAga = 1;
        State.SwapMode = 4;
        State.ContrastLevel = 81;
        CatalogueBuilder(c.ItemId)();
        EXPECT_EQ(State.PaletteTitle, c.Title);
        EXPECT_EQ(State.NativeWidth, c.Width);
        EXPECT_EQ(State.PaletteCount, c.Count);
        // ASSERT stops at the first differing entry, so one shifted table reports one failure
        // instead of hundreds.
        for (Int i = 1; i <= c.Count; ++i) ASSERT_EQ(Entry(i), clean[i - 1]) << "entry " << i;
    }
}

// Colours that a table lists twice must be kept as two separate entries with the same value, not
// merged; this is why Count exceeds DistinctCount in kMachineCases.
TEST(MachinePalettes, NamedDuplicatesStaySeparateEntries) {
    struct Dup {
        Int ItemId;
        Int A;
        Int B;
        Rgb Colour;
    };
    // Each row gives an item, two entry numbers, and the colour both entries must hold.
    const Dup dups[] = {
        {13, 1, 9, {0, 0, 0}},            // ZX Spectrum: black twice
        {10, 6, 11, {146, 146, 146}},     // Apple II: the same grey twice
        {63, 5, 3, {123, 113, 98}},       // Game Boy: entries 5..8 repeat 3, 2, 4, 1
        {63, 6, 2, {180, 165, 106}},
        {63, 7, 4, {57, 56, 41}},
        {63, 8, 1, {230, 214, 156}},
        {40, 24, 127, {232, 204, 124}},   // Atari 2600
        {9, 107, 116, {194, 255, 255}},   // Commodore C-16 & Plus/4
        {9, 108, 115, {255, 224, 255}},
        {9, 111, 114, {225, 255, 178}},
    };
    for (const Dup& d : dups) {
        SCOPED_TRACE("item " + std::to_string(d.ItemId) + " entries " + std::to_string(d.A) + ", " +
                     std::to_string(d.B));
        RunItem(d.ItemId);
        EXPECT_EQ(Entry(d.A), d.Colour);
        EXPECT_EQ(Entry(d.B), d.Colour);
    }
}

// PaletteCount follows the stored table, not the number in the menu label: Apple II stores 16
// entries (15 distinct), NES 51, and IBM VGA 246.
TEST(MachinePalettes, LabelCountsThatDifferFromN) {
    // "Apple II 1977 (15)", "Nintendo Entertainment System (54)", "IBM VGA (256)".
    RunItem(10);
    EXPECT_EQ(State.PaletteCount, 16);
    RunItem(46);
    EXPECT_EQ(State.PaletteCount, 51);
    RunItem(98);
    EXPECT_EQ(State.PaletteCount, 246);
}

// Checks the named entries, then the whole rule: entry 8b+k+1, where b is the bright bit and k the
// 3-bit colour, has red from bit 1, green from bit 2 and blue from bit 0. Example: b=1, k=6 gives
// entry 15 with red and green at 255 and blue 0, i.e. (255, 255, 0).
TEST(MachinePalettes, ZxSpectrumFollowsItsBitRule) {
    RunItem(13);
    const std::map<Int, Rgb> named = {{1, {0, 0, 0}},       {2, {0, 0, 192}},     {3, {192, 0, 0}},
                                      {5, {0, 192, 0}},     {8, {192, 192, 192}}, {9, {0, 0, 0}},
                                      {10, {0, 0, 255}},    {15, {255, 255, 0}},  {16, {255, 255, 255}}};
    for (const auto& [i, rgb] : named) EXPECT_EQ(Entry(i), rgb) << "entry " << i;
    for (Int b = 0; b <= 1; ++b)
        for (Int k = 0; k <= 7; ++k) {
            // Normal colours use level 192 and bright colours 255, so black (k=0) appears in both
            // halves, at entries 1 and 9.
            const Int l = b ? 255 : 192;
            EXPECT_EQ(Entry(8 * b + k + 1), (Rgb{(k & 2) ? l : 0, (k & 4) ? l : 0, (k & 1) ? l : 0}));
        }
}

// Archimedes entry 1 is black and entries 2..8 are a grey ramp in steps of 34. Game Boy and iOS 7
// icons must hold no pure black at any of their entries.
TEST(MachinePalettes, ArchimedesGreyRampAndPalettesWithoutBlack) {
    RunItem(42);
    EXPECT_EQ(Entry(1), (Rgb{0, 0, 0}));
    for (Int i = 2; i <= 8; ++i) {
        // Worked numbers: i=2 gives 51, i=3 gives 85, and i=8 gives 51 + 34*6 = 255.
        const Int g = 51 + 34 * (i - 2);
        EXPECT_EQ(Entry(i), (Rgb{g, g, g})) << "entry " << i;
    }
    for (Int item : {63, 230}) {
        RunItem(item);
        // The loop bound is whatever count the builder stored, so it covers every entry of each
        // palette.
        for (Int i = 1; i <= State.PaletteCount; ++i)
            EXPECT_NE(Entry(i), (Rgb{0, 0, 0})) << "item " << item << " entry " << i;
    }
}

// Sega Master System is a 4x4x4 cube with levels 85*n, red most significant: entry 16r+4g+b+1 is
// (85r, 85g, 85b), e.g. r=1, g=0, b=0 gives entry 17 = (85, 0, 0).
TEST(RuleBuiltPalettes, SegaMasterSystem) {
    RunItem(47);
    for (Int r = 0; r <= 3; ++r)
        for (Int g = 0; g <= 3; ++g)
            for (Int b = 0; b <= 3; ++b) EXPECT_EQ(Entry(16 * r + 4 * g + b + 1), (Rgb{85 * r, 85 * g, 85 * b}));
    // The same rule at the first step of each channel: entry 2 is b=1, entry 5 is g=1, and entry
    // 17 is r=1.
    EXPECT_EQ(Entry(2), (Rgb{0, 0, 85}));
    EXPECT_EQ(Entry(5), (Rgb{0, 85, 0}));
    EXPECT_EQ(Entry(17), (Rgb{85, 0, 0}));
}

// Spot-checks the EGA colour numbers at named entries, then requires every channel of the 64
// entries to use exactly the four levels 0, 85, 170 and 255.
TEST(RuleBuiltPalettes, EgaColourNumbers) {
    RunItem(84);
    const std::map<Int, Rgb> named = {{2, {0, 0, 170}},  {7, {170, 170, 0}}, {9, {0, 0, 85}},
                                      {21, {170, 85, 0}}, {33, {85, 0, 0}},  {57, {85, 85, 85}},
                                      {64, {255, 255, 255}}};
    for (const auto& [i, rgb] : named) EXPECT_EQ(Entry(i), rgb) << "entry " << i;
    // Set equality means every one of the four levels occurs and no other value appears.
    for (int c = 1; c <= 3; ++c) EXPECT_EQ(ChannelValues(c, 64), (std::set<Int>{0, 85, 170, 255}));
}

// VGA entry 16 is near-white, entries 17..30 are a 14-step grey ramp, the named entries and ring
// samples fix the hue layout, and every channel of all 246 entries must be a multiple of 4 no
// higher than 252.
TEST(RuleBuiltPalettes, VgaBaseGreysAndRings) {
    RunItem(98);
    EXPECT_EQ(Entry(16), (Rgb{252, 252, 252}));
    const Int greys[] = {20, 32, 44, 56, 68, 80, 96, 112, 128, 144, 160, 180, 200, 224};
    // i runs 0..13, so this covers entries 17..30.
    for (Int i = 0; i < 14; ++i) EXPECT_EQ(Entry(17 + i), (Rgb{greys[i], greys[i], greys[i]}));
    const std::map<Int, Rgb> named = {{31, {0, 0, 252}},    {35, {252, 0, 252}}, {39, {252, 0, 0}},
                                      {55, {124, 124, 252}}, {246, {44, 48, 64}}};
    for (const auto& [i, rgb] : named) EXPECT_EQ(Entry(i), rgb) << "entry " << i;
    // Ring 4 (entries 103..126): lo 0, l1 28, l2 56, l3 84, hi 112; hue 13 is (hi, hi, lo).
    EXPECT_EQ(Entry(103 + 12), (Rgb{112, 112, 0}));
    // Offset 23, entry 126, is the last hue of ring 4: (lo, l1, hi) = (0, 28, 112).
    EXPECT_EQ(Entry(103 + 23), (Rgb{0, 28, 112}));
    for (Int i = 1; i <= 246; ++i)
        for (int c = 1; c <= 3; ++c) {
            ASSERT_EQ(State.PaletteTable[i][c] % 4, 0) << "entry " << i;
            ASSERT_LE(State.PaletteTable[i][c], 252) << "entry " << i;
        }
}

// The Spec256 layout is entry 32r + 8b + g + 1, with red and green on 8 levels and blue on 4.
// Example: entry 33 is r=1 and gives (36, 0, 0); entry 9 is b=1 and gives (0, 0, 85).
TEST(RuleBuiltPalettes, Spec256Levels) {
    RunItem(6);
    const std::map<Int, Rgb> named = {{2, {0, 36, 0}},   {8, {0, 255, 0}},   {9, {0, 0, 85}},
                                      {33, {36, 0, 0}},  {225, {255, 0, 0}}, {256, {255, 255, 255}}};
    for (const auto& [i, rgb] : named) EXPECT_EQ(Entry(i), rgb) << "entry " << i;
    // These levels are 255k/7 rounded (73, 146, 219), unlike the truncated 72, 145, 218 of the
    // 9-bit lattice.
    const std::set<Int> rg = {0, 36, 73, 109, 146, 182, 219, 255};
    EXPECT_EQ(ChannelValues(1, 256), rg);
    EXPECT_EQ(ChannelValues(2, 256), rg);
    EXPECT_EQ(ChannelValues(3, 256), (std::set<Int>{0, 85, 170, 255}));
}

// Atari 2600 holds 16 hues of 8 luminances at entry 8h+l. Within each hue, every step must raise
// the channel sum, every channel must be a multiple of 4 up to 252, and hue 0 (entries 1..8) must
// be grey.
TEST(HueLuminancePalettes, Atari2600RowsBrightenAndStayOnMultiplesOfFour) {
    RunItem(40);
    for (Int h = 0; h < 16; ++h)
        for (Int l = 1; l < 8; ++l) {
            const Rgb a = Entry(8 * h + l), b = Entry(8 * h + l + 1);
            // Only neighbours within one hue are compared; the last entry of a hue is never
            // compared with the first entry of the next.
            EXPECT_LT(a[0] + a[1] + a[2], b[0] + b[1] + b[2]) << "entry " << 8 * h + l + 1;
        }
    for (Int i = 1; i <= 128; ++i)
        for (int c = 1; c <= 3; ++c) {
            ASSERT_EQ(State.PaletteTable[i][c] % 4, 0) << "entry " << i;
            ASSERT_LE(State.PaletteTable[i][c], 252) << "entry " << i;
        }
    for (Int i = 1; i <= 8; ++i) {
        const Rgb e = Entry(i);
        EXPECT_TRUE(e[0] == e[1] && e[1] == e[2]) << "hue 0 is grey, entry " << i;
    }
}

// Atari XE/XL holds 16 hues of 16 luminances. Within each hue, the channel sum must rise at every
// step and red and blue must never fall; green may fall, but only at the two listed entries.
TEST(HueLuminancePalettes, AtariXeXlRowsBrightenWithTwoGreenDips) {
    RunItem(5);
    std::vector<Int> greenDips;
    for (Int h = 0; h < 16; ++h)
        for (Int l = 1; l < 16; ++l) {
            // i is the later entry of each pair, so l from 1 to 15 covers the steps 16h+1 to 16h+2
            // up to 16h+15 to 16h+16.
            const Int i = 16 * h + l + 1;
            const Rgb a = Entry(i - 1), b = Entry(i);
            EXPECT_LT(a[0] + a[1] + a[2], b[0] + b[1] + b[2]) << "entry " << i;
            EXPECT_LE(a[0], b[0]) << "entry " << i;
            EXPECT_LE(a[2], b[2]) << "entry " << i;
            if (b[1] < a[1]) greenDips.push_back(i);
        }
    // 67 is hue 4, step 2 (64+2+1); 158 is hue 9, step 13 (144+13+1).
    EXPECT_EQ(greenDips, (std::vector<Int>{67, 158}));
    // Entry 16 is the brightest step of hue 0.
    EXPECT_EQ(Entry(16), (Rgb{255, 255, 255}));
}

// C-16 rows are 15 entries long: the first entry of luminance rows 0..6 is grey, row 7 starts at
// entry 106 with a tinted colour, entry 120 is white, and black appears only once, as entry 121.
TEST(HueLuminancePalettes, C16RowsBeginWithGreyAndEndWithBlack) {
    RunItem(9);
    const Int greys[] = {32, 64, 96, 128, 159, 191, 223};
    // Entries 1, 16, 31, 46, 61, 76 and 91.
    for (Int l = 0; l < 7; ++l) EXPECT_EQ(Entry(15 * l + 1), (Rgb{greys[l], greys[l], greys[l]}));
    EXPECT_EQ(Entry(106), (Rgb{255, 232, 217}));
    EXPECT_EQ(Entry(120), (Rgb{255, 255, 255}));
    for (Int i = 1; i <= 120; ++i) EXPECT_NE(Entry(i), (Rgb{0, 0, 0})) << "entry " << i;
    EXPECT_EQ(Entry(121), (Rgb{0, 0, 0}));
}

// ---- Amstrad CPC ----

TEST(AmstradCpcPalette, TitleAndWidthFollowCpcMode) {
    // Each CPC mode selector with the title and width it must produce; the height is 200 for all
    // of them.
    struct ModeCase {
        Byte Mode;
        const char* Title;
        Int Width;
    };
    // Mode 3 comes first, so its entries become the reference the other modes are compared
    // against.
    const ModeCase modes[] = {{3, "Amstrad CPC (full)", 160},
                              {0, "Amstrad CPC Mode 0", 160},
                              {1, "Amstrad CPC Mode 1", 320},
                              {2, "Amstrad CPC Mode 2", 640}};
    std::vector<Rgb> reference;
    for (const ModeCase& m : modes) {
        SCOPED_TRACE("CpcMode " + std::to_string(m.Mode));
        ResetWithSentinelPalette();
        State.CpcMode = m.Mode;
        BuildAmstradCpcPalette();
        EXPECT_EQ(State.PaletteTitle, m.Title);
        EXPECT_EQ(State.NativeWidth, m.Width);
        EXPECT_EQ(State.NativeHeight, 200);
        ASSERT_EQ(State.PaletteCount, 27);
        // The builder reads CpcMode but must leave it as set.
        EXPECT_EQ(State.CpcMode, m.Mode);
        ExpectOnlyRowsWritten(27);
        std::vector<Rgb> entries;
        for (Int i = 1; i <= 27; ++i) entries.push_back(Entry(i));
        // Only the first mode fills the reference, so every later mode must store exactly the same
        // 27 colours; the mode changes only the title and the width.
        if (reference.empty()) reference = entries;
        EXPECT_EQ(entries, reference) << "all four modes store the same 27 entries";
    }
}

// The 27 CPC colours form a 3x3x3 cube with green most significant: entry 9g + 3r + b + 1.
// Example: entry 19 = (56, 253, 62) classifies as g=2, r=0, b=0, and 18+0+0+1 = 19.
TEST(AmstradCpcPalette, ThreeLevelCube) {
    ResetWithSentinelPalette();
    State.CpcMode = 3;
    BuildAmstradCpcPalette();
    EXPECT_EQ(Entry(1), (Rgb{0, 0, 0}));
    EXPECT_EQ(Entry(2), (Rgb{9, 5, 124}));
    EXPECT_EQ(Entry(14), (Rgb{128, 128, 128}));
    EXPECT_EQ(Entry(19), (Rgb{56, 253, 62}));
    EXPECT_EQ(Entry(27), (Rgb{255, 255, 255}));
    EXPECT_EQ(DistinctEntries(1, 27), 27u);
    // Classifies a channel into level 0 (up to 69), 1 (124..140) or 2 (248 and up); any value in
    // the gaps returns -1 and fails the ASSERT below.
    const auto level = [](Int v) -> Int {
        if (v <= 69) return 0;
        if (v >= 124 && v <= 140) return 1;
        if (v >= 248) return 2;
        return -1;
    };
    std::vector<Int> greys;
    for (Int i = 1; i <= 27; ++i) {
        const Rgb e = Entry(i);
        const Int r = level(e[0]), g = level(e[1]), b = level(e[2]);
        ASSERT_TRUE(r >= 0 && g >= 0 && b >= 0) << "entry " << i;
        EXPECT_EQ(9 * g + 3 * r + b + 1, i) << "entry " << i;
        if (e[0] == e[1] && e[1] == e[2]) greys.push_back(i);
    }
    // Equal channels on the cube's diagonal fall at 13k+1, i.e. entries 1, 14 and 27, and no other
    // entry may be grey.
    EXPECT_EQ(greys, (std::vector<Int>{1, 14, 27}));
}
