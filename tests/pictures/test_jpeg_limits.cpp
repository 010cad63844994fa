// The JPEG and JPEG 2000 readers against hostile files: headers that lie about the size, the
// components, the tiles or the scans; cut and damaged data; CMYK; and the memory budget,
// measured in a child process under an address-space limit.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "pictures/jpeg_fixtures.h"
#include "support/hostile_support.h"
#include "support/picture_fixtures.h"
#include "support/picture_writers.h"
#include "pictures/picture.h"
#include "pictures/jpeg2000_reader.h"
#include "pictures/picture_codecs.h"

using fixtures::Bytes;
using fixtures::JpegScans;

namespace {

namespace pc = picture_codecs;

struct Outcome {
    bool Ok = false;
    std::string Error;
    std::int64_t Width = 0, Height = 0, FileWidth = 0, FileHeight = 0;
};

// JPEG from memory; JPEG 2000 from a file, as Load Image reads it: decoded by the reader
// program in a process the kernel holds to the budget (from memory OpenJPEG has no limit).
Outcome DecodeBytes(const Bytes& bytes) {
    Outcome o;
    Picture picture;
    if (pc::LooksLikeJpeg2000(bytes.data(), bytes.size())) {
        fixtures::TempFolder temp;
        const std::string path = temp.Path("picture.j2k");
        fixtures::WriteFile(path, bytes);
        pc::FileSource file;
        pc::PictureSink sink;
        o.Ok = file.OpenFile(path) == pc::FileSource::Open::Ok && pc::ReadPicture(file, sink, o.Error, kMaxPicturePixels);
        picture = std::move(sink.Result());
    } else {
        o.Ok = DecodePicture(bytes.data(), bytes.size(), picture, o.Error);
    }
    o.Width = picture.Width;
    o.Height = picture.Height;
    o.FileWidth = picture.FileWidth;
    o.FileHeight = picture.FileHeight;
    return o;
}

Picture MustDecode(const Bytes& bytes) {
    Picture picture;
    std::string error;
    EXPECT_TRUE(DecodePicture(bytes.data(), bytes.size(), picture, error)) << error;
    return picture;
}

Bytes WithoutEndMarker(Bytes b) {
    if (b.size() >= 2 && b[b.size() - 2] == 0xFF && b.back() == 0xD9) b.resize(b.size() - 2);
    return b;
}

// A JPEG 2000 codestream with a chosen precision for its first component (SIZ's Ssiz).
Bytes WithPrecision(Bytes j2k, int precision) {
    j2k[42] = static_cast<std::uint8_t>(precision - 1);
    return j2k;
}

// A JPEG 2000 codestream (of fewer than 257 components, with the main header's COD) with a
// COC marker after its COD giving `component` code-blocks of 4 by 4, the smallest.
Bytes WithTinyCodeBlocksFor(Bytes j2k, std::uint8_t component) {
    for (std::size_t i = 2; i + 4 < j2k.size(); ++i) {
        if (j2k[i] == 0xFF && j2k[i + 1] == 0x52) {
            const std::size_t end = i + 2 + ((std::size_t{j2k[i + 2]} << 8) | j2k[i + 3]);
            const std::uint8_t levels = j2k[i + 9];
            // Lcoc 9, Ccoc, Scoc 0, levels, code-blocks 2^2 by 2^2, style 0, the 5/3 wavelet.
            j2k.insert(j2k.begin() + static_cast<std::ptrdiff_t>(end),
                       {0xFF, 0x53, 0x00, 0x09, component, 0x00, levels, 0x00, 0x00, 0x00, 0x01});
            return j2k;
        }
    }
    return j2k;
}

// A JPEG whose frame header says another precision, or another process (SOF type).
Bytes WithFrame(Bytes jpeg, std::uint8_t type, int precision) {
    for (std::size_t i = 2; i + 4 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] >= 0xC0 && jpeg[i + 1] <= 0xC2) {
            jpeg[i + 1] = type;
            jpeg[i + 4] = static_cast<std::uint8_t>(precision);
            return jpeg;
        }
    }
    return jpeg;
}

// The JPEG with a copy of its frame header, marked `code`, put before it (where a
// hierarchical JPEG has its DHP segment, of the same layout) or after it.
Bytes WithFrameCopy(Bytes jpeg, std::uint8_t code, bool before) {
    for (std::size_t i = 2; i + 4 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] >= 0xC0 && jpeg[i + 1] <= 0xC2) {
            const std::size_t length = 2 + ((std::size_t{jpeg[i + 2]} << 8) | jpeg[i + 3]);
            Bytes segment(jpeg.begin() + static_cast<std::ptrdiff_t>(i),
                          jpeg.begin() + static_cast<std::ptrdiff_t>(i + length));
            segment[1] = code;
            jpeg.insert(jpeg.begin() + static_cast<std::ptrdiff_t>(before ? i : i + length), segment.begin(),
                        segment.end());
            return jpeg;
        }
    }
    return jpeg;
}

struct Case {
    const char* Name;
    Bytes Data;
    const char* Reason;  // nullptr: read
    std::int64_t Width = 0;
    std::int64_t Height = 0;
};

