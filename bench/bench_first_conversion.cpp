// The first conversion after start against a warm one: "Atari ST (full) (512)" (the 512-colour
// lattice, ConvertImage) on the 512 by 384 photo-like picture with the start-up settings,
// without a window, through the same palette item as Start Conversion.
//
// A program of its own, so that BM_FirstConversion_Lattice512 (one iteration, run first) is
// the first conversion of a fresh process: the state as at start (ZeroProgramState and the
// start-up values), a freshly loaded picture, and nothing of the engine made or touched
// before. BM_WarmConversion_Lattice512 then repeats the same conversion. Start the program a
// few times and compare the medians: a machine shared with other work spreads one launch.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include "bench_picture.h"
#include "dispatch/palette_items.h"
#include "engine/engine.h"
#include "pictures/picture.h"
#include "state/state.h"

namespace {

constexpr Int kLatticeItem = 203;  // "Atari ST (full) (512)"

// What start-up and Load Image leave before the first conversion.
void PrepareFreshState() {
    ZeroProgramState();
    SetStartupValues();
    SetImage(kSourceImage, bench::PhotoPicture());
    State.FileWidth = State.WorkingWidth = bench::kWidth;
    State.FileHeight = State.WorkingHeight = bench::kHeight;
    State.ImageLoaded = 1;
}

// Page faults so far: fresh memory is most of what a first conversion pays beyond a warm one.
double PageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_minflt + usage.ru_majflt);
}

void Convert(benchmark::State& state) {
    RunPaletteItem(kLatticeItem, nullptr);
    if (State.ConvertedPresent != 1) state.SkipWithError("the conversion did not complete");
    benchmark::DoNotOptimize(GetNativeImageHandle(kConvertedImage));
}

void BM_FirstConversion_Lattice512(benchmark::State& state) {
    double faults = 0;
    for (auto _ : state) {
        state.PauseTiming();
        PrepareFreshState();
        const double before = PageFaults();
        state.ResumeTiming();
        Convert(state);
        faults += PageFaults() - before;
    }
    state.counters["page_faults"] = benchmark::Counter(faults, benchmark::Counter::kAvgIterations);
}

void BM_WarmConversion_Lattice512(benchmark::State& state) {
    PrepareFreshState();
    Convert(state);
    const double before = PageFaults();
    for (auto _ : state) Convert(state);
    state.counters["page_faults"] = benchmark::Counter(PageFaults() - before, benchmark::Counter::kAvgIterations);
}

}  // namespace

BENCHMARK(BM_FirstConversion_Lattice512)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WarmConversion_Lattice512)->Unit(benchmark::kMillisecond);
