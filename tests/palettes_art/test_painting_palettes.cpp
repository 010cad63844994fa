/*
 * Checks the painting palettes of the Art menu against a table of every item: each build must set
 * the painter title, a native size of 1024 by 768, the count written at the end of its label, and
 * lattice colours in ascending order. Items are run through RunArtItem or a catalogue entry's
 * Build, mostly after ZeroProgramState, and the tests then read the shared State: PaletteTitle,
 * NativeWidth, NativeHeight, PaletteCount and the rows of PaletteTable. Further tests check which
 * rows a build leaves untouched, that a rerun gives the same rows whatever ran before, that the
 * catalogues hold exactly the expected ids, and that only two items share a palette.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "art_support.h"
#include "palettes/modes/lattice.h"

namespace {

// Holds one expected item: its menu id, its label, the painter title the build must set, the
// palette count, and the colours of row 1 and row Count.
struct PaintingCase {
    std::int64_t ItemId;
    const char* Label;
    const char* Title;
    Int Count;
    Rgb First;
    Rgb Last;
};

// Every painting item of the Art menu, in menu order within each painter.
const PaintingCase Paintings[] = {
    {280, "Mona Lisa 1503 (39)", "Da Vinci", 39, {0, 0, 0}, {255, 255, 255}},
    {281, "The Last Supper 1498 (62)", "Da Vinci", 62, {0, 0, 0}, {255, 255, 255}},
    {288, "Portrait of a Musician 1490 (45)", "Da Vinci", 45, {36, 0, 0}, {255, 255, 255}},
    {289, "Madonna Litta 1491 (59)", "Da Vinci", 59, {36, 0, 0}, {255, 218, 218}},
    {290, "Battle of Anghiari 1505 (50)", "Da Vinci", 50, {36, 0, 0}, {255, 255, 255}},
    {291, "Leda 1515 (52)", "Da Vinci", 52, {0, 0, 0}, {255, 255, 255}},
    {292, "Virgin of the Rocks 1486 (52)", "Da Vinci", 52, {0, 0, 0}, {255, 255, 255}},
    {268, "Self-Portrait 1658 (26)", "Rembrandt", 26, {36, 0, 0}, {255, 255, 255}},
    {282, "Tobit and Anna 1626 (59)", "Rembrandt", 59, {0, 0, 0}, {255, 255, 255}},
    {283, "Philosopher Reading 1631 (46)", "Rembrandt", 46, {0, 0, 0}, {255, 255, 255}},
    {284, "Lucretia 1664 (40)", "Rembrandt", 40, {0, 0, 0}, {255, 255, 255}},
    {285, "Portrait of Titus 1663 (46)", "Rembrandt", 46, {0, 0, 0}, {255, 255, 255}},
    {286, "Danae 1636 (51)", "Rembrandt", 51, {0, 0, 0}, {255, 255, 255}},
    {287, "Paysage D'Orage 1638 (49)", "Rembrandt", 49, {0, 0, 0}, {255, 255, 255}},
    {269, "Immaculate Conception 1628 (56)", "Rubens", 56, {0, 0, 0}, {255, 255, 182}},
    {293, "The Head of Medusa 1617 (61)", "Rubens", 61, {0, 0, 36}, {255, 255, 255}},
    {294, "The Abduction of Ganymede 1612 (81)", "Rubens", 81, {0, 0, 0}, {255, 255, 255}},
    {295, "Prometheus Bound 1611 (72)", "Rubens", 72, {0, 0, 0}, {255, 255, 255}},
    {296, "The Rape of Europa 1630 (88)", "Rubens", 88, {0, 0, 36}, {255, 255, 255}},
    {297, "The Capture of Juliers 1625 (78)", "Rubens", 78, {0, 0, 0}, {255, 255, 255}},
    {298, "Garden of Love 1633 (74)", "Rubens", 74, {0, 0, 0}, {255, 255, 255}},
    {270, "Basket of Fruit 1597 (61)", "Caravaggio", 61, {0, 0, 0}, {255, 255, 255}},
    {299, "Jupiter, Neptun and Pluto 1600 (42)", "Caravaggio", 42, {0, 0, 0}, {255, 255, 255}},
    {300, "View of the Chapel 1601 (82)", "Caravaggio", 82, {0, 0, 0}, {255, 255, 255}},
    {301, "Supper at Emmaus 1602 (64)", "Caravaggio", 64, {0, 0, 36}, {255, 255, 255}},
    {302, "Adoration of the Shepherds 1609 (37)", "Caravaggio", 37, {0, 0, 0}, {255, 255, 255}},
    {303, "Portrait of a Maltese Knight 1608 (38)", "Caravaggio", 38, {0, 0, 0}, {255, 255, 255}},
    {304, "Rest on Flight to Egypt 1597 (72)", "Caravaggio", 72, {0, 0, 0}, {255, 255, 255}},
    {277, "Creation of Adam 1510 (63)", "Michelangelo", 63, {0, 0, 0}, {255, 255, 255}},
    {335, "The Conversion of Saul 1545 (80)", "Michelangelo", 80, {0, 0, 0}, {255, 255, 255}},
    {336, "The ceiling, Cappella Sistina 1512 (66)", "Michelangelo", 66, {0, 0, 0}, {255, 255, 255}},
    {337, "Ezekiel 1510 (68)", "Michelangelo", 68, {0, 0, 36}, {255, 255, 255}},
    {338, "Last Judgment 1541 (75)", "Michelangelo", 75, {0, 0, 0}, {255, 255, 255}},
    {339, "The Brazen Serpent 1511 (72)", "Michelangelo", 72, {0, 0, 0}, {255, 255, 255}},
    {340, "Bronze nudes 1511 (52)", "Michelangelo", 52, {0, 0, 0}, {255, 255, 255}},
    {278, "Crucifixion 1558 (50)", "Tizian", 50, {0, 0, 0}, {255, 255, 255}},
    {341, "Assumption of the Virgin 1518 (55)", "Tizian", 55, {0, 0, 0}, {255, 255, 218}},
    {272, "Bacchanal of the Andrians 1524 (84)", "Tizian", 84, {0, 0, 36}, {255, 255, 255}},
    {279, "Rustic Idyll 1508 (63)", "Tizian", 63, {0, 0, 0}, {255, 255, 255}},
    {342, "Sacred And Profane Love 1514 (67)", "Tizian", 67, {0, 0, 0}, {255, 255, 255}},
    {343, "Madonna and Child with Saints 1530 (75)", "Tizian", 75, {0, 0, 36}, {255, 255, 255}},
    {344, "St Mark Enthroned with Saints 1510 (72)", "Tizian", 72, {0, 0, 0}, {255, 255, 255}},
    {271, "Lola 1899 (70)", "Picasso", 70, {36, 0, 36}, {255, 255, 255}},
    {305, "Sleeping Peasants 1919 (115)", "Picasso", 115, {0, 0, 0}, {255, 255, 255}},
    {306, "A Woman in Tears 1937 (101)", "Picasso", 101, {0, 0, 0}, {255, 255, 255}},
    {307, "Jacqueline with Flowers 1954 (109)", "Picasso", 109, {0, 0, 0}, {255, 255, 255}},
    {308, "Crucifixion 1930 (123)", "Picasso", 123, {0, 0, 0}, {255, 255, 255}},
    {309, "Woman With a Flower 1932 (116)", "Picasso", 116, {0, 0, 0}, {255, 255, 255}},
    {310, "The Tragedy 1903 (73)", "Picasso", 73, {0, 0, 0}, {255, 255, 255}},
    {273, "Garden in Fontenay 1874 (89)", "Renoir", 89, {0, 0, 0}, {255, 255, 255}},
    {311, "Two Sisters 1881 (86)", "Renoir", 86, {0, 0, 0}, {255, 255, 255}},
    {312, "The Bathers 1919 (88)", "Renoir", 88, {0, 0, 0}, {255, 255, 255}},
    {313, "Dance at Bougival 1883 (78)", "Renoir", 78, {0, 0, 0}, {255, 255, 255}},
    {314, "The Umbrellas 1883 (79)", "Renoir", 79, {0, 0, 0}, {255, 255, 255}},
    {315, "Odalisque 1870 (60)", "Renoir", 60, {0, 0, 36}, {255, 255, 255}},
    {316, "Near the Lake 1880 (107)", "Renoir", 107, {0, 0, 0}, {255, 255, 255}},
    {274, "Vase with Fourteen Sunflowers 1888 (80)", "Van Gogh", 80, {0, 0, 0}, {255, 255, 255}},
    {317, "Encampment of Gypsies with Caravans 1888 (84)", "Van Gogh", 84, {0, 0, 0}, {255, 255, 255}},
    {318, "Olive Orchards: Bright Blue Sky 1889 (87)", "Van Gogh", 87, {0, 0, 0}, {255, 255, 255}},
    {319, "Pink Peach Trees 1888 (88)", "Van Gogh", 88, {0, 0, 0}, {255, 255, 255}},
    {320, "Orchard in Blossom with View of Arles 1889 (100)", "Van Gogh", 100, {0, 0, 0}, {255, 255, 255}},
    {321, "The Church at Auvers 1890 (58)", "Van Gogh", 58, {0, 0, 0}, {255, 255, 255}},
    {322, "Street in Saintes-Maries 1888 (91)", "Van Gogh", 91, {0, 0, 0}, {255, 255, 255}},
    {275, "Garden at Sainte-Adresse 1867 (91)", "Monet", 91, {0, 0, 0}, {255, 255, 255}},
    {323, "Quai du Louvre, Paris 1867 (87)", "Monet", 87, {0, 0, 0}, {255, 255, 255}},
    {324, "Woman With a Parasol 1886 (92)", "Monet", 92, {36, 0, 36}, {255, 255, 255}},
    {325, "Train in the Snow at Argenteuil 1875 (54)", "Monet", 54, {0, 0, 0}, {255, 255, 255}},
    {326, "Wheat Field 1881 (87)", "Monet", 87, {0, 0, 0}, {255, 255, 255}},
    {327, "Still-Life with Melon 1872 (87)", "Monet", 87, {0, 0, 0}, {255, 255, 255}},
    {328, "Water Lilies 1916 (101)", "Monet", 101, {0, 0, 0}, {255, 255, 255}},
    {276, "Tired Dancer 1885 (52)", "Degas", 52, {36, 0, 0}, {255, 255, 255}},
    {329, "Sulking 1870 (76)", "Degas", 76, {0, 0, 0}, {255, 255, 255}},
    {330, "Race Horses 1873 (86)", "Degas", 86, {0, 0, 0}, {255, 255, 255}},
    {331, "At the Beach 1876 (47)", "Degas", 47, {0, 0, 0}, {255, 255, 255}},
    {332, "Edmond Duranty 1879 (75)", "Degas", 75, {0, 0, 0}, {255, 255, 255}},
    {333, "Race Horses 1873 (86)", "Degas", 86, {0, 0, 0}, {255, 255, 255}},
    {334, "The Parade 1868 (55)", "Degas", 55, {0, 0, 0}, {255, 255, 255}},
};

// Reads the digits in parentheses at the very end of a label, so "Mona Lisa 1503 (39)" gives 39
// and the year is skipped. A label without such an ending gives -1, which no count can equal.
Int NumberAtEndOfLabel(const std::string& label) {
    std::smatch match;
    if (!std::regex_search(label, match, std::regex(R"(\((\d+)\)$)"))) return -1;
    return std::stoll(match[1]);
}

// Fixes the lattice numbering by example. The worked entries show that blue steps fastest, then
// red, then green: entry 74 is one step in each component, {36, 36, 36}, and entry 447 is {255,
// 218, 218}.
TEST(NineBitLattice, WorkedEntries) {
    const struct {
        int Entry;
        Rgb Colour;
    } cases[] = {
        {1, {0, 0, 0}},      {2, {0, 0, 36}},      {8, {0, 0, 255}},       {9, {36, 0, 0}},
        {10, {36, 0, 36}},   {65, {0, 36, 0}},     {73, {36, 36, 0}},      {74, {36, 36, 36}},
        {447, {255, 218, 218}}, {510, {255, 255, 182}}, {512, {255, 255, 255}},
    };
    for (const auto& c : cases) {
        const LatticeRgb colour = NineBitLatticeColor(c.Entry);
        EXPECT_EQ((Rgb{colour.Red, colour.Green, colour.Blue}), c.Colour) << "entry " << c.Entry;
    }
    // Every entry from 1 to 512 must map back to itself. This makes the 512 colours distinct and
    // makes LatticeEntryOf the inverse of NineBitLatticeColor.
    for (int entry = 1; entry <= 512; ++entry) {
        const LatticeRgb colour = NineBitLatticeColor(entry);
        EXPECT_EQ(LatticeEntryOf({colour.Red, colour.Green, colour.Blue}), entry);
    }
}

// Each of the two catalogues must list every item once, each with a builder, and the two together
// must be exactly these ids.
TEST(PaintingCatalogue, HoldsExactlyThePaintingItems) {
    const std::set<std::int64_t> masters = {280, 281, 288, 289, 290, 291, 292,   // Da Vinci
                                            268, 282, 283, 284, 285, 286, 287,   // Rembrandt
                                            269, 293, 294, 295, 296, 297, 298,   // Rubens
                                            270, 299, 300, 301, 302, 303, 304,   // Caravaggio
                                            277, 335, 336, 337, 338, 339, 340,   // Michelangelo
                                            278, 341, 272, 279, 342, 343, 344};  // Tizian
    std::set<std::int64_t> modern;
    // The modern ids are 271, 273 to 276, and 305 to 334, which is 5 plus 30: the 35 checked
    // below.
    for (std::int64_t id : {271, 273, 274, 275, 276}) modern.insert(id);
    for (std::int64_t id = 305; id <= 334; ++id) modern.insert(id);

    std::set<std::int64_t> seenMasters, seenModern;
    for (const CatalogueEntry& entry : ArtMastersCatalogue()) {
        // insert returns false in second when the id is already present, so this flags an item
        // listed twice.
        EXPECT_TRUE(seenMasters.insert(entry.ItemId).second) << "twice: " << entry.ItemId;
        EXPECT_NE(entry.Build, nullptr);
    }
    for (const CatalogueEntry& entry : ArtModernCatalogue()) {
        EXPECT_TRUE(seenModern.insert(entry.ItemId).second) << "twice: " << entry.ItemId;
        EXPECT_NE(entry.Build, nullptr);
    }
    // Six painters with seven items each give the 42 master items.
    EXPECT_EQ(ArtMastersCatalogue().size(), 42u);
    EXPECT_EQ(ArtModernCatalogue().size(), 35u);
    EXPECT_EQ(seenMasters, masters);
    EXPECT_EQ(seenModern, modern);
}

// Title, native size, N, first and last entry of every item, and the invariants that all
// 77 lists share: N is the number at the end of the label, every row is a lattice colour,
// the entries strictly ascend in lattice order.
TEST(PaintingPalettes, EveryItemBuildsItsPalette) {
    // The table holds 42 master items and 35 modern ones. A row added or dropped fails here,
    // before the loop runs.
    ASSERT_EQ(std::size(Paintings), 77u);
    for (const PaintingCase& c : Paintings) {
        SCOPED_TRACE(testing::Message() << "item " << c.ItemId << " " << c.Label);
        // The state is zeroed before each item so that an earlier item leaves nothing behind for
        // these checks.
        ZeroProgramState();
        RunArtItem(c.ItemId);
        EXPECT_EQ(State.PaletteTitle, c.Title);
        EXPECT_EQ(State.NativeWidth, 1024);
        EXPECT_EQ(State.NativeHeight, 768);
        EXPECT_EQ(State.PaletteCount, c.Count);
        // Ties the count to the label text as well as to the table's Count, so that the two cannot
        // drift apart.
        EXPECT_EQ(State.PaletteCount, NumberAtEndOfLabel(c.Label));
        // Stops before PaletteRow is read with a count below 1.
        ASSERT_GE(State.PaletteCount, 1);
        EXPECT_EQ(PaletteRow(1), c.First);
        EXPECT_EQ(PaletteRow(State.PaletteCount), c.Last);
        // Starts at 0, which is no lattice entry, so any lattice colour in row 1 passes. Requiring
        // strict ascent also rules out a repeated colour.
        int previous = 0;
        for (Int row = 1; row <= State.PaletteCount; ++row) {
            const int entry = LatticeEntryOf(PaletteRow(row));
            // The message treats 0 from LatticeEntryOf as a colour off the lattice.
            EXPECT_NE(entry, 0) << "row " << row << " is no lattice colour";
            EXPECT_GT(entry, previous) << "row " << row << " does not ascend";
            previous = entry;
        }
    }
}

// Runs each catalogue builder directly through Build rather than RunArtItem, and records the
// smallest and largest count in each family.
TEST(PaintingPalettes, PaletteSizesPerFamily) {
    // Starts at 1000 and 0 so that the first real count replaces both bounds.
    Int smallestMaster = 1000, largestMaster = 0, smallestModern = 1000, largestModern = 0;
    for (const CatalogueEntry& entry : ArtMastersCatalogue()) {
        ZeroProgramState();
        entry.Build();
        smallestMaster = std::min(smallestMaster, State.PaletteCount);
        largestMaster = std::max(largestMaster, State.PaletteCount);
    }
    for (const CatalogueEntry& entry : ArtModernCatalogue()) {
        ZeroProgramState();
        entry.Build();
        smallestModern = std::min(smallestModern, State.PaletteCount);
        largestModern = std::max(largestModern, State.PaletteCount);
    }
    EXPECT_EQ(smallestMaster, 26);  // "Self-Portrait 1658 (26)"
    EXPECT_EQ(largestMaster, 88);   // "The Rape of Europa 1630 (88)"
    EXPECT_EQ(smallestModern, 47);  // "At the Beach 1876 (47)"
    EXPECT_EQ(largestModern, 123);  // "Crucifixion 1930 (123)"
}

// A builder writes rows 1..N only: row 0, column 0 and the rows above N keep what they held.
TEST(PaintingPalettes, WritesOnlyRowsOneToN) {
    for (const PaintingCase& c : Paintings) {
        SCOPED_TRACE(testing::Message() << "item " << c.ItemId);
        ZeroProgramState();
        // Fills every cell with -7, which lies outside 0..255, so any cell a builder writes shows
        // a change. Column 0 is filled as well.
        for (auto& row : State.PaletteTable) row = {-7, -7, -7, -7};
        State.PaletteCount = 999;
        RunArtItem(c.ItemId);
        // Row 0 must keep the marker in all four of its columns.
        EXPECT_EQ(State.PaletteTable[0], (std::array<Int, 4>{-7, -7, -7, -7}));
        // Rows up to 1024 are read, so the table has at least 1025 rows. Column 0 is checked in
        // the written rows as well.
        for (Int row = 1; row <= 1024; ++row) {
            EXPECT_EQ(State.PaletteTable[row][0], -7) << "column 0 of row " << row;
            if (row > c.Count) {
                // An ASSERT ends the test at the first disturbed row rather than reporting up to a
                // thousand failures.
                ASSERT_EQ(State.PaletteTable[row], (std::array<Int, 4>{-7, -7, -7, -7}))
                    << "row " << row;
            }
        }
    }
}

// Builds the 88-entry Europa palette, then the 26-entry Self-Portrait with no zeroing in between,
// and expects rows 27 to 88 to still hold Europa's values.
TEST(PaintingPalettes, LargerPaletteStaysAboveASmallerOneBuiltWithoutClear) {
    ZeroProgramState();
    RunArtItem(296);  // "The Rape of Europa 1630 (88)"
    const auto europa = State.PaletteTable;
    RunArtItem(268);  // "Self-Portrait 1658 (26)"
    EXPECT_EQ(State.PaletteCount, 26);
    EXPECT_EQ(State.PaletteTitle, "Rembrandt");
    // Row 1 must be the Self-Portrait's own first colour, so the smaller build did overwrite the
    // start of the table.
    EXPECT_EQ(PaletteRow(1), (Rgb{36, 0, 0}));
    for (Int row = 27; row <= 88; ++row) EXPECT_EQ(State.PaletteTable[row], europa[row]) << row;
}

// For each item, a rerun after the state has been disturbed must set the same title, width, count
// and rows 1..N as the first run from a zeroed state.
TEST(PaintingPalettes, SameItemGivesSameStateWhateverCameBefore) {
    for (const PaintingCase& c : Paintings) {
        SCOPED_TRACE(testing::Message() << "item " << c.ItemId);
        ZeroProgramState();
        RunArtItem(c.ItemId);
        const auto first = State.PaletteTable;
        const std::string title = State.PaletteTitle;
        // Another painter's palette, odd selectors and a different title in between.
        RunArtItem(c.ItemId == 308 ? 268 : 308);
        State.PaletteTitle = "something else";
        // These selectors get values the first run did not see, so the rows compared below must
        // not depend on them.
        State.RgbBitsMode = 16;
        State.CpcMode = 2;
        State.NativeWidth = 1;
        RunArtItem(c.ItemId);
        EXPECT_EQ(State.PaletteTitle, title);
        EXPECT_EQ(State.NativeWidth, 1024);
        EXPECT_EQ(State.PaletteCount, c.Count);
        // Only rows 1..Count are compared, because the rows above may still hold the other item's
        // values.
        for (Int row = 1; row <= c.Count; ++row) ASSERT_EQ(State.PaletteTable[row], first[row]) << row;
    }
}

// Items 330 and 333 carry the same label. Each is built from a zeroed state, and they must give
// the same title, count and size, and the same whole table, including the rows above 86.
TEST(PaintingPalettes, RaceHorsesItemsAreIdentical) {
    ZeroProgramState();
    RunArtItem(330);
    const auto table330 = State.PaletteTable;
    const std::string title330 = State.PaletteTitle;
    const Int count330 = State.PaletteCount;
    ZeroProgramState();
    RunArtItem(333);
    EXPECT_EQ(count330, 86);
    EXPECT_EQ(State.PaletteCount, count330);
    EXPECT_EQ(State.PaletteTitle, title330);
    EXPECT_EQ(State.NativeWidth, 1024);
    EXPECT_EQ(State.NativeHeight, 768);
    EXPECT_EQ(State.PaletteTable, table330);
}

// The 77 items build 76 different palettes: only 330 and 333 share one.
TEST(PaintingPalettes, PalettesArePairwiseDifferentExceptRaceHorses) {
    // The keys are whole entry lists, so two items share a key only when their palettes match
    // entry for entry.
    std::map<std::vector<int>, std::vector<std::int64_t>> itemsByPalette;
    for (const PaintingCase& c : Paintings) itemsByPalette[BuiltEntries(c.ItemId)].push_back(c.ItemId);
    // 77 items in 76 keys means exactly one pair collides.
    EXPECT_EQ(itemsByPalette.size(), 76u);
    for (const auto& [entries, items] : itemsByPalette)
        if (items.size() > 1) {
            // Any key holding more than one item must hold exactly 330 and 333, in table order.
            EXPECT_EQ(items, (std::vector<std::int64_t>{330, 333}));
        }
}

}  // namespace
