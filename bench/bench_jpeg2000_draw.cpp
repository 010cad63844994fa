// The JPEG 2000 reader's last step, OpenJPEG's decoded planes drawn into our pixels
// (pictures/jpeg2000_pixels.h): an 8000 by 6000 picture as 8-bit RGB and as 8-bit Y Cb Cr 4:2:0,
// by the general path, by the fast paths on one thread and on 8; and pictures of 0.07 to 4
// megapixels on up to 1, 2, 4 and 8 threads (DrawPicture takes fewer for a small picture: with
// its least band set to 1 pixel, this shows where more threads start to pay).
#include <benchmark/benchmark.h>
#include <openjpeg.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "bench_picture.h"
#include "pictures/jpeg2000_pixels.h"

namespace {

namespace j2k = picture_codecs::jpeg2000;

using ImagePointer = std::unique_ptr<opj_image_t, decltype(&opj_image_destroy)>;

enum Kind { kRgb = 0, kYcc420 = 1 };

// The benchmarks' photo as OpenJPEG's image of 8-bit planes, width by height, tiled: red, green
// and blue, or Y at full sampling and Cb, Cr at every second row and column.
ImagePointer PhotoImage(Kind kind, std::int64_t width, std::int64_t height) {
    const std::uint32_t step = kind == kYcc420 ? 2 : 1;
    opj_image_cmptparm_t parameters[3];
    for (int c = 0; c < 3; ++c) {
        opj_image_cmptparm_t& p = parameters[c];
        p = {};
        p.dx = c == 0 ? 1 : step;
        p.dy = c == 0 ? 1 : step;
        p.w = static_cast<OPJ_UINT32>((width + p.dx - 1) / p.dx);
        p.h = static_cast<OPJ_UINT32>((height + p.dy - 1) / p.dy);
        p.prec = 8;
    }
    ImagePointer image(opj_image_create(3, parameters, OPJ_CLRSPC_UNKNOWN), opj_image_destroy);
    if (!image) return image;
    image->x1 = static_cast<OPJ_UINT32>(width);
    image->y1 = static_cast<OPJ_UINT32>(height);
    const Picture& photo = bench::PhotoPicture();
    for (int c = 0; c < 3; ++c) {
        opj_image_comp_t& comp = image->comps[c];
        for (std::int64_t y = 0; y < comp.h; ++y) {
            for (std::int64_t x = 0; x < comp.w; ++x) {
                const std::uint32_t colour =
                    photo.At((x * comp.dx) % bench::kWidth, (y * comp.dy) % bench::kHeight);
                const double r = static_cast<double>(ColorRed(colour));
                const double g = static_cast<double>(ColorGreen(colour));
                const double b = static_cast<double>(ColorBlue(colour));
                double v = c == 0 ? r : (c == 1 ? g : b);
                if (kind == kYcc420) {
                    v = c == 0 ? 0.299 * r + 0.587 * g + 0.114 * b
                               : (c == 1 ? 128 - 0.1687 * r - 0.3313 * g + 0.5 * b
                                         : 128 + 0.5 * r - 0.4187 * g - 0.0813 * b);
                }
                comp.data[y * comp.w + x] = static_cast<OPJ_INT32>(v);
            }
        }
    }
    return image;
}

const opj_image_t& LargeImage(Kind kind) {
    static const ImagePointer rgb = PhotoImage(kRgb, 8000, 6000);
    static const ImagePointer ycc = PhotoImage(kYcc420, 8000, 6000);
    return kind == kRgb ? *rgb : *ycc;
}

// Arguments: the kind, the path (0: general, on one thread; 1: fast), the threads.
void BM_Jpeg2000Draw_8000x6000(benchmark::State& state) {
    const Kind kind = static_cast<Kind>(state.range(0));
    const bool general = state.range(1) == 0;
    const int threads = static_cast<int>(state.range(2));
    const opj_image_t& image = LargeImage(kind);
    const std::int64_t width = image.x1, height = image.y1;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width * height));
    for (auto _ : state) {
        if (general) {
            j2k::DrawRows(image, 3, 0, 0, 0, width, 0, height, pixels.data(), j2k::DrawPath::General);
        } else {
            j2k::DrawPicture(image, 3, 0, 0, 0, width, height, pixels.data(), threads);
        }
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetLabel(std::string(kind == kRgb ? "RGB" : "YCC 4:2:0") + (general ? ", general" : ", fast") + ", " +
                   std::to_string(threads) + (threads == 1 ? " thread" : " threads"));
    state.SetItemsProcessed(state.iterations() * width * height);
}

// Arguments: the kind, the picture's side, the threads.
void BM_Jpeg2000DrawThreads(benchmark::State& state) {
    const Kind kind = static_cast<Kind>(state.range(0));
    const std::int64_t side = state.range(1);
    const int threads = static_cast<int>(state.range(2));
    const ImagePointer image = PhotoImage(kind, side, side);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(side * side));
    for (auto _ : state) {
        j2k::DrawPicture(*image, 3, 0, 0, 0, side, side, pixels.data(), threads);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetLabel(std::string(kind == kRgb ? "RGB" : "YCC 4:2:0") + ", " + std::to_string(side * side / 1000) +
                   " kilopixels");
    state.SetItemsProcessed(state.iterations() * side * side);
}

BENCHMARK(BM_Jpeg2000Draw_8000x6000)
    ->ArgsProduct({{kRgb, kYcc420}, {0}, {1}})
    ->ArgsProduct({{kRgb, kYcc420}, {1}, {1, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Jpeg2000DrawThreads)
    ->ArgsProduct({{kRgb, kYcc420}, {256, 362, 512, 724, 1024, 1448, 2048}, {1, 2, 4, 8}})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace
