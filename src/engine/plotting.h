// Output plotting (grid and TV-line masks, random corruption) and the fit of the shown result
// to the target machine's native resolution.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/parameters.h"
#include "pictures/picture.h"
#include "state/types.h"

namespace engine {

// Whether GridMode plots pixel (x, y): 1 "None" every pixel, 2..5 "Grid n" x and y both
// multiples of n, 6 "Mimic TV Screen" the even rows. Any other mode plots every pixel.
bool GridPlotsPixel(int gridMode, Int x, Int y);

// Upper bound of the corruption draw by CorruptionLevel 1..4 (50, 30, 15, 5); 0 for level 0.
int CorruptionRangeForLevel(int corruptionLevel);

// Whether a plotted pixel is written black for the draw: draw 3 with GridMode 1; draw 10 with
// the grid modes at levels 1..3; draw 3 with the grid modes at level 4, whose range (0..5)
// never reaches 10.
bool CorruptionBlackens(int gridMode, int corruptionLevel, Int draw);

// Draws a corruption value in 0..range, both included.
using CorruptionDraw = std::function<Int(Int range)>;

// Plots output[x][y] for x 0..width-1 (outer), y 0..height-1 (inner) into `target` (which the
// caller has made black, width by height), under the mask and the corruption. `draw` is called
// once per plotted pixel, in plotting order, only when corruptionLevel is 1..4.
// `lastDraw` (optional) receives the last draw.
void PlotOutputPlanes(const PlaneSet& output, Int width, Int height, int gridMode, int corruptionLevel,
                      const CorruptionDraw& draw, Picture& target, Int* lastDraw = nullptr);

struct DisplayFit {
    float Width = 0.0f;   // DisplayWidth
    float Height = 0.0f;  // DisplayHeight
    bool Resize = false;  // the picture is resized to the fitted size
};

// The size at which a width by height result is shown against the native size. `fitAsked` is
// true when "Not Extend" or "Extend (authentic)" carries its check mark; `previous` are the
// sizes kept from the last conversion (returned unchanged when nothing assigns them). A side
// equal to the native side counts as fitting, except that a square picture larger than the
// native size in either direction is shown at the native size; no fitted side is below 1.
DisplayFit FitToNativeSize(Int width, Int height, Int nativeWidth, Int nativeHeight, bool fitAsked,
                           DisplayFit previous);

}  // namespace engine
