// The JPEG 2000 reader's drawing of OpenJPEG's planes: on a table of layouts, each an image made
// as OpenJPEG gives it after decoding (planes of its sizes at the reduction, noisy samples that
// run past the precision's range as a lossy decoding's do), the fast paths and the threads draw
// the general path's pixels, and a grey picture's bytes are the grey of those pixels.
#include <gtest/gtest.h>

#include <openjpeg.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "pictures/jpeg2000_pixels.h"
#include "pictures/picture.h"
#include "support/hostile_support.h"

namespace {

namespace j2k = picture_codecs::jpeg2000;

// One plane of a test image: its sampling step on the reference grid, its precision and
// signedness, and ways it departs from the size OpenJPEG would give it. MakeImage reads every
// field.
struct Component {
    // Sampling steps: the plane covers the picture's extent divided by these, rounded up, before
    // the reduction is applied.
    std::uint32_t Dx = 1, Dy = 1;
    std::uint32_t Precision = 8;
    bool Signed = false;
    bool Empty = false;  // a plane without samples (OpenJPEG's w = 0)
    bool Short = false;  // a column and a row short of the picture
    // Samples in -Far..Far, one in 64 at either end; 0: from 20 below the precision's range to 45
    // above it.
    std::int32_t Far = 0;
};

// The largest int32. As Far it gives low = -2147483647 and high = 2147483647, so samples span
// nearly all of int32. Its negation does not overflow.
constexpr std::int32_t kAnySample = 2147483647;

const std::vector<Component> kGrey = {{}};
const std::vector<Component> kRgb = {{}, {}, {}};
// Full-resolution luma with two chroma planes at half resolution both ways.
const std::vector<Component> kYcc420 = {{}, {.Dx = 2, .Dy = 2}, {.Dx = 2, .Dy = 2}};

// One case of the parameterized test, printed and named by Name.
struct Layout {
    const char* Name;
    std::vector<Component> Components;
    std::uint32_t X0 = 0, Y0 = 0, X1 = 64, Y1 = 48;  // the picture on the full-resolution reference grid
    // Levels of resolution dropped. Each level halves the sizes and origins, rounding up
    // (CeilShift).
    int Reduce = 0;
    std::size_t FileComponents = 0;  // the codestream's; 0: the image's
    bool EveryChroma = false;  // the second and third planes take every pair of 8-bit values in turn
};

// a / 2^n and a / b, rounded up, for non-negative a. For example, CeilShift(130, 2) = (130 + 3) >>
// 2 = 33 and CeilDiv(61, 2) = 31.
std::int64_t CeilShift(std::int64_t a, int n) { return (a + (std::int64_t{1} << n) - 1) >> n; }
std::int64_t CeilDiv(std::int64_t a, std::int64_t b) { return (a + b - 1) / b; }

using ImagePointer = std::unique_ptr<opj_image_t, decltype(&opj_image_destroy)>;

// The image as OpenJPEG decodes it at the layout's reduction. (opj_image_create makes no plane
// without samples: such a plane is made of one and then emptied.)
ImagePointer MakeImage(const Layout& l) {
    // One parameter block per component. sizes keeps each plane's true size, because p.w and p.h
    // are raised to at least 1 below.
    std::vector<opj_image_cmptparm_t> parameters(l.Components.size());
    std::vector<std::array<OPJ_UINT32, 2>> sizes(parameters.size());
    for (std::size_t c = 0; c < parameters.size(); ++c) {
        const Component& comp = l.Components[c];
        opj_image_cmptparm_t& p = parameters[c];
        p = {};
        p.dx = comp.Dx;
        p.dy = comp.Dy;
        // Size is the rounded-up end minus the rounded-up origin. For grey at (3, 5)–(130, 101)
        // reduced 2: the width is CeilShift(130, 2) - CeilShift(3, 2) = 33 - 1 = 32, and the
        // height is 26 - 2 = 24.
        sizes[c] = {static_cast<OPJ_UINT32>(CeilShift(CeilDiv(l.X1, comp.Dx), l.Reduce) -
                                            CeilShift(CeilDiv(l.X0, comp.Dx), l.Reduce)),
                    static_cast<OPJ_UINT32>(CeilShift(CeilDiv(l.Y1, comp.Dy), l.Reduce) -
                                            CeilShift(CeilDiv(l.Y0, comp.Dy), l.Reduce))};
        // Giving an empty plane one sample lets opj_image_create make it. The real size from sizes
        // is put back after filling.
        p.w = std::max<OPJ_UINT32>(sizes[c][0], 1);
        p.h = std::max<OPJ_UINT32>(sizes[c][1], 1);
        // The plane's origin at the reduction, with the same rounding as its size.
        p.x0 = static_cast<OPJ_UINT32>(CeilShift(CeilDiv(l.X0, comp.Dx), l.Reduce));
        p.y0 = static_cast<OPJ_UINT32>(CeilShift(CeilDiv(l.Y0, comp.Dy), l.Reduce));
        p.prec = comp.Precision;
        p.sgnd = comp.Signed ? 1 : 0;
    }
    ImagePointer image(opj_image_create(static_cast<OPJ_UINT32>(parameters.size()), parameters.data(),
                                        OPJ_CLRSPC_UNKNOWN),
                       opj_image_destroy);
    // A null image is handed back so the test's ASSERT_TRUE reports it.
    if (!image) return image;
    // The image's bounds stay on the full-resolution grid. The test passes the same X0, Y0 and
    // Reduce to the drawing functions.
    image->x0 = l.X0;
    image->y0 = l.Y0;
    image->x1 = l.X1;
    image->y1 = l.Y1;
    // A fixed seed makes every run draw the same samples. One generator is shared by all planes in
    // order, so reordering planes changes their samples.
    std::mt19937 random(11);
    for (std::size_t c = 0; c < parameters.size(); ++c) {
        const Component& wanted = l.Components[c];
        opj_image_comp_t& comp = image->comps[c];
        // For 8 bits, half is 128. Unsigned 8-bit samples then run -20..300 and signed ones
        // -148..172.
        const std::int32_t half = std::int32_t{1} << (wanted.Precision - 1);
        const std::int32_t low = wanted.Far ? -wanted.Far : (wanted.Signed ? -half : 0) - 20;
        const std::int32_t high = wanted.Far ? wanted.Far : (wanted.Signed ? half - 1 : 2 * half - 1) + 45;
        std::uniform_int_distribution<std::int32_t> sample(low, high);
        const auto next = [&] {
            const std::int32_t v = sample(random);
            // With Far set, each value divisible by 64 (0 and negatives included) is replaced by
            // the end on its side. This makes exactly -Far or Far show up about once in 64
            // samples.
            return wanted.Far && v % 64 == 0 ? (v < 0 ? low : high) : v;
        };
        // This fills the size the plane was created with, which is at least 1 by 1, before w and h
        // are set to the layout's values.
        for (std::size_t i = 0; i < std::size_t{comp.w} * comp.h; ++i) {
            // Plane 1 takes i mod 256 and plane 2 takes i / 256 mod 256. In the 512 by 512 4:2:0
            // layout the chroma planes are 256 by 256, so each (Cb, Cr) pair of 8-bit values
            // appears exactly once.
            comp.data[i] = l.EveryChroma && c > 0 ? static_cast<OPJ_INT32>(c == 1 ? i % 256 : i / 256 % 256) : next();
        }
        // An empty plane keeps its allocated, filled buffer and its height; only its width becomes
        // 0.
        comp.w = wanted.Empty ? 0 : sizes[c][0];
        comp.h = sizes[c][1];
        // Both sizes drop by one while the buffer keeps the size it was filled at.
        if (wanted.Short) {
            --comp.w;
            --comp.h;
        }
    }
    return image;
}

// Where two drawings of `width` pixels a row first differ; empty when they are the same.
std::string FirstDifference(const std::vector<std::uint32_t>& drawn, const std::vector<std::uint32_t>& expected,
                            std::int64_t width) {
    // Drawings of different sizes are reported before any pixel is compared.
    if (drawn.size() != expected.size()) return "of another size";
    const auto at = std::mismatch(drawn.begin(), drawn.end(), expected.begin());
    if (at.first == drawn.end()) return {};
    // The index is row-major. With width 64, i = 130 is reported as (2, 2).
    const std::int64_t i = at.first - drawn.begin();
    std::ostringstream out;
    // Coordinates are printed in decimal and pixel values in hex.
    out << std::hex << "at (" << std::dec << i % width << ", " << i / width << "): " << std::hex << *at.first
        << " against " << *at.second;
    return out.str();
}

// Built once on first use and shared by the instantiation and the fork test. The fork test takes
// back(), so the large YCC 4:2:0 layout must stay last.
const std::vector<Layout>& Layouts() {
    static const std::vector<Layout> layouts = {
        {.Name = "grey", .Components = kGrey, .X1 = 61, .Y1 = 47},
        {.Name = "grey with alpha", .Components = {{}, {}}},
        {.Name = "grey of odd sizes at an odd origin, reduced 2 levels", .Components = kGrey, .X0 = 3, .Y0 = 5,
         .X1 = 130, .Y1 = 101, .Reduce = 2},
        {.Name = "grey of samples far out of range", .Components = {{.Far = kAnySample}}},
        {.Name = "grey of 12 bits", .Components = {{.Precision = 12}}},
        {.Name = "grey, signed", .Components = {{.Signed = true}}},
        {.Name = "grey a column and a row short", .Components = {{.Short = true}}},
        {.Name = "grey sampled 2 by 2 at (1, 1)", .Components = {{.Dx = 2, .Dy = 2}}, .X0 = 1, .Y0 = 1},
        {.Name = "RGB", .Components = kRgb},
        {.Name = "RGB of odd sizes at an odd origin", .Components = kRgb, .X0 = 3, .Y0 = 5, .X1 = 64, .Y1 = 52},
        {.Name = "RGB reduced 2 levels", .Components = kRgb, .X0 = 3, .Y0 = 5, .X1 = 130, .Y1 = 101, .Reduce = 2},
        {.Name = "RGB and alpha", .Components = {{}, {}, {}, {}}},
        {.Name = "RGB of samples far out of range",
         .Components = {{.Far = 100000}, {.Far = 100000}, {.Far = kAnySample}}},
        {.Name = "RGB of 12 bits", .Components = {{.Precision = 12}, {.Precision = 12}, {.Precision = 12}}},
        {.Name = "RGB of 4 bits", .Components = {{.Precision = 4}, {.Precision = 4}, {.Precision = 4}}},
        {.Name = "RGB, signed", .Components = {{.Signed = true}, {.Signed = true}, {.Signed = true}}},
        {.Name = "RGB, blue a column and a row short", .Components = {{}, {}, {.Short = true}}},
        {.Name = "RGB without green samples", .Components = {{}, {.Empty = true}, {}}},
        {.Name = "RGB, blue sampled 2 across", .Components = {{}, {}, {.Dx = 2}}},
        {.Name = "YCC 4:2:0", .Components = kYcc420},
        {.Name = "YCC 4:2:0 at (1, 0), odd width", .Components = kYcc420, .X0 = 1, .X1 = 62},
        {.Name = "YCC 4:2:0 at (0, 1), odd height", .Components = kYcc420, .Y0 = 1, .Y1 = 46},
        {.Name = "YCC 4:2:0 at (1, 1), odd sizes", .Components = kYcc420, .X0 = 1, .Y0 = 1, .X1 = 61, .Y1 = 47},
        {.Name = "YCC 4:2:0 at (3, 5), even sizes", .Components = kYcc420, .X0 = 3, .Y0 = 5, .X1 = 67, .Y1 = 53},
        {.Name = "YCC 4:2:0, one pixel at (1, 1)", .Components = kYcc420, .X0 = 1, .Y0 = 1, .X1 = 2, .Y1 = 2},
        {.Name = "YCC 4:2:0, one column at (1, 0)", .Components = kYcc420, .X0 = 1, .X1 = 2, .Y1 = 9},
        {.Name = "YCC 4:2:0 reduced 1 level", .Components = kYcc420, .X0 = 3, .Y0 = 5, .X1 = 130, .Y1 = 101,
         .Reduce = 1},
        {.Name = "YCC 4:2:0 reduced 2 levels", .Components = kYcc420, .X0 = 3, .Y0 = 5, .X1 = 130, .Y1 = 101,
         .Reduce = 2},
        {.Name = "YCC 4:2:0 of samples far out of range",
         .Components = {{.Far = kAnySample}, {.Dx = 2, .Dy = 2, .Far = 32768}, {.Dx = 2, .Dy = 2, .Far = 32768}}},
        // Chroma past the fast path's bound in some rows.
        {.Name = "YCC 4:2:0 of chroma far out of range",
         .Components = {{.Far = 400000}, {.Dx = 2, .Dy = 2, .Far = 100000}, {.Dx = 2, .Dy = 2, .Far = 100000}}},
        {.Name = "YCC 4:2:0 of every pair of chroma values", .Components = kYcc420, .X1 = 512, .Y1 = 512,
         .EveryChroma = true},
        {.Name = "YCC 4:2:0 of 12 bits",
         .Components = {{.Precision = 12}, {.Dx = 2, .Dy = 2, .Precision = 12}, {.Dx = 2, .Dy = 2, .Precision = 12}}},
        {.Name = "YCC 4:2:0, signed",
         .Components = {{.Signed = true}, {.Dx = 2, .Dy = 2, .Signed = true}, {.Dx = 2, .Dy = 2, .Signed = true}}},
        {.Name = "YCC 4:2:0, 8-bit Y, 12-bit chroma",
         .Components = {{}, {.Dx = 2, .Dy = 2, .Precision = 12}, {.Dx = 2, .Dy = 2, .Precision = 12}}},
        {.Name = "YCC 4:2:0 without Cr samples",
         .Components = {{}, {.Dx = 2, .Dy = 2}, {.Dx = 2, .Dy = 2, .Empty = true}}},
        {.Name = "YCC 4:2:0, chroma a column and a row short",
         .Components = {{}, {.Dx = 2, .Dy = 2, .Short = true}, {.Dx = 2, .Dy = 2, .Short = true}}},
        {.Name = "YCC 4:2:0, Cr a column and a row short",
         .Components = {{}, {.Dx = 2, .Dy = 2}, {.Dx = 2, .Dy = 2, .Short = true}}},
        {.Name = "YCC 4:2:2 at (1, 1)", .Components = {{}, {.Dx = 2}, {.Dx = 2}}, .X0 = 1, .Y0 = 1, .X1 = 62},
        {.Name = "YCC 4:4:0 at (1, 1)", .Components = {{}, {.Dy = 2}, {.Dy = 2}}, .X0 = 1, .Y0 = 1, .Y1 = 47},
        {.Name = "YCC sampled 3 by 5 at (2, 4)", .Components = {{}, {.Dx = 3, .Dy = 5}, {.Dx = 3, .Dy = 5}}, .X0 = 2,
         .Y0 = 4},
        {.Name = "4:2:0 of a codestream of four components", .Components = kYcc420, .FileComponents = 4},
        {.Name = "four components, 2nd and 3rd 4:2:0", .Components = {{}, {.Dx = 2, .Dy = 2}, {.Dx = 2, .Dy = 2}, {}}},
        // Larger than the least picture drawn on more than one thread.
        {.Name = "large grey", .Components = kGrey, .X0 = 1, .Y0 = 1, .X1 = 1602, .Y1 = 1202},
        {.Name = "large RGB", .Components = kRgb, .X0 = 1, .Y0 = 1, .X1 = 1602, .Y1 = 1202},
        {.Name = "large YCC 4:2:0", .Components = kYcc420, .X0 = 1, .Y0 = 1, .X1 = 1602, .Y1 = 1202},
    };
    return layouts;
}

// Lets GoogleTest print a layout by its name in failure messages rather than as raw bytes.
void PrintTo(const Layout& l, std::ostream* out) { *out << l.Name; }

class DrawnLayout : public testing::TestWithParam<Layout> {};

TEST_P(DrawnLayout, FastPathsAndThreadsDrawTheGeneralPathsPixels) {
    const Layout& l = GetParam();
    const ImagePointer image = MakeImage(l);
    ASSERT_TRUE(image);
    ASSERT_TRUE(j2k::CanDraw(*image));
    // FileComponents of 0 stands for the image's own component count.
    const std::size_t fileComponents = l.FileComponents ? l.FileComponents : l.Components.size();
    // The picture's size at the reduction, rounded as the planes are. For (3, 5)–(130, 101)
    // reduced 2 this gives 32 by 24.
    const std::int64_t width = CeilShift(l.X1, l.Reduce) - CeilShift(l.X0, l.Reduce);
    const std::int64_t height = CeilShift(l.Y1, l.Reduce) - CeilShift(l.Y0, l.Reduce);
    // Draws count rows from row first into a new buffer of width * count pixels along the given
    // path.
    const auto rows = [&](std::int64_t first, std::int64_t count, j2k::DrawPath path) {
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width * count));
        j2k::DrawRows(*image, fileComponents, l.X0, l.Y0, l.Reduce, width, first, count, pixels.data(), path);
        return pixels;
    };
    // The general path's drawing of the whole picture is the reference every other drawing must
    // match.
    const std::vector<std::uint32_t> general = rows(0, height, j2k::DrawPath::General);

    EXPECT_EQ(FirstDifference(rows(0, height, j2k::DrawPath::Fast), general, width), "") << "the whole picture";
    // A band from a row past the top to a row before the bottom (odd in most layouts).
    const std::int64_t first = height / 3;
    // For height 48: first = 16, count = 15, so rows 16..30. For a one-row picture, first = 0 and
    // count is held at 1, so the band always lies inside the picture.
    const std::int64_t count = std::max<std::int64_t>(1, height - 2 * first - 1);
    // The expected band is cut from the general path's whole-picture drawing, so partial drawing
    // is also checked against whole drawing.
    const std::vector<std::uint32_t> band(general.begin() + first * width,
                                          general.begin() + (first + count) * width);
    EXPECT_EQ(FirstDifference(rows(first, count, j2k::DrawPath::Fast), band, width), "") << "a band";
    EXPECT_EQ(FirstDifference(rows(first, count, j2k::DrawPath::General), band, width), "") << "a band, general";
    // DrawPicture must give the general path's pixels on 1 and on 4 threads alike.
    for (int threads : {1, 4}) {
        std::vector<std::uint32_t> pixels(general.size());
        j2k::DrawPicture(*image, fileComponents, l.X0, l.Y0, l.Reduce, width, height, pixels.data(), threads);
        EXPECT_EQ(FirstDifference(pixels, general, width), "") << threads << " threads";
    }

    // A picture IsGrey calls grey is drawn grey by the general path, and its grey bytes, by
    // either path and on threads, are that grey.
    if (!j2k::IsGrey(*image)) return;
    EXPECT_TRUE(std::all_of(general.begin(), general.end(), [](std::uint32_t c) {
        return ColorRed(c) == ColorGreen(c) && ColorGreen(c) == ColorBlue(c);
    })) << "grey drawn in colour";
    // Widens each grey byte into a pixel with equal channels, so grey output can be compared with
    // the general drawing.
    const auto asPixels = [](const std::vector<std::uint8_t>& grey) {
        std::vector<std::uint32_t> pixels;
        for (const std::uint8_t v : grey) pixels.push_back(PackColor(v, v, v));
        return pixels;
    };
    const auto greyRows = [&](std::int64_t firstRow, std::int64_t rowCount, j2k::DrawPath path) {
        std::vector<std::uint8_t> grey(static_cast<std::size_t>(width * rowCount));
        // Unlike DrawRows, the grey drawing takes no codestream component count.
        j2k::DrawGreyRows(*image, l.X0, l.Y0, l.Reduce, width, firstRow, rowCount, grey.data(), path);
        return asPixels(grey);
    };
    for (const j2k::DrawPath path : {j2k::DrawPath::Fast, j2k::DrawPath::General}) {
        SCOPED_TRACE(path == j2k::DrawPath::Fast ? "grey, fast" : "grey, general");
        EXPECT_EQ(FirstDifference(greyRows(0, height, path), general, width), "") << "the whole picture";
        EXPECT_EQ(FirstDifference(greyRows(first, count, path), band, width), "") << "a band";
    }
    for (int threads : {1, 4}) {
        std::vector<std::uint8_t> grey(general.size());
        j2k::DrawGreyRowsOnThreads(*image, l.X0, l.Y0, l.Reduce, width, 0, height, grey.data(), threads);
        EXPECT_EQ(FirstDifference(asPixels(grey), general, width), "") << "grey, " << threads << " threads";
        // The same buffer is reused for the band. resize keeps its first width * count bytes, and
        // those are compared with the band.
        j2k::DrawGreyRowsOnThreads(*image, l.X0, l.Y0, l.Reduce, width, first, count, grey.data(), threads);
        grey.resize(band.size());
        EXPECT_EQ(FirstDifference(asPixels(grey), band, width), "") << "grey, a band, " << threads << " threads";
    }
}