// A codestream of three flat components sampled 4, 5 and 5 across (4, 4 and 3 down) in the
// progression `order`, with precincts of 4 by 4 and code-blocks of 4 by 4. In the position-driven
// progressions OpenJPEG skips some of their precincts, so that the data needs fewer packets.
// The bytes of a codestream's tile-parts (SOT to the end of each tile-part's data), read by
// their lengths; -1 when they do not add up.
std::int64_t TilePartBytes(const Bytes& j2k) {
    const auto be16 = [&](std::size_t at) { return static_cast<std::size_t>(j2k[at] << 8 | j2k[at + 1]); };
    std::size_t at = 2;  // past SOC: the main header's segments up to the first SOT
    while (at + 4 <= j2k.size() && be16(at) != 0xFF90) at += 2 + be16(at + 2);
    std::int64_t bytes = 0;
    while (at + 10 <= j2k.size() && be16(at) == 0xFF90) {
        const std::size_t length = be16(at + 6) << 16 | be16(at + 8);
        if (length == 0) return bytes + static_cast<std::int64_t>(j2k.size() - 2 - at);  // to the EOC
        bytes += static_cast<std::int64_t>(length);
        at += length;
    }
    return at + 2 == j2k.size() ? bytes : -1;
}

Bytes SteppedJpeg2000(OPJ_PROG_ORDER order) {
    fixtures::Jpeg2000Grid grid;
    grid.X1 = 64;
    grid.Y1 = 64;
    grid.Sampling = {{4, 4}, {5, 4}, {5, 3}};
    return fixtures::EncodeJpeg2000(
        grid,
        [&](int c, OPJ_INT32* samples) {
            const auto size = fixtures::Jpeg2000ComponentSize(grid, static_cast<std::size_t>(c));
            std::fill(samples, samples + std::size_t{size[0]} * size[1], 100);
        },
        [&](opj_cparameters_t& settings) {
            settings.numresolution = 1;
            settings.prog_order = order;
            settings.cblockw_init = settings.cblockh_init = 4;
            settings.csty |= 0x01;
            settings.res_spec = 1;
            settings.prcw_init[0] = settings.prch_init[0] = 4;
        });
}

fixtures::Jpeg2000Spec J2k(std::uint32_t w, std::uint32_t h, int components) {
    fixtures::Jpeg2000Spec s;
    s.Width = w;
    s.Height = h;
    s.Components = components;
    return s;
}

// JPEG and JPEG 2000 files whose headers claim far more than they hold (size, components,
// tiles, code-blocks, precincts, scans), with their neighbours just inside each limit: each
// file is a few bytes to a few hundred kilobytes.
std::vector<Case> HostileCases() {
    const Bytes small = fixtures::MakeColourJpeg(fixtures::SmoothPicture(16, 16), JpegScans::Interleaved);
    const Bytes smallProgressive = fixtures::MakeColourJpeg(fixtures::SmoothPicture(16, 16), JpegScans::Progressive);
    fixtures::Jpeg2000Spec many = J2k(64, 64, 1024);
    many.Noisy = false;
    // Without the colour transform only the first three are decoded; OpenJPEG still builds
    // the code-blocks and precincts of every one.
    fixtures::Jpeg2000Spec manyApart = many;
    manyApart.ColourTransform = false;
    fixtures::Jpeg2000Spec six = J2k(64, 64, 6);
    six.Noisy = false;
    six.ColourTransform = false;
    fixtures::Jpeg2000Spec tiny = J2k(64, 64, 1);
    tiny.CodeBlock = 4;
    tiny.Noisy = false;
    fixtures::Jpeg2000Spec tinyPrecincts = tiny;
    tinyPrecincts.Precinct = 2;
    fixtures::Jpeg2000Spec tiled = J2k(16, 16, 3);
    tiled.TileWidth = 8;
    tiled.TileHeight = 8;
    const Bytes rgb = fixtures::MakeJpeg2000Codestream(J2k(100, 75, 3));
    fixtures::Jpeg2000Spec row = J2k(1000, 1, 3);
    row.Resolutions = 1;
    return {
        {"baseline JPEG claiming 10000 by 10000", fixtures::JpegClaiming(small, 10000, 10000), pc::kDamaged},
        {"progressive JPEG claiming 65500 by 1526", fixtures::JpegClaiming(smallProgressive, 65500, 1526),
         pc::kDamaged},
        {"progressive JPEG of 2000 scans", fixtures::MakeFlatProgressiveJpeg(2048, 2048, 1, 1999), pc::kTooManyScans},
        {"progressive JPEG of 1001 scans", fixtures::MakeFlatProgressiveJpeg(256, 256, 1, 1000), pc::kTooManyScans},
        {"progressive JPEG of 1000 scans", fixtures::MakeFlatProgressiveJpeg(256, 256, 1, 999), nullptr, 256, 256},
        {"progressive JPEG without the DC scan of a component",
         fixtures::MakeFlatProgressiveJpeg(64, 64, 3, 3, {1, 2}), pc::kDamaged},
        {"sequential JPEG without the scan of its last component",
         [] {
             Bytes b = fixtures::JpegBeforeScan(
                 fixtures::MakeColourJpeg(fixtures::SmoothPicture(32, 32), JpegScans::PerComponent), 3);
             b.insert(b.end(), {0xFF, 0xD9});
             return b;
         }(),
         pc::kDamaged},
        // Well-formed kinds that are not read are named; what contradicts itself is damaged.
        {"JPEG of two components", fixtures::MakeFlatProgressiveJpeg(64, 64, 2, 0), pc::kJpegUnknownColours},
        {"JPEG of five components", fixtures::MakeFlatProgressiveJpeg(64, 64, 5, 0), pc::kJpegUnknownColours},
        {"JPEG of 12-bit samples", WithFrame(small, 0xC0, 12), pc::kJpeg12Bit},
        {"extended JPEG of 12-bit samples", WithFrame(small, 0xC1, 12), pc::kJpeg12Bit},
        {"extended JPEG of 16-bit samples, which only lossless JPEG has", WithFrame(small, 0xC1, 16), pc::kDamaged},
        {"lossless JPEG", WithFrame(small, 0xC3, 8), pc::kJpegLossless},
        {"lossless arithmetic-coded JPEG", WithFrame(small, 0xCB, 8), pc::kJpegLossless},
        {"hierarchical JPEG (its DHP segment)", WithFrameCopy(small, 0xDE, true), pc::kJpegHierarchical},
        {"differential frame of a hierarchical JPEG", WithFrame(small, 0xC5, 8), pc::kJpegHierarchical},
        {"JPEG-LS picture", WithFrame(small, 0xF7, 8), pc::kJpegLs},
        {"JPEG frame of the code kept for extensions", WithFrame(small, 0xC8, 8), pc::kUnsupportedKind},
        {"JPEG with a lossless frame after its own", WithFrameCopy(small, 0xC3, false), pc::kDamaged},
        {"JPEG with a JPEG-LS frame after its own", WithFrameCopy(small, 0xF7, false), pc::kDamaged},
        {"JPEG claiming 65535 by 100", fixtures::JpegClaiming(small, 65535, 100), pc::kJpegTooWide},
        {"JPEG whose height comes after its data", fixtures::JpegClaiming(small, 16, 0), pc::kJpegHeightAfterData},
        {"JPEG of width 0", fixtures::JpegClaiming(small, 0, 16), pc::kDamaged},
        {"JPEG claiming 65535 by 65535", fixtures::JpegClaiming(small, 65535, 65535), pc::kTooLarge},
        {"JPEG claiming 60000 by 60000", fixtures::JpegClaiming(small, 60000, 60000), pc::kTooLarge},
        {"arithmetic-coded JPEG",
         fixtures::CompressRgbJpeg(fixtures::SmoothPicture(16, 16),
                                   [](jpeg_compress_struct& info) { info.arith_code = TRUE; }),
         nullptr, 16, 16},

        // The JPEG 2000 rows are read from a file by the reader program, which the kernel holds
        // to the budget: a codestream that claims more than it holds is refused by OpenJPEG's
        // strict decoding (damaged) or by the limit (out of memory), whichever comes first.
        {"JPEG 2000 of 1024 components claiming 10000 by 10000",
         fixtures::Jpeg2000Claiming(fixtures::MakeJpeg2000Codestream(many), 10000, 10000), pc::kDamaged},
        {"JPEG 2000 of 1024 components, three decoded, in one tile claiming 10000 by 10000",
         fixtures::Jpeg2000Claiming(fixtures::MakeJpeg2000Codestream(manyApart), 10000, 10000, 10000, 10000),
         pc::kOutOfMemory},
        {"JPEG 2000 of 6 components claiming 6000 by 6000, the sixth in 4 by 4 code-blocks",
         fixtures::Jpeg2000Claiming(WithTinyCodeBlocksFor(fixtures::MakeJpeg2000Codestream(six), 5), 6000, 6000,
                                    6000, 6000),
         pc::kOutOfMemory},
        // Of one resolution: its planes and picture (1.6 GB) fit at no scale.
        {"JPEG 2000 claiming 100000000 by 1",
         fixtures::Jpeg2000Claiming(fixtures::MakeJpeg2000Codestream(row), 100000000, 1, 100000000, 1),
         pc::kOutOfMemory},
        {"JPEG 2000 claiming 20000 by 20000", fixtures::Jpeg2000Claiming(rgb, 20000, 20000, 20000, 20000),
         pc::kTooLarge},
        {"JPEG 2000 of a million tiles", fixtures::Jpeg2000Claiming(rgb, 1000, 1000, 1, 1), pc::kDamaged},
        {"JPEG 2000 claiming 64 tiles with 4 present",
         fixtures::Jpeg2000Claiming(fixtures::MakeJpeg2000Codestream(tiled), 64, 64), pc::kDamaged},
        {"JPEG 2000 of 4 by 4 code-blocks claiming 6000 by 6000",
         fixtures::Jpeg2000Claiming(fixtures::MakeJpeg2000Codestream(tiny), 6000, 6000, 6000, 6000),
         pc::kOutOfMemory},
        {"JPEG 2000 of 2 by 2 precincts claiming 4000 by 4000, too few bytes for their packets",
         fixtures::Jpeg2000Claiming(fixtures::MakeJpeg2000Codestream(tinyPrecincts), 4000, 4000, 4000, 4000),
         pc::kOutOfMemory},
        {"JPEG 2000 of 38-bit samples", WithPrecision(rgb, 38), pc::kJpeg2000TooPrecise},
        // A boxed file: the signature box, a file type box, and the codestream in its box.
        {"boxed JPEG 2000 file (.jp2)",
         [&] {
             Bytes b = {0, 0, 0, 12, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A,
                        0, 0, 0, 20, 'f', 't', 'y', 'p', 'j', 'p', '2', ' ', 0, 0, 0, 0, 'j', 'p', '2', ' '};
             const std::uint32_t box = static_cast<std::uint32_t>(rgb.size() + 8);
             b.insert(b.end(), {static_cast<std::uint8_t>(box >> 24), static_cast<std::uint8_t>(box >> 16),
                                static_cast<std::uint8_t>(box >> 8), static_cast<std::uint8_t>(box), 'j', 'p', '2',
                                'c'});
             b.insert(b.end(), rgb.begin(), rgb.end());
             return b;
         }(),
         pc::kJpeg2000Boxed},
        // The data of a 64 by 64 picture under a header of 6000 by 6000 in one tile. Its packets
        // were once counted and found too few (damaged); OpenJPEG, strict as it is, reads the
        // tile's packets to the end of its data and leaves the rest of the tile without
        // detail: the picture loads, mostly flat. Within the budget all the same.
        {"JPEG 2000 sampled 4 and 5 across in RPCL claiming 6000 by 6000 in one tile",
         fixtures::Jpeg2000Claiming(SteppedJpeg2000(OPJ_RPCL), 6000, 6000, 6000, 6000), nullptr, 6000, 6000},
        {"JPEG 2000 sampled 4 and 5 across in LRCP claiming 6000 by 6000 in one tile",
         fixtures::Jpeg2000Claiming(SteppedJpeg2000(OPJ_LRCP), 6000, 6000, 6000, 6000), nullptr, 6000, 6000},
        {"JPEG 2000 sampled 4 and 5 across in RPCL", SteppedJpeg2000(OPJ_RPCL), nullptr, 64, 64},
        {"JPEG 2000 of 100 by 75", rgb, nullptr, 100, 75},
    };
}

