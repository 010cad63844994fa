#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "state/effect_boxes.h"
#include "state/state.h"

TEST(ProgramState, StartupValuesOverZeroFill) {
    State.PaletteCount = 99;
    State.PaletteTable[5][2] = 7;
    ZeroProgramState();
    SetStartupValues();
    EXPECT_EQ(State.PaletteCount, 0);
    EXPECT_EQ(State.PaletteTable[5][2], 0);
    EXPECT_EQ(State.ContrastLevel, 38);
    EXPECT_EQ(State.LightLevel, 38);
    EXPECT_EQ(State.DitheringLevel, 1);
    EXPECT_EQ(State.MainWindowX, -1);
    EXPECT_EQ(State.MainWindowWidth, 1027);
    EXPECT_EQ(State.MainWindowHeight, 515);
    EXPECT_EQ(State.SwapMode, 1);
    EXPECT_TRUE(State.PaletteTitle.empty());
}

namespace {

// The nine planes as one run of bytes (they follow each other in the state).
std::byte* PlaneBytes() { return reinterpret_cast<std::byte*>(&State.PixelPlanes); }
constexpr std::size_t kPlaneBytes = 3 * sizeof(PlaneSet);

bool AllZero(const std::byte* begin, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        if (begin[i] != std::byte{0}) return false;
    }
    return true;
}

}  // namespace

TEST(ProgramState, PlanesFollowEachOtherOnLargePages) {
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(&State.PixelPlanes) % kLargePage, 0u);
    EXPECT_EQ(reinterpret_cast<std::byte*>(&State.OutputPlanes), PlaneBytes() + sizeof(PlaneSet));
    EXPECT_EQ(reinterpret_cast<std::byte*>(&State.FilterPlanes), PlaneBytes() + 2 * sizeof(PlaneSet));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(&State.UsageCount) % kLargePage, 0u);
}

// Whatever an earlier case wrote, a reset leaves every plane zero: written pages, pages
// written and released, the first and last value of every plane.
TEST(ProgramState, ZeroFillReachesEveryPlaneValue) {
    for (int round = 0; round < 2; ++round) {
        std::memset(&State.OutputPlanes.Green, 0x5A, sizeof(Plane));
        for (PlaneSet* set : {&State.PixelPlanes, &State.OutputPlanes, &State.FilterPlanes}) {
            for (Plane* plane : {&set->Red, &set->Green, &set->Blue}) {
                (*plane)[0][0] = -1;
                (*plane)[512][386] = 7;
                (*plane)[256][200] = 3;
            }
        }
        State.UsageCount[0] = 4;
        ZeroProgramState();
        EXPECT_TRUE(AllZero(PlaneBytes(), kPlaneBytes)) << "round " << round;
        EXPECT_EQ(State.UsageCount[0], 0);
    }
}

// ZeroWorkPlanes zeroes exactly the bytes asked for, inside the planes (page edges anywhere,
// pages written or never touched) and in any other memory.
TEST(ProgramState, ZeroWorkPlanesZeroesExactlyTheRange) {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    struct Case {
        const char* Name;
        std::size_t Begin, Size;
    } cases[] = {
        {"one byte", 5, 1},
        {"within one page", page + 8, 100},
        {"across one page edge", page - 8, 16},
        {"whole pages", 2 * page, 3 * page},
        {"ragged ends over many pages", page / 2, 40 * page + 3},
        {"from one set into the next", sizeof(PlaneSet) - 1000, 2 * page + 2000},
        {"up to the end of the planes", kPlaneBytes - 5 * page - 24, 5 * page + 24},
        {"everything", 0, kPlaneBytes},
    };
    for (const Case& c : cases) {
        ZeroProgramState();
        // Every other page written, the rest never touched since the reset.
        const std::size_t from = c.Begin >= 3 * page ? c.Begin - 3 * page : 0;
        const std::size_t to = std::min(kPlaneBytes, c.Begin + c.Size + 3 * page);
        for (std::size_t i = from; i < to; ++i) {
            if ((i / page) % 2 == 0) PlaneBytes()[i] = std::byte{0xA5};
        }
        ZeroWorkPlanes(PlaneBytes() + c.Begin, c.Size);
        EXPECT_TRUE(AllZero(PlaneBytes() + c.Begin, c.Size)) << c.Name;
        for (std::size_t i = from; i < to; ++i) {
            if (i >= c.Begin && i < c.Begin + c.Size) continue;
            const std::byte expected = (i / page) % 2 == 0 ? std::byte{0xA5} : std::byte{0};
            if (PlaneBytes()[i] != expected) {
                ADD_FAILURE() << c.Name << ": byte " << i << " outside the range changed";
                break;
            }
        }
    }

    // All nine planes at once, seams included.
    for (std::size_t i = 0; i < kPlaneBytes; i += page / 2) PlaneBytes()[i] = std::byte{0x5A};
    ZeroAllWorkPlanes();
    EXPECT_TRUE(AllZero(PlaneBytes(), kPlaneBytes));

    std::vector<std::byte> other(5 * page + 77, std::byte{0x33});
    ZeroWorkPlanes(other.data() + 3, other.size() - 6);
    EXPECT_EQ(other[2], std::byte{0x33});
    EXPECT_TRUE(AllZero(other.data() + 3, other.size() - 6));
    EXPECT_EQ(other[other.size() - 3], std::byte{0x33});
    ZeroProgramState();
}

