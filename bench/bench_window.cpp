// A whole conversion as the user starts it in the real window (offscreen): the dispatch, the
// palette builder, the engine with its title-bar progress, progress bar, palette strip and
// views. Compare with BM_Startup_Lattice512, the pixel work alone with the same palette.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "app/dispatch.h"
#include "app/shell.h"
#include "state/state.h"
#include "bench_picture.h"
#include "window/gui.h"
#include "pictures/picture.h"

namespace {

void PrepareWindow() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    PrepareProgram();
    BuildMainWindow();
    SetImage(1, bench::PhotoPicture());
    State.FileWidth = State.WorkingWidth = bench::kWidth;
    State.FileHeight = State.WorkingHeight = bench::kHeight;
    State.ImageLoaded = 1;
}

// "Atari ST (full) (512)": the 512-colour lattice converted by ConvertImage.
void BM_Window_StartConversion_Lattice512(benchmark::State& state) {
    PrepareWindow();
    UncheckPaletteItems();
    SetMenuItemChecked(203, true);
    for (auto _ : state) {
        StartConversion();
        benchmark::DoNotOptimize(State.ConvertedPresent);
    }
}
BENCHMARK(BM_Window_StartConversion_Lattice512)->Unit(benchmark::kMillisecond);

}  // namespace
