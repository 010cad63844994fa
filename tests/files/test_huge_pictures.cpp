// Load Image with pictures of up to 100 million pixels: a strip loads and is fitted while it
// is read, and when memory runs out (a child process under a low address-space limit) the
// load is refused with a notice and the program keeps the picture it had, as for any other
// refused file.
#include <gtest/gtest.h>

#include "files/files_fixture.h"
#include "support/hostile_support.h"

namespace {

using driver::Control;
using hostile::kMiB;

class HugePictures : public FilesTest {};

TEST_F(HugePictures, AStripOf100MillionPixelsLoadsFittedToItsWorkingSize) {
    // 1 by 100,000,000 of 24 bits: 400 MB of rows, sparse, all black.
    hostile::WriteBmpClaiming(P("strip.bmp"), 1, 100'000'000, 24, 54 + 400'000'000ull);
    LoadImage(P("strip.bmp"));
    EXPECT_TRUE(Notices().empty());
    EXPECT_EQ(State.ImageLoaded, 1);
    EXPECT_EQ(State.FileWidth, 1);
    EXPECT_EQ(State.FileHeight, 100'000'000);
    EXPECT_EQ(State.WorkingWidth, 1);
    EXPECT_EQ(State.WorkingHeight, 384);
    EXPECT_FLOAT_EQ(State.ImageAspect, 1e-8f);
    EXPECT_EQ(Control(199).Text, " O/R:  1x100000000 / 1x384");
    ASSERT_TRUE(ImageExists(1));
    EXPECT_EQ(QueryImageWidth(1), 1);
    EXPECT_EQ(QueryImageHeight(1), 384);
    EXPECT_EQ(GetNativeImageHandle(1)->Pixels, std::vector<std::uint32_t>(384, 0u));
}

TEST_F(HugePictures, RunningOutOfMemoryRefusesTheLoadAndChangesNothing) {
    if (hostile::kUnderAddressSanitizer) GTEST_SKIP() << "no address-space limit under AddressSanitizer";
    struct Case {
        const char* Name;
        std::uint64_t Bound;  // address space the child may add
    };
    // The BMP reader needs a megabyte; the fit of 11547 by 8660 into 512 by 383 sums down
    // first, 11547 by 383 reals of 24 bytes, 106 MB: the fit runs out. The PNG strip needs
    // libpng's two rows of 300 MB: the reader runs out.
    hostile::WriteBmpClaiming(P("wide.bmp"), 11547, 8660, 24, 54 + 34644ull * 8660);
    fixtures::WriteFile(P("strip.png"), hostile::FlatPng(100'000'000, 1, 8, 2, 300'000'000));
    const Case cases[] = {{"wide.bmp", 40 * kMiB}, {"strip.png", 200 * kMiB}};

    const Picture first = fixtures::NoisyPicture(300, 200, 11);
    WritePicture(P("first.png"), first);
    LoadImage(P("first.png"));
    ASSERT_EQ(State.ImageLoaded, 1);
    const std::string sizeField = Control(199).Text;
    const std::string pathField = Control(200).Text;

    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = P(c.Name);
        const int result = hostile::RunInChild(c.Bound, [&] {
            driver::ClearShownDialogs();
            LoadImage(path);
            const auto notices = Notices();
            if (notices.size() != 1) {
                std::fprintf(stderr, "%zu notices, working size %lldx%lld\n", notices.size(),
                             static_cast<long long>(State.WorkingWidth), static_cast<long long>(State.WorkingHeight));
                return 1;
            }
            if (notices[0].Text != "Could not load the picture: " + path +
                                       " is too large to read with the memory available.") {
                std::fprintf(stderr, "notice: %s\n", notices[0].Text.c_str());
                return 2;
            }
            if (State.ImageLoaded != 1 || State.FileWidth != 300 || State.FileHeight != 200 ||
                State.WorkingWidth != 300 || State.WorkingHeight != 200) {
                return 3;
            }
            if (!ImageExists(1) || GetNativeImageHandle(1)->Pixels != first.Pixels) return 4;
            if (Control(199).Text != sizeField || Control(200).Text != pathField) return 5;
            return 0;
        });
        EXPECT_EQ(result, 0) << "1: not one notice, 2: another notice, 3: the state changed, 4: image 1 changed, "
                                "5: the status fields changed, above 128: a signal";
    }

    // Without the limit both load.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        driver::ClearShownDialogs();
        LoadImage(P(c.Name));
        EXPECT_TRUE(Notices().empty());
        EXPECT_EQ(State.WorkingWidth, 512);
    }
}

}  // namespace
