/*
 * Tests of how palette items reach the shared program state: each test starts from a zeroed State
 * with startup values, runs ClearConversionBuffers, RunPaletteItem or the item-id lookups, and
 * then reads the global State or the converted image back. The checks cover which palette rows and
 * planes a clear touches, and that a converted picture does not depend on what an earlier picture
 * left in the planes. They also cover what the custom, selector, bit-depth, random and Sam Coupé
 * items write into State, and which ids count as palette items.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "app/dispatch.h"
#include "state/state.h"
#include "app/conversion_window.h"
#include "pictures/picture.h"

namespace {

// SetUp resets State before every test, so values one test writes never reach the next.
class Dispatch : public ::testing::Test {
protected:
    void SetUp() override {
        ZeroProgramState();
        SetStartupValues();
    }
};

TEST_F(Dispatch, ClearConversionBuffersZeroesPaletteRowsAndEveryPlane) {
    // Every row from 0 to 1024 is filled with 9, so a zero shows exactly where the clear reached
    // and a 9 where it did not.
    for (Int i = 0; i <= 1024; ++i) State.PaletteTable[i] = {9, 9, 9, 9};
    State.PixelPlanes.Red[0][0] = 5;
    State.PixelPlanes.Green[512][386] = 5;
    State.OutputPlanes.Blue[0][17] = 5;
    State.FilterPlanes.Red[3][0] = 5;
    State.FilterPlanes.Blue[200][100] = 5;
    State.PaletteCount = 16;
    State.PaletteTitle = "kept";

    ClearConversionBuffers();

    // Only columns 1 to 3 of rows 1 to 512 must be zero. The 9 left in column 0 and in row 513
    // bounds the clear on both sides, and PaletteCount and PaletteTitle keep their values.
    for (Int i = 1; i <= 512; ++i) {
        EXPECT_EQ(State.PaletteTable[i][1] | State.PaletteTable[i][2] | State.PaletteTable[i][3], 0) << i;
        EXPECT_EQ(State.PaletteTable[i][0], 9) << "column 0 is never touched";
    }
    EXPECT_EQ(State.PaletteTable[513][1], 9) << "rows above 512 are never touched";
    EXPECT_EQ(State.PixelPlanes.Red[0][0], 0);
    EXPECT_EQ(State.PixelPlanes.Green[512][386], 0);
    EXPECT_EQ(State.OutputPlanes.Blue[0][17], 0);
    EXPECT_EQ(State.FilterPlanes.Red[3][0], 0) << "an earlier picture must not reach the edge filter";
    EXPECT_EQ(State.FilterPlanes.Blue[200][100], 0);
    EXPECT_EQ(State.PaletteCount, 16);
    EXPECT_EQ(State.PaletteTitle, "kept");
}

// A ConvertImage item leaves the planes exactly as after a full clear, whatever an earlier
// picture left in them: outside the working area, in index 0, in the set it does not use.
TEST_F(Dispatch, ConvertItemLeavesThePlanesAsAfterAFullClear) {
    // The cases include a one-pixel picture, the largest plane indices used above (512 by 384) and
    // each dithering setting.
    struct Case {
        Int Width, Height;
        Byte Dithering;
    } cases[] = {{7, 5, 0}, {7, 5, 1}, {1, 1, 0}, {600, 3, 1}, {512, 384, 0}};
    // The three plane sets are copied onto the heap through make_unique, so each run's snapshot
    // outlives the next run.
    auto planes = [] {
        auto copy = std::make_unique<std::array<PlaneSet, 3>>();
        (*copy)[0] = State.PixelPlanes;
        (*copy)[1] = State.OutputPlanes;
        (*copy)[2] = State.FilterPlanes;
        return copy;
    };
    for (const Case& c : cases) {
        // Each run rebuilds the same picture, so the two runs of a case differ only in whether
        // every plane byte was first set to 0x5A.
        auto run = [&](bool junk) {
            ZeroProgramState();
            SetStartupValues();
            EXPECT_TRUE(CreateBlankImage(1, c.Width, c.Height));
            Picture* picture = GetNativeImageHandle(1);
            for (std::size_t i = 0; i < picture->Pixels.size(); ++i)
                picture->Pixels[i] = static_cast<std::uint32_t>(i * 2654435761u) & 0xFFFFFFu;
            State.ImageLoaded = 1;
            State.WorkingWidth = c.Width;
            State.WorkingHeight = c.Height;
            State.DitheringOn = c.Dithering;
            if (junk) {
                for (PlaneSet* set : {&State.PixelPlanes, &State.OutputPlanes, &State.FilterPlanes})
                    for (Plane* plane : {&set->Red, &set->Green, &set->Blue}) std::memset(plane, 0x5A, sizeof(Plane));
            }
            RunPaletteItem(203);  // "Atari ST (full) (512)", converted by ConvertImage
            // This confirms the item went through the Convert engine, so the comparison tests that
            // path's clearing.
            EXPECT_EQ(LastEngineRun(), PaletteEngine::Convert);
            return planes();
        };
        const auto cleared = run(false);
        // The clean result is copied now, because the second run writes kConvertedImage again.
        const Picture converted = *GetNativeImageHandle(kConvertedImage);
        const auto dirty = run(true);
        EXPECT_EQ(GetNativeImageHandle(kConvertedImage)->Pixels, converted.Pixels) << c.Width << "x" << c.Height;
        for (int set = 0; set < 3; ++set) {
            // memcmp over the whole PlaneSet compares every byte, including those outside the
            // working area.
            EXPECT_EQ(std::memcmp(&(*cleared)[set], &(*dirty)[set], sizeof(PlaneSet)), 0)
                << c.Width << "x" << c.Height << " dithering " << int(c.Dithering) << " set " << set;
        }
    }
    // Releases the images that the cases created.
    FreeAllImages();
}

TEST_F(Dispatch, CustomPaletteItemCopiesTheLoadedPalette) {
    State.CustomPaletteCount = 3;
    State.CustomPalette[1] = {0, 255, 0, 1};
    State.CustomPalette[2] = {0, 44, 128, 200};
    State.CustomPalette[3] = {0, 0, 0, 255};
    // Row 4 of the table is preset to 50, so the check below shows that rows past the count are
    // cleared, not kept.
    State.CustomPalette[4] = {0, 7, 7, 7};  // beyond the count: not copied
    State.PaletteTable[4] = {0, 50, 50, 50};
    State.NativeWidth = 256;
    State.NativeHeight = 192;
    State.RgbBitsMode = 12;

    // The native size and RgbBitsMode set above must be replaced by the item: 1024x768 and 0.
    RunPaletteItem(65);

    EXPECT_EQ(State.PaletteTitle, "Custom palette");
    EXPECT_EQ(State.NativeWidth, 1024);
    EXPECT_EQ(State.NativeHeight, 768);
    EXPECT_EQ(State.PaletteCount, 3);
    EXPECT_EQ(State.RgbBitsMode, 0);
    EXPECT_EQ(State.PaletteTable[1][1], 255);
    EXPECT_EQ(State.PaletteTable[2][3], 200);
    EXPECT_EQ(State.PaletteTable[3][3], 255);
    EXPECT_EQ(State.PaletteTable[4][1], 0) << "rows above N read as black";
}

TEST_F(Dispatch, SelectorsSetBeforeTheBuilder) {
    struct Case {
        Int Item;
        Byte Cpc, AtariSt, Msx2, Aga;
    };
    const Case cases[] = {
        {14, 3, -1, -1, -1}, {242, 0, -1, -1, -1}, {243, 1, -1, -1, -1}, {244, 2, -1, -1, -1},
        {4, -1, 1, 0, -1},   {202, -1, 2, 0, -1},  {203, -1, 3, 0, -1},  {74, -1, -1, 0, -1},
        {245, -1, -1, 5, -1}, {246, -1, -1, 6, -1}, {247, -1, -1, 7, -1}, {15, -1, -1, -1, 0},
        {232, -1, -1, -1, 1},
    };
    for (const Case& c : cases) {
        // Before each item, every selector is set to 9 and RgbBitsMode to 16, so a selector the
        // item leaves alone cannot match by chance.
        State.CpcMode = State.AtariStMode = State.Msx2Mode = State.AmigaAga = 9;
        State.RgbBitsMode = 16;
        RunPaletteItem(c.Item);
        if (c.Cpc >= 0) {
            EXPECT_EQ(State.CpcMode, c.Cpc) << c.Item;
        }
        if (c.AtariSt >= 0) {
            EXPECT_EQ(State.AtariStMode, c.AtariSt) << c.Item;
        }
        if (c.Msx2 >= 0) {
            EXPECT_EQ(State.Msx2Mode, c.Msx2) << c.Item;
        }
        if (c.Aga >= 0) {
            EXPECT_EQ(State.AmigaAga, c.Aga) << c.Item;
        }
    }
}

TEST_F(Dispatch, RgbBitsModeIsZeroAfterEveryXBitItemAndCompensationOnlyFromTheEightBitItems) {
    for (Int item : {248, 346, 249, 250, 251}) {
        // Compensated332 is set to 7 before each item: item 248 must leave 0, item 346 must leave
        // 1, and the others must keep the 7.
        State.Compensated332 = 7;
        RunPaletteItem(item);
        EXPECT_EQ(State.RgbBitsMode, 0) << item;
        const Byte expected = item == 248 ? 0 : (item == 346 ? 1 : 7);
        EXPECT_EQ(State.Compensated332, expected) << item;
    }
}

TEST_F(Dispatch, RandomItemsGiveTheirCountToTheGenerator) {
    const std::pair<Int, Int> cases[] = {{254, 5}, {52, 27}, {265, 27}, {261, 192}, {57, 512}, {80, 512}, {75, 16}};
    for (auto [item, n] : cases) {
        // PaletteCount is zeroed first, so a count left by the previous item cannot pass for this
        // one.
        State.PaletteCount = 0;
        RunPaletteItem(item);
        EXPECT_EQ(State.PaletteCount, n) << item;
    }
}

TEST_F(Dispatch, SamCoupeItemsNameTheirPalette) {
    // The items run one after another, so each check sees only the title of the item just run.
    RunPaletteItem(7);
    EXPECT_EQ(State.PaletteTitle, "Sam Coupé (full)");
    RunPaletteItem(200);
    EXPECT_EQ(State.PaletteTitle, "Sam Coupé Mode 4");
    RunPaletteItem(201);
    EXPECT_EQ(State.PaletteTitle, "Sam Coupé Mode 3");
}

TEST_F(Dispatch, PaletteGroupIds) {
    // 3 and 348 are inside the range, and 16, 100 and 349 are outside it.
    EXPECT_TRUE(IsPaletteItemId(3));
    EXPECT_TRUE(IsPaletteItemId(98));
    EXPECT_TRUE(IsPaletteItemId(348));
    EXPECT_FALSE(IsPaletteItemId(16));
    EXPECT_FALSE(IsPaletteItemId(100));
    EXPECT_FALSE(IsPaletteItemId(349));
    EXPECT_EQ(FindPaletteItem(16), nullptr);
    RunPaletteItem(16);  // not a palette item: nothing happens
}

}  // namespace
