// The limited-colour conversions (Amiga 1200 AGA with K 256, Atari ST Low with K 16) and the
// conversion to the 256 dominant colours, whole procedures on the program state, on a
// 512 by 384 photo-like picture; the generic conversion with the same palettes alongside,
// so that the ratio shows. No window is opened: the window layer keeps its model only.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "app/dispatch.h"
#include "app/state.h"
#include "dominant/dominant.h"
#include "engine/engine.h"
#include "engine/stages.h"
#include "limited/limited.h"
#include "palettes/catalogue.h"
#include "platform/picture.h"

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

// A deterministic photo-like picture: a sky gradient, a textured hill, a shaded sphere and a
// striped awning, with a little sensor noise.
Picture PhotoPicture() {
    Picture p;
    p.Width = kWidth;
    p.Height = kHeight;
    p.Pixels.resize(static_cast<std::size_t>(kWidth * kHeight));
    for (Int y = 0; y < kHeight; ++y) {
        for (Int x = 0; x < kWidth; ++x) {
            const double fx = static_cast<double>(x) / kWidth;
            const double fy = static_cast<double>(y) / kHeight;
            double r = 90 + 80 * fy + 30 * fx, g = 140 + 60 * fy, b = 230 - 60 * fy;
            const double hill = 0.55 + 0.12 * std::sin(fx * 6.0) + 0.05 * std::sin(fx * 17.0);
            if (fy > hill) {
                const double t = 0.5 + 0.5 * std::sin(x * 0.31 + y * 0.17) * std::cos(y * 0.23);
                r = 40 + 60 * t + 50 * (fy - hill);
                g = 90 + 80 * t + 40 * fx;
                b = 30 + 30 * t;
            }
            const double dx = fx - 0.68, dy = fy - 0.35;
            const double d2 = dx * dx + dy * dy * 1.8;
            if (d2 < 0.03) {
                const double light = 1.0 - d2 / 0.03 + 0.6 * (-dx - dy);
                r = 200 * light + 40;
                g = 120 * light + 20;
                b = 60 * light + 10;
            }
            if (fx < 0.25 && fy > 0.7) {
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
}

void LoadPhoto() {
    ZeroProgramState();
    SetStartupValues();
    SetImage(kSourceImage, PhotoPicture());
    State.FileWidth = kWidth;
    State.FileHeight = kHeight;
    State.WorkingWidth = kWidth;
    State.WorkingHeight = kHeight;
    State.ImageLoaded = 1;
}

void PrepareAmigaAga() {
    State.AmigaAga = 1;
    BuildAmigaPalette();
}

void PrepareAtariStLow() {
    State.AtariStMode = 1;
    State.Msx2Mode = 0;
    State.RgbBitsMode = 0;
    BuildModePalette();
}

template <void (*Prepare)(), void (*Engine)()>
void RunConversion(benchmark::State& state) {
    LoadPhoto();
    for (auto _ : state) {
        Prepare();
        Engine();
        benchmark::DoNotOptimize(State.OutputPlanes.Red[0][0]);
    }
}

void BM_ConvertImage_AmigaAga(benchmark::State& state) { RunConversion<PrepareAmigaAga, ConvertImage>(state); }
void BM_ConvertLimited256_AmigaAga(benchmark::State& state) {
    RunConversion<PrepareAmigaAga, ConvertLimited256>(state);
}
void BM_ConvertImage_AtariStLow(benchmark::State& state) { RunConversion<PrepareAtariStLow, ConvertImage>(state); }
void BM_ConvertLimited16_AtariStLow(benchmark::State& state) {
    RunConversion<PrepareAtariStLow, ConvertLimited16>(state);
}

void BM_ConvertToDominantColors256(benchmark::State& state) {
    LoadPhoto();
    for (auto _ : state) {
        State.DominantCount = 256;
        BuildDominantCubePalette();
        ConvertToDominantColors();
        benchmark::DoNotOptimize(State.OutputPlanes.Red[0][0]);
    }
}

}  // namespace

BENCHMARK(BM_ConvertImage_AmigaAga)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertLimited256_AmigaAga)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertImage_AtariStLow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertLimited16_AtariStLow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertToDominantColors256)->Unit(benchmark::kMillisecond);
