// The video-mode palettes: the 512-colour lattice, the mode builder and its selector
// precedence, the 3-3-2 table, Amiga, Sam Coupé and MSX2.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "palette_checks.h"
#include "palettes/catalogue.h"
#include "palettes/modes/lattice.h"

namespace {

// The eight lattice levels are 255k/7 under integer division: k=2 gives 510/7 = 72, k=4 gives 145.
const std::set<Int> kLatticeLevels = {0, 36, 72, 109, 145, 182, 218, 255};

// Entries 1..512 hold the lattice.
void ExpectLatticeStored() {
    // The loop below reads all 512 rows, so the count must match before any entry is compared.
    ASSERT_EQ(State.PaletteCount, 512);
    for (Int e = 1; e <= 512; ++e) {
        const Int k = e - 1;
        // Green is the most significant digit, then red, then blue. Example: entry 57 gives k=56,
        // g=0, r=7, b=0, i.e. (255, 0, 0).
        const Int g = k / 64, r = (k / 8) % 8, b = k % 8;
        const Rgb want = {255 * r / 7, 255 * g / 7, 255 * b / 7};
        ASSERT_EQ(Entry(e), want) << "entry " << e;
    }
}

// Entries 1..256 hold the 3-3-2 table: entry 32 r + 4 g + b + 1 = (36 r, 36 g, 85 b).
void ExpectEightBitLatticeStored() {
    // Red and green step by 36 up to 252, and blue steps by 85 up to 255. Example: entry 100 is
    // r=3, g=0, b=3 and gives (108, 0, 255).
    for (Int r = 0; r <= 7; ++r)
        for (Int g = 0; g <= 7; ++g)
            for (Int b = 0; b <= 3; ++b)
                ASSERT_EQ(Entry(32 * r + 4 * g + b + 1), (Rgb{36 * r, 36 * g, 85 * b}));
}

}  // namespace

// ---- Lattice ----

TEST(NineBitLattice, StoredTableFollowsTheEntryRule) {
    // StoreNineBitLattice writes only the table and the count. The title and size are preset to
    // values it would never produce, so any write to them shows.
    ResetWithSentinelPalette();
    State.PaletteTitle = "before";
    State.NativeWidth = 11;
    State.NativeHeight = 22;
    StoreNineBitLattice();
    ExpectLatticeStored();
    ExpectOnlyRowsWritten(512);
    EXPECT_EQ(State.PaletteTitle, "before");
    EXPECT_EQ(State.NativeWidth, 11);
    EXPECT_EQ(State.NativeHeight, 22);

    // All 512 entries must differ, each channel must use all eight levels, and each level must
    // appear in exactly 512/8 = 64 entries.
    EXPECT_EQ(DistinctEntries(1, 512), 512u);
    for (int c = 1; c <= 3; ++c) {
        EXPECT_EQ(ChannelValues(c, 512), kLatticeLevels);
        std::map<Int, int> perLevel;
        for (Int e = 1; e <= 512; ++e) ++perLevel[State.PaletteTable[e][c]];
        for (const auto& [level, n] : perLevel) EXPECT_EQ(n, 64) << "channel " << c << " level " << level;
    }
    // 73 = 64+8+1 adds one level to every channel, so entry 73k+1 is the grey at level k. Example:
    // entry 74 is (36, 36, 36).
    for (Int k = 0; k <= 7; ++k) {
        const Int v = 255 * k / 7;
        EXPECT_EQ(Entry(73 * k + 1), (Rgb{v, v, v}));
    }
    // Corner and edge entries that fix the digit order, e.g. 449 = 7*64+1 is pure green and 505 =
    // 7*64+7*8+1 is yellow.
    const std::map<Int, Rgb> telling = {
        {1, {0, 0, 0}},        {2, {0, 0, 36}},     {8, {0, 0, 255}},       {9, {36, 0, 0}},
        {57, {255, 0, 0}},     {64, {255, 0, 255}}, {65, {0, 36, 0}},       {74, {36, 36, 36}},
        {220, {109, 109, 109}}, {449, {0, 255, 0}}, {456, {0, 255, 255}},   {505, {255, 255, 0}},
        {512, {255, 255, 255}}};
    for (const auto& [e, rgb] : telling) EXPECT_EQ(Entry(e), rgb) << "entry " << e;
}