TEST(JpegLimits, HostileFilesAreRefusedOrReadAsStated) {
    for (const Case& c : HostileCases()) {
        SCOPED_TRACE(c.Name);
        // Under AddressSanitizer the reader program runs without its limit on address space,
        // so what the limit refuses is not read there (it would take many gigabytes).
        if (hostile::kUnderAddressSanitizer && c.Reason == pc::kOutOfMemory &&
            pc::LooksLikeJpeg2000(c.Data.data(), c.Data.size())) {
            continue;
        }
        const Outcome o = DecodeBytes(c.Data);
        if (c.Reason == nullptr) {
            EXPECT_TRUE(o.Ok) << o.Error;
            EXPECT_EQ(o.Width, c.Width);
            EXPECT_EQ(o.Height, c.Height);
        } else {
            EXPECT_FALSE(o.Ok);
            EXPECT_EQ(o.Error, c.Reason);
        }
    }
}

TEST(JpegLimits, Jpeg2000OfMoreComponentsShowsTheFirstThree) {
    const Picture rgb = MustDecode(fixtures::MakeJpeg2000Codestream(J2k(16, 8, 3)));
    ASSERT_EQ(rgb.Width, 16);
    // Four components with the colour transform: all are decoded; five without it: only the
    // first three (the same noise, component by component).
    fixtures::Jpeg2000Spec four = J2k(16, 8, 4);
    fixtures::Jpeg2000Spec five = J2k(16, 8, 5);
    five.ColourTransform = false;
    for (const fixtures::Jpeg2000Spec& spec : {four, five}) {
        SCOPED_TRACE(spec.Components);
        EXPECT_EQ(MustDecode(fixtures::MakeJpeg2000Codestream(spec)).Pixels, rgb.Pixels);
    }
}

// ---- memory, in a child process ------------------------------------------------------------

// A field of /proc/self/status in bytes: VmSize (address space), VmRSS (resident now),
// VmHWM (the most resident so far).
std::int64_t StatusBytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0) return std::stoll(line.substr(key.size())) * 1024;
    }
    return 0;
}

struct ChildOutcome {
    Outcome Result;
    bool Exited = false;
    std::int64_t PeakBytes = 0;    // the child's largest resident size
    std::int64_t GrowthBytes = 0;  // by how much the decoding raised it
};

// Decodes in a child process whose address space may grow by at most 1.5 GiB, and measures
// its resident memory from inside.
ChildOutcome DecodeInChild(const Bytes& bytes) {
    ChildOutcome child;
    int channel[2];
    if (pipe(channel) != 0) return child;
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(channel[0]);
        const rlim_t limit = static_cast<rlim_t>(StatusBytes("VmSize") + (std::int64_t{3} << 29));
        const rlimit space{limit, limit};
        setrlimit(RLIMIT_AS, &space);
        const std::int64_t before = StatusBytes("VmRSS");
        const Outcome o = DecodeBytes(bytes);
        const std::int64_t peak = StatusBytes("VmHWM");
        char report[256];
        const int n = std::snprintf(report, sizeof report, "%lld %lld %d %lld %lld %lld %lld %s",
                                    static_cast<long long>(peak), static_cast<long long>(peak - before), o.Ok ? 1 : 0,
                                    static_cast<long long>(o.Width), static_cast<long long>(o.Height),
                                    static_cast<long long>(o.FileWidth), static_cast<long long>(o.FileHeight),
                                    o.Error.c_str());
        const bool sent = n > 0 && write(channel[1], report, static_cast<std::size_t>(n)) == n;
        _exit(sent ? 0 : 1);
    }
    close(channel[1]);
    std::string report;
    char buffer[256];
    for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;) {
        report.append(buffer, static_cast<std::size_t>(n));
    }
    close(channel[0]);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return child;
    child.Exited = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    int ok = 0;
    long long peak = 0, growth = 0, w = 0, h = 0, fw = 0, fh = 0;
    int consumed = 0;
    if (std::sscanf(report.c_str(), "%lld %lld %d %lld %lld %lld %lld %n", &peak, &growth, &ok, &w, &h, &fw, &fh,
                    &consumed) >= 7) {
        child.PeakBytes = peak;
        child.GrowthBytes = growth;
        child.Result = {ok == 1, report.substr(static_cast<std::size_t>(consumed)), w, h, fw, fh};
    }
    return child;
}

