// What the main window's build, the event loop and the engines share about the window.
#pragma once

#include <cstdint>

// Start-up: the next build is a first build (centred marks: the start palette item,
// AspectRatio "On" and Resolution "Current ").
void ForgetMainWindow();

// The four settings with a state marker, in drawing order.
enum class MarkerSetting : int { AspectRatio = 0, Resolution, Swap, PixelColor };

struct StateMarker {
    std::int64_t SetId, SetX, SetY;        // green check mark, ids::kSetMarkerImage
    std::int64_t UnsetId, UnsetX, UnsetY;  // grey cross, ids::kUnsetMarkerImage
};
const StateMarker& MarkerOf(MarkerSetting setting);