// The lattice accessors must agree with the stored table: every entry round-trips through
// NineBitLatticeColor and NineBitLatticeEntryOf, and NineBitLatticeLevel and
// NineBitLatticeLevelIndex are inverses for k 0..7.
TEST(NineBitLattice, AccessorsAgreeWithTheStoredTable) {
    ResetWithSentinelPalette();
    StoreNineBitLattice();
    for (int e = 1; e <= kNineBitLatticeSize; ++e) {
        const LatticeRgb c = NineBitLatticeColor(e);
        ASSERT_EQ(Entry(e), (Rgb{c.Red, c.Green, c.Blue})) << "entry " << e;
        ASSERT_EQ(NineBitLatticeEntryOf(c.Red, c.Green, c.Blue), e);
    }
    for (int k = 0; k <= 7; ++k) EXPECT_EQ(NineBitLatticeLevelIndex(NineBitLatticeLevel(k)), k);
    // NineBitLatticeEntry takes level indices in red, green, blue order, yet green is the most
    // significant digit: red 7 gives 57, green 7 gives 449.
    EXPECT_EQ(NineBitLatticeEntry(7, 0, 0), 57);
    EXPECT_EQ(NineBitLatticeEntry(0, 7, 0), 449);
    // Values between the levels are not on the lattice; entries outside 1..512 read black.
    for (Int off : {73, 146, 219, 108, 144, 180, 216, 256, -1}) {
        EXPECT_EQ(NineBitLatticeLevelIndex(off), -1) << off;
        EXPECT_EQ(NineBitLatticeEntryOf(off, 0, 0), 0) << off;
    }
    EXPECT_EQ(NineBitLatticeColor(0), (LatticeRgb{0, 0, 0}));
    EXPECT_EQ(NineBitLatticeColor(513), (LatticeRgb{0, 0, 0}));
}

// ---- Mode palette builder ----

TEST(ModePalette, ResultPerItemSelectors) {
    // One combination of the four selectors with the title, size and table that BuildModePalette
    // must produce for it.
    struct ModeCase {
        Byte RgbBits;
        Byte Compensated;
        Byte Msx2;
        Byte AtariSt;
        const char* Title;
        Int Width;
        Int Height;
        bool EightBit;
    };
    // Worked precedence: {12, 1, 6, 2} has RgbBitsMode 12, which wins over MSX2 mode 6 and Atari
    // ST mode 2, giving "12 bit (4-4-4)" with the full lattice.
    const ModeCase cases[] = {
        {0, 0, 0, 1, "Atari ST (Low)", 320, 200, false},
        {0, 0, 0, 2, "Atari ST (Medium)", 640, 200, false},
        {0, 0, 0, 3, "Atari ST (full)", 320, 200, false},
        {0, 0, 5, 0, "MSX2 Mode 5", 256, 212, false},
        {0, 0, 6, 0, "MSX2 Mode 6", 512, 212, false},
        {0, 0, 7, 0, "MSX2 Mode 7", 512, 212, false},
        {8, 0, 0, 0, "8 bit (3-3-2) standard", 1024, 768, true},
        {8, 1, 0, 0, "8 bit (3-3-2) compensated", 1024, 768, true},
        {12, 0, 0, 0, "12 bit (4-4-4)", 1024, 768, false},
        {15, 1, 0, 0, "15 bit (5-5-5)", 1024, 768, false},
        {16, 0, 0, 0, "16 bit (5-6-5)", 1024, 768, false},
        // Precedence: RgbBitsMode, then Msx2Mode, then AtariStMode.
        {8, 0, 5, 1, "8 bit (3-3-2) standard", 1024, 768, true},
        {12, 1, 6, 2, "12 bit (4-4-4)", 1024, 768, false},
        {16, 0, 7, 3, "16 bit (5-6-5)", 1024, 768, false},
        {0, 0, 6, 2, "MSX2 Mode 6", 512, 212, false},
        {0, 1, 5, 1, "MSX2 Mode 5", 256, 212, false},
        {0, 1, 7, 3, "MSX2 Mode 7", 512, 212, false},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(std::string(c.Title) + " from selectors " + std::to_string(c.RgbBits) + "/" +
                     std::to_string(c.Compensated) + "/" + std::to_string(c.Msx2) + "/" +
                     std::to_string(c.AtariSt));
        ResetWithSentinelPalette();
        State.RgbBitsMode = c.RgbBits;
        State.Compensated332 = c.Compensated;
        State.Msx2Mode = c.Msx2;
        State.AtariStMode = c.AtariSt;
        BuildModePalette();
        EXPECT_EQ(State.PaletteTitle, c.Title);
        EXPECT_EQ(State.NativeWidth, c.Width);
        EXPECT_EQ(State.NativeHeight, c.Height);
        // PaletteCount is 512 even when only the 256-entry 3-3-2 table is written.
        EXPECT_EQ(State.PaletteCount, 512);
        if (c.EightBit) {
            ExpectEightBitLatticeStored();
            ExpectOnlyRowsWritten(256);  // 257..512 are left as they were
        } else {
            ExpectLatticeStored();
            ExpectOnlyRowsWritten(512);
        }
        // The builder changes no selector.
        EXPECT_EQ(State.RgbBitsMode, c.RgbBits);
        EXPECT_EQ(State.Compensated332, c.Compensated);
        EXPECT_EQ(State.Msx2Mode, c.Msx2);
        EXPECT_EQ(State.AtariStMode, c.AtariSt);
    }
}