// Clearing planes that hold nothing puts none of their pages into memory: the 14 MB cost
// nothing until a conversion writes them.
TEST(ProgramState, ClearingUntouchedPlanesTouchesNoPage) {
    ZeroProgramState();
    ZeroAllWorkPlanes();
    ZeroWorkPlanes(&State.FilterPlanes, sizeof(PlaneSet));
    ZeroWorkPlanes(&State.PixelPlanes, sizeof(PlaneSet));
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> inMemory(kPlaneBytes / page);
    ASSERT_EQ(mincore(PlaneBytes(), inMemory.size() * page, inMemory.data()), 0);
    std::size_t resident = 0;
    for (unsigned char flags : inMemory) resident += flags & 1u;
    EXPECT_EQ(resident, 0u);
}

namespace {

// The effects whose panel the rules open, in order; the panel then counts as shown, as the
// window's ShowLevelPanel records it.
std::vector<Effect> opened;
void RecordOpening(Effect effect) {
    opened.push_back(effect);
    State.*kEffectFields[static_cast<std::size_t>(effect)].PanelShown = 1;
}

}  // namespace

// The rules of the effect boxes that the event loop and mosswick-convert share: a box at 1
// switches its active byte on and opens its panel once, with a saved level other than 0 put
// back; any other box value switches it off, closes the panel and sets Contrast and Light
// to 38; levels without a saved level are left alone.
TEST(EffectBoxes, BoxesSwitchActiveBytesLevelsAndPanels) {
    ZeroProgramState();
    SetStartupValues();
    State.DitheringBox = 1;
    State.ContrastBox = 1, State.ContrastLevel = 10, State.ContrastSavedLevel = 55;
    State.DarkDifferenceOn = 1, State.DarkDifferencePanelShown = 1, State.DarkDifferenceLevel = 9;
    State.RgbEquivalentsBox = 2, State.RgbEquivalentsOn = 1;
    State.LightBox = 1, State.LightLevel = 70;  // saved level 0: none remembered
    State.DominantColorLevel = 12;
    State.ProximityBox = 1, State.ProximityPanelShown = 1;

    opened.clear();
    ApplyEffectBoxes(&RecordOpening);
    EXPECT_EQ(opened, (std::vector<Effect>{Effect::Dithering, Effect::Contrast, Effect::Light}));
    EXPECT_EQ(State.DitheringOn, 1);
    EXPECT_EQ(State.ContrastLevel, 55);
    EXPECT_EQ(State.DarkDifferenceOn, 0);
    EXPECT_EQ(State.DarkDifferencePanelShown, 0);
    EXPECT_EQ(State.DarkDifferenceLevel, 9);
    EXPECT_EQ(State.RgbEquivalentsOn, 0) << "a box other than 1 is off";
    EXPECT_EQ(State.PenaltySaturationOn, 0);
    EXPECT_EQ(State.LightLevel, 70);
    EXPECT_EQ(State.DominantColorLevel, 12);
    EXPECT_EQ(State.ProximityOn, 1);

    // Without a window: an open panel keeps its level, a box turned off resets Contrast.
    State.ContrastBox = 0;
    State.LightLevel = 20, State.LightSavedLevel = 66;
    opened.clear();
    ApplyEffectBoxes(nullptr);
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(State.ContrastLevel, 38);
    EXPECT_EQ(State.ContrastPanelShown, 0);
    EXPECT_EQ(State.LightLevel, 20);
    EXPECT_EQ(State.LightPanelShown, 1);
    EXPECT_EQ(State.DitheringOn, 1);
    ZeroProgramState();
}
