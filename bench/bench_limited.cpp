// The limited-colour conversions (Amiga 1200 AGA with K 256, Atari ST Low with K 16) and the
// conversion to the 256 dominant colours, whole procedures on the program state, on a
// 512 by 384 photo-like picture; the generic conversion with the same palettes alongside,
// so that the ratio shows. The engines run without a display: no window is involved.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "bench_picture.h"
#include "dominant/dominant.h"
#include "engine/engine.h"
#include "limited/limited.h"
#include "palettes/catalogue.h"
#include "pictures/picture.h"
#include "state/state.h"

namespace {

using bench::kHeight;
using bench::kWidth;
using bench::PhotoPicture;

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

template <void (*Prepare)(), void (*Engine)(ConversionDisplay*)>
void RunConversion(benchmark::State& state) {
    LoadPhoto();
    for (auto _ : state) {
        Prepare();
        Engine(nullptr);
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
