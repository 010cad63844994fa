// What the main window's build, the event loop and the engines share about the window.
#pragma once

#include <cstdint>

#include "state/types.h"

// Start-up: the next build is a first build (centred marks: item 3, 23 and 24).
void ForgetMainWindow();

// Pictures of the state markers.
constexpr Int kSetMarkerImage = 2019;
constexpr Int kUnsetMarkerImage = 2037;

// The four settings with a state marker, in drawing order.
enum class MarkerSetting : int { AspectRatio = 0, Resolution, Swap, PixelColor };

struct StateMarker {
    Int SetId, SetX, SetY;        // green check mark
    Int UnsetId, UnsetX, UnsetY;  // grey cross
};
const StateMarker& MarkerOf(MarkerSetting setting);
