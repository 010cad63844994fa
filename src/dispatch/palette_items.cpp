/*
 * Maps palette menu item ids to the steps that make a palette and choose its conversion engine,
 * and runs them. A table of PaletteItem rows is built once on first use, sorted by id, and
 * searched by binary search; each row holds a state-setting prepare function, a palette builder,
 * an engine and a random entry count. RunPaletteItem clears the work buffers, runs prepare and
 * then build, and runs the engine under a guard that turns memory exhaustion into a failure
 * report. RunAnalysisItem does the same for the dominant-colour items, each with a fixed entry
 * count.
 */
#include "dispatch/palette_items.h"

#include <algorithm>
#include <array>
#include <new>
#include <string>
#include <vector>

#include "dominant/dominant.h"
#include "limited/limited.h"
#include "state/state.h"

namespace {

// Set by RunEngine before the engine starts, so it names the engine even when a run was stopped
// for lack of memory; it is read through LastEngineRun.
PaletteEngine LastEngine = PaletteEngine::None;

// Runs a conversion or an analysis. A pass that cannot get the memory for its tables stops
// it there: the progress display ends with `failedTitle`, the display is told, and what only
// a finished conversion sets (ConvertedImage, ConvertedPresent, PalettePresent) stays as it
// was.
template <typename Run>
void StopWhenMemoryRunsOut(ConversionDisplay* display, const std::string& failedTitle, Run run) {
    // Only std::bad_alloc is caught; any other exception passes on. With a null display a failure
    // leaves no message.
    try {
        run();
    } catch (const std::bad_alloc&) {
        if (display != nullptr) {
            display->EndProgress(failedTitle);
            display->ConversionFailed("There is not enough memory for the conversion.");
        }
    }
}

void RunEngine(PaletteEngine engine, ConversionDisplay* display) {
    LastEngine = engine;
    switch (engine) {
        case PaletteEngine::Convert: ConvertImage(display); break;
        case PaletteEngine::Limited2: ConvertLimited2(display); break;
        case PaletteEngine::Limited4: ConvertLimited4(display); break;
        case PaletteEngine::Limited16: ConvertLimited16(display); break;
        case PaletteEngine::Limited64: ConvertLimited64(display); break;
        case PaletteEngine::Limited256: ConvertLimited256(display); break;
        case PaletteEngine::RgbBits: ConvertRgbBits(display); break;
        case PaletteEngine::None: break;
    }
}

// ---- state each item sets before its builder -------------------------------------------
void CpcFull() { State.CpcMode = 3; }
void CpcMode0() { State.CpcMode = 0; }
void CpcMode1() { State.CpcMode = 1; }
void CpcMode2() { State.CpcMode = 2; }
void SamFull() { State.PaletteTitle = "Sam Coupé (full)"; }
void SamMode4() { State.PaletteTitle = "Sam Coupé Mode 4"; }
void SamMode3() { State.PaletteTitle = "Sam Coupé Mode 3"; }
// Also clears Msx2Mode and RgbBitsMode, so a value left by an earlier MSX2 or RGB-bits item is not
// still set when the shared BuildModePalette runs.
void AtariSt(Byte mode) {
    State.AtariStMode = mode;
    State.Msx2Mode = 0;
    State.RgbBitsMode = 0;
}
void AtariStLow() { AtariSt(1); }
void AtariStMedium() { AtariSt(2); }
void AtariStFull() { AtariSt(3); }
void Msx2Plain() { State.Msx2Mode = 0; }
void Msx2Screen(Byte mode) {
    State.Msx2Mode = mode;
    State.RgbBitsMode = 0;
}
void Msx2Mode5() { Msx2Screen(5); }
void Msx2Mode6() { Msx2Screen(6); }
void Msx2Mode7() { Msx2Screen(7); }
void AmigaEcs() { State.AmigaAga = 0; }
void AmigaAga() { State.AmigaAga = 1; }
// RgbBitsMode set here is reset to 0 by RunPaletteItem once the engine has run.
void Rgb332Standard() {
    State.RgbBitsMode = 8;
    State.Compensated332 = 0;
}
void Rgb332Compensated() {
    State.RgbBitsMode = 8;
    State.Compensated332 = 1;
}
void Rgb444() { State.RgbBitsMode = 12; }
void Rgb555() { State.RgbBitsMode = 15; }
void Rgb565() { State.RgbBitsMode = 16; }

// Item 65 has no builder, so this copy is its whole palette. Entries 1..CustomPaletteCount are
// copied and channel 0 is left alone; a count of 0 copies nothing.
void CopyCustomPalette() {
    State.RgbBitsMode = 0;
    State.PaletteTitle = "Custom palette";
    State.NativeWidth = 1024;
    State.NativeHeight = 768;
    State.PaletteCount = State.CustomPaletteCount;
    for (Int i = 1; i <= State.PaletteCount && i <= 1024; ++i) {
        for (int c = 1; c <= 3; ++c) State.PaletteTable[i][c] = State.CustomPalette[i][c];
    }
}

// N is the number of entries; Colors, Mono and Grey are the item ids of the three random variants.
struct RandomRow {
    Int N;
    Int Colors, Mono, Grey;
};
// For example, row {16, 51, 66, 75} makes items 51, 66 and 75, each with RandomCount 16, which
// RunPaletteItem puts into PaletteCount before the builder runs.
constexpr std::array<RandomRow, 12> kRandomItems{{
    {5, 254, 258, 262},   {8, 255, 259, 263},  {10, 256, 260, 264}, {16, 51, 66, 75},
    {27, 52, 67, 265},    {32, 64, 68, 76},    {51, 53, 69, 266},   {64, 54, 70, 77},
    {128, 55, 71, 78},    {192, 257, 261, 267}, {256, 56, 72, 79},  {512, 57, 73, 80},
}};

std::vector<PaletteItem> MakeItems() {
    std::vector<PaletteItem> items;
    auto add = [&](Int id, void (*prepare)(), PaletteBuilder build, PaletteEngine engine, Int randomN = 0) {
        items.push_back(PaletteItem{id, prepare, build, engine, randomN});
    };
    auto addCatalogue = [&](std::span<const CatalogueEntry> entries) {
        for (const CatalogueEntry& e : entries) {
            // The IBM EGA card shows 16 of its 64 colours at once.
            add(e.ItemId, nullptr, e.Build, e.ItemId == 84 ? PaletteEngine::Limited16 : PaletteEngine::Convert);
        }
    };
    addCatalogue(MachineCatalogue());
    addCatalogue(MovieCatalogue());
    addCatalogue(GameSchemeCatalogue());
    addCatalogue(ArtMastersCatalogue());
    addCatalogue(ArtModernCatalogue());

    add(14, CpcFull, BuildAmstradCpcPalette, PaletteEngine::Convert);
    add(242, CpcMode0, BuildAmstradCpcPalette, PaletteEngine::Limited16);
    add(243, CpcMode1, BuildAmstradCpcPalette, PaletteEngine::Limited4);
    add(244, CpcMode2, BuildAmstradCpcPalette, PaletteEngine::Limited2);
    add(7, SamFull, BuildSamCoupePalette, PaletteEngine::Convert);
    add(200, SamMode4, BuildSamCoupePalette, PaletteEngine::Limited16);
    add(201, SamMode3, BuildSamCoupeMode3Palette, PaletteEngine::Limited4);
    add(4, AtariStLow, BuildModePalette, PaletteEngine::Limited16);
    add(202, AtariStMedium, BuildModePalette, PaletteEngine::Limited4);
    add(203, AtariStFull, BuildModePalette, PaletteEngine::Convert);
    add(74, Msx2Plain, BuildMsx2Palette, PaletteEngine::Convert);
    add(245, Msx2Mode5, BuildModePalette, PaletteEngine::Limited16);
    add(246, Msx2Mode6, BuildModePalette, PaletteEngine::Limited4);
    add(247, Msx2Mode7, BuildModePalette, PaletteEngine::Limited16);
    add(15, AmigaEcs, BuildAmigaPalette, PaletteEngine::Limited64);
    add(232, AmigaAga, BuildAmigaPalette, PaletteEngine::Limited256);
    add(248, Rgb332Standard, BuildModePalette, PaletteEngine::RgbBits);
    add(346, Rgb332Compensated, BuildModePalette, PaletteEngine::RgbBits);
    add(249, Rgb444, BuildModePalette, PaletteEngine::RgbBits);
    add(250, Rgb555, BuildModePalette, PaletteEngine::RgbBits);
    add(251, Rgb565, BuildModePalette, PaletteEngine::RgbBits);
    for (const RandomRow& row : kRandomItems) {
        add(row.Colors, nullptr, BuildRandomPalette, PaletteEngine::Convert, row.N);
        add(row.Mono, nullptr, BuildRandomMonoPalette, PaletteEngine::Convert, row.N);
        add(row.Grey, nullptr, BuildRandomGreyPalette, PaletteEngine::Convert, row.N);
    }
    add(65, CopyCustomPalette, nullptr, PaletteEngine::Convert);

    // Sorting by Id is what lets FindPaletteItem use lower_bound; rows are added in catalogue
    // order, not id order.
    std::sort(items.begin(), items.end(), [](const PaletteItem& a, const PaletteItem& b) { return a.Id < b.Id; });
    return items;
}

const std::vector<PaletteItem>& Items() {
    // A function-local static, so the table is built once, on the first lookup.
    static const std::vector<PaletteItem> items = MakeItems();
    return items;
}

}  // namespace