// A codestream whose header's own numbers fit at no scale (here: one tile whose 900 MB of data
// OpenJPEG would hold at once) is refused as out of memory before it is decoded: only its
// headers are read, never its data.
TEST(JpegLimits, ACodestreamThatFitsAtNoScaleIsRefusedBeforeItIsDecoded) {
    Bytes j2k = fixtures::MakeJpeg2000Codestream(J2k(100, 75, 3));
    std::size_t sot = 2;  // past SOC, the main header's segments
    while (sot + 4 <= j2k.size() && !(j2k[sot] == 0xFF && j2k[sot + 1] == 0x90)) {
        sot += 2 + static_cast<std::size_t>(j2k[sot + 2] << 8 | j2k[sot + 3]);
    }
    ASSERT_LT(sot + 12, j2k.size());
    constexpr std::uint32_t kTileBytes = 900'000'000;
    for (int i = 0; i < 4; ++i) j2k[sot + 6 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(kTileBytes >> (24 - 8 * i));
    // The codestream, then zeros to the end of the tile-part that it claims, and its EOC.
    class Padded final : public pc::ByteSource {
    public:
        Padded(const Bytes& head, std::uint64_t size) : head_(head), size_(size) {}
        std::uint64_t Size() const override { return size_; }
        std::size_t ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t count) override {
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, size_ - std::min(offset, size_)));
            for (std::size_t i = 0; i < n; ++i) {
                out[i] = offset + i < head_.size() ? head_[static_cast<std::size_t>(offset + i)] : 0;
            }
            Served += n;
            return n;
        }
        std::uint64_t Served = 0;

    private:
        const Bytes& head_;
        std::uint64_t size_;
    };
    Padded source(j2k, sot + kTileBytes);
    pc::PictureSink sink;
    std::string error;
    EXPECT_FALSE(pc::ReadJpeg2000(source, sink, error, kMaxPicturePixels));
    EXPECT_EQ(error, pc::kOutOfMemory);
    EXPECT_LT(source.Served, std::uint64_t{1} << 20) << "the data was read";
}

TEST(JpegLimits, HugeClaimsStayWithinTheMemoryBudget) {
    if (hostile::kUnderAddressSanitizer) {
        GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit allows";
    }
    constexpr std::int64_t MiB = std::int64_t{1} << 20;
    struct MemoryCase {
        const char* Name;
        Bytes Data;
        const char* Reason;  // nullptr: read at the given size, from a file of FileSize
        std::int64_t Width, Height, FileSize;
    };
    std::vector<MemoryCase> cases;
    // Refused before any large allocation: the decoding takes less than 50 MB.
    for (Case& c : HostileCases()) {
        if (c.Reason != nullptr) cases.push_back({c.Name, std::move(c.Data), c.Reason, 0, 0, 0});
    }
    // Honest pictures of 100 million pixels, read at a reduced scale: under 1 GiB.
    cases.push_back({"progressive JPEG of 10000 by 10000, three full-size components",
                     fixtures::MakeFlatProgressiveJpeg(10000, 10000, 3, 3), nullptr, 5000, 5000, 10000});
    cases.push_back({"JPEG 2000 header patched to 10000 by 10000",
                     fixtures::Jpeg2000Claiming(fixtures::MakeJpeg2000Codestream(J2k(100, 75, 3)), 10000, 10000,
                                                10000, 10000),
                     nullptr, 5000, 5000, 10000});
    for (const MemoryCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const ChildOutcome child = DecodeInChild(c.Data);
        ASSERT_TRUE(child.Exited);
        if (c.Reason != nullptr) {
            EXPECT_FALSE(child.Result.Ok);
            EXPECT_EQ(child.Result.Error, c.Reason);
            EXPECT_LT(child.GrowthBytes, 50 * MiB);
        } else {
            EXPECT_TRUE(child.Result.Ok) << child.Result.Error;
            EXPECT_EQ(child.Result.Width, c.Width);
            EXPECT_EQ(child.Result.Height, c.Height);
            EXPECT_EQ(child.Result.FileWidth, c.FileSize);
            EXPECT_EQ(child.Result.FileHeight, c.FileSize);
            EXPECT_LT(child.PeakBytes, 1024 * MiB);
        }
    }
}

// A picture target whose own allocation fails at full scale, at one step: the picture itself
// (a throw from Prepare), or what drawing and fitting it take (a throw from Take).
class FailingTarget final : public pc::jpeg2000::PixelTarget {
public:
    enum class Step { Prepare, Take };
    FailingTarget(std::int64_t fullWidth, Step step) : fullWidth_(fullWidth), step_(step) {}
    bool Prepare(std::int64_t width, std::int64_t height, std::int64_t, std::int64_t, std::string& error) override {
        if (width == fullWidth_ && step_ == Step::Prepare) throw std::bad_alloc();
        return pc::AllocatePicture(picture_, width, height, error);
    }
    bool Take(const pc::jpeg2000::Planes& planes, std::string&) override {
        if (planes.Width == fullWidth_ && step_ == Step::Take) throw std::bad_alloc();
        planes.Draw(0, planes.Height, picture_.Pixels.data());
        return true;
    }
    void Release() override { picture_ = Picture{}; }
    const Picture& Result() const { return picture_; }

private:
    std::int64_t fullWidth_;
    Step step_;
    Picture picture_;
};