// Starting from zero instead of the sentinel lets the test require rows 257..512 to read black
// after an 8-bit build.
TEST(ModePalette, EightBitTableTellingRowsAndValues) {
    ZeroProgramState();  // rows 257..512 at zero, as after the dispatch's clearing
    State.RgbBitsMode = 8;
    BuildModePalette();
    const std::map<Int, Rgb> telling = {
        {1, {0, 0, 0}},     {2, {0, 0, 85}},    {4, {0, 0, 255}},     {5, {0, 36, 0}},
        {29, {0, 252, 0}},  {33, {36, 0, 0}},   {100, {108, 0, 255}}, {129, {144, 0, 0}},
        {225, {252, 0, 0}}, {253, {252, 252, 0}}, {256, {252, 252, 255}}};
    for (const auto& [e, rgb] : telling) EXPECT_EQ(Entry(e), rgb) << "entry " << e;
    for (Int e = 257; e <= 512; ++e) ASSERT_EQ(Entry(e), (Rgb{0, 0, 0})) << "entry " << e;
    const std::set<Int> redGreen = {0, 36, 72, 108, 144, 180, 216, 252};
    EXPECT_EQ(ChannelValues(1, 256), redGreen);
    EXPECT_EQ(ChannelValues(2, 256), redGreen);
    EXPECT_EQ(ChannelValues(3, 256), (std::set<Int>{0, 85, 170, 255}));
    // 8*8*4 = 256 combinations, all different.
    EXPECT_EQ(DistinctEntries(1, 256), 256u);
}

