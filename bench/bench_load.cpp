// Reading a picture file as Load Image does: decoded and fitted into the working area while
// it arrives. A photo-sized PNG and BMP, a 24-megapixel JPEG, a small and a photo-sized JPEG
// 2000 codestream, four codestreams made by OpenJPEG's own encoder program (the files that
// bench/jpeg2000_vs_opj.sh gives its decoder program: two of 48 megapixels, a grey one of 24
// and one of 65,025 small tiles), and the smooth resize of a picture held whole.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <openjpeg.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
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
void TimeLoads(benchmark::State& state, const std::string& path) {
    state.SetLabel(std::to_string(std::filesystem::file_size(path) / 1024) + " KiB");
    for (auto _ : state) {
        PictureSize size;
        if (!ReadImageFileFitted(1, path, FitChooser(true), size)) {
            state.SkipWithError(("the file did not load: " + LastImageError()).c_str());
        }
        benchmark::DoNotOptimize(size);
    }
    FreeAllImages();
}

// The same for a file made for this benchmark alone, removed after it.
void LoadFittedFile(benchmark::State& state, const std::string& path) {
    if (path.empty()) {
        state.SkipWithError("the file could not be made");
        return;
    }
    TimeLoads(state, path);
    std::filesystem::remove(path);
}

// ---- codestreams made by OpenJPEG's encoder program ---------------------------------------------

extern "C" char** environ;

