// The pixel work of a conversion (pre-pass, edge filter, matching, plotting into arrays) on a
// 512 by 384 photo-like picture, against the 512-colour lattice and a 16-colour palette, with
// the start-up settings and with every effect on at middle levels. The literal search runs as
// its own case so that the ratio shows.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <unordered_set>

#include "bench_picture.h"
#include "engine/pipeline.h"

using engine::ConversionBuffers;
using engine::ConversionSettings;

namespace {

using bench::kHeight;
using bench::kWidth;
using bench::PhotoPicture;

// Built once on first call: an 8 by 8 by 8 grid filling rows 1 to 512 at 64*g + 8*r + b + 1, so
// green varies slowest, blue fastest, and row 0 is never written. For example, r = 1, g = 0, b = 2
// gives row 11 = {0, 36, 0, 72}.
const PaletteRows& Lattice() {
    static const std::unique_ptr<PaletteRows> palette = [] {
        // Eight levels from 0 to 255 in steps of 36 or 37, shared by all three channels.
        static const Int levels[8] = {0, 36, 72, 109, 145, 182, 218, 255};
        auto p = std::make_unique<PaletteRows>();
        for (int g = 0; g < 8; ++g)
            for (int r = 0; r < 8; ++r)
                for (int b = 0; b < 8; ++b)
                    (*p)[static_cast<std::size_t>(64 * g + 8 * r + b + 1)] = {0, levels[r], levels[g], levels[b]};
        return p;
    }();
    return *palette;
}

// Built once on first call: the sixteen fixed colours go into rows 1 to 16 in table order, with
// row 0 left unwritten as in the lattice, matching the count of 16 that its cases pass.
const PaletteRows& Sixteen() {
    static const std::unique_ptr<PaletteRows> palette = [] {
        static const Int colours[16][3] = {
            {0, 0, 0},       {255, 255, 255}, {136, 0, 0},     {170, 255, 238}, {204, 68, 204},  {0, 204, 85},
            {0, 0, 170},     {238, 238, 119}, {221, 136, 85}, {102, 68, 0},    {255, 119, 119}, {51, 51, 51},
            {119, 119, 119}, {170, 255, 102}, {0, 136, 255},  {187, 187, 187}};
        auto p = std::make_unique<PaletteRows>();
        for (std::size_t i = 0; i < 16; ++i) (*p)[i + 1] = {0, colours[i][0], colours[i][1], colours[i][2]};
        return p;
    }();
    return *palette;
}

// Default-constructed settings, so these cases run with whatever the engine's defaults are.
ConversionSettings Startup() { return ConversionSettings{}; }

// Every effect box on at middle levels; RGB Equivalents 40 makes p = 9, 50 makes p = 10.
ConversionSettings AllEffects(Int rgbEquivalents) {
    // All levels except RGB Equivalents are 40, so the odd and even cases differ only in that one
    // value.
    ConversionSettings s;
    s.Levels.Dithering = 40;
    s.Levels.Contrast = 40;
    s.Levels.DarkDifference = 40;
    s.Levels.RgbEquivalents = rgbEquivalents;
    s.Levels.PenaltySaturation = 40;
    s.Levels.Light = 40;
    s.Levels.DominantColor = 40;
    s.Levels.Proximity = 40;
    // Each effect whose level is set above gets its flag here, except Contrast and Light, which
    // have no flag in this setup.
    s.Levels.RgbEquivalentsOn = true;
    s.DitheringOn = true;
    s.DarkDifferenceOn = true;
    s.PenaltySaturationOn = true;
    s.ProximityOn = true;
    s.DominantColorBox = true;
    return s;
}

// One set of buffers, made on first call and shared by every case and iteration, so each
// conversion reuses whatever the previous one left in them.
ConversionBuffers& Buffers() {
    static const std::unique_ptr<ConversionBuffers> buffers = std::make_unique<ConversionBuffers>();
    return *buffers;
}

void Run(benchmark::State& state, const PaletteRows& palette, Int count, const ConversionSettings& settings,
         bool literal) {
    const Picture& picture = PhotoPicture();
    ConversionBuffers& buffers = Buffers();
    // Each iteration converts the same source picture into the shared buffers. DoNotOptimize on
    // the result keeps the conversion from being dropped.
    for (auto _ : state) {
        engine::ConvertPicture(picture, kWidth, kHeight, palette, count, settings, buffers, literal);
        benchmark::DoNotOptimize(buffers.Result.Pixels.data());
    }
    // Counted after the timed loop from the source picture, not the result, so this figure is the
    // same in every case.
    std::unordered_set<std::uint32_t> distinct(picture.Pixels.begin(), picture.Pixels.end());
    state.counters["distinct_colours"] = static_cast<double>(distinct.size());
    // Rates the 512 * 384 = 196,608 pixels per iteration by the measured time, scaled by the
    // iteration count.
    state.counters["pixels_per_s"] =
        benchmark::Counter(static_cast<double>(kWidth * kHeight), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Startup_Lattice512(benchmark::State& s) { Run(s, Lattice(), 512, Startup(), false); }
void BM_Startup_Palette16(benchmark::State& s) { Run(s, Sixteen(), 16, Startup(), false); }
void BM_AllEffectsOddExponent_Lattice512(benchmark::State& s) { Run(s, Lattice(), 512, AllEffects(40), false); }
void BM_AllEffectsEvenExponent_Lattice512(benchmark::State& s) { Run(s, Lattice(), 512, AllEffects(50), false); }
void BM_AllEffectsOddExponent_Palette16(benchmark::State& s) { Run(s, Sixteen(), 16, AllEffects(40), false); }
void BM_Literal_Startup_Lattice512(benchmark::State& s) { Run(s, Lattice(), 512, Startup(), true); }
void BM_Literal_Startup_Palette16(benchmark::State& s) { Run(s, Sixteen(), 16, Startup(), true); }
void BM_Literal_AllEffectsOddExponent_Lattice512(benchmark::State& s) { Run(s, Lattice(), 512, AllEffects(40), true); }

}  // namespace

BENCHMARK(BM_Startup_Lattice512)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Startup_Palette16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllEffectsOddExponent_Lattice512)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllEffectsEvenExponent_Lattice512)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllEffectsOddExponent_Palette16)->Unit(benchmark::kMillisecond);
// The literal cases run a fixed 1 or 2 iterations instead of letting the library choose the count.
BENCHMARK(BM_Literal_Startup_Lattice512)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Literal_Startup_Palette16)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Literal_AllEffectsOddExponent_Lattice512)->Unit(benchmark::kMillisecond)->Iterations(1);