PaletteEngine LastEngineRun() { return LastEngine; }

// Checks id ranges only, not the table, so an id in range may still have no row in
// FindPaletteItem.
bool IsPaletteItemId(Int id) {
    return (id >= 3 && id <= 15) || (id >= 40 && id <= 98) || (id >= 200 && id <= 348);
}

std::span<const PaletteItem> PaletteItems() { return Items(); }

const PaletteItem* FindPaletteItem(Int id) {
    const auto& items = Items();
    auto it = std::lower_bound(items.begin(), items.end(), id,
                               [](const PaletteItem& item, Int value) { return item.Id < value; });
    return it != items.end() && it->Id == id ? &*it : nullptr;
}

namespace {

// Zeroes the plane except columns 0..width-1 of rows 0..height-1 (both at least 1).
void ZeroPlaneAround(Plane& plane, Int width, Int height) {
    // The columns lie back to back.
    static_assert(sizeof(Plane) == 513 * 387 * sizeof(Int));
    // Each column holds 387 Ints back to back. For width 100 and height 50, columns 0..99 lose
    // only rows 50..386, and columns 100..512 are zeroed as one range.
    const auto kept = static_cast<std::size_t>(width);
    if (height < 387) {
        const auto tail = static_cast<std::size_t>(387 - height);
        for (std::size_t x = 0; x < kept; ++x) std::fill_n(plane[x].data() + height, tail, Int{0});
    }
    // Pages of these columns that no conversion has written are not touched.
    ZeroWorkPlanes(plane.data() + kept, (plane.size() - kept) * sizeof(plane[0]));
}

// Zeroes the set except columns 0..width-1 of rows 0..height-1 of each plane.
void ZeroSetAround(PlaneSet& set, Int width, Int height) {
    // After clamping, a width or height of 0 keeps nothing, so the set is zeroed whole.
    width = std::clamp<Int>(width, 0, 513);
    height = std::clamp<Int>(height, 0, 387);
    if (width == 0 || height == 0) {
        // The whole set as one range, so that no page at the seams of its planes is written.
        ZeroWorkPlanes(&set, sizeof(PlaneSet));
        return;
    }
    for (Plane* plane : {&set.Red, &set.Green, &set.Blue}) ZeroPlaneAround(*plane, width, height);
}

// Clears entries 1..512, channels 1..3; index 0 and channel 0 are left as they are.
void ClearPaletteRows() {
    for (Int i = 1; i <= 512; ++i) {
        for (int c = 1; c <= 3; ++c) State.PaletteTable[i][c] = 0;
    }
}

// ClearConversionBuffers before ConvertImage. ConvertImage writes every element of the
// working area of the planes its first pass fills and of OutputPlanes before it reads any,
// so zeroing that area first would change nothing: everything else is zeroed.
void ClearConversionBuffersForConvertImage() {
    ClearPaletteRows();
    // Clamped to 512 by 384 while the planes are 513 by 387, so column 512 and rows 384..386 are
    // always zeroed.
    const Int width = std::clamp<Int>(State.WorkingWidth, 0, 512);
    const Int height = std::clamp<Int>(State.WorkingHeight, 0, 384);
    // The first pass fills FilterPlanes when dithering is on and PixelPlanes otherwise. The plane
    // set it fills keeps its working area, and the other is zeroed whole.
    const bool filtered = State.DitheringOn == 1;
    ZeroSetAround(State.PixelPlanes, filtered ? 0 : width, filtered ? 0 : height);
    ZeroSetAround(State.FilterPlanes, filtered ? width : 0, filtered ? height : 0);
    ZeroSetAround(State.OutputPlanes, width, height);
}

}  // namespace

