// The limited-colour conversions: the generic conversion with a counting pass over all
// entries, the choice of the K most used entries, the marked strip, and a last matching
// pass that accepts only the chosen entries.
#include "limited/limited.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "limited/ranking.h"
#include "state/state.h"

namespace {

// K, and the places of DominantIndex that the member's marked strip reads.
void ConvertLimitedColors(Int k, Int placesShown, ConversionDisplay* display) {
    engine::Conversion conversion = BeginConversion(display);
    const bool dithering = conversion.Settings().DitheringOn;
    const Int width = WorkingColumns();
    const Int height = WorkingRows();
    PlaneSet& planes = MatchSourcePlanes();
    engine::SwappedPixel last = LastPixel();
    conversion.ReadAndFilter(SourcePicture(), width, height, planes, &last);

    // Every pixel matched against all N entries; UsageCount[entry] counts the pixels each
    // entry won, element 0 those that no entry accepted.
    const engine::EntryIndices& indices =
        conversion.MatchEntries(planes, width, height, State.PaletteTable, State.PaletteCount, conversion.Match(),
                                nullptr, engine::CountPassLabel(dithering), true, &last);
    const auto pixels = static_cast<std::size_t>(std::min<Int>(width * height, static_cast<Int>(indices.size())));
    for (std::size_t i = 0; i < pixels; ++i) ++State.UsageCount[static_cast<std::size_t>(indices[i])];

    RankMostUsedEntries(k);
    if (display != nullptr) display->ShowMarkedPaletteStrip(placesShown);

    // Every pixel matched once more, only the entries of DominantIndex places 1..K accepted;
    // the result goes to OutputPlanes. The progress of the counting pass runs up again.
    const std::vector<std::uint8_t> allowed = ChosenEntryFlags(
        std::span<const Int>(State.DominantIndex.data() + 1, static_cast<std::size_t>(k)), State.PaletteCount);
    conversion.MatchEntries(planes, width, height, State.PaletteTable, State.PaletteCount, conversion.Match(),
                            allowed.data(), engine::MatchPassLabel(dithering), false, &last);
    conversion.WriteEntryColours(State.PaletteTable, State.OutputPlanes);
    KeepLastPixel(last);
    FinishConversion(conversion, display);
}

}  // namespace

// The two-colour member draws the four-place strip; places 3 and 4 hold 0.
void ConvertLimited2(ConversionDisplay* display) { ConvertLimitedColors(2, 4, display); }
void ConvertLimited4(ConversionDisplay* display) { ConvertLimitedColors(4, 4, display); }
void ConvertLimited16(ConversionDisplay* display) { ConvertLimitedColors(16, 16, display); }
void ConvertLimited64(ConversionDisplay* display) { ConvertLimitedColors(64, 64, display); }
void ConvertLimited256(ConversionDisplay* display) { ConvertLimitedColors(256, 256, display); }
