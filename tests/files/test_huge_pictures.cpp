// Load Image with pictures of up to 100 million pixels: a strip loads and is fitted while it
// is read, and when memory runs out (a child process under a low address-space limit) the
// load is refused with a notice and the program keeps the picture it had, as for any other
// refused file. A conversion that finds no memory for its converted picture keeps the one
// it had the same way.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdlib>
#include <tuple>
#include <vector>

#include "app/ids.h"
#include "engine/engine.h"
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

    FirstPicture first;
    ASSERT_NO_FATAL_FAILURE(LoadFirstPicture(first));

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
            if (!ImageExists(1) || GetNativeImageHandle(1)->Pixels != first.Image.Pixels) return 4;
            if (Control(199).Text != first.SizeField || Control(200).Text != first.PathField) return 5;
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

// The process's own address space limited to `extra` bytes more than it holds now, until the
// guard ends. A conversion paints its progress, and Qt paints with threads of its own, which
// a forked child would not have: the conversion runs in this process, and only the soft limit
// is lowered, so that it can be raised back.
class AddressSpaceLimit {
public:
    explicit AddressSpaceLimit(std::uint64_t extra) {
        set_ = getrlimit(RLIMIT_AS, &before_) == 0;
        const rlimit lowered{static_cast<rlim_t>(hostile::AddressSpaceInUse() + extra), before_.rlim_max};
        set_ = set_ && setrlimit(RLIMIT_AS, &lowered) == 0;
    }
    ~AddressSpaceLimit() {
        if (set_) setrlimit(RLIMIT_AS, &before_);
    }
    // No more than the process holds now.
    bool Tighten() const {
        const rlimit lowered{static_cast<rlim_t>(hostile::AddressSpaceInUse()), before_.rlim_max};
        return set_ && setrlimit(RLIMIT_AS, &lowered) == 0;
    }
    AddressSpaceLimit(const AddressSpaceLimit&) = delete;
    AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;
    bool Set() const { return set_; }

private:
    rlimit before_{};
    bool set_ = false;
};

// Every block of 64 KiB the allocator can still give, held, and then every second one given
// back: the small needs of a conversion are met, but nowhere is there 768 KiB in one piece,
// whatever blocks earlier work left free. Under an address-space limit, so that the taking
// ends. When one of glibc's heaps has nothing left, a request goes on to the next, which may
// have room within the address space it holds already: the taking ends only after many
// refusals in a row.
class SmallPiecesOnly {
public:
    SmallPiecesOnly() {
        held_.reserve(kMostBlocks);
        for (int refusals = 0; refusals < 256 && held_.size() < kMostBlocks;) {
            void* block = std::malloc(kBlock);
            if (block == nullptr) {
                ++refusals;
            } else {
                refusals = 0;
                held_.push_back(block);
            }
        }
        for (std::size_t i = 0; i < held_.size(); i += 2) {
            std::free(held_[i]);
            held_[i] = nullptr;
        }
    }
    ~SmallPiecesOnly() {
        for (void* block : held_) std::free(block);
    }
    SmallPiecesOnly(const SmallPiecesOnly&) = delete;
    SmallPiecesOnly& operator=(const SmallPiecesOnly&) = delete;
    bool Exhausted() const { return held_.size() < kMostBlocks; }

private:
    static constexpr std::size_t kBlock = 64 * 1024;
    static constexpr std::size_t kMostBlocks = 1 << 16;  // 4 GiB
    std::vector<void*> held_;
};

