// The pixel work of a conversion (pre-pass, edge filter, matching, plotting into arrays) on a
// 512 by 384 photo-like picture, against the 512-colour lattice and a 16-colour palette, with
// the start-up settings and with every effect on at middle levels. The literal search runs as
// its own case so that the ratio shows.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <unordered_set>

#include "engine/pipeline.h"

using engine::ConversionBuffers;
using engine::ConversionSettings;
using Int = std::int64_t;

namespace {

constexpr Int kWidth = 512;
constexpr Int kHeight = 384;

std::uint32_t Hash(std::uint32_t v) {
    v ^= v >> 16;
    v *= 0x7feb352dU;
    v ^= v >> 15;
    v *= 0x846ca68bU;
    v ^= v >> 16;
    return v;
}

Int Clamp(double v) { return v < 0 ? 0 : (v > 255 ? 255 : static_cast<Int>(v)); }

// A deterministic photo-like picture: a sky gradient, a sunlit hill, a shaded sphere and a
// striped field, with a little sensor noise: tens of thousands of distinct colours.
const Picture& PhotoPicture() {
    static const Picture picture = [] {
        Picture p;
        p.Width = kWidth;
        p.Height = kHeight;
        p.Pixels.resize(static_cast<std::size_t>(kWidth * kHeight));
        for (Int y = 0; y < kHeight; ++y) {
            for (Int x = 0; x < kWidth; ++x) {
                const double fx = static_cast<double>(x) / kWidth;
                const double fy = static_cast<double>(y) / kHeight;
                double r = 90 + 80 * fy + 30 * fx, g = 140 + 60 * fy, b = 230 - 60 * fy;  // sky
                const double hill = 0.55 + 0.12 * std::sin(fx * 6.0) + 0.05 * std::sin(fx * 17.0);
                if (fy > hill) {  // grass with texture
                    const double t = 0.5 + 0.5 * std::sin(x * 0.31 + y * 0.17) * std::cos(y * 0.23);
                    r = 40 + 60 * t + 50 * (fy - hill);
                    g = 90 + 80 * t + 40 * fx;
                    b = 30 + 30 * t;
                }
                const double dx = fx - 0.68, dy = fy - 0.35;  // a shaded sphere
                const double d2 = dx * dx + dy * dy * 1.8;
                if (d2 < 0.03) {
                    const double light = 1.0 - d2 / 0.03 + 0.6 * (-dx - dy);
                    r = 200 * light + 40;
                    g = 120 * light + 20;
                    b = 60 * light + 10;
                }
                if (fx < 0.25 && fy > 0.7) {  // a striped awning
                    const bool stripe = (x / 9) % 2 == 0;
                    r = stripe ? 220 - 40 * fy : 240;
                    g = stripe ? 40 : 235;
                    b = stripe ? 50 : 225 - 30 * fx;
                }
                const std::uint32_t n = Hash(static_cast<std::uint32_t>(y * kWidth + x));
                const double noise = static_cast<double>(n % 13) - 6.0;
                p.Pixels[static_cast<std::size_t>(y * kWidth + x)] =
                    PackColor(Clamp(r + noise), Clamp(g + noise * 0.8 + ((n >> 8) % 5) - 2.0),
                              Clamp(b + noise * 0.6 + ((n >> 16) % 5) - 2.0));
            }
        }
        return p;
    }();
    return picture;
}

const PaletteRows& Lattice() {
    static const std::unique_ptr<PaletteRows> palette = [] {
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

ConversionSettings Startup() { return ConversionSettings{}; }

// Every effect box on at middle levels; RGB Equivalents 40 makes p = 9, 50 makes p = 10.
ConversionSettings AllEffects(Int rgbEquivalents) {
    ConversionSettings s;
    s.Levels.Dithering = 40;
    s.Levels.Contrast = 40;
    s.Levels.DarkDifference = 40;
    s.Levels.RgbEquivalents = rgbEquivalents;
    s.Levels.PenaltySaturation = 40;
    s.Levels.Light = 40;
    s.Levels.DominantColor = 40;
    s.Levels.Proximity = 40;
    s.Levels.RgbEquivalentsOn = true;
    s.DitheringOn = true;
    s.DarkDifferenceOn = true;
    s.PenaltySaturationOn = true;
    s.ProximityOn = true;
    s.DominantColorBox = true;
    return s;
}

ConversionBuffers& Buffers() {
    static const std::unique_ptr<ConversionBuffers> buffers = std::make_unique<ConversionBuffers>();
    return *buffers;
}

void Run(benchmark::State& state, const PaletteRows& palette, Int count, const ConversionSettings& settings,
         bool literal) {
    const Picture& picture = PhotoPicture();
    ConversionBuffers& buffers = Buffers();
    for (auto _ : state) {
        engine::ConvertPicture(picture, kWidth, kHeight, palette, count, settings, buffers, literal);
        benchmark::DoNotOptimize(buffers.Result.Pixels.data());
    }
    std::unordered_set<std::uint32_t> distinct(picture.Pixels.begin(), picture.Pixels.end());
    state.counters["distinct_colours"] = static_cast<double>(distinct.size());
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
BENCHMARK(BM_Literal_Startup_Lattice512)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Literal_Startup_Palette16)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Literal_AllEffectsOddExponent_Lattice512)->Unit(benchmark::kMillisecond)->Iterations(1);
