// Reading a picture file as Load Image does: decoded and fitted into the working area while
// it arrives. A photo-sized PNG and BMP, a 24-megapixel JPEG, a small and a photo-sized JPEG
// 2000 codestream, and the smooth resize of a picture held whole.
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

using bench::PhotoOfSize;

const Picture& LargePhoto() {
    static const Picture picture = PhotoOfSize(4000, 3000);
    return picture;
}

std::string TempPath(const char* name) { return (std::filesystem::temp_directory_path() / name).string(); }

bool WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

std::string WrittenPhoto(ImageFormat format) {
    const std::string path =
        TempPath(format == ImageFormatPng ? "mosswick-bench-photo.png" : "mosswick-bench-photo.bmp");
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!EncodePicture(LargePhoto(), format, bytes, error) || !WriteBytes(path, bytes)) return {};
    return path;
}

// A 6000 by 4000 photo as a JPEG, as a 24-megapixel camera takes it.
std::string WrittenJpeg24Megapixels() {
    const std::string path = TempPath("mosswick-bench-photo-24mp.jpg");
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!EncodePicture(PhotoOfSize(6000, 4000), ImageFormatJpeg, bytes, error) || !WriteBytes(path, bytes)) return {};
    return path;
}

// The picture as a raw JPEG 2000 codestream through OpenJPEG's encoder: 8-bit RGB with its
// colour transform, lossless (reversible 5/3 wavelet) when `ratio` is 0, else the lossy 9/7
// wavelet at `ratio` to 1.
std::string WrittenJpeg2000(const Picture& picture, float ratio, const char* name) {
    const std::string path = TempPath(name);
    opj_image_cmptparm_t parameters[3];
    for (opj_image_cmptparm_t& p : parameters) {
        p = {};
        p.dx = 1;
        p.dy = 1;
        p.w = static_cast<OPJ_UINT32>(picture.Width);
        p.h = static_cast<OPJ_UINT32>(picture.Height);
        p.prec = 8;
    }
    opj_image_t* image = opj_image_create(3, parameters, OPJ_CLRSPC_SRGB);
    if (image == nullptr) return {};
    image->x1 = static_cast<OPJ_UINT32>(picture.Width);
    image->y1 = static_cast<OPJ_UINT32>(picture.Height);
    for (std::size_t i = 0; i < picture.Pixels.size(); ++i) {
        const std::uint32_t c = picture.Pixels[i];
        image->comps[0].data[i] = static_cast<OPJ_INT32>((c >> 16) & 0xFF);
        image->comps[1].data[i] = static_cast<OPJ_INT32>((c >> 8) & 0xFF);
        image->comps[2].data[i] = static_cast<OPJ_INT32>(c & 0xFF);
    }
    opj_cparameters_t settings;
    opj_set_default_encoder_parameters(&settings);
    settings.tcp_numlayers = 1;
    settings.tcp_rates[0] = ratio;
    settings.cp_disto_alloc = 1;
    settings.irreversible = ratio > 0 ? 1 : 0;
    opj_codec_t* codec = opj_create_compress(OPJ_CODEC_J2K);
    opj_stream_t* stream = opj_stream_create_default_file_stream(path.c_str(), OPJ_FALSE);
    const bool ok = codec != nullptr && stream != nullptr && opj_setup_encoder(codec, &settings, image) &&
                    opj_start_compress(codec, image, stream) && opj_encode(codec, stream) &&
                    opj_end_compress(codec, stream);
    if (stream != nullptr) opj_stream_destroy(stream);
    if (codec != nullptr) opj_destroy_codec(codec);
    opj_image_destroy(image);
    return ok ? path : std::string();
}

// Loads the file through the file path, as Load Image does, for every iteration.
void LoadFittedFile(benchmark::State& state, const std::string& path) {
    if (path.empty()) {
        state.SkipWithError("the file could not be made");
        return;
    }
    state.SetLabel(std::to_string(std::filesystem::file_size(path) / 1024) + " KiB");
    for (auto _ : state) {
        PictureSize size;
        if (!ReadImageFileFitted(1, path, FitChooser(true), size)) state.SkipWithError("the file did not load");
        benchmark::DoNotOptimize(size);
    }
    std::filesystem::remove(path);
    FreeAllImages();
}

void LoadFitted(benchmark::State& state, ImageFormat format) { LoadFittedFile(state, WrittenPhoto(format)); }

// 4000 by 3000 to 512 by 383.
void BM_LoadFitted_Png_4000x3000(benchmark::State& state) { LoadFitted(state, ImageFormatPng); }
void BM_LoadFitted_Bmp_4000x3000(benchmark::State& state) { LoadFitted(state, ImageFormatBmp); }

// 6000 by 4000 to 512 by 341.
void BM_LoadFitted_Jpeg_6000x4000(benchmark::State& state) { LoadFittedFile(state, WrittenJpeg24Megapixels()); }

// A small lossless codestream (fitted to the working area's size at most: held as it is) and a
// photo-sized lossy one, 4000 by 3000 to 512 by 383.
void BM_LoadFitted_Jpeg2000_256x256_Lossless(benchmark::State& state) {
    const Picture small = PhotoOfSize(256, 256);
    LoadFittedFile(state, WrittenJpeg2000(small, 0, "mosswick-bench-small.j2k"));
}
void BM_LoadFitted_Jpeg2000_4000x3000_Lossy(benchmark::State& state) {
    LoadFittedFile(state, WrittenJpeg2000(LargePhoto(), 20, "mosswick-bench-photo.j2k"));
}

void BM_ResizeSmooth_4000x3000_To_512x383(benchmark::State& state) {
    const Picture& photo = LargePhoto();
    for (auto _ : state) benchmark::DoNotOptimize(ResizeSmooth(photo, 512, 383));
}

BENCHMARK(BM_LoadFitted_Png_4000x3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFitted_Bmp_4000x3000)->Unit(benchmark::kMillisecond);
// A load of more than half a second is timed a few times in each repetition: the first
// load of a process also pays for the pages of its memory.
BENCHMARK(BM_LoadFitted_Jpeg_6000x4000)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_LoadFitted_Jpeg2000_256x256_Lossless)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFitted_Jpeg2000_4000x3000_Lossy)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_ResizeSmooth_4000x3000_To_512x383)->Unit(benchmark::kMillisecond);

}  // namespace