// An allocation of ours that fails while a scale is read is the limit refusing that scale, as
// OpenJPEG's are: the next scale is read, and nothing is thrown out of the reading.
TEST(JpegLimits, Jpeg2000ReadsALevelDownWhereAnAllocationOfOursFails) {
    fixtures::Jpeg2000Spec spec = J2k(256, 192, 3);
    spec.Noisy = false;
    const Bytes j2k = fixtures::MakeJpeg2000Codestream(spec);
    // A budget that full scale fills past its half, as when the limit refuses a decoding.
    const std::int64_t budget = TilePartBytes(j2k) + 786432 + 1024;
    for (const auto step : {FailingTarget::Step::Prepare, FailingTarget::Step::Take}) {
        SCOPED_TRACE(step == FailingTarget::Step::Prepare ? "the picture" : "the drawing");
        pc::MemorySource source(j2k.data(), j2k.size());
        FailingTarget target(256, step);
        pc::jpeg2000::Decoded decoded;
        std::string error;
        ASSERT_TRUE(pc::jpeg2000::Decode(source, kMaxPicturePixels, budget, target, decoded, error)) << error;
        EXPECT_EQ(decoded.Width, 128);
        EXPECT_EQ(decoded.FileWidth, 256);
        EXPECT_EQ(target.Result().Pixels, std::vector<std::uint32_t>(128 * 96, PackColor(100, 100, 100)));
        // Where the scale's numbers are far within the budget, the want is not theirs: refused.
        pc::MemorySource again(j2k.data(), j2k.size());
        EXPECT_FALSE(pc::jpeg2000::Decode(again, kMaxPicturePixels, 4 * budget, target, decoded, error));
        EXPECT_EQ(error, pc::kOutOfMemory);
    }
}

// ---- cut and damaged data --------------------------------------------------------------------

TEST(JpegLimits, CompleteDataLoadsWithoutItsEndMarkerAndCutDataIsRefused) {
    const Picture noisy = fixtures::NoisyPicture(64, 64, 5);
    const Bytes baseline = fixtures::MakeColourJpeg(noisy, JpegScans::Interleaved);
    const Bytes progressive = fixtures::MakeColourJpeg(noisy, JpegScans::Progressive);
    const Bytes perComponent = fixtures::MakeColourJpeg(noisy, JpegScans::PerComponent);

    // Without the end marker: the very same picture.
    for (const Bytes* whole : {&baseline, &progressive, &perComponent}) {
        const Picture expected = MustDecode(*whole);
        const Picture got = MustDecode(WithoutEndMarker(*whole));
        ASSERT_EQ(got.Width, 64);
        EXPECT_EQ(got.Pixels, expected.Pixels);
    }

    struct Cut {
        const char* Name;
        Bytes Data;
    };
    Bytes lastScanMissing = fixtures::JpegBeforeScan(progressive, 10);
    const std::vector<Cut> cuts = {
        {"baseline cut in half, end marker appended", fixtures::CutJpeg(baseline, 0.5, true)},
        {"baseline cut before its last rows", fixtures::CutJpeg(baseline, 0.95, false)},
        {"baseline cut before its last rows, end marker appended", fixtures::CutJpeg(baseline, 0.95, true)},
        {"progressive cut in half, end marker appended", fixtures::CutJpeg(progressive, 0.5, true)},
        {"progressive cut in half", fixtures::CutJpeg(progressive, 0.5, false)},
        {"progressive without its last scan", lastScanMissing},
        {"one scan per component, cut in the last", fixtures::CutJpeg(perComponent, 0.9, true)},
    };
    for (const Cut& c : cuts) {
        SCOPED_TRACE(c.Name);
        const Outcome o = DecodeBytes(c.Data);
        EXPECT_FALSE(o.Ok);
        EXPECT_EQ(o.Error, pc::kDamaged);
    }
}

// ---- read a piece at a time ------------------------------------------------------------------

// The JPEG with a comment segment of `length` bytes (its length field included) put after its
// start marker; the comment is full of bytes that look like markers, the end marker among them.
Bytes WithComment(Bytes jpeg, std::size_t length) {
    Bytes segment = {0xFF, 0xFE, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length & 0xFF)};
    for (std::size_t i = 2; i < length; ++i) segment.push_back(i % 3 == 0 ? 0xFF : i % 3 == 1 ? 0xD9 : 0xDA);
    jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());
    return jpeg;
}

