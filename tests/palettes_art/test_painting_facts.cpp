// What the painting lists say about their colours, checked on the built palettes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

#include "art_support.h"
#include "palettes/modes/lattice.h"

namespace {

// The eight levels 255*k/7 for k = 0..7 in integer arithmetic; k = 1 gives 36 and k = 3 gives 109.
// A grey here is a colour with three equal components on these levels, and the cases compare
// GreysOf against these values in ascending order.
const std::vector<Int> AllGreys = {0, 36, 72, 109, 145, 182, 218, 255};

// Keeps the ascending order of AllGreys and drops each listed level. A value that is not a level
// is ignored. For example, AllGreysBut({36, 255}) gives 0, 72, 109, 145, 182 and 218.
std::vector<Int> AllGreysBut(std::initializer_list<Int> missing) {
    std::vector<Int> greys;
    for (Int g : AllGreys)
        if (std::find(missing.begin(), missing.end(), g) == missing.end()) greys.push_back(g);
    return greys;
}

// Copies the three components of NineBitLatticeColor into the test's Rgb. By the worked entries,
// entry 1 is black, entry 9 is {36, 0, 0} and entry 512 is white.
Rgb ColourOf(int entry) {
    const LatticeRgb c = NineBitLatticeColor(entry);
    return {c.Red, c.Green, c.Blue};
}

// Gives the built palette of one item as colours, in the order that BuiltEntries returns them.
std::vector<Rgb> BuiltColours(std::int64_t itemId) {
    std::vector<Rgb> colours;
    for (int entry : BuiltEntries(itemId)) colours.push_back(ColourOf(entry));
    return colours;
}

// Checks a painter's items together: unionSize counts the entries used by at least one item, and
// commonSize counts those used by every item. The list must not be empty, because its first id
// seeds the intersection. Intersecting that seed with itself on the first pass leaves it
// unchanged.
void ExpectPainterSets(std::initializer_list<std::int64_t> items, std::size_t unionSize,
                       std::size_t commonSize) {
    std::set<int> all;
    std::set<int> common = BuiltEntrySet(*items.begin());
    for (std::int64_t id : items) {
        const auto set = BuiltEntrySet(id);
        all.insert(set.begin(), set.end());
        std::set<int> kept;
        // Both inputs are std::set, so they are sorted as set_intersection requires. The result
        // goes to a separate set because the output range may not overlap an input.
        std::set_intersection(common.begin(), common.end(), set.begin(), set.end(),
                              std::inserter(kept, kept.begin()));
        common = kept;
    }
    EXPECT_EQ(all.size(), unionSize);
    EXPECT_EQ(common.size(), commonSize);
}

TEST(PaintingFacts, GreysOfThePalettes) {
    const struct {
        std::int64_t ItemId;
        std::vector<Int> Greys;
    } cases[] = {
        {281, AllGreys},                            // "The Last Supper 1498 (62)"
        {294, AllGreys},                            // Rubens
        {295, AllGreys},
        {297, AllGreys},
        {298, AllGreysBut({36})},
        {269, AllGreysBut({36, 255})},
        {293, AllGreysBut({0})},
        {296, AllGreysBut({0})},
        {270, AllGreys},                            // Caravaggio
        {300, AllGreys},
        {299, AllGreysBut({36})},
        {304, AllGreysBut({36})},
        {301, AllGreysBut({0})},
        {303, AllGreysBut({182})},
        {302, {0, 36, 72, 255}},
        {278, AllGreysBut({182})},                  // Tizian
        {279, AllGreysBut({36})},
        {342, AllGreysBut({36})},
        {344, AllGreysBut({36})},
        {341, AllGreysBut({36, 255})},
        {272, AllGreysBut({0})},
        {343, AllGreysBut({0})},
    };
    // The item id is streamed into the message because every case shares this one assertion.
    for (const auto& c : cases) EXPECT_EQ(GreysOf(c.ItemId), c.Greys) << "item " << c.ItemId;
}

TEST(PaintingFacts, DaVinci) {
    // Leda (291) and Virgin of the Rocks (292) both hold 52 colours. They agree on the first seven
    // and differ at the eighth, where one leans blue and the other leans red.
    const auto leda = BuiltColours(291), virgin = BuiltColours(292);
    // These are ASSERTs so that begin() + 7 and index 7 below stay inside both vectors.
    ASSERT_EQ(leda.size(), 52u);
    ASSERT_EQ(virgin.size(), 52u);
    EXPECT_TRUE(std::equal(leda.begin(), leda.begin() + 7, virgin.begin()));
    EXPECT_EQ(leda[7], (Rgb{36, 36, 72}));
    EXPECT_EQ(virgin[7], (Rgb{72, 36, 36}));
    const auto ledaSet = BuiltEntrySet(291), virginSet = BuiltEntrySet(292);
    std::vector<int> shared;
    std::set_intersection(ledaSet.begin(), ledaSet.end(), virginSet.begin(), virginSet.end(),
                          std::back_inserter(shared));
    // 35 of the 52 entries are common to both palettes.
    EXPECT_EQ(shared.size(), 35u);

    // "Madonna Litta 1491 (59)": no green or blue above 218.
    for (const Rgb& c : BuiltColours(289)) {
        EXPECT_LE(c.Green, 218);
        EXPECT_LE(c.Blue, 218);
    }
}

// For the seven Rembrandt items, blue must never exceed red in any colour, with the one exception
// named below.
TEST(PaintingFacts, Rembrandt) {
    // Only entry 8 of "Portrait of Titus 1663 (46)" has more blue than red.
    for (std::int64_t id : {268, 282, 283, 284, 285, 286, 287}) {
        const auto colours = BuiltColours(id);
        for (std::size_t k = 0; k < colours.size(); ++k) {
            // k counts from zero, so k == 7 for item 285 is its eighth entry.
            if (id == 285 && k == 7) {
                EXPECT_EQ(colours[k], (Rgb{0, 36, 36}));
            } else {
                // The message prints k + 1 so that the entry number counts from one, as the
                // comment above does.
                EXPECT_LE(colours[k].Blue, colours[k].Red) << "item " << id << " entry " << k + 1;
            }
        }
    }
    // Index 4 is the fifth colour of each palette.
    EXPECT_EQ(BuiltColours(283)[4], (Rgb{36, 36, 0}));
    EXPECT_EQ(BuiltColours(285)[4], (Rgb{109, 0, 0}));
    // By the lattice numbering, entry 1 is black, so the Self-Portrait palette holds no black at
    // all.
    EXPECT_FALSE(BuiltEntrySet(268).count(1));
    // The seven palettes use 70 distinct entries between them, and 16 of those appear in all
    // seven.
    ExpectPainterSets({268, 282, 283, 284, 285, 286, 287}, 70, 16);
}

TEST(PaintingFacts, Rubens) {
    // Immaculate Conception (269) may not reach full blue anywhere in its palette, not just in its
    // last row.
    for (const Rgb& c : BuiltColours(269)) EXPECT_NE(c.Blue, 255);
    const auto garden = BuiltEntries(298);
    // Checks the last three entries of Garden of Love (298). By the lattice numbering, 510 is
    // {255, 255, 182} and 512 is white.
    EXPECT_EQ(std::vector<int>(garden.end() - 3, garden.end()), (std::vector<int>{503, 510, 512}));
    // Across the seven items, 101 distinct entries are used and 41 are shared by all of them.
    ExpectPainterSets({269, 293, 294, 295, 296, 297, 298}, 101, 41);
}

TEST(PaintingFacts, Caravaggio) {
    // These are the six colours whose components are each 0 or 255, other than black and white.
    // None of them may appear in a Caravaggio palette.
    const std::vector<Rgb> saturated = {{255, 0, 0},   {0, 255, 0},   {0, 0, 255},
                                        {0, 255, 255}, {255, 0, 255}, {255, 255, 0}};
    std::set<std::size_t> sizes;
    for (std::int64_t id : {270, 299, 300, 301, 302, 303, 304}) {
        const auto colours = BuiltColours(id);
        sizes.insert(colours.size());
        // This guard keeps colours.size() - 2 from wrapping around on a size_t below 2.
        ASSERT_GE(colours.size(), 2u);
        // The second-last colour is {255, 255, 218} for six items; only item 302 has {255, 255,
        // 145} there.
        EXPECT_EQ(colours[colours.size() - 2], id == 302 ? (Rgb{255, 255, 145}) : (Rgb{255, 255, 218}))
            << "item " << id;
        for (const Rgb& c : colours)
            EXPECT_EQ(std::count(saturated.begin(), saturated.end(), c), 0) << "item " << id;
    }
    // Seven items and seven distinct sizes means no two Caravaggio palettes have the same length.
    EXPECT_EQ(sizes.size(), 7u);
}

TEST(PaintingFacts, Tizian) {
    // Assumption of the Virgin (341) may never reach full blue.
    for (const Rgb& c : BuiltColours(341)) EXPECT_NE(c.Blue, 255);
}

// Collects the old master items whose palette does not start at entry 1 (black), and the last
// entries that are not 512 (white).
TEST(PaintingFacts, WhereOldMasterPalettesBeginAndEnd) {
    std::vector<std::int64_t> darkStart;
    std::vector<int> lightEnd;
    for (const CatalogueEntry& item : ArtMastersCatalogue()) {
        const auto entries = BuiltEntries(item.ItemId);
        ASSERT_FALSE(entries.empty());
        if (entries.front() != 1) {
            // The only other starts allowed are entry 2, {0, 0, 36}, and entry 9, {36, 0, 0}.
            EXPECT_TRUE(entries.front() == 2 || entries.front() == 9) << "item " << item.ItemId;
            darkStart.push_back(item.ItemId);
        }
        // Stores the end entry rather than the item. Entries 447, 510 and 511 are {255, 218, 218},
        // {255, 255, 182} and {255, 255, 218}, and the expected list has each of them once.
        if (entries.back() != 512) lightEnd.push_back(entries.back());
    }
    // Both lists are sorted so that the comparisons do not depend on catalogue order.
    std::sort(darkStart.begin(), darkStart.end());
    std::sort(lightEnd.begin(), lightEnd.end());
    EXPECT_EQ(darkStart, (std::vector<std::int64_t>{268, 272, 288, 289, 290, 293, 296, 301, 337, 343}));
    EXPECT_EQ(lightEnd, (std::vector<int>{447, 510, 511}));
}

// In the modern palettes green never lies strictly between red and blue, every palette ends
// with white, and all but four begin with black.
TEST(PaintingFacts, ModernInvariants) {
    for (const CatalogueEntry& item : ArtModernCatalogue()) {
        SCOPED_TRACE(testing::Message() << "item " << item.ItemId);
        const auto colours = BuiltColours(item.ItemId);
        ASSERT_FALSE(colours.empty());
        for (const Rgb& c : colours) {
            // Together with the next line, this lets green equal red or blue but never lie
            // strictly between them, in either direction.
            EXPECT_FALSE(c.Red > c.Green && c.Green > c.Blue);
            EXPECT_FALSE(c.Blue > c.Green && c.Green > c.Red);
        }
        EXPECT_EQ(colours.back(), (Rgb{255, 255, 255}));
        const struct {
            std::int64_t ItemId;
            Rgb First;
        } noBlack[] = {{271, {36, 0, 36}}, {276, {36, 0, 0}}, {315, {0, 0, 36}}, {324, {36, 0, 36}}};
        Rgb expectedFirst{0, 0, 0};
        for (const auto& n : noBlack)
            if (n.ItemId == item.ItemId) expectedFirst = n.First;
        // Black is the expected first colour unless the item is one of those four.
        EXPECT_EQ(colours.front(), expectedFirst);
        // For those four items, black must be missing from the whole palette, not only from the
        // front.
        if (expectedFirst != Rgb{0, 0, 0}) {
            EXPECT_EQ(std::count(colours.begin(), colours.end(), Rgb{0, 0, 0}), 0);
        }
    }
}

}  // namespace
