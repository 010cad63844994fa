// The pixel work of one conversion without any window: pre-processing pass, edge filter on the
// Dithering path, matching and output plotting, all on arrays. The window-facing conversion
// runs the same steps on the program-wide state; tests and benchmarks run this.
#pragma once

#include <cstdint>
#include <vector>

#include "state/types.h"
#include "engine/matching.h"
#include "engine/parameters.h"
#include "engine/plotting.h"
#include "engine/prepass.h"

namespace engine {

struct ConversionSettings {
    EffectLevels Levels;             // the eight levels and RgbEquivalentsOn
    bool DitheringOn = false;
    bool DarkDifferenceOn = false;
    bool PenaltySaturationOn = false;
    bool ProximityOn = false;
    bool DominantColorBox = false;
    int PixelColorMode = 1;
    int SwapMode = 1;
    int GridMode = 1;
    int CorruptionLevel = 0;
};

PrepassSettings MakePrepassSettings(const EffectParameters& parameters, const ConversionSettings& settings);
MatchSettings MakeMatchSettings(const EffectParameters& parameters, const ConversionSettings& settings);

// Work space of the pipeline, reused from one conversion to the next. Large: allocate it once.
struct ConversionBuffers {
    PlaneSet Work{};      // the pixel planes (plain path) or the filter planes (Dithering path)
    PlaneSet Output{};
    std::vector<std::int32_t> Indices;
    PaletteMatcher Matcher;
    Picture Result;       // width by height, plotted
};

// Converts `source` at width by height (at most 512 by 384) with palette entries 1..count.
// `literal` runs the straightforward pre-pass and search instead of the fast ones.
void ConvertPicture(const Picture& source, Int width, Int height, const PaletteRows& palette, Int count,
                    const ConversionSettings& settings, ConversionBuffers& buffers, bool literal = false,
                    const CorruptionDraw& draw = {});

}  // namespace engine
