#include "state/state.h"

#include <memory>

namespace {
// About 15 MB; static storage keeps it off the stack and out of the executable file.
ProgramState TheState;
}  // namespace

ProgramState& State = TheState;

void ZeroProgramState() {
    // Rebuilt in place: a temporary of this size would not fit on the stack.
    std::destroy_at(&TheState);
    std::construct_at(&TheState);
}

void SetStartupValues() {
    State.MainWindowX = -1;
    State.MainWindowY = -1;
    State.MainWindowWidth = 1027;
    State.MainWindowHeight = 515;
    State.ContrastLevel = 38;
    State.LightLevel = 38;
    State.DitheringLevel = 1;
    State.DarkDifferenceLevel = 1;
    State.RgbEquivalentsLevel = 1;
    State.PenaltySaturationLevel = 1;
    State.DominantColorLevel = 0;
    State.ProximityLevel = 0;
    State.SwapMode = 1;
    State.GridMode = 1;
    State.PixelColorMode = 1;
    State.CorruptionLevel = 0;
    State.AspectRatioOff = 0;
    State.ResolutionOriginal = 0;
}