// Runs `arguments` (the program looked for on PATH) with no input and its output (standard
// output and error both) into `output`. Its exit status; -1 when it could not be started
// (`startError` then holds errno), or did not exit of itself.
int RunProgram(const std::vector<std::string>& arguments, std::string& output, int& startError) {
    output.clear();
    startError = 0;
    int ends[2] = {-1, -1};
    if (pipe2(ends, O_CLOEXEC) != 0) {
        startError = errno;
        return -1;
    }
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) {
        startError = errno;
        close(ends[0]);
        close(ends[1]);
        return -1;
    }
    const bool ready = posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0) == 0 &&
                       posix_spawn_file_actions_adddup2(&actions, ends[1], 1) == 0 &&
                       posix_spawn_file_actions_adddup2(&actions, ends[1], 2) == 0;
    std::vector<char*> pointers;
    for (const std::string& argument : arguments) pointers.push_back(const_cast<char*>(argument.c_str()));
    pointers.push_back(nullptr);
    pid_t child = -1;
    const int started = ready ? posix_spawnp(&child, pointers[0], &actions, nullptr, pointers.data(), environ) : EINVAL;
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    if (started != 0) {
        startError = started;
        close(ends[0]);
        return -1;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(ends[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        output.append(buffer, static_cast<std::size_t>(n));
    }
    close(ends[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// OpenJPEG's encoder program, its name on PATH.
constexpr const char* kOpjCompress = "opj_compress";

// The benchmarks' photo as opj_compress is given it: its size, in colour (a PPM) or its grey
// (a PGM).
struct OpjPhoto {
    Int Width = 8000;
    Int Height = 6000;
    bool Grey = false;
};

// A codestream made by opj_compress from the benchmarks' photo, once in a benchmark process
// (encoding one of 8000 by 6000 takes some 15 seconds) and removed when the process ends. The
// photo goes to the encoder as a PPM or PGM, removed as soon as it is encoded. `options` come
// after the input and output files; the encoder runs on every processor where it can.
class OpjCodestream {
public:
    OpjCodestream(const char* name, std::vector<std::string> options, OpjPhoto photo = {}) {
        const std::string stem = "mosswick-bench-" + std::to_string(getpid()) + "-" + name;
        const std::string ppm = TempPath((stem + (photo.Grey ? ".pgm" : ".ppm")).c_str());
        const std::string j2k = TempPath((stem + ".j2k").c_str());
        std::string output;
        int startError = 0;
        // -threads came to opj_compress in OpenJPEG 2.5: asked for only where its help names it.
        const int help = RunProgram({kOpjCompress, "-h"}, output, startError);
        if (help < 0 && startError == ENOENT) {
            error_ = "opj_compress not found (OpenJPEG's tools, Debian's libopenjp2-tools: tools/install-deps.sh)";
            return;
        }
        if (help < 0) {
            error_ = std::string("opj_compress could not be started: ") + std::strerror(startError);
            return;
        }
        std::vector<std::string> arguments = {kOpjCompress, "-i", ppm, "-o", j2k};
        arguments.insert(arguments.end(), options.begin(), options.end());
        if (output.find("-threads") != std::string::npos) {
            arguments.push_back("-threads");
            arguments.push_back("ALL_CPUS");
        }
        if (!bench::WritePpm(PhotoOfSize(photo.Width, photo.Height), ppm, photo.Grey)) {
            std::error_code ignored;
            std::filesystem::remove(ppm, ignored);
            error_ = "the photo could not be written to " + ppm;
            return;
        }
        const int status = RunProgram(arguments, output, startError);
        std::error_code failed;
        std::filesystem::remove(ppm, failed);
        const bool made = status == 0 && std::filesystem::file_size(j2k, failed) > 0 && !failed;
        if (!made) {
            std::filesystem::remove(j2k, failed);
            for (const std::string& argument : arguments) error_ += (error_.empty() ? "" : " ") + argument;
            error_ += status < 0 ? ": did not end of itself" : ": failed, exit status " + std::to_string(status);
            // Its last line says why.
            while (!output.empty() && output.back() == '\n') output.pop_back();
            const std::size_t lastLine = output.rfind('\n');
            if (!output.empty()) error_ += ": " + output.substr(lastLine == std::string::npos ? 0 : lastLine + 1);
            return;
        }
        path_ = j2k;
    }
    ~OpjCodestream() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove(path_, ignored);
    }
    OpjCodestream(const OpjCodestream&) = delete;
    OpjCodestream& operator=(const OpjCodestream&) = delete;

    const std::string& Path() const { return path_; }
    const std::string& Error() const { return error_; }

private:
    std::string path_;
    std::string error_;
};

void LoadOpjCodestream(benchmark::State& state, const OpjCodestream& codestream) {
    if (codestream.Path().empty()) {
        state.SkipWithError(codestream.Error().c_str());
        return;
    }
    TimeLoads(state, codestream.Path());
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

// 8000 by 6000 to 512 by 383, from opj_compress: with its defaults (lossless: the reversible
// 5/3 wavelet, 6 resolutions, one tile, 64 by 64 code-blocks, one layer) and those at a ratio of
// 20 to 1 (`-r 20`: the same wavelet, the code-blocks cut to a twentieth).
void BM_LoadFitted_Jpeg2000_8000x6000_OpjLossless(benchmark::State& state) {
    static const OpjCodestream codestream("opj-lossless", {});
    LoadOpjCodestream(state, codestream);
}
void BM_LoadFitted_Jpeg2000_8000x6000_OpjRatio20(benchmark::State& state) {
    static const OpjCodestream codestream("opj-ratio20", {"-r", "20"});
    LoadOpjCodestream(state, codestream);
}

// The photo's grey at 6000 by 4000 to 512 by 341, at a ratio of 10 to 1: drawn and resized in
// one channel.
void BM_LoadFitted_Jpeg2000_6000x4000_OpjGreyRatio10(benchmark::State& state) {
    static const OpjCodestream codestream("opj-grey-ratio10", {"-r", "10"}, {6000, 4000, true});
    LoadOpjCodestream(state, codestream);
}

// 1530 by 1530 to 384 by 384 in 65,025 tiles of 6 by 6 at one resolution (`-t 6,6 -n 1`),
// lossless: the cost of a tile, many times over.
void BM_LoadFitted_Jpeg2000_1530x1530_OpjTiles6x6(benchmark::State& state) {
    static const OpjCodestream codestream("opj-tiles6x6", {"-t", "6,6", "-n", "1"}, {1530, 1530, false});
    LoadOpjCodestream(state, codestream);
}

// ---- a codestream whose full scale no count of threads reads ------------------------------------

// The fuzzer's codestream of the tests (tests/fixtures/tall-one-tile.j2k: 40 by 2,293,800 grey
// pixels in one tile, 165 bytes), with its picture and its tile made `width` by `height`
// (40 by 2,293,800: as it is), written for this benchmark.
std::string WrittenTallCodestream(std::uint32_t width, std::uint32_t height) {
    std::FILE* f = std::fopen(MOSSWICK_SOURCE_DIR "/tests/fixtures/tall-one-tile.j2k", "rb");
    if (f == nullptr) return {};
    std::vector<std::uint8_t> bytes(4096);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
    std::fclose(f);
    if (bytes.size() < 32) return {};
    // SIZ: Xsiz at 8, Ysiz at 12, XTsiz at 24, YTsiz at 28, big-endian.
    const auto put = [&](std::size_t at, std::uint32_t value) {
        for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
    };
    put(8, width);
    put(12, height);
    put(24, width);
    put(28, height);
    const std::string path =
        TempPath(("mosswick-bench-tall-" + std::to_string(width) + "x" + std::to_string(height) + ".j2k").c_str());
    return WriteBytes(path, bytes) ? path : std::string();
}

// Read at half scale after its full scale ran out of memory on every CPU and on one thread;
// 1000 by 99,000 reads on one thread alone, after every CPU ran out.
void BM_LoadFitted_Jpeg2000_40x2293800_Tall(benchmark::State& state) {
    LoadFittedFile(state, WrittenTallCodestream(40, 2293800));
}
void BM_LoadFitted_Jpeg2000_1000x99000_Tall(benchmark::State& state) {
    LoadFittedFile(state, WrittenTallCodestream(1000, 99000));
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
// Loads of seconds, timed a few times by the wall clock, and the grey one of a third of a
// second, some twenty times: their decoding is the reader process's work, not this process's
// CPU time, by which MinTime would otherwise go.
BENCHMARK(BM_LoadFitted_Jpeg2000_8000x6000_OpjLossless)->Unit(benchmark::kMillisecond)->MinTime(15)->UseRealTime();
BENCHMARK(BM_LoadFitted_Jpeg2000_8000x6000_OpjRatio20)->Unit(benchmark::kMillisecond)->MinTime(15)->UseRealTime();
BENCHMARK(BM_LoadFitted_Jpeg2000_6000x4000_OpjGreyRatio10)->Unit(benchmark::kMillisecond)->MinTime(5)->UseRealTime();
BENCHMARK(BM_LoadFitted_Jpeg2000_1530x1530_OpjTiles6x6)->Unit(benchmark::kMillisecond)->MinTime(15)->UseRealTime();
BENCHMARK(BM_LoadFitted_Jpeg2000_40x2293800_Tall)->Unit(benchmark::kMillisecond)->MinTime(10)->UseRealTime();
BENCHMARK(BM_LoadFitted_Jpeg2000_1000x99000_Tall)->Unit(benchmark::kMillisecond)->MinTime(10)->UseRealTime();
BENCHMARK(BM_ResizeSmooth_4000x3000_To_512x383)->Unit(benchmark::kMillisecond);

}  // namespace
