// What the main window's build, the event loop and the engines share about the window.
#pragma once

#include <array>
#include <cstdint>

#include "app/ids.h"
#include "state/types.h"

// Start-up: the next build is a first build (centred marks: the start palette item,
// AspectRatio "On" and Resolution "Current ").
void ForgetMainWindow();

// The four settings with a state marker, in drawing order.
enum class MarkerSetting : int { AspectRatio = 0, Resolution, Swap, PixelColor };
constexpr std::array<MarkerSetting, 4> kMarkerSettings{MarkerSetting::AspectRatio, MarkerSetting::Resolution,
                                                       MarkerSetting::Swap, MarkerSetting::PixelColor};

struct StateMarker {
    std::int64_t SetId, SetX, SetY;        // green check mark, ids::kSetMarkerImage
    std::int64_t UnsetId, UnsetX, UnsetY;  // grey cross, ids::kUnsetMarkerImage
};
const StateMarker& MarkerOf(MarkerSetting setting);

// Whether the setting shows its set marker: AspectRatioOff or ResolutionOriginal not 0,
// SwapMode or PixelColorMode not 1.
bool IsMarkerSet(MarkerSetting setting);
