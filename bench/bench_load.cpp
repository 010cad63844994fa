// Reading a picture file as Load Image does: decoded and fitted into the working area while
// it arrives. A photo-sized PNG and BMP, a small JPEG 2000 codestream (what a load costs
// besides the decoding itself), and the smooth resize of a picture held whole.
#include <benchmark/benchmark.h>
#include <openjpeg.h>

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

// A lossless 64 by 64 RGB codestream of the benchmarks' picture, written by OpenJPEG to a file.
std::string WrittenSmallJpeg2000() {
    const std::string path = (std::filesystem::temp_directory_path() / "mosswick-bench-64x64.j2k").string();
    opj_image_cmptparm_t parameters[3] = {};
    for (opj_image_cmptparm_t& p : parameters) {
        p.dx = p.dy = 1;
        p.w = p.h = 64;
        p.prec = 8;
    }
    opj_image_t* image = opj_image_create(3, parameters, OPJ_CLRSPC_SRGB);
    if (image == nullptr) return {};
    image->x1 = image->y1 = 64;
    const Picture& photo = bench::PhotoPicture();
    for (int i = 0; i < 64 * 64; ++i) {
        const std::uint32_t c = photo.At(i % 64, i / 64);
        image->comps[0].data[i] = static_cast<OPJ_INT32>(ColorRed(c));
        image->comps[1].data[i] = static_cast<OPJ_INT32>(ColorGreen(c));
        image->comps[2].data[i] = static_cast<OPJ_INT32>(ColorBlue(c));
    }
    opj_cparameters_t settings;
    opj_set_default_encoder_parameters(&settings);
    settings.numresolution = 4;
    opj_codec_t* codec = opj_create_compress(OPJ_CODEC_J2K);
    opj_stream_t* stream = opj_stream_create_default_file_stream(path.c_str(), OPJ_FALSE);
    const bool ok = codec && stream && opj_setup_encoder(codec, &settings, image) &&
                    opj_start_compress(codec, image, stream) && opj_encode(codec, stream) &&
                    opj_end_compress(codec, stream);
    if (stream) opj_stream_destroy(stream);
    if (codec) opj_destroy_codec(codec);
    opj_image_destroy(image);
    return ok ? path : std::string();
}

void BM_LoadFitted_Jpeg2000_64x64(benchmark::State& state) {
    const std::string path = WrittenSmallJpeg2000();
    if (path.empty()) state.SkipWithError("the codestream was not written");
    for (auto _ : state) {
        PictureSize size;
        if (!ReadImageFileFitted(1, path, FitChooser(true), size)) state.SkipWithError("the codestream did not load");
        benchmark::DoNotOptimize(size);
    }
    if (!path.empty()) std::filesystem::remove(path);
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
BENCHMARK(BM_LoadFitted_Jpeg2000_64x64)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ResizeSmooth_4000x3000_To_512x383)->Unit(benchmark::kMillisecond);

}  // namespace