void ClearConversionBuffers() {
    ClearPaletteRows();
    // Every plane, index 0 and the filter planes included, so that no conversion ever
    // reads pixels of an earlier picture.
    ZeroAllWorkPlanes();
}

void RunPaletteItem(Int id, ConversionDisplay* display) {
    const PaletteItem* item = FindPaletteItem(id);
    // An unknown id returns before any state or buffer is touched.
    if (item == nullptr || item->Engine == PaletteEngine::None) return;
    // Set before prepare and build, so the random builders see their entry count.
    if (item->RandomCount > 0) State.PaletteCount = item->RandomCount;
    // Only the Convert engine gets the narrower clear; every other engine gets every plane zeroed.
    if (item->Engine == PaletteEngine::Convert)
        ClearConversionBuffersForConvertImage();
    else
        ClearConversionBuffers();
    // Prepare runs first, so the mode or title it sets is already in place when the builder runs.
    if (item->Prepare) item->Prepare();
    if (item->Build) item->Build();
    // The failure title is built after the builder has run, so it carries the title the item set.
    StopWhenMemoryRunsOut(display, "Conversion to " + State.PaletteTitle + " failed",
                          [&] { RunEngine(item->Engine, display); });
    // Reached after a memory failure too, since the guard swallows it, so RgbBitsMode is always
    // back to 0.
    if (item->Engine == PaletteEngine::RgbBits) State.RgbBitsMode = 0;
}

void RunAnalysisItem(Int item, ConversionDisplay* display) {
    Int k = 0;
    bool convert = false;
    // The ids 1000, 1004, 1006 and 1003 only analyse; 1001, 1005, 1007 and 1002 also convert. For
    // example, 1005 gives 64 entries and a conversion, and any other id returns with no change.
    switch (item) {
        case 1000: k = 16; break;
        case 1004: k = 64; break;
        case 1006: k = 128; break;
        case 1003: k = 256; break;
        case 1001: k = 16; convert = true; break;
        case 1005: k = 64; convert = true; break;
        case 1007: k = 128; convert = true; break;
        case 1002: k = 256; convert = true; break;
        default: return;
    }
    // This overwrites any DominantCount set earlier, so the item alone decides the entry count.
    State.DominantCount = k;
    ClearConversionBuffers();
    // The cube palette is built after the full clear, before the guarded run reads it.
    BuildDominantCubePalette();
    StopWhenMemoryRunsOut(display, convert ? "Conversion failed" : "Analysis failed", [&] {
        if (convert) ConvertToDominantColors(display);
        else AnalyzeDominantColors(display);
    });
}
