// Hostile files, made here: headers that lie about the size, the channels, the bit depth or
// the compression, strips of 100 million pixels, and a file of 2,000 MB. Each is refused
// with its reason or accepted at its size, as the table says, and is read in a child
// process under an address-space limit: a refused file within 100 MB more than the process
// held before, an accepted one within 1 GiB. The reading is that of Load Image: the picture
// is fitted into the working area while it is decoded.
//
// The JPEG and JPEG 2000 rows on lying headers go in a table of their own beside this one,
// on the same support (support/hostile_support.h); here are the JPEG and JPEG 2000 files
// where the file's size itself is the danger.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "pictures/working_size.h"
#include "support/hostile_support.h"
#include "support/picture_writers.h"
#include "support/system_call_filter.h"
#include "pictures/picture.h"
#include "pictures/picture_codecs.h"
#include "pictures/jpeg2000_reader.h"

namespace {

using hostile::kGiB;
using hostile::kMiB;
using namespace picture_codecs;

struct HostileFile {
    const char* Name;
    std::function<void(const std::string& path)> Make;
    const char* Reason;            // nullptr: accepted
    PictureSize File = {};         // accepted: the size in the file
    PictureSize Working = {};      // and the size it is fitted to
    std::uint32_t Colour = 0;      // every pixel of a flat picture
    // Accepted: the most the resident memory may grow while it is read; 0: not measured.
    std::uint64_t ResidentGrowth = 0;
    // The address space the reading may take beyond what the process holds; 0: 100 MiB for a
    // refused file, 1 GiB for an accepted one. (A refused row with a bound of its own is
    // refused by the kernel's limit on the JPEG 2000 reader.)
    std::uint64_t Bound = 0;
    // A row about the JPEG 2000 reader's limit: not read in a sanitizer build, which runs the
    // reader without it (and where OpenJPEG's tables, grown a step at a time, take minutes).
    bool ReaderLimit = false;
};

std::ostream& operator<<(std::ostream& out, const HostileFile& file) { return out << file.Name; }

std::string TestName(const testing::TestParamInfo<HostileFile>& info) {
    std::string name;
    for (const char* c = info.param.Name; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

void Write(const std::string& path, const hostile::Bytes& bytes) { fixtures::WriteFile(path, bytes); }

const std::uint32_t kMidGrey = PackColor(0x80, 0x80, 0x80);

// Rows: PNG.
std::vector<HostileFile> PngFiles() {
    return {
        {"PNG strip 1x100000000",
         [](const std::string& p) { Write(p, hostile::FlatPng(1, 100'000'000, 8, 2, 3)); },
         nullptr, {1, 100'000'000}, {1, 384}, kMidGrey},
        {"PNG strip 100000000x1",
         [](const std::string& p) { Write(p, hostile::FlatPng(100'000'000, 1, 8, 2, 300'000'000)); },
         nullptr, {100'000'000, 1}, {512, 1}, kMidGrey},
        // Interlaced: the passes are put together at the file size, 400 MB.
        {"PNG interlaced 10000x10000",
         [](const std::string& p) { Write(p, hostile::FlatPng(10000, 10000, 8, 0, 10000, true)); },
         nullptr, {10000, 10000}, {384, 384}, kMidGrey},
        // Rows of 800 MB: libpng's two row buffers alone would be 1.6 GB.
        {"PNG strip 100000000x1 of 16-bit RGBA",
         [](const std::string& p) { Write(p, hostile::FlatPng(100'000'000, 1, 16, 6, 800'000'000)); },
         kOutOfMemory},
        {"PNG strip 100000000x1 interlaced",
         [](const std::string& p) { Write(p, hostile::FlatPng(100'000'000, 1, 8, 2, 300'000'000, true)); },
         kOutOfMemory},
        {"PNG claiming 10000x10000 in a few bytes",
         [](const std::string& p) { Write(p, hostile::PngHeaderOnly(10000, 10000, 8, 2)); }, kDamaged},
        {"PNG claiming 100000000x1 in a few bytes",
         [](const std::string& p) { Write(p, hostile::PngHeaderOnly(100'000'000, 1, 16, 6)); }, kDamaged},
        {"PNG claiming 100000x100000",
         [](const std::string& p) { Write(p, hostile::PngHeaderOnly(100000, 100000, 8, 2)); }, kTooLarge},
        {"PNG claiming 2147483648 rows",
         [](const std::string& p) { Write(p, hostile::PngHeaderOnly(1, 0x80000000u, 8, 2)); }, kDamaged},
        {"PNG claiming no columns", [](const std::string& p) { Write(p, hostile::PngHeaderOnly(0, 10, 8, 2)); },
         kDamaged},
        {"PNG claiming 4-bit RGB", [](const std::string& p) { Write(p, hostile::PngHeaderOnly(4, 4, 4, 2)); },
         kDamaged},
        {"PNG claiming 16-bit palette", [](const std::string& p) { Write(p, hostile::PngHeaderOnly(4, 4, 16, 3)); },
         kDamaged},
        {"PNG claiming colour type 5", [](const std::string& p) { Write(p, hostile::PngHeaderOnly(4, 4, 8, 5)); },
         kDamaged},
        {"PNG claiming 3-bit grey", [](const std::string& p) { Write(p, hostile::PngHeaderOnly(4, 4, 3, 0)); },
         kDamaged},
        {"PNG palette picture without its palette",
         [](const std::string& p) { Write(p, hostile::PngHeaderOnly(4, 4, 8, 3)); }, kDamaged},
        // A real picture at the start of a file of 2,000 MB: refused from the file's size.
        {"PNG of 2000 MB",
         [](const std::string& p) { hostile::WriteSparseFile(p, hostile::FlatPng(4, 4, 8, 2, 12), 2'000'000'000); },
         kFileTooLarge},
        {"zeros of 2000 MB named x.png",
         [](const std::string& p) { hostile::WriteSparseFile(p, {}, 2'000'000'000); }, kFileTooLarge},
        {"zeros of 900 MB named x.png",
         [](const std::string& p) { hostile::WriteSparseFile(p, {}, 900'000'000); }, kNotAPicture},
    };
}

// A run-length BMP (RLE8 or RLE4) of the given stream, with a palette of one entry.
const std::uint32_t kRunLengthColour = PackColor(0x12, 0x34, 0x56);
hostile::Bytes RunLengthBmp(std::int32_t width, std::int32_t height, std::uint16_t bits, const hostile::Bytes& stream) {
    fixtures::BmpSpec spec;
    spec.Width = width;
    spec.Height = height;
    spec.BitsPerPixel = bits;
    spec.Compression = bits == 8 ? 1 : 2;
    spec.Palette = {kRunLengthColour};
    spec.PixelData = stream;
    return fixtures::MakeBmp(spec);
}

// Rows: BMP. The large ones are sparse: their rows read as zeros, black.
std::vector<HostileFile> BmpFiles() {
    return {
        {"BMP strip 1x100000000",
         [](const std::string& p) { hostile::WriteBmpClaiming(p, 1, 100'000'000, 24, 54 + 400'000'000ull); },
         nullptr, {1, 100'000'000}, {1, 384}, 0u},
        {"BMP strip 100000000x1",
         [](const std::string& p) { hostile::WriteBmpClaiming(p, 100'000'000, 1, 32, 54 + 400'000'000ull); },
         nullptr, {100'000'000, 1}, {512, 1}, 0u},
        {"BMP 10000x10000 top-down",
         [](const std::string& p) { hostile::WriteBmpClaiming(p, 10000, -10000, 24, 54 + 300'000'000ull); },
         nullptr, {10000, 10000}, {384, 384}, 0u},
        {"BMP claiming 10000x10000 in a few bytes",
         [](const std::string& p) { hostile::WriteBmpClaiming(p, 10000, 10000, 24, 0); }, kDamaged},
        {"BMP claiming 2147483647 columns",
         [](const std::string& p) { hostile::WriteBmpClaiming(p, 0x7FFFFFFF, 1, 24, 0); }, kTooLarge},
        {"BMP claiming 100000000x2", [](const std::string& p) { hostile::WriteBmpClaiming(p, 100'000'000, 2, 1, 0); },
         kTooLarge},
        {"BMP claiming 64 bits a pixel", [](const std::string& p) { hostile::WriteBmpClaiming(p, 4, 4, 64, 0); },
         "is a BMP of 64 bits a pixel, which Mosswick cannot read"},
        {"BMP claiming 0 bits a pixel", [](const std::string& p) { hostile::WriteBmpClaiming(p, 4, 4, 0, 0); },
         kDamaged},
        {"BMP claiming embedded PNG data", [](const std::string& p) { hostile::WriteBmpClaiming(p, 4, 4, 0, 0, 5); },
         "is a BMP compressed with embedded PNG data, which Mosswick cannot read"},
        // Run-length pictures are decoded whole, a byte a pixel, whatever their streams hold.
        {"BMP RLE8 10000x10000 of end of bitmap alone",
         [](const std::string& p) { Write(p, RunLengthBmp(10000, 10000, 8, {0, 1})); },
         nullptr, {10000, 10000}, {384, 384}, kRunLengthColour},
        // 100 million ends of line (zeros), one a row: each read in its turn.
        {"BMP RLE4 1x100000000 of 200 MB of ends of line",
         [](const std::string& p) {
             const hostile::Bytes head = RunLengthBmp(1, 100'000'000, 4, {});
             hostile::WriteSparseFile(p, head, head.size() + 200'000'000ull);
         },
         nullptr, {1, 100'000'000}, {1, 384}, kRunLengthColour},
        {"BMP RLE8 claiming 100000x100000",
         [](const std::string& p) { Write(p, RunLengthBmp(100000, 100000, 8, {0, 1})); }, kTooLarge},
        {"BMP with its rows 4 GB into the file",
         [](const std::string& p) { hostile::WriteBmpClaiming(p, 4, 4, 24, 0, 0, 0xFFFFFF00u); }, kDamaged},
        {"BMP of 2000 MB",
         [](const std::string& p) { hostile::WriteBmpClaiming(p, 4, 4, 24, 2'000'000'000); }, kFileTooLarge},
    };
}

// A flat mid-grey JPEG written by libjpeg: every pixel decodes to exactly mid-grey.
hostile::Bytes FlatJpeg(std::int64_t width, std::int64_t height) {
    Picture flat;
    flat.Width = width;
    flat.Height = height;
    flat.Pixels.assign(static_cast<std::size_t>(width * height), kMidGrey);
    hostile::Bytes bytes;
    std::string error;
    EXPECT_TRUE(EncodePicture(flat, ImageFormatJpeg, bytes, error)) << error;
    return bytes;
}

// Rows: JPEG files larger than the memory they may take. The JPEG reader reads a file a
// piece at a time, as libjpeg asks for more, so a picture followed by padding (zeros,
// sparse) to 1,000 MB loads and the file's size costs nothing: the resident memory grows by
// the picture (48 MB) and the fit (37 MB), and the address space stays within 256 MiB, where
// the file alone would take 954 MiB, copied or mapped.
std::vector<HostileFile> JpegFiles() {
    return {
        {"JPEG 4000x3000 padded to 1000 MB",
         [](const std::string& p) { hostile::WriteSparseFile(p, FlatJpeg(4000, 3000), 1'000'000'000); },
         nullptr, {4000, 3000}, {512, 383}, kMidGrey, 200 * kMiB, 256 * kMiB},
        {"JPEG 4000x3000 of 2000 MB",
         [](const std::string& p) { hostile::WriteSparseFile(p, FlatJpeg(4000, 3000), 2'000'000'000); },
         kFileTooLarge},
        // A codestream's last tile-part says how long it is: the reader program reads the file
        // a piece at a time and never reaches the padding after it.
        {"JPEG 2000 1024x768 padded to 1000 MB",
         [](const std::string& p) {
             const std::vector<std::int32_t> grey(1024 * 768, 0x80);
             hostile::WriteSparseFile(p, fixtures::MakeJpeg2000(1024, 768, 1, 8, grey), 1'000'000'000);
         },
         nullptr, {1024, 768}, {512, 383}, kMidGrey, 100 * kMiB, 256 * kMiB},
    };
}

// ---- JPEG 2000 codestreams that make OpenJPEG take more than the budget ------------------------
//
// Read by the reader program in a process of its own, which the kernel holds to the budget:
// each is loaded, or refused as out of memory, and the program goes on. The reader inherits
// the test's limit on address space, so the refused ones are read under 1 GiB too: the reader
// then has its whole budget (its own limit is never above the one it inherits).

// Many layers of empty packets (hostile::Jpeg2000EmptyLayers) over every resolution of many
// components, written to the file.
void WriteEmptyLayers(const std::string& path, const hostile::Jpeg2000EmptyLayersSpec& spec) {
    Write(path, hostile::Jpeg2000EmptyLayers(spec));
}

// One precinct a resolution, 64 by 64 in 33 resolutions, 65535 layers.
hostile::Jpeg2000EmptyLayersSpec AllLayers(int components) {
    return {.Width = 64, .Height = 64, .Components = components, .Layers = 65535, .Levels = 32, .PrecinctLog = 15};
}

std::vector<HostileFile> Jpeg2000Files() {
    return {
        // 1.5 MB: OpenJPEG's table of the packets read (2.7 MB a layer) took 1.4 GiB in the
        // program before.
        {"JPEG 2000 of 550 layers of empty packets, 33 resolutions, 20 components",
         [](const std::string& p) { WriteEmptyLayers(p, {}); }, kOutOfMemory, {}, {}, 0, 0, kGiB, true},
        {"JPEG 2000 of 65535 layers of empty packets, 33 resolutions, 16 components",
         [](const std::string& p) { WriteEmptyLayers(p, AllLayers(16)); },
         nullptr, {64, 64}, {64, 64}, kMidGrey, 100 * kMiB, 0, true},
        // 324 million packets: OpenJPEG's copy of the data (324 MB) and its state of each
        // packet (twice that) are beyond the budget.
        {"JPEG 2000 of 65535 layers of empty packets, 33 resolutions, 150 components",
         [](const std::string& p) { WriteEmptyLayers(p, AllLayers(150)); }, kOutOfMemory, {}, {}, 0, 0, kGiB, true},
        {"JPEG 2000 of a million marker segments before the first tile",
         [](const std::string& p) { hostile::WriteJpeg2000ManyMarkers(p, 1'000'000); },
         nullptr, {64, 64}, {64, 64}, kMidGrey, 100 * kMiB, 0, true},
        // 200 MB: OpenJPEG's record of them (24 bytes each, in steps that double it) took
        // 1.4 GiB in the program before.
        {"JPEG 2000 of 50 million marker segments before the first tile",
         [](const std::string& p) { hostile::WriteJpeg2000ManyMarkers(p, 50'000'000); }, kOutOfMemory, {}, {}, 0, 0,
         kGiB, true},
    };
}

class HostileFiles : public testing::TestWithParam<HostileFile> {
protected:
    fixtures::TempFolder temp;
};

TEST_P(HostileFiles, AreRefusedOrReadAsTheTableSaysWithinTheirMemoryBound) {
    const HostileFile& file = GetParam();
    if (hostile::kUnderAddressSanitizer && file.ReaderLimit) {
        GTEST_SKIP() << "held by the kernel's limit on the JPEG 2000 reader, which a sanitizer build does not set";
    }
    const std::string path = temp.Path("hostile");
    file.Make(path);
    if (HasFatalFailure()) return;
    const Picture kept = fixtures::NoisyPicture(3, 2, 8);
    SetImage(1, kept);

    const std::uint64_t bound = file.Bound != 0 ? file.Bound : file.Reason ? 100 * kMiB : kGiB;
    const int result = hostile::RunInChild(bound, [&] {
        const bool measured = file.ResidentGrowth != 0 && hostile::ResetResidentPeak();
        const std::uint64_t residentBefore = hostile::StatusBytes("VmRSS");
        PictureSize size{-1, -1};
        const bool ok = ReadImageFileFitted(1, path, FitChooser(true), size);
        const std::uint64_t residentPeak = hostile::StatusBytes("VmHWM");
        const Picture* picture = GetNativeImageHandle(1);
        if (file.Reason) {
            if (ok) return std::fprintf(stderr, "accepted\n"), 1;
            if (LastImageError() != file.Reason) return std::fprintf(stderr, "reason: %s\n", LastImageError().c_str()), 2;
            if (picture == nullptr || picture->Pixels != kept.Pixels || size != PictureSize{-1, -1}) return 3;
            return 0;
        }
        if (!ok) return std::fprintf(stderr, "refused: %s\n", LastImageError().c_str()), 1;
        if (size != file.File) return 4;
        if (picture == nullptr || picture->Width != file.Working.Width || picture->Height != file.Working.Height) {
            return std::fprintf(stderr, "working size %lldx%lld\n", static_cast<long long>(picture ? picture->Width : 0),
                                static_cast<long long>(picture ? picture->Height : 0)),
                   5;
        }
        for (std::uint32_t pixel : picture->Pixels) {
            if (pixel != file.Colour) return std::fprintf(stderr, "pixel %06x\n", pixel), 6;
        }
        if (measured && residentPeak - residentBefore > file.ResidentGrowth) {
            return std::fprintf(stderr, "resident memory grew by %llu MiB\n",
                                static_cast<unsigned long long>((residentPeak - residentBefore) / kMiB)),
                   7;
        }
        return 0;
    });
    EXPECT_EQ(result, 0) << (file.Reason ? file.Reason : "accepted") << "; 1: accepted or refused against the table, "
                         << "2: another reason, 3: the image changed, 4: file size, 5: working size, 6: pixels, "
                         << "7: resident memory, above 128: a signal (" << bound << " bytes of address space allowed)";
    FreeAllImages();
}

INSTANTIATE_TEST_SUITE_P(Png, HostileFiles, testing::ValuesIn(PngFiles()), TestName);
INSTANTIATE_TEST_SUITE_P(Bmp, HostileFiles, testing::ValuesIn(BmpFiles()), TestName);
INSTANTIATE_TEST_SUITE_P(Jpeg, HostileFiles, testing::ValuesIn(JpegFiles()), TestName);
INSTANTIATE_TEST_SUITE_P(Jpeg2000, HostileFiles, testing::ValuesIn(Jpeg2000Files()), TestName);

// ---- the JPEG 2000 reader program ---------------------------------------------------------------

// The open descriptors of this process.
int OpenDescriptors() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

// A child process by the system's table: its name (cut by the system to 15 characters) and
// state ('Z': ended, not reaped).
struct ChildProcess {
    pid_t Pid;
    std::string Name;
    char State;
};

// The children of `parent`.
std::vector<ChildProcess> ChildrenOf(pid_t parent) {
    std::vector<ChildProcess> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string pid = entry.path().filename().string();
        if (pid.empty() || !std::isdigit(static_cast<unsigned char>(pid[0]))) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        const std::size_t open = line.find('('), close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close + 4 > line.size()) continue;
        char state = 0;
        long long parentId = 0;
        if (std::sscanf(line.c_str() + close + 2, "%c %lld", &state, &parentId) != 2) continue;
        if (parentId == parent) children.push_back({std::stoi(pid), line.substr(open + 1, close - open - 1), state});
    }
    return children;
}

// The reader program's process started by `parent` (this process by default), or 0.
pid_t ReaderChild(pid_t parentId = getpid()) {
    const std::string name = std::string(kJpeg2000ReaderName).substr(0, 15);
    for (const ChildProcess& child : ChildrenOf(parentId)) {
        if (child.Name == name) return child.Pid;
    }
    return 0;
}

struct FileRead {
    bool Ok = false;
    std::string Error;
    Picture Result;
    Jpeg2000ReaderReport Report;
};

// A file read through ReadJpeg2000File with the given program and budget.
FileRead ReadWithReader(const std::string& path, const std::string& program,
                        std::int64_t budget = kDecodeMemoryBudget) {
    FileRead read;
    FileSource file;
    if (file.OpenFile(path) != FileSource::Open::Ok) return read;
    PictureSink sink;
    read.Ok = ReadJpeg2000File(file.Descriptor(), program, sink, read.Error, kMaxPicturePixels, budget, {},
                               &read.Report);
    if (read.Ok) read.Result = std::move(sink.Result());
    return read;
}

// A reason with the system's words for an errno after it, as the reader gives it.
std::string WithCause(const char* reason, int cause) {
    return std::string(reason) + " (" + strerrordesc_np(cause) + ")";
}

// The reader's outcomes, each with no descriptor left open and the program going on: a file
// read as from memory, one read reduced, one beyond its budget under the kernel's limit (the
// header's arithmetic lets it through), a cut one and a reader that is not there.
TEST(Jpeg2000Reader, EachOutcomeLeavesNoDescriptorOpenAndTheProgramGoesOn) {
    fixtures::TempFolder temp;
    const std::string& reader = Jpeg2000ReaderProgram();
    const int descriptors = OpenDescriptors();

    // The same pixels as decoded from memory.
    const Picture noisy = fixtures::NoisyPicture(97, 61, 4);
    std::vector<std::int32_t> samples;
    for (auto channel : {ColorRed, ColorGreen, ColorBlue}) {
        for (std::uint32_t px : noisy.Pixels) samples.push_back(static_cast<std::int32_t>(channel(px)));
    }
    const hostile::Bytes j2k = fixtures::MakeJpeg2000(97, 61, 3, 8, samples);
    const std::string good = temp.Path("good.j2k");
    Write(good, j2k);
    const FileRead read = ReadWithReader(good, reader);
    ASSERT_TRUE(read.Ok) << read.Error;
    EXPECT_EQ(read.Result.Pixels, noisy.Pixels);
    EXPECT_EQ(read.Result.FileWidth, 0);

    // 2048 by 1536 in 40 MiB: its planes and picture (50 MB) fit one level down; the file's
    // size goes with the picture.
    const std::string large = temp.Path("large.j2k");
    Write(large, fixtures::MakeJpeg2000(2048, 1536, 3, 8, std::vector<std::int32_t>(3 * 2048 * 1536, 0x80)));
    const FileRead reduced = ReadWithReader(large, reader, 40 * kMiB);
    ASSERT_TRUE(reduced.Ok) << reduced.Error;
    EXPECT_EQ(reduced.Result.Width, 1024);
    EXPECT_EQ(reduced.Result.Height, 768);
    EXPECT_EQ(reduced.Result.FileWidth, 2048);
    EXPECT_EQ(reduced.Result.FileHeight, 1536);
    EXPECT_EQ(reduced.Result.Pixels, std::vector<std::uint32_t>(1024 * 768, kMidGrey));

    // A million marker segments in 8 MiB: the picture fits, OpenJPEG's record of them does not.
    const std::string markers = temp.Path("markers.j2k");
    hostile::WriteJpeg2000ManyMarkers(markers, 1'000'000);
    if (!hostile::kUnderAddressSanitizer) {  // there the reader runs without the limit
        const FileRead beyond = ReadWithReader(markers, reader, 8 * kMiB);
        EXPECT_FALSE(beyond.Ok);
        EXPECT_EQ(beyond.Error, kOutOfMemory);
    }

    const std::string cut = temp.Path("cut.j2k");
    Write(cut, hostile::Bytes(j2k.begin(), j2k.begin() + static_cast<std::ptrdiff_t>(j2k.size() / 2)));
    const FileRead damaged = ReadWithReader(cut, reader);
    EXPECT_FALSE(damaged.Ok);
    EXPECT_EQ(damaged.Error, kDamaged);

    const FileRead missing = ReadWithReader(good, temp.Path(kJpeg2000ReaderName));
    EXPECT_FALSE(missing.Ok);
    EXPECT_EQ(missing.Error, WithCause(kJpeg2000ReaderMissing, ENOENT));

    // And the program goes on: the good file again, through Load Image.
    PictureSize size;
    ASSERT_TRUE(ReadImageFileFitted(1, good, FitChooser(true), size)) << LastImageError();
    EXPECT_EQ(size, (PictureSize{97, 61}));
    FreeAllImages();
    EXPECT_EQ(OpenDescriptors(), descriptors);
}

// The scale is a first choice from the header's numbers; where the reader's limit refuses it,
// the picture is read a level down, not refused: here a budget that holds the compressed data,
// the planes and the picture at full size with a MiB to spare, less than OpenJPEG's own
// structures and buffers take besides.
TEST(Jpeg2000Reader, APictureThatRunsOutOfMemoryIsReadALevelDown) {
    if (hostile::kUnderAddressSanitizer) GTEST_SKIP() << "the reader runs without a limit in a sanitizer build";
    fixtures::TempFolder temp;
    const std::string path = temp.Path("flat.j2k");
    Write(path, fixtures::MakeJpeg2000(2048, 1536, 3, 8, std::vector<std::int32_t>(3 * 2048 * 1536, 0x80)));
    const auto planned = static_cast<std::int64_t>(16 * 2048 * 1536 + std::filesystem::file_size(path));
    const FileRead full = ReadWithReader(path, Jpeg2000ReaderProgram(), planned + 64 * static_cast<std::int64_t>(kMiB));
    ASSERT_TRUE(full.Ok) << full.Error;
    EXPECT_EQ(full.Result.Width, 2048);
    const FileRead tight = ReadWithReader(path, Jpeg2000ReaderProgram(), planned + static_cast<std::int64_t>(kMiB));
    ASSERT_TRUE(tight.Ok) << tight.Error;
    EXPECT_EQ(tight.Result.Width, 1024);
    EXPECT_EQ(tight.Result.FileWidth, 2048);
    EXPECT_EQ(tight.Result.Pixels, std::vector<std::uint32_t>(1024 * 768, kMidGrey));
}

// A sink that resizes has the reader program resize the picture itself, as it would: the
// pixels are those of the picture read whole and resized here, at its own scale or at the
// reduced one that a small budget gives, whether the fit shrinks it or keeps its size.
TEST(Jpeg2000Reader, PicturesFittedByTheReaderAreThoseFittedHere) {
    fixtures::TempFolder temp;
    const std::string& reader = Jpeg2000ReaderProgram();
    std::vector<std::int32_t> samples;
    const Picture noisy = fixtures::NoisyPicture(1536, 1024, 5);
    for (auto channel : {ColorRed, ColorGreen, ColorBlue}) {
        for (std::uint32_t px : noisy.Pixels) samples.push_back(static_cast<std::int32_t>(channel(px)));
    }
    const std::string rgb = temp.Path("rgb.j2k");
    Write(rgb, fixtures::MakeJpeg2000(1536, 1024, 3, 8, samples));
    const std::string grey = temp.Path("grey.j2k");
    Write(grey, fixtures::MakeJpeg2000(1536, 1024, 1, 8, std::vector<std::int32_t>(samples.begin(), samples.begin() + 1536 * 1024)));
    struct Case {
        const char* Name;
        std::string Path;
        std::int64_t Budget;
        PictureSize Fitted;
        // Whether the picture is handed over at the fitted size: fitted by the reader, or read
        // at that size; else handed over whole (the fit's work would be more) and fitted here.
        bool HandedFitted;
    };
    const Case cases[] = {
        {"RGB shrunk", rgb, kDecodeMemoryBudget, {512, 341}, false},
        {"RGB stretched", rgb, kDecodeMemoryBudget, {512, 384}, false},
        {"RGB shrunk in height more (down first)", rgb, kDecodeMemoryBudget, {1000, 64}, true},
        {"grey shrunk", grey, kDecodeMemoryBudget, {300, 200}, true},
        {"grey shrunk in height more (down first)", grey, kDecodeMemoryBudget, {1000, 64}, true},
        // 1536 by 1024 in 20 MiB: read 768 by 512, then fitted.
        {"RGB read reduced, shrunk", rgb, 20 * kMiB, {512, 341}, false},
        {"RGB read reduced, shrunk in height more", rgb, 20 * kMiB, {700, 40}, true},
        {"RGB read reduced, kept at that size", rgb, 20 * kMiB, {768, 512}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const FileRead whole = ReadWithReader(c.Path, reader, c.Budget);
        ASSERT_TRUE(whole.Ok) << whole.Error;
        FileSource file;
        ASSERT_EQ(file.OpenFile(c.Path), FileSource::Open::Ok);
        const PictureSize own{whole.Result.FileWidth > 0 ? whole.Result.FileWidth : whole.Result.Width,
                              whole.Result.FileHeight > 0 ? whole.Result.FileHeight : whole.Result.Height};
        SmoothResizer resizer([&](PictureSize size) { return size == own ? c.Fitted : PictureSize{1, 1}; });
        // The size the picture is handed over at tells who fitted it.
        struct Handed final : RowSink {
            explicit Handed(SmoothResizer& to) : To(to) {}
            bool Begin(std::int64_t width, std::int64_t height, std::string& error) override {
                Size = {width, height};
                return To.Begin(width, height, error);
            }
            void Take(const std::uint32_t* pixels, std::size_t count) override { To.Take(pixels, count); }
            void DeclareFileSize(std::int64_t width, std::int64_t height) override { To.DeclareFileSize(width, height); }
            PictureSize SizeFor(PictureSize size) const override { return To.SizeFor(size); }
            SmoothResizer& To;
            PictureSize Size;
        } sink(resizer);
        std::string error;
        ASSERT_TRUE(ReadJpeg2000File(file.Descriptor(), reader, sink, error, kMaxPicturePixels, c.Budget, c.Fitted))
            << error;
        EXPECT_EQ(sink.Size == c.Fitted, c.HandedFitted);
        const Picture fitted = resizer.Finish();
        EXPECT_EQ(resizer.SourceSize(), own);
        EXPECT_EQ(fitted.Pixels, ResizeSmooth(whole.Result, c.Fitted.Width, c.Fitted.Height).Pixels);
    }
}

// Reader programs that fail in each way of their own, as shell scripts in its place: the
// fault is named as the reader's, or the system's, never as the file's but for a crash.
TEST(Jpeg2000Reader, AReaderThatFailsIsNamedForWhatHappened) {
    fixtures::TempFolder temp;
    const std::string good = temp.Path("good.j2k");
    Write(good, fixtures::MakeJpeg2000(8, 8, 1, 8, std::vector<std::int32_t>(64, 0x80)));
    struct Script {
        const char* Name;
        const char* Body;
        std::string Reason;
    };
    const Script scripts[] = {
        {"ends at once", "exit 0", kJpeg2000ReaderSilent},
        {"ends with a failure", "exit 3", kJpeg2000ReaderSilent},
        {"half a record", "printf 'MR2J' >&5", kJpeg2000ReaderSilent},
        // The first version's record: the magic, then the outcome where the version is now.
        {"a record of another version", "printf '\\115\\122\\062\\112\\001\\000\\000\\000' >&5; exit 0",
         kJpeg2000ReaderOtherVersion},
        {"killed by the system", "kill -KILL $$", kJpeg2000ReaderStopped},
        {"crashed", "kill -SEGV $$", kDamaged},
        {"stopped by someone", "kill -TERM $$", kJpeg2000ReaderInterrupted + std::string(" (SIGTERM)")},
        {"hung up on", "kill -HUP $$", kJpeg2000ReaderInterrupted + std::string(" (SIGHUP)")},
        // A record of this version: the reason's number and the system's, given words here.
        {"could not start its decoding", "cat record >&5", WithCause(kJpeg2000DecodingNotStarted, EAGAIN)},
    };
    jpeg2000::Record notStarted;
    notStarted.Magic = jpeg2000::kRecordMagic;
    notStarted.Version = jpeg2000::kRecordVersion;
    notStarted.Reason = jpeg2000::ReasonCode(kJpeg2000DecodingNotStarted);
    notStarted.Cause = EAGAIN;
    Write(temp.Path("record"), hostile::Bytes(reinterpret_cast<const std::uint8_t*>(&notStarted),
                                              reinterpret_cast<const std::uint8_t*>(&notStarted + 1)));
    const int descriptors = OpenDescriptors();
    for (const Script& script : scripts) {
        SCOPED_TRACE(script.Name);
        const std::string program = temp.Path("reader.sh");
        std::filesystem::remove(program);
        std::ofstream(program) << "#!/bin/sh\ncd '" << temp.Path("") << "'\n" << script.Body << "\n";
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        const FileRead read = ReadWithReader(good, program);
        EXPECT_FALSE(read.Ok);
        EXPECT_EQ(read.Error, script.Reason);
    }
    EXPECT_EQ(OpenDescriptors(), descriptors);
}

// Some 2 megapixels of lossy colour: many code-blocks for OpenJPEG's threads, and a wavelet
// transform of reals.
hostile::Bytes LossyJpeg2000(std::uint32_t width, std::uint32_t height) {
    return fixtures::EncodeJpeg2000(
        width, height, 3, 8,
        [&](int c, OPJ_INT32* samples) {
            for (std::uint32_t i = 0; i < width * height; ++i) {
                samples[i] = static_cast<OPJ_INT32>(((i * 2654435761u + static_cast<std::uint32_t>(c) * 97u) >> 20) &
                                                    0xFF) / 2 + static_cast<OPJ_INT32>((i % width) * 127 / width);
            }
        },
        [](opj_cparameters_t& settings) {
            settings.irreversible = 1;
            settings.tcp_numlayers = 1;
            settings.tcp_rates[0] = 10;
            settings.cp_disto_alloc = 1;
        });
}

// The reader decodes on as many threads as this process may use CPUs, and with an environment
// of its own: the pixels are those of a decoding in this process on one thread, with one CPU
// or all, and whatever OPJ_NUM_THREADS the caller has set.
TEST(Jpeg2000Reader, PixelsAreTheSameOnAnyNumberOfThreadsWhateverTheEnvironment) {
    fixtures::TempFolder temp;
    const hostile::Bytes j2k = LossyJpeg2000(1700, 1300);
    Picture here;
    std::string error;
    ASSERT_TRUE(DecodeJpeg2000(j2k.data(), j2k.size(), here, error)) << error;
    const std::string path = temp.Path("lossy.j2k");
    Write(path, j2k);

    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    const auto readOn = [&](const cpu_set_t& cpus) {
        EXPECT_EQ(sched_setaffinity(0, sizeof cpus, &cpus), 0);  // this thread's, which the reader inherits
        FileRead read = ReadWithReader(path, Jpeg2000ReaderProgram());
        EXPECT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
        EXPECT_TRUE(read.Ok) << read.Error;
        return read.Result.Pixels;
    };
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &one);
            break;
        }
    }
    EXPECT_EQ(readOn(one), here.Pixels) << "one thread";
    EXPECT_EQ(readOn(all), here.Pixels) << CPU_COUNT(&all) << " threads";
    for (const char* threads : {"1", "8", "ALL_CPUS"}) {
        SCOPED_TRACE(threads);
        ASSERT_EQ(setenv("OPJ_NUM_THREADS", threads, 1), 0);
        EXPECT_EQ(readOn(all), here.Pixels);
        // In this process too, a decoding takes the threads it is given, not the variable's.
        Picture again;
        EXPECT_TRUE(DecodeJpeg2000(j2k.data(), j2k.size(), again, error)) << error;
        EXPECT_EQ(again.Pixels, here.Pixels);
    }
    unsetenv("OPJ_NUM_THREADS");
}

// The CPUs of this process, and the first of them alone.
struct CpuSets {
    cpu_set_t All;
    cpu_set_t One;
};

CpuSets TheCpus() {
    CpuSets sets;
    CPU_ZERO(&sets.All);
    CPU_ZERO(&sets.One);
    EXPECT_EQ(sched_getaffinity(0, sizeof sets.All, &sets.All), 0);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &sets.All)) {
            CPU_SET(cpu, &sets.One);
            break;
        }
    }
    return sets;
}

// A file read through the reader on `cpus` (this thread's, which the reader inherits), whole
// or fitted to `fitted` (0 by 0: whole); a fitted picture comes with its file's size as the
// whole one does.
FileRead ReadOn(const cpu_set_t& cpus, const std::string& path, std::int64_t budget, PictureSize fitted = {}) {
    cpu_set_t before;
    EXPECT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    EXPECT_EQ(sched_setaffinity(0, sizeof cpus, &cpus), 0);
    FileRead read;
    if (fitted == PictureSize{}) {
        read = ReadWithReader(path, Jpeg2000ReaderProgram(), budget);
    } else {
        FileSource file;
        EXPECT_EQ(file.OpenFile(path), FileSource::Open::Ok);
        SmoothResizer sink([&](PictureSize) { return fitted; });
        read.Ok = ReadJpeg2000File(file.Descriptor(), Jpeg2000ReaderProgram(), sink, read.Error, kMaxPicturePixels,
                                   budget, fitted, &read.Report);
        if (read.Ok) {
            read.Result = sink.Finish();
            read.Result.FileWidth = sink.SourceSize().Width;
            read.Result.FileHeight = sink.SourceSize().Height;
        }
    }
    EXPECT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
    return read;
}

// Budgets swept across the one at which a codestream's scale changes: on one CPU and on all,
// whole and fitted, again and again, each budget gives one scale and one picture. The threads
// hold memory of their own, as much as how the work falls to them makes it; yet a picture is
// read at full scale where one thread reads it so, and never refused while a smaller scale
// fits. Fitted, it is read at the scale of the whole picture: the fit holds what the whole
// picture would, nothing more.
TEST(Jpeg2000Reader, AScaleDependsOnTheFileAndTheBudgetAlone) {
    if (hostile::kUnderAddressSanitizer) GTEST_SKIP() << "the reader runs without a limit in a sanitizer build";
    fixtures::TempFolder temp;
    const CpuSets cpus = TheCpus();
    const Picture noisy = fixtures::NoisyPicture(800, 600, 7);
    std::vector<std::int32_t> samples;
    for (auto channel : {ColorRed, ColorGreen, ColorBlue}) {
        for (std::uint32_t px : noisy.Pixels) samples.push_back(static_cast<std::int32_t>(channel(px)));
    }
    struct Codestream {
        const char* Name;
        hostile::Bytes Bytes;
    };
    const Codestream codestreams[] = {
        {"lossless", fixtures::MakeJpeg2000(800, 600, 3, 8, samples)},
        {"lossy", LossyJpeg2000(800, 600)},
    };
    constexpr std::int64_t kStep = 256 * 1024;
    const PictureSize fit{200, 150};
    for (const Codestream& codestream : codestreams) {
        SCOPED_TRACE(codestream.Name);
        const std::string path = temp.Path(std::string(codestream.Name) + ".j2k");
        Write(path, codestream.Bytes);
        // The least budget (to a step) at which one CPU reads it at full scale: its planes
        // and picture (16 bytes a pixel) and the codestream fit below it.
        std::int64_t low = 16 * 800 * 600, high = low + 64 * static_cast<std::int64_t>(kMiB);
        const FileRead atHigh = ReadOn(cpus.One, path, high);
        ASSERT_TRUE(atHigh.Ok && atHigh.Result.Width == 800) << atHigh.Error;
        while (high - low > kStep) {
            const std::int64_t middle = (low + high) / 2;
            const FileRead read = ReadOn(cpus.One, path, middle);
            (read.Ok && read.Result.Width == 800 ? high : low) = middle;
        }
        const std::int64_t edge = high;
        const FileRead halfRead = ReadOn(cpus.One, path, edge - kStep);
        ASSERT_TRUE(halfRead.Ok) << "refused below the edge, where half the scale fits: " << halfRead.Error;
        ASSERT_EQ(halfRead.Result.Width, 400);
        const Picture full = atHigh.Result;
        const Picture half = halfRead.Result;
        for (const std::int64_t budget : {edge - 4 * kStep, edge - kStep, edge, edge + kStep, edge + 8 * kStep,
                                          edge + 32 * kStep, edge + 96 * kStep}) {
            SCOPED_TRACE("budget " + std::to_string(budget - edge) + " bytes above the edge");
            const Picture& expected = budget >= edge ? full : half;
            const Picture fitted = ResizeSmooth(expected, fit.Width, fit.Height);
            for (int run = 0; run < 2; ++run) {
                for (const cpu_set_t* on : {&cpus.One, &cpus.All}) {
                    SCOPED_TRACE(on == &cpus.One ? "one CPU" : "every CPU");
                    if (on == &cpus.All || run == 1) {  // one CPU's whole picture is the reference
                        const FileRead whole = ReadOn(*on, path, budget);
                        ASSERT_TRUE(whole.Ok) << whole.Error;
                        EXPECT_EQ(whole.Result.Width, expected.Width);
                        EXPECT_TRUE(whole.Result.Pixels == expected.Pixels) << "other pixels";
                    }
                    const FileRead read = ReadOn(*on, path, budget, fit);
                    ASSERT_TRUE(read.Ok) << read.Error;
                    EXPECT_EQ(read.Result.FileWidth, 800);
                    EXPECT_TRUE(read.Result.Pixels == fitted.Pixels) << "fitted at another scale";
                }
            }
        }
    }
}

// Codestreams of many small tiles, on every CPU: read as on one thread (and not slower, which
// the load benchmark of 65,025 tiles shows).
TEST(Jpeg2000Reader, ManySmallTilesReadOnEveryCpu) {
    fixtures::TempFolder temp;
    const CpuSets cpus = TheCpus();
    const hostile::Bytes j2k = fixtures::EncodeJpeg2000(
        306, 306, 3, 8,
        [](int c, OPJ_INT32* samples) {
            for (std::uint32_t i = 0; i < 306 * 306; ++i) {
                samples[i] = static_cast<OPJ_INT32>((i * 2654435761u + static_cast<std::uint32_t>(c) * 40503u) >> 24);
            }
        },
        [](opj_cparameters_t& settings) {
            settings.tile_size_on = OPJ_TRUE;
            settings.cp_tdx = 6;
            settings.cp_tdy = 6;
            settings.numresolution = 1;
        });
    Picture here;
    std::string error;
    ASSERT_TRUE(DecodeJpeg2000(j2k.data(), j2k.size(), here, error)) << error;
    const std::string path = temp.Path("tiles.j2k");
    Write(path, j2k);
    for (const cpu_set_t* on : {&cpus.One, &cpus.All}) {
        const FileRead read = ReadOn(*on, path, kDecodeMemoryBudget);
        ASSERT_TRUE(read.Ok) << read.Error;
        EXPECT_EQ(read.Result.Pixels, here.Pixels);
    }
}

// Whether the process is gone: no such process, or one that has ended and waits to be reaped.
bool ProcessGone(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    const std::size_t close = line.rfind(')');
    return close == std::string::npos || close + 2 >= line.size() || line[close + 2] == 'Z' || line[close + 2] == 'X';
}

// The program that started a reader is killed while the reader decodes (34 million packets,
// some seconds): the reader does not decode on for nobody, it is gone within a second.
TEST(Jpeg2000Reader, EndsWhenTheProgramThatStartedItEnds) {
    fixtures::TempFolder temp;
    const std::string slow = temp.Path("slow.j2k");
    WriteEmptyLayers(slow, AllLayers(16));
    std::fflush(nullptr);
    const pid_t program = fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
        (void)ReadWithReader(slow, Jpeg2000ReaderProgram());
        _exit(0);
    }
    pid_t reader = 0;
    for (int i = 0; i < 5000 && (reader = ReaderChild(program)) == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    kill(program, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(program, &status, 0), program);
    ASSERT_NE(reader, 0) << "no reader was found";
    bool gone = false;
    for (int i = 0; i < 100 && !(gone = ProcessGone(reader)); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(gone) << "the reader " << reader << " decodes on";
    if (!gone) kill(reader, SIGKILL);
}

// The codestream the fuzzer found: 40 by 2,293,800 pixels of grey in one tile, whose full scale
// no count of threads reads within the budget (its picture and OpenJPEG's plane alone take
// 734 MB of the 800) and whose half scale reads.
std::string TallCodestream() { return std::string(MOSSWICK_SOURCE_DIR) + "/tests/fixtures/tall-one-tile.j2k"; }

// A read of `path` on another thread of this process, while `stop` (called again and again
// until it is true or the read ends) acts on the reader's process and its decodings.
FileRead ReadWhile(const std::string& path, const std::function<bool(pid_t reader)>& stop) {
    std::atomic<bool> done{false};
    FileRead read;
    std::thread reading([&] {
        read = ReadWithReader(path, Jpeg2000ReaderProgram());
        done = true;
    });
    bool stopped = false;
    while (!done && !stopped) {
        const pid_t reader = ReaderChild();
        stopped = reader != 0 && stop(reader);
        if (!stopped) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    reading.join();
    EXPECT_TRUE(stopped) << "the read ended before it could be stopped";
    return read;
}

// A reading stopped by a signal, sent to the reader or to the decoding it runs in a process of
// its own, is named for the signal: a crash is the file's, as damaged; SIGKILL, what the
// system's out-of-memory killer sends, the memory's; any other signal someone stopping the
// reading, named. (Under AddressSanitizer the crash is SIGILL, which it leaves alone: its
// handler of SIGSEGV, run in a process interrupted anywhere, as in its own allocator, can wait
// forever on a lock that process holds.)
TEST(Jpeg2000Reader, AReadingStoppedByASignalIsNamedForTheSignal) {
    const int crash = hostile::kUnderAddressSanitizer ? SIGILL : SIGSEGV;
    const std::string stopped = kJpeg2000ReaderInterrupted;
    struct Ending {
        int Signal;
        std::string Reason;
    };
    const Ending endings[] = {
        {crash, kDamaged},
        {SIGKILL, kJpeg2000ReaderStopped},
        {SIGTERM, stopped + " (SIGTERM)"},
        {SIGINT, stopped + " (SIGINT)"},
        {SIGHUP, stopped + " (SIGHUP)"},
    };
    const int descriptors = OpenDescriptors();
    for (const bool toTheDecoding : {false, true}) {
        for (const Ending& ending : endings) {
            SCOPED_TRACE(std::string(toTheDecoding ? "the decoding" : "the reader") + " sent " +
                         sigabbrev_np(ending.Signal));
            const FileRead read = ReadWhile(TallCodestream(), [&](pid_t reader) {
                pid_t target = reader;
                if (toTheDecoding) {
                    target = 0;
                    for (const ChildProcess& child : ChildrenOf(reader)) {
                        if (child.State != 'Z') target = child.Pid;
                    }
                }
                return target != 0 && kill(target, ending.Signal) == 0;
            });
            EXPECT_FALSE(read.Ok);
            EXPECT_EQ(read.Error, ending.Reason);
        }
    }
    EXPECT_EQ(OpenDescriptors(), descriptors);
}

// A decoding that ends by a signal ends its reader so, once every decoding is reaped: the
// ones before it too, which would be left to whatever process inherits them, here one that
// takes on its orphans (a subreaper) and finds none. The tall codestream's first decoding runs
// out on threads and ends; the second is stopped.
TEST(Jpeg2000Reader, EveryDecodingIsReapedBeforeTheReaderEnds) {
    if (hostile::kUnderAddressSanitizer) GTEST_SKIP() << "the reader runs without a limit in a sanitizer build";
    const int outcome = hostile::RunInChild(4 * kGiB, [] {
        if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) return 10;
        const FileRead read = ReadWhile(TallCodestream(), [](pid_t reader) {
            const auto children = ChildrenOf(reader);
            if (children.size() < 2) return false;  // the first, ended, and the next
            for (const ChildProcess& child : children) {
                if (child.State != 'Z') kill(child.Pid, SIGTERM);
            }
            return true;
        });
        if (read.Ok || read.Error != kJpeg2000ReaderInterrupted + std::string(" (SIGTERM)")) return 11;
        int left = 0;
        for (pid_t orphan; (orphan = waitpid(-1, nullptr, WNOHANG)) > 0;) ++left;
        return left == 0 ? 0 : 1;
    });
    EXPECT_EQ(outcome, 0) << "1: decodings left to this process; 10, 11: not tested";
}

// A scale that one thread cannot read costs two decodings at most, on every CPU: one on them
// and one on one thread, whatever ran out; on one CPU, one. The tall codestream, whose picture
// and plane at full scale outgrow the budget with any threads' memory, and is read at half
// scale (the same on one CPU as on all); and a strip of 10,000,000 by 1 whose OpenJPEG tables
// outgrow its budget at each of the two scales tried (8 decodings with the threads halved).
TEST(Jpeg2000Reader, AScaleThatOneThreadCannotReadCostsTwoDecodingsAtMost) {
    if (hostile::kUnderAddressSanitizer) GTEST_SKIP() << "the reader runs without a limit in a sanitizer build";
    fixtures::TempFolder temp;
    const std::string strip = temp.Path("strip.j2k");
    WriteEmptyLayers(strip, {.Width = 10'000'000, .Height = 1, .Components = 3, .Layers = 1, .Levels = 5,
                             .PrecinctLog = 15});
    struct Case {
        const char* Name;
        std::string Path;
        std::int64_t Budget;
        int ScalesNotRead;  // each tried on one thread in the end
        std::int64_t Width;  // read at the next scale, or 0: refused
    };
    const Case cases[] = {
        {"tall", TallCodestream(), kDecodeMemoryBudget, 1, 20},
        // Its planes and picture at half scale (80 MB) and 4 MiB.
        {"strip", strip, 80'000'000 + 4 * static_cast<std::int64_t>(kMiB), 2, 0},
    };
    const CpuSets cpus = TheCpus();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const int read = c.Width > 0 ? 1 : 0;
        const FileRead one = ReadOn(cpus.One, c.Path, c.Budget);
        EXPECT_EQ(one.Ok, c.Width > 0) << one.Error;
        EXPECT_EQ(one.Result.Width, c.Width);
        EXPECT_EQ(one.Report.Decodings, c.ScalesNotRead + read);
        const FileRead all = ReadOn(cpus.All, c.Path, c.Budget);
        EXPECT_EQ(all.Ok, c.Width > 0) << all.Error;
        EXPECT_TRUE(all.Result.Pixels == one.Result.Pixels);
        EXPECT_LE(all.Report.Decodings, 2 * c.ScalesNotRead + read);
    }
}

// A reader that cannot start a process for its decoding (here every fork fails, as at a limit
// of processes) ends at once with that reason and the system's: no scale is tried.
TEST(Jpeg2000Reader, AReaderThatCannotForkSaysSo) {
    if (!syscalls::kFiltersWork) GTEST_SKIP() << "no system call filter on this machine";
    fixtures::TempFolder temp;
    const std::string good = temp.Path("good.j2k");
    Write(good, fixtures::MakeJpeg2000(64, 48, 3, 8, std::vector<std::int32_t>(3 * 64 * 48, 0x80)));
    const int outcome = hostile::RunInChild(4 * kGiB, [&] {
        if (!syscalls::FilterForks(EAGAIN)) return 10;
        const FileRead read = ReadWithReader(good, Jpeg2000ReaderProgram());
        if (read.Ok) return 1;
        if (read.Error != WithCause(kJpeg2000DecodingNotStarted, EAGAIN)) {
            std::fprintf(stderr, "%s\n", read.Error.c_str());
            return 2;
        }
        return read.Report.Decodings == 0 ? 0 : 3;
    });
    EXPECT_EQ(outcome, 0) << "1: read; 2: another reason; 3: decodings started; 10: not tested";
}

// A sink that keeps the size of the picture and a hash of its pixels, not the pixels.
class HashSink final : public RowSink {
public:
    bool Begin(std::int64_t width, std::int64_t height, std::string&) override {
        Size = {width, height};
        return true;
    }
    void Take(const std::uint32_t* pixels, std::size_t count) override {
        for (std::size_t i = 0; i < count; ++i) Hash = (Hash ^ pixels[i]) * 1099511628211u;
    }
    PictureSize Size;
    std::uint64_t Hash = 14695981039346656037u;
};

// A soft limit on address space that the reader inherits, lower than the budget, is kept and
// read within: the reader reads as it would at the budget that limit leaves it (the limit less
// the little it holds as it starts), at a smaller scale where that one fits, not refused for
// the budget it was given; and where no scale fits, the limit is named. Flat grey codestreams
// of one tile, sized by what this process holds (which the limit must leave room for): one of
// 6 levels whose full scale needs 128 MiB more than that, one that cannot be read reduced.
TEST(Jpeg2000Reader, AnInheritedLimitReadsAsTheBudgetItLeaves) {
    if (hostile::kUnderAddressSanitizer) GTEST_SKIP() << "the reader runs without a limit in a sanitizer build";
    fixtures::TempFolder temp;
    const std::int64_t held = static_cast<std::int64_t>(hostile::AddressSpaceInUse());
    if (held + 256 * static_cast<std::int64_t>(kMiB) > kDecodeMemoryBudget) {
        GTEST_SKIP() << "this process holds " << held / static_cast<std::int64_t>(kMiB) << " MiB (run it alone)";
    }
    // Its plane and picture: 8 bytes a pixel.
    const auto side = [&](std::int64_t bytes) {
        return static_cast<std::uint32_t>(std::sqrt(static_cast<double>(bytes) / 8));
    };
    const std::string scalable = temp.Path("scalable.j2k");
    const std::uint32_t scalableSide = side(held + 128 * static_cast<std::int64_t>(kMiB));
    WriteEmptyLayers(scalable, {.Width = scalableSide, .Height = scalableSide, .Components = 1, .Layers = 1,
                                .Levels = 5, .PrecinctLog = 15});
    const std::string whole = temp.Path("whole.j2k");
    const std::uint32_t wholeSide = side(held + 192 * static_cast<std::int64_t>(kMiB));
    WriteEmptyLayers(whole, {.Width = wholeSide, .Height = wholeSide, .Components = 1, .Layers = 1, .Levels = 0,
                             .PrecinctLog = 15});
    struct Row {
        const char* Name;
        std::string Path;
        std::int64_t Above;        // the limit: this much above what this process holds
        std::int64_t Width;        // the picture's, or 0: refused
    };
    const Row rows[] = {
        {"full scale", scalable, 256 * static_cast<std::int64_t>(kMiB), scalableSide},
        {"half scale", scalable, 64 * static_cast<std::int64_t>(kMiB), (scalableSide + 1) / 2},
        {"no scale", whole, 64 * static_cast<std::int64_t>(kMiB), 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        const int outcome = hostile::RunInChild(4 * kGiB, [&] {
            const auto read = [&](std::int64_t budget, HashSink& sink, std::string& error,
                                  Jpeg2000ReaderReport& report) {
                FileSource file;
                if (file.OpenFile(row.Path) != FileSource::Open::Ok) return false;
                return ReadJpeg2000File(file.Descriptor(), Jpeg2000ReaderProgram(), sink, error, kMaxPicturePixels,
                                        budget, {}, &report);
            };
            rlimit limit{};
            if (getrlimit(RLIMIT_AS, &limit) != 0) return 10;
            const rlim_t hard = limit.rlim_cur;
            const std::int64_t below = held + row.Above;
            limit.rlim_cur = static_cast<rlim_t>(below);
            if (setrlimit(RLIMIT_AS, &limit) != 0) return 11;
            HashSink limited;
            std::string limitedError;
            Jpeg2000ReaderReport limitedReport;
            const bool limitedOk = read(kDecodeMemoryBudget, limited, limitedError, limitedReport);
            limit.rlim_cur = hard;
            if (setrlimit(RLIMIT_AS, &limit) != 0) return 12;
            // The budget the limit left: less than the limit by what the reader held as it
            // started (some MiB), no more.
            if (limitedReport.Budget <= 0 || limitedReport.Budget >= below ||
                limitedReport.Budget < below - 32 * static_cast<std::int64_t>(kMiB)) {
                std::fprintf(stderr, "budget %lld under a limit of %lld\n",
                             static_cast<long long>(limitedReport.Budget), static_cast<long long>(below));
                return 1;
            }
            HashSink given;
            std::string givenError;
            Jpeg2000ReaderReport givenReport;
            const bool givenOk = read(limitedReport.Budget, given, givenError, givenReport);
            std::fprintf(stderr, "under the limit: %s %lldx%lld; at its budget: %s %lldx%lld\n",
                         limitedOk ? "read" : limitedError.c_str(), static_cast<long long>(limited.Size.Width),
                         static_cast<long long>(limited.Size.Height), givenOk ? "read" : givenError.c_str(),
                         static_cast<long long>(given.Size.Width), static_cast<long long>(given.Size.Height));
            if (row.Width == 0) {
                return !limitedOk && limitedError == kJpeg2000ReaderLimited && !givenOk && givenError == kOutOfMemory
                           ? 0
                           : 2;
            }
            if (!limitedOk || !givenOk) return 3;
            if (limited.Size != given.Size || limited.Hash != given.Hash) return 4;
            return limited.Size.Width == row.Width ? 0 : 5;
        });
        EXPECT_EQ(outcome, 0) << "1: another budget; 2: not refused for the limit; 3: refused; 4: not as at its "
                                 "budget; 5: at another scale; 10-12: not tested";
    }
}

// The JPEG 2000 codestreams of support/hostile_support.h in small forms: OpenJPEG reads them
// whole to their flat mid-grey picture, so their packets and segments are as the reader's
// walk and OpenJPEG count them, and their large forms (550 layers, 50 million segments) hold
// nothing else that could refuse them before OpenJPEG's tables grow.
TEST(HostileJpeg2000, SmallFormsOfTheGeneratorsReadAsFlatPictures) {
    fixtures::TempFolder temp;
    const std::string path = temp.Path("markers");
    hostile::WriteJpeg2000ManyMarkers(path, 1000);
    if (HasFatalFailure()) return;
    struct Form {
        const char* Name;
        hostile::Bytes Bytes;
        std::int64_t Width, Height;
    };
    const Form forms[] = {
        {"3 layers of 20 components of 33 resolutions", hostile::Jpeg2000EmptyLayers({.Layers = 3}), 128, 64},
        {"one layer of 3 components, precincts of 4 by 4", hostile::Jpeg2000EmptyLayers({.Width = 100, .Height = 75,
                                                                                       .Components = 3, .Layers = 1,
                                                                                       .Levels = 4, .PrecinctLog = 2}),
         100, 75},
        {"1000 COM segments", fixtures::ReadFile(path), 64, 64},
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(form.Name);
        Picture picture;
        std::string error;
        ASSERT_TRUE(DecodePicture(form.Bytes.data(), form.Bytes.size(), picture, error)) << error;
        EXPECT_EQ(picture.Width, form.Width);
        EXPECT_EQ(picture.Height, form.Height);
        EXPECT_EQ(picture.Pixels, std::vector<std::uint32_t>(picture.Pixels.size(), kMidGrey));
    }
    // The segments, and no more, beside the codestream without them.
    const hostile::Bytes bare = hostile::Jpeg2000EmptyLayers(
        {.Width = 64, .Height = 64, .Components = 3, .Layers = 1, .Levels = 5, .PrecinctLog = 15});
    EXPECT_EQ(forms[2].Bytes.size(), bare.size() + 1000 * 4);
}

// A file cut by another program while a reader reads it: after the first `reads` reads, the
// file is cut to `cutTo` bytes, as a program that saves over it in place would cut it.
class CutWhileRead final : public ByteSource {
public:
    CutWhileRead(FileSource& file, std::string path, int reads, std::uint64_t cutTo)
        : file_(file), path_(std::move(path)), reads_(reads), cutTo_(cutTo) {}
    std::uint64_t Size() const override { return file_.Size(); }
    std::size_t ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t count) override {
        if (reads_-- == 0) {
            EXPECT_EQ(truncate(path_.c_str(), static_cast<off_t>(cutTo_)), 0);
        }
        return file_.ReadAt(offset, out, count);
    }
    bool Failed() const override { return file_.Failed(); }

private:
    FileSource& file_;
    std::string path_;
    int reads_;
    std::uint64_t cutTo_;
};

// Each reader meets the end of a file before the size it had when opened: the file says it
// could not be read in full (what Load Image then says of it), whatever the reader made of the
// bytes it got, and the same file read whole once more is read.
TEST(FilesCutWhileRead, AreRefusedAsNotReadInFull) {
    fixtures::TempFolder temp;
    const Picture noisy = fixtures::NoisyPicture(1000, 1000, 4);
    const auto encoded = [&](ImageFormat kind) {
        hostile::Bytes bytes;
        std::string error;
        EXPECT_TRUE(EncodePicture(noisy, kind, bytes, error)) << error;
        return bytes;
    };
    std::vector<std::int32_t> samples(1000 * 1000);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<std::int32_t>(((i * 2654435761u) >> 24) & 0xFF);
    }
    struct Format {
        const char* Name;
        hostile::Bytes Bytes;
        const char* Reason;  // what the reader itself says; nullptr: Load Image's word alone
    };
    // JPEG 2000 from a source that is no file of its own is decoded here, and names the cut
    // itself (it comes at OpenJPEG's first read).
    const Format formats[] = {
        {"JPEG", encoded(ImageFormatJpeg), nullptr},
        {"PNG", encoded(ImageFormatPng), nullptr},
        {"BMP", encoded(ImageFormatBmp), nullptr},
        {"JPEG 2000", fixtures::MakeJpeg2000(1000, 1000, 1, 8, samples), kNotReadInFull},
    };
    for (const Format& format : formats) {
        SCOPED_TRACE(format.Name);
        const hostile::Bytes& bytes = format.Bytes;
        ASSERT_GT(bytes.size(), 4 * kJpegPieceBytes);
        const std::string path = temp.Path(format.Name);
        for (const std::uint64_t cutTo : {std::uint64_t{0}, std::uint64_t{4096}, bytes.size() / 2}) {
            SCOPED_TRACE(cutTo);
            fixtures::WriteFile(path, bytes);
            FileSource file;
            ASSERT_EQ(file.OpenFile(path), FileSource::Open::Ok);
            CutWhileRead cut(file, path, 3, cutTo);
            PictureSink sink;
            std::string error;
            EXPECT_FALSE(ReadPicture(cut, sink, error, kMaxPicturePixels));
            EXPECT_TRUE(file.Failed());
            if (format.Reason != nullptr) {
                EXPECT_EQ(error, format.Reason);
            }
        }
        fixtures::WriteFile(path, bytes);
        ASSERT_TRUE(ReadImageFile(1, path)) << LastImageError();
        EXPECT_EQ(GetNativeImageHandle(1)->Width, 1000);
    }
    FreeAllImages();
}

}  // namespace
