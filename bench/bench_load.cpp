// Reading a picture file as Load Image does: decoded and fitted into the working area while
// it arrives. A photo-sized PNG and BMP, and the smooth resize of a picture held whole.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "pictures/working_size.h"
#include "bench_picture.h"
#include "pictures/picture.h"

namespace {

// A 4000 by 3000 photo: the benchmarks' picture repeated, with a little variation.
const Picture& LargePhoto() {
    static const Picture picture = [] {
        const Picture& tile = bench::PhotoPicture();
        Picture p;
        p.Width = 4000;
        p.Height = 3000;
        p.Pixels.resize(static_cast<std::size_t>(p.Width * p.Height));
        for (Int y = 0; y < p.Height; ++y) {
            for (Int x = 0; x < p.Width; ++x) {
                p.At(x, y) = tile.At(x % bench::kWidth, y % bench::kHeight) ^ (bench::Hash(static_cast<std::uint32_t>(x * 7 + y)) & 0x030303u);
            }
        }
        return p;
    }();
    return picture;
}

std::string WrittenPhoto(ImageFormat format) {
    const std::string path = (std::filesystem::temp_directory_path() /
                              (format == ImageFormatPng ? "mosswick-bench-photo.png" : "mosswick-bench-photo.bmp"))
                                 .string();
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!EncodePicture(LargePhoto(), format, bytes, error)) return {};
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    return path;
}

void LoadFitted(benchmark::State& state, ImageFormat format) {
    const std::string path = WrittenPhoto(format);
    for (auto _ : state) {
        PictureSize size;
        if (!ReadImageFileFitted(1, path, FitChooser(true), size)) state.SkipWithError("the photo did not load");
        benchmark::DoNotOptimize(size);
    }
    std::filesystem::remove(path);
    FreeAllImages();
}

// 4000 by 3000 to 512 by 383.
void BM_LoadFitted_Png_4000x3000(benchmark::State& state) { LoadFitted(state, ImageFormatPng); }
void BM_LoadFitted_Bmp_4000x3000(benchmark::State& state) { LoadFitted(state, ImageFormatBmp); }

void BM_ResizeSmooth_4000x3000_To_512x383(benchmark::State& state) {
    const Picture& photo = LargePhoto();
    for (auto _ : state) benchmark::DoNotOptimize(ResizeSmooth(photo, 512, 383));
}

BENCHMARK(BM_LoadFitted_Png_4000x3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFitted_Bmp_4000x3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResizeSmooth_4000x3000_To_512x383)->Unit(benchmark::kMillisecond);

}  // namespace