// Selector values with no matching mode leave the title alone. The size is also left alone, except
// with RgbBitsMode 8. The count is still 512 and a table is still stored.
TEST(ModePalette, UnusedSelectorValuesKeepThePreviousTitleAndSize) {
    struct OddCase {
        Byte RgbBits;
        Byte Compensated;
        Byte Msx2;
        Byte AtariSt;
        bool SizeSet;  // only with RgbBitsMode 8 is the size set without a title
        bool EightBit;
    };
    const OddCase cases[] = {
        {0, 0, 1, 1, false, false},  // Msx2Mode 1: AtariStMode is not read
        {0, 0, 0, 0, false, false},  // all selectors 0
        {0, 0, 0, 4, false, false},
        {9, 0, 5, 1, false, false},  // RgbBitsMode 9: the others are not read
        {8, 2, 0, 0, true, true},    // Compensated332 2: no title, but 1024 by 768
    };
    for (const OddCase& c : cases) {
        SCOPED_TRACE("selectors " + std::to_string(c.RgbBits) + "/" + std::to_string(c.Compensated) + "/" +
                     std::to_string(c.Msx2) + "/" + std::to_string(c.AtariSt));
        ResetWithSentinelPalette();
        State.PaletteTitle = "previous";
        State.NativeWidth = 33;
        State.NativeHeight = 44;
        State.RgbBitsMode = c.RgbBits;
        State.Compensated332 = c.Compensated;
        State.Msx2Mode = c.Msx2;
        State.AtariStMode = c.AtariSt;
        BuildModePalette();
        EXPECT_EQ(State.PaletteTitle, "previous");
        // 1024 by 768 is expected only for the RgbBitsMode 8 case; every other case keeps the
        // preset 33 by 44.
        EXPECT_EQ(State.NativeWidth, c.SizeSet ? 1024 : 33);
        EXPECT_EQ(State.NativeHeight, c.SizeSet ? 768 : 44);
        EXPECT_EQ(State.PaletteCount, 512);
        // Only RgbBitsMode 8 stores the 3-3-2 table; every other combination here stores the
        // lattice.
        if (c.EightBit) ExpectEightBitLatticeStored();
        else ExpectLatticeStored();
    }
}

// ---- Amiga ----

TEST(AmigaPalette, VariantDecidesTitleAndSizeOnly) {
    // AmigaAga 0 selects ECS and any nonzero value, such as 5, selects AGA. The table is the full
    // lattice in every case, and the selector is left unchanged.
    struct AmigaCase {
        Byte Aga;
        const char* Title;
        Int Width;
        Int Height;
    };
    const AmigaCase cases[] = {{0, "Amiga 500 ECS", 1280, 256},
                               {1, "Amiga 1200 AGA", 640, 480},
                               {5, "Amiga 1200 AGA", 640, 480}};
    for (const AmigaCase& c : cases) {
        SCOPED_TRACE("AmigaAga " + std::to_string(c.Aga));
        ResetWithSentinelPalette();
        State.AmigaAga = c.Aga;
        BuildAmigaPalette();
        EXPECT_EQ(State.PaletteTitle, c.Title);
        EXPECT_EQ(State.NativeWidth, c.Width);
        EXPECT_EQ(State.NativeHeight, c.Height);
        ExpectLatticeStored();
        ExpectOnlyRowsWritten(512);
        EXPECT_EQ(State.AmigaAga, c.Aga);
    }
}

// ---- Sam Coupé ----

TEST(SamCoupePalette, BothBuildersStoreTheSameTableWithTheirWidths) {
    // mode3 0 runs BuildSamCoupePalette (width 256) and 1 runs BuildSamCoupeMode3Palette (width
    // 512). The table must be identical, and neither builder may write the title.
    for (int mode3 = 0; mode3 <= 1; ++mode3) {
        SCOPED_TRACE(mode3 ? "Mode 3" : "full / Mode 4");
        ResetWithSentinelPalette();
        State.PaletteTitle = "Sam Coupé Mode 4";
        if (mode3) BuildSamCoupeMode3Palette();
        else BuildSamCoupePalette();
        EXPECT_EQ(State.PaletteTitle, "Sam Coupé Mode 4");  // the caller's title stays
        EXPECT_EQ(State.NativeWidth, mode3 ? 512 : 256);
        EXPECT_EQ(State.NativeHeight, 192);
        ASSERT_EQ(State.PaletteCount, 128);
        ExpectOnlyRowsWritten(128);

        const std::map<Int, Rgb> telling = {
            {1, {0, 0, 0}},       {2, {0, 0, 73}},       {3, {73, 0, 0}},     {5, {0, 73, 0}},
            {9, {36, 36, 36}},    {17, {0, 0, 146}},     {18, {0, 0, 219}},   {26, {36, 36, 255}},
            {33, {146, 0, 0}},    {40, {219, 73, 73}},   {65, {0, 146, 0}},   {100, {219, 146, 73}},
            {121, {182, 182, 182}}, {128, {255, 255, 255}}};
        for (const auto& [e, rgb] : telling) EXPECT_EQ(Entry(e), rgb) << "entry " << e;

        // Bit 3 of e-1 picks the level set. Example: entry 9 has 8 set, so it uses bright levels
        // (36, 36, 36); entry 40 has 39 = 32+4+2+1 with bit 3 clear, so it uses dim levels (219,
        // 73, 73).
        const std::set<Int> bright = {36, 109, 182, 255}, dim = {0, 73, 146, 219};
        for (Int e = 1; e <= 128; ++e) {
            const std::set<Int>& allowed = ((e - 1) & 8) ? bright : dim;
            for (int c = 1; c <= 3; ++c)
                ASSERT_TRUE(allowed.count(State.PaletteTable[e][c])) << "entry " << e << " channel " << c;
        }
        // The two sets together give all eight rounded levels on every channel, and all 128
        // entries differ.
        EXPECT_EQ(DistinctEntries(1, 128), 128u);
        for (int c = 1; c <= 3; ++c)
            EXPECT_EQ(ChannelValues(c, 128), (std::set<Int>{0, 36, 73, 109, 146, 182, 219, 255}));
    }
}

