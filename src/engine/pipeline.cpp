#include "engine/pipeline.h"

#include "engine/edge_filter.h"

namespace engine {

PrepassSettings MakePrepassSettings(const EffectParameters& parameters, const ConversionSettings& settings) {
    PrepassSettings p;
    p.LightOffset = parameters.LightOffset;
    p.DarkStep = parameters.DarkStep;
    p.ProximityDivisor = parameters.ProximityDivisor;
    p.ProximityOn = settings.ProximityOn;
    p.DarkDifferenceOn = settings.DarkDifferenceOn;
    p.PixelColorMode = settings.PixelColorMode;
    return p;
}

MatchSettings MakeMatchSettings(const EffectParameters& parameters, const ConversionSettings& settings) {
    MatchSettings m;
    m.DistanceExponent = parameters.DistanceExponent;
    m.PenaltyTolerance = parameters.PenaltyTolerance;
    m.DominantThreshold = parameters.DominantThreshold;
    m.PenaltyOn = settings.PenaltySaturationOn;
    m.DominantOn = settings.DominantColorBox;
    return m;
}

void ConvertPicture(const Picture& source, Int width, Int height, const PaletteRows& palette, Int count,
                    const ConversionSettings& settings, ConversionBuffers& buffers, bool literal,
                    const CorruptionDraw& draw) {
    const EffectParameters parameters = ComputeParameters(settings.Levels);
    const PrepassSettings prepass = MakePrepassSettings(parameters, settings);
    if (literal) {
        PreprocessPictureReference(source, width, height, prepass, buffers.Work);
    } else {
        PreprocessPicture(source, width, height, prepass, buffers.Work);
    }
    if (settings.DitheringOn) ApplyEdgeFilterToPlanes(buffers.Work, width, height, parameters.DitherDivisor);
    const MatchSettings match = MakeMatchSettings(parameters, settings);
    if (literal) {
        MatchPlanesReference(buffers.Work, width, height, settings.SwapMode, palette, count, match, nullptr,
                             buffers.Indices);
    } else {
        MatchPlanes(buffers.Work, width, height, settings.SwapMode, palette, count, match, nullptr, buffers.Matcher,
                    buffers.Indices);
    }
    WriteEntryColours(buffers.Indices, width, height, palette, buffers.Output);
    if (buffers.Result.Width != width || buffers.Result.Height != height) {
        buffers.Result.Width = width;
        buffers.Result.Height = height;
        buffers.Result.Pixels.assign(static_cast<std::size_t>(width * height), 0);
    } else {
        std::fill(buffers.Result.Pixels.begin(), buffers.Result.Pixels.end(), 0);
    }
    PlotOutputPlanes(buffers.Output, width, height, settings.GridMode, settings.CorruptionLevel, draw,
                     buffers.Result);
}

}  // namespace engine
