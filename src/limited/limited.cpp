// The limited-colour conversions: the generic conversion with a counting pass over all
// entries, the choice of the K most used entries, the marked strip, and a last matching
// pass that accepts only the chosen entries.
#include "limited/limited.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/stages.h"
#include "limited/marked_strip.h"
#include "limited/ranking.h"

namespace {

using MarkedStrip = void (*)();

// The counting pass's label: with the leading blank on the plain path only.
std::string CountPassLabel() { return State.DitheringOn == 1 ? "Analyzing... " : " Analyzing... "; }

Int PixelCount() {
    return std::clamp<Int>(State.WorkingWidth, 0, 512) * std::clamp<Int>(State.WorkingHeight, 0, 384);
}

// Every pixel matched against all N entries; UsageCount[entry] counts the pixels each entry
// won, element 0 those that no entry accepted.
void CountEntryUsage() {
    BeginPassProgress();
    const std::vector<std::int32_t>& indices =
        RunMatchingPass(MatchSourcePlanes(), CurrentMatchSettings(), nullptr, CountPassLabel());
    const auto pixels = static_cast<std::size_t>(std::min<Int>(PixelCount(), static_cast<Int>(indices.size())));
    for (std::size_t i = 0; i < pixels; ++i) ++State.UsageCount[static_cast<std::size_t>(indices[i])];
}

// Every pixel matched once more, only the entries of DominantIndex places 1..K accepted;
// the result goes to OutputPlanes. The bar of the counting pass runs up again.
void MatchChosenEntries(Int k) {
    const std::vector<std::uint8_t> allowed = ChosenEntryFlags(
        std::span<const Int>(State.DominantIndex.data() + 1, static_cast<std::size_t>(k)), State.PaletteCount);
    RunMatchingPass(MatchSourcePlanes(), CurrentMatchSettings(), allowed.data(), MatchPassLabel());
    WriteMatchedColours();
}

void ConvertLimitedColors(Int k, MarkedStrip showMarkedStrip) {
    BeginConversion();
    CountEntryUsage();
    RankMostUsedEntries(k);
    showMarkedStrip();
    MatchChosenEntries(k);
    FinishConversion();
}

}  // namespace

// The two-colour member draws the four-place strip; places 3 and 4 hold 0.
void ConvertLimited2() { ConvertLimitedColors(2, ShowPaletteStripMarked4); }
void ConvertLimited4() { ConvertLimitedColors(4, ShowPaletteStripMarked4); }
void ConvertLimited16() { ConvertLimitedColors(16, ShowPaletteStripMarked16); }
void ConvertLimited64() { ConvertLimitedColors(64, ShowPaletteStripMarked64); }
void ConvertLimited256() { ConvertLimitedColors(256, ShowPaletteStripMarked256); }