// ---- MSX2 ----

TEST(Msx2Palette, TitleSizeAndTable) {
    // With Msx2Mode 0, the builder still sets the plain "MSX2" title and the 256 by 212 size.
    ResetWithSentinelPalette();
    State.Msx2Mode = 0;
    BuildMsx2Palette();
    EXPECT_EQ(State.PaletteTitle, "MSX2");
    EXPECT_EQ(State.NativeWidth, 256);
    EXPECT_EQ(State.NativeHeight, 212);
    ASSERT_EQ(State.PaletteCount, 256);
    ExpectOnlyRowsWritten(256);

    const std::map<Int, Rgb> telling = {
        {1, {0, 0, 0}},      {2, {0, 36, 0}},    {8, {0, 255, 0}},       {9, {0, 0, 85}},
        {32, {0, 255, 255}}, {33, {36, 0, 0}},   {97, {109, 0, 0}},      {129, {150, 0, 0}},
        {165, {178, 150, 0}}, {200, {219, 255, 0}}, {225, {255, 0, 0}}, {256, {255, 255, 255}}};
    for (const auto& [e, rgb] : telling) EXPECT_EQ(Entry(e), rgb) << "entry " << e;

    // These levels use 150 and 178 where the 9-bit lattice uses 145 and 182.
    const Int levels[8] = {0, 36, 73, 109, 150, 178, 219, 255};
    // For c = entry-1: red is levels[c>>5], green is levels[c&7], and blue is 85 times bits 3..4.
    // Example: c=164 gives red levels[5] = 178, green levels[4] = 150 and blue 0, i.e. entry 165 =
    // (178, 150, 0).
    for (Int c = 0; c < 256; ++c)
        ASSERT_EQ(Entry(c + 1), (Rgb{levels[c >> 5], levels[c & 7], 85 * ((c >> 3) & 3)})) << "entry " << c + 1;
    const std::set<Int> redGreen(std::begin(levels), std::end(levels));
    EXPECT_EQ(ChannelValues(1, 256), redGreen);
    EXPECT_EQ(ChannelValues(2, 256), redGreen);
    EXPECT_EQ(ChannelValues(3, 256), (std::set<Int>{0, 85, 170, 255}));
    EXPECT_EQ(DistinctEntries(1, 256), 256u);
}

// A leftover Msx2Mode of 6 must not produce "MSX2 Mode 6" or the 512 width. The builder must also
// leave the selector at 6.
TEST(Msx2Palette, TitleDoesNotDependOnAStaleScreenMode) {
    ResetWithSentinelPalette();
    State.PaletteTitle = "previous";
    State.Msx2Mode = 6;
    BuildMsx2Palette();
    EXPECT_EQ(State.PaletteTitle, "MSX2");
    EXPECT_EQ(State.NativeWidth, 256);
    EXPECT_EQ(State.NativeHeight, 212);
    EXPECT_EQ(State.Msx2Mode, 6);
}