// A conversion without the memory it needs is refused with a notice, and the program keeps
// what it had: the earlier converted picture, shown and saved, and the menu that goes with
// it; or, before any conversion, the placeholder and the greyed save item. The memory left
// is in small pieces only: a program whose tables are not yet grown cannot grow them (512 by
// 384 indices are 768 KiB); once a conversion or an analysis has grown them to the picture,
// the passes run again and the converted picture, 768 KiB too, is what cannot be had.
TEST_F(HugePictures, AConversionWithoutMemoryKeepsTheEarlierPicture) {
    if (hostile::kUnderAddressSanitizer) GTEST_SKIP() << "no address-space limit under AddressSanitizer";
    using namespace ids;
    constexpr std::int64_t kVic20 = 3;  // palette items of other colours
    constexpr std::int64_t kAtariXe = 5;
    constexpr std::int64_t kAnalysis16 = kAnalysisItems.First;  // 16 dominant colours, analysis only
    enum class Before { Nothing, Analysis, Conversion };
    struct Case {
        const char* Why;
        Before Ran;
        const char* Notice;
    };
    const Case cases[] = {
        {"a fresh program", Before::Nothing, "There is not enough memory for the conversion."},
        {"after an analysis", Before::Analysis, "There is not enough memory for the converted picture."},
        {"after a conversion", Before::Conversion, "There is not enough memory for the converted picture."},
    };
    WritePicture(P("photo.png"), fixtures::NoisyPicture(512, 384, 3));
    LoadImage(P("photo.png"));
    ASSERT_EQ(State.WorkingWidth, 512);
    ASSERT_EQ(State.WorkingHeight, 384);
    RunPasses();  // the menu makes the items that need a picture available

    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        const bool earlier = c.Ran == Before::Conversion;
        std::vector<std::uint32_t> before;
        switch (c.Ran) {
            case Before::Nothing:
                EngineWorkspace() = engine::ConversionWorkspace();  // as at the start, whatever ran before
                break;
            case Before::Analysis:
                Choose(kAnalysis16);
                ASSERT_EQ(driver::WindowTitle(kMainWindow), "Analysis completed");
                break;
            case Before::Conversion:
                Choose(kVic20);
                Choose(kStartConversionItem);
                ASSERT_EQ(State.ConvertedPresent, 1);
                before = GetNativeImageHandle(kConvertedImage)->Pixels;
                break;
        }
        const driver::ControlInfo view = driver::Control(kConvertedView);
        Choose(kAtariXe);
        driver::ClearShownDialogs();
        {
            const AddressSpaceLimit limit(8 * kMiB);
            ASSERT_TRUE(limit.Set());
            const SmallPiecesOnly pieces;
            ASSERT_TRUE(pieces.Exhausted());
            ASSERT_TRUE(limit.Tighten());  // what the blocks given back returned to the system stays out of reach
            Choose(kStartConversionItem);
        }
        RunPasses();  // the menu follows the state
        const auto notices = Notices();
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0].Title, "Start Conversion");
        EXPECT_EQ(notices[0].Text, c.Notice);
        EXPECT_EQ(driver::WindowTitle(kMainWindow), "Conversion to Atari XE/XL failed");
        EXPECT_TRUE(driver::Control(kProgressBar).Hidden);
        EXPECT_EQ(State.ConvertedPresent, earlier ? 1 : 0);
        EXPECT_EQ(driver::MenuItemGreyed(kSaveConvertedImageItem), !earlier);
        EXPECT_EQ(driver::Control(kConvertedPlaceholder).Hidden, earlier);
        if (!earlier) {
            EXPECT_FALSE(ImageExists(kConvertedImage));
            EXPECT_EQ(driver::Control(kConvertedView).Kind, driver::ControlKind::None);
            continue;
        }
        ASSERT_TRUE(ImageExists(kConvertedImage));
        EXPECT_EQ(GetNativeImageHandle(kConvertedImage)->Pixels, before) << "the earlier converted picture stays";
        const driver::ControlInfo after = driver::Control(kConvertedView);
        EXPECT_FALSE(after.Hidden);
        EXPECT_EQ(after.ImageId, kConvertedImage);
        EXPECT_EQ(std::tie(after.X, after.Y, after.Width, after.Height),
                  std::tie(view.X, view.Y, view.Width, view.Height));
        SaveImage(P("kept"), 0);
        const fixtures::Bytes saved = fixtures::ReadFile(P("kept.png"));
        Picture back;
        std::string error;
        ASSERT_TRUE(DecodePicture(saved.data(), saved.size(), back, error)) << error;
        EXPECT_EQ(back.Pixels, before) << "Save Converted Image writes the earlier picture";
    }

    // With the memory back, the same conversion runs to its end.
    driver::ClearShownDialogs();
    Choose(kStartConversionItem);
    EXPECT_TRUE(Notices().empty());
    EXPECT_EQ(driver::WindowTitle(kMainWindow), "Conversion completed to Atari XE/XL");
    EXPECT_EQ(State.ConvertedPresent, 1);
}

}  // namespace
