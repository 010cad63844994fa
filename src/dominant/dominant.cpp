// The dominant-colour analysis: every pixel matched against the 512-colour lattice, the
// pixels counted per entry, the K most used entries installed as the palette, and, for the
// conversion items, the picture converted to them.
#include "dominant/dominant.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "dominant/dominant_palette.h"
#include "limited/ranking.h"
#include "state/state.h"

namespace {

// The steps both Analysis procedures share: the status line (no strip), the parameters, the
// first pass into PixelPlanes with Pixel Color "None", the matching pass with the Dominant
// Color filter always on and no Penalty Saturation, the count and the ranking.
void RunDominantAnalysis(ConversionDisplay* display) {
    if (display != nullptr) display->ShowConversionStatus();
    engine::Conversion conversion = SetUpConversion(display);
    const Int width = WorkingColumns();
    const Int height = WorkingRows();
    engine::SwappedPixel last = LastPixel();

    engine::PrepassSettings prepass = conversion.Prepass();
    prepass.PixelColorMode = 1;
    conversion.ReadSource(SourcePicture(), width, height, prepass, State.PixelPlanes, engine::FirstPassLabel(false),
                          &last);

    engine::MatchSettings match = conversion.Match();
    match.PenaltyOn = false;
    match.DominantOn = true;
    const engine::EntryIndices& indices =
        conversion.MatchEntries(State.PixelPlanes, width, height, State.PaletteTable, State.PaletteCount, match,
                                nullptr, engine::CountPassLabel(false), true, &last);
    const auto counted = static_cast<std::size_t>(std::min<Int>(width * height, static_cast<Int>(indices.size())));
    for (std::size_t i = 0; i < counted; ++i) ++State.UsageCount[static_cast<std::size_t>(indices[i])];
    conversion.WriteEntryColours(State.PaletteTable, State.OutputPlanes);
    KeepLastPixel(last);

    if (display != nullptr) display->EndProgress("");
    RankMostUsedEntries(std::clamp<Int>(State.DominantCount, 0, 256));
}

}  // namespace

void InstallDominantPalette(ConversionDisplay* display) {
    StoreDominantPalette();
    if (display != nullptr) display->ShowPaletteStrip();
}

void InstallDominantPaletteAndConvert(ConversionDisplay* display) {
    InstallDominantPalette(display);
    ConvertImage(display);
}

void AnalyzeDominantColors(ConversionDisplay* display) {
    RunDominantAnalysis(display);
    if (display != nullptr) display->EndProgress("Analysis completed");
    State.PalettePresent = 1;
    InstallDominantPalette(display);
}

void ConvertToDominantColors(ConversionDisplay* display) {
    RunDominantAnalysis(display);
    State.PalettePresent = 1;
    InstallDominantPaletteAndConvert(display);
}
