// The dominant-colour analysis: every pixel matched against the 512-colour lattice, the
// pixels counted per entry, the K most used entries installed as the palette, and, for the
// conversion items, the picture converted to them.
#include "dominant/dominant.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "dominant/dominant_palette.h"
#include "engine/engine.h"
#include "engine/stages.h"
#include "limited/ranking.h"
#include "platform/gui.h"

namespace {

// The steps both Analysis procedures share: the status line (no strip), the parameters, the
// first pass into PixelPlanes with Pixel Color "None", the matching pass with the Dominant
// Color filter always on and no Penalty Saturation, the count and the ranking.
void RunDominantAnalysis() {
    ShowConversionStatus();
    ComputeEffectParameters();
    BeginPassProgress();

    engine::PrepassSettings prepass = CurrentPrepassSettings();
    prepass.PixelColorMode = 1;
    ReadSourcePixelsInto(prepass, State.PixelPlanes, " Decrypting... ");

    BeginPassProgress();
    engine::MatchSettings match = CurrentMatchSettings();
    match.PenaltyOn = false;
    match.DominantOn = true;
    match.DominantThreshold = State.DominantThreshold;
    const std::vector<std::int32_t>& indices = RunMatchingPass(State.PixelPlanes, match, nullptr, " Analyzing... ");
    const Int pixels = std::clamp<Int>(State.WorkingWidth, 0, 512) * std::clamp<Int>(State.WorkingHeight, 0, 384);
    const auto counted = static_cast<std::size_t>(std::min<Int>(pixels, static_cast<Int>(indices.size())));
    for (std::size_t i = 0; i < counted; ++i) ++State.UsageCount[static_cast<std::size_t>(indices[i])];
    WriteMatchedColours();

    if (ControlExists(kProgressBar)) SetControlHidden(kProgressBar, true);
    RankMostUsedEntries(std::clamp<Int>(State.DominantCount, 0, 256));
}

}  // namespace

void InstallDominantPalette() {
    StoreDominantPalette();
    ShowPaletteStrip();
}

void InstallDominantPaletteAndConvert() {
    InstallDominantPalette();
    ConvertImage();
}

void AnalyzeDominantColors() {
    RunDominantAnalysis();
    SetControlHidden(kProgressBar, true);
    SetWindowFrameTitle(kMainWindow, "Analysis completed");
    State.PalettePresent = 1;
    InstallDominantPalette();
}

void ConvertToDominantColors() {
    RunDominantAnalysis();
    State.PalettePresent = 1;
    InstallDominantPaletteAndConvert();
}