// GoogleTest allows only letters, digits and '_' in parameter names, so every other character
// becomes '_' (for example "grey with alpha" becomes grey_with_alpha). The cast keeps isalnum away
// from negative char values.
std::string LayoutName(const testing::TestParamInfo<Layout>& info) {
    std::string name;
    for (const char* c = info.param.Name; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

// One test per layout, named by LayoutName.
INSTANTIATE_TEST_SUITE_P(Jpeg2000Pixels, DrawnLayout, testing::ValuesIn(Layouts()), LayoutName);

// In a process whose address space has no room for another thread's stack (the reader program's
// is held to the memory budget), the bands whose threads cannot start are drawn on the calling
// thread, to the same pixels. The child first takes every thread it can still start (glibc keeps
// the stacks of ended threads for new ones), then draws on 4.
TEST(Jpeg2000Pixels, BandsWhoseThreadsCannotStartAreDrawnOnTheCallingThread) {
    if (hostile::kUnderAddressSanitizer) {
        GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit allows";
    }
    // The last layout, large YCC 4:2:0.
    const Layout& l = Layouts().back();
    // 1601 × 1201 = 1,922,801 pixels, at least 4 << 18 = 1,048,576.
    ASSERT_GE(std::int64_t{l.X1 - l.X0} * (l.Y1 - l.Y0), 4 << 18) << "a picture drawn on 4 threads";
    const ImagePointer image = MakeImage(l);
    ASSERT_TRUE(image);
    const std::int64_t width = l.X1 - l.X0, height = l.Y1 - l.Y0;
    std::vector<std::uint32_t> general(static_cast<std::size_t>(width * height));
    // The reference, drawn in the parent before the fork with 3 components and no reduction.
    j2k::DrawRows(*image, 3, l.X0, l.Y0, 0, width, 0, height, general.data(), j2k::DrawPath::General);
    std::vector<std::uint32_t> pixels(general.size());
    std::vector<std::thread> holders;
    // Reserving before the fork keeps the child from reallocating under the limit. It also caps
    // the holders at 64 through capacity().
    holders.reserve(64);
    // Flushes stdio so output buffered before the fork is not written by both processes.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {  // the child never returns into the tests
        // The limit is the address space in use plus 4 MiB, set as both the soft and the hard
        // limit.
        const auto limit = static_cast<rlim_t>(hostile::AddressSpaceInUse() + (std::uint64_t{4} << 20));
        const rlimit space{limit, limit};
        setrlimit(RLIMIT_AS, &space);
        std::mutex gate;
        // Each holder thread blocks on the locked gate, so its stack stays taken until the gate is
        // unlocked.
        gate.lock();
        bool full = false;
        // Stops at the first thread std::thread fails to start (a std::system_error) or after 64.
        while (!full && holders.size() < holders.capacity()) {
            try {
                holders.emplace_back([&gate] { const std::lock_guard<std::mutex> wait(gate); });
            } catch (const std::system_error&) {
                full = true;
            }
        }
        try {
            // Any exception from the drawing is turned into exit status 3 for the parent to
            // report.
            j2k::DrawPicture(*image, 3, l.X0, l.Y0, 0, width, height, pixels.data(), 4);
        } catch (...) {
            _exit(3);
        }
        // Releases the holders and joins them before the child exits.
        gate.unlock();
        for (std::thread& holder : holders) holder.join();
        // Status 2 means all 64 threads started, so the limit never bit and the drawing proved
        // nothing. Otherwise status is 0 if the pixels match and 1 if not. _exit skips the child's
        // exit handlers and test teardown.
        _exit(!full ? 2 : pixels == general ? 0 : 1);
    }
    // fork returns -1 when no child could be made.
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // If the child did not exit normally, a signal ended it, and its number is reported.
    ASSERT_TRUE(WIFEXITED(status)) << "the drawing ended the process (signal " << WTERMSIG(status) << ")";
    EXPECT_NE(WEXITSTATUS(status), 2) << "64 threads started under the limit";
    EXPECT_NE(WEXITSTATUS(status), 3) << "the drawing threw";
    EXPECT_NE(WEXITSTATUS(status), 1) << "other pixels than the general path's";
}

}  // namespace