// The decoder and the walk over the markers read the data forward in pieces: markers, restart
// markers, segment lengths and the end of the data fall across the pieces' edges at every
// offset when the pieces are a few bytes, and a long comment is skipped across many pieces.
// Whatever the piece size, the outcome is that of the data in one piece: the same pixels, or
// the same reason.
TEST(JpegPieces, EveryPieceSizeReadsAsTheDataInOnePiece) {
    const Picture noisy = fixtures::NoisyPicture(48, 40, 6);
    const Bytes baseline = fixtures::MakeColourJpeg(noisy, JpegScans::Interleaved);
    const Bytes progressive = fixtures::MakeColourJpeg(noisy, JpegScans::Progressive);
    const Bytes restarts =
        fixtures::CompressRgbJpeg(noisy, [](jpeg_compress_struct& info) { info.restart_interval = 1; });
    Bytes cmyk(32 * 16 * 4);
    for (std::size_t i = 0; i < cmyk.size(); ++i) cmyk[i] = static_cast<std::uint8_t>(i * 37);
    Bytes commentPastTheEnd = WithComment(baseline, 60000);
    commentPastTheEnd.resize(30000);
    struct File {
        const char* Name;
        Bytes Data;
        bool Reads;
    };
    const std::vector<File> files = {
        {"baseline", baseline, true},
        {"progressive", progressive, true},
        {"one scan per component", fixtures::MakeColourJpeg(noisy, JpegScans::PerComponent), true},
        {"a restart marker after every block", restarts, true},
        {"CMYK with Adobe's marker", fixtures::MakeCmykJpeg(32, 16, cmyk, false, true), true},
        {"baseline after a comment of 60000 bytes", WithComment(baseline, 60000), true},
        {"progressive after a comment of 65535 bytes", WithComment(progressive, 65535), true},
        {"progressive without its end marker", WithoutEndMarker(progressive), true},
        {"progressive cut in half", fixtures::CutJpeg(progressive, 0.5, false), false},
        {"restarts cut before the last rows", fixtures::CutJpeg(restarts, 0.9, true), false},
        {"a comment running past the end of the data", commentPastTheEnd, false},
    };
    for (const File& file : files) {
        SCOPED_TRACE(file.Name);
        pc::MemorySource whole(file.Data.data(), file.Data.size());
        Picture expected;
        std::string expectedError;
        const bool read = pc::DecodeJpegFrom(whole, expected, expectedError, kMaxPicturePixels,
                                             pc::kDecodeMemoryBudget, file.Data.size());
        ASSERT_EQ(read, file.Reads) << expectedError;
        for (const std::size_t piece : {1, 2, 3, 5, 64, 509, 4096}) {
            SCOPED_TRACE(piece);
            pc::MemorySource source(file.Data.data(), file.Data.size());
            Picture got;
            std::string error;
            ASSERT_EQ(pc::DecodeJpegFrom(source, got, error, kMaxPicturePixels, pc::kDecodeMemoryBudget, piece), read)
                << error;
            if (read) {
                EXPECT_EQ(got.Width, expected.Width);
                EXPECT_EQ(got.Pixels, expected.Pixels);
            } else {
                EXPECT_EQ(error, expectedError);
            }
        }
    }
}

// A comment that libjpeg does not keep is passed over, not read: of a JPEG after a comment of
// 65535 bytes, read in pieces of 4096, the decoder and the walk over the markers each read at
// most the piece the comment begins in, besides the picture.
class CountingSource final : public pc::ByteSource {
public:
    explicit CountingSource(const Bytes& bytes) : bytes_(bytes) {}
    std::uint64_t Size() const override { return bytes_.size(); }
    std::size_t ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t count) override {
        if (offset >= bytes_.size()) return 0;
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, bytes_.size() - offset));
        std::memcpy(out, bytes_.data() + offset, n);
        Read += n;
        return n;
    }
    std::uint64_t Read = 0;

private:
    const Bytes& bytes_;
};

TEST(JpegPieces, ACommentIsPassedOverWithoutBeingRead) {
    const Bytes picture = fixtures::MakeColourJpeg(fixtures::NoisyPicture(16, 16, 2), JpegScans::Interleaved);
    const Bytes commented = WithComment(picture, 65535);
    CountingSource plain(picture);
    CountingSource source(commented);
    Picture expected, got;
    std::string error;
    ASSERT_TRUE(pc::DecodeJpegFrom(plain, expected, error, kMaxPicturePixels, pc::kDecodeMemoryBudget, 4096));
    ASSERT_TRUE(pc::DecodeJpegFrom(source, got, error, kMaxPicturePixels, pc::kDecodeMemoryBudget, 4096)) << error;
    EXPECT_EQ(got.Pixels, expected.Pixels);
    EXPECT_LE(source.Read, plain.Read + 2 * 4096);
}

// ---- CMYK and YCCK ---------------------------------------------------------------------------

TEST(JpegLimits, CmykAndYcckBecomeRgbWhateverTheirInkConvention) {
    // Four 16 by 16 squares of inks C, M, Y, K (0 none, 255 full).
    const std::uint8_t inks[4][4] = {{0, 0, 0, 0}, {255, 0, 0, 0}, {0, 128, 255, 0}, {50, 100, 150, 64}};
    auto square = [](std::uint32_t x, std::uint32_t y) { return (y / 16) * 2 + x / 16; };
    auto samples = [&](bool inverted) {
        Bytes b;
        for (std::uint32_t y = 0; y < 32; ++y) {
            for (std::uint32_t x = 0; x < 32; ++x) {
                for (int i = 0; i < 4; ++i) {
                    const std::uint8_t ink = inks[square(x, y)][i];
                    b.push_back(inverted ? static_cast<std::uint8_t>(255 - ink) : ink);
                }
            }
        }
        return b;
    };
    struct Variant {
        const char* Name;
        Bytes Data;
    };
    // Adobe's programs store the inks inverted and add their marker; without the marker the
    // samples are the inks themselves.
    const std::vector<Variant> variants = {
        {"CMYK with Adobe's marker", fixtures::MakeCmykJpeg(32, 32, samples(true), false, true)},
        {"CMYK without Adobe's marker", fixtures::MakeCmykJpeg(32, 32, samples(false), false, false)},
        {"YCCK", fixtures::MakeCmykJpeg(32, 32, samples(true), true, true)},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.Name);
        const Picture p = MustDecode(v.Data);
        ASSERT_EQ(p.Width, 32);
        ASSERT_EQ(p.Height, 32);
        // Inside each square: YCCK's colour planes are subsampled, which blurs the edges.
        for (std::uint32_t y = 0; y < 32; ++y) {
            for (std::uint32_t x = 0; x < 32; ++x) {
                if (x % 16 < 4 || x % 16 >= 12 || y % 16 < 4 || y % 16 >= 12) continue;
                const std::uint8_t* ink = inks[square(x, y)];
                const std::uint32_t got = p.At(x, y);
                const std::int64_t channels[3] = {ColorRed(got), ColorGreen(got), ColorBlue(got)};
                for (int i = 0; i < 3; ++i) {
                    const std::int64_t expected = ((255 - ink[i]) * (255 - ink[3]) + 127) / 255;
                    EXPECT_NEAR(static_cast<double>(channels[i]), static_cast<double>(expected), 2) << x << "," << y << " channel " << i;
                }
            }
        }
    }
}

// ---- reduced-scale decoding ------------------------------------------------------------------

TEST(JpegLimits, PicturesBeyondTheBudgetAreReadAtAReducedScaleWithTheirFileSize) {
    constexpr std::int64_t KiB = 1024;
    const Picture smooth = fixtures::SmoothPicture(1024, 768);
    const Bytes jpeg = fixtures::MakeColourJpeg(smooth, JpegScans::Progressive);
    Picture full;
    std::string error;
    ASSERT_TRUE(pc::DecodeJpeg(jpeg.data(), jpeg.size(), full, error)) << error;
    EXPECT_EQ(full.Width, 1024);
    EXPECT_EQ(full.FileWidth, 0);

    // 5 MiB hold the coefficients and half the picture, not the whole.
    Picture half;
    ASSERT_TRUE(pc::DecodeJpegWithBudget(jpeg.data(), jpeg.size(), half, error, kMaxPicturePixels, 5 * KiB * KiB))
        << error;
    ASSERT_EQ(half.Width, 512);
    ASSERT_EQ(half.Height, 384);
    EXPECT_EQ(half.FileWidth, 1024);
    EXPECT_EQ(half.FileHeight, 768);
    for (std::int64_t y = 0; y < 384; y += 7) {
        for (std::int64_t x = 0; x < 512; x += 5) {
            for (auto channel : {ColorRed, ColorGreen, ColorBlue}) {
                const std::int64_t sum = channel(full.At(2 * x, 2 * y)) + channel(full.At(2 * x + 1, 2 * y)) +
                                         channel(full.At(2 * x, 2 * y + 1)) + channel(full.At(2 * x + 1, 2 * y + 1));
                EXPECT_NEAR(static_cast<double>(channel(half.At(x, y))), static_cast<double>(sum / 4), 6) << x << "," << y;
            }
        }
    }
    Picture none;
    EXPECT_FALSE(pc::DecodeJpegWithBudget(jpeg.data(), jpeg.size(), none, error, kMaxPicturePixels, 3 * KiB * KiB));
    EXPECT_EQ(error, pc::kOutOfMemory);

    // JPEG 2000, flat RGB of 256 by 192 in 3 resolutions (2 levels): at each reduction the
    // compressed data of its one tile, the three sample planes and the picture (16 bytes a
    // pixel) must fit the budget: 786432 bytes and the data at full size, 196608 and the data
    // one level down, 49152 and the data two levels down, and no further.
    fixtures::Jpeg2000Spec spec = J2k(256, 192, 3);
    spec.Noisy = false;
    const Bytes j2k = fixtures::MakeJpeg2000Codestream(spec);
    const std::int64_t data = TilePartBytes(j2k);
    ASSERT_GT(data, 0);
    struct Budget {
        std::int64_t Bytes;
        std::int64_t Width, Height;  // 0: refused
    };
    const Budget budgets[] = {{786432, 256, 192}, {786431, 128, 96}, {196608, 128, 96},
                              {196607, 64, 48},   {49152, 64, 48},   {49151, 0, 0}};
    for (const Budget& b : budgets) {
        SCOPED_TRACE(b.Bytes);
        Picture reduced;
        const bool ok = pc::DecodeJpeg2000WithBudget(j2k.data(), j2k.size(), reduced, error, kMaxPicturePixels,
                                                     b.Bytes + data);
        if (b.Width == 0) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(error, pc::kOutOfMemory);
            continue;
        }
        ASSERT_TRUE(ok) << error;
        EXPECT_EQ(reduced.Width, b.Width);
        EXPECT_EQ(reduced.Height, b.Height);
        EXPECT_EQ(reduced.FileWidth, b.Width == 256 ? 0 : 256);
        EXPECT_EQ(reduced.FileHeight, b.Width == 256 ? 0 : 192);
        for (std::uint32_t px : reduced.Pixels) ASSERT_EQ(px, PackColor(100, 100, 100));
    }

    // The numbered image tells the file's size.
    SetImage(90, half);
    EXPECT_EQ(QueryImageWidth(90), 512);
    EXPECT_EQ(QueryImageFileWidth(90), 1024);
    EXPECT_EQ(QueryImageFileHeight(90), 768);
    SetImage(90, full);
    EXPECT_EQ(QueryImageFileWidth(90), 1024);
    EXPECT_EQ(QueryImageFileHeight(90), 768);
    FreeImage(90);
    EXPECT_EQ(QueryImageFileWidth(90), 0);
}

}  // namespace
