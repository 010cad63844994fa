/*
 * Checks, without the running program, how a picture's size is fitted to the 512 by 384 working
 * area, how a save path gets its extension, and how WriteFileSafely puts a file in place only once
 * its writer succeeds. Each save test runs in a fresh temporary folder that holds nothing else, so
 * the folder's contents can be counted.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/files.h"
#include "pictures/safe_write.h"

namespace fs = std::filesystem;

namespace {

TEST(FitWorkingSize, KeepsTheRatioAndNeverEnlarges) {
    struct Case {
        long long W, H, FitW, FitH;
    };
    // Height-bound pictures truncate: 600 by 500 gives 384 × 600 / 500 = 460.8, kept as 460.
    // Pictures already inside the area, such as 300 by 200, stay as they are.
    const Case cases[] = {
        {1024, 768, 512, 383},  // 4:3 loses a row to the single-precision ratio
        {640, 480, 512, 383},   {800, 600, 512, 383},  {1920, 1080, 512, 287}, {600, 500, 460, 384},
        {500, 400, 480, 384},   {768, 1024, 288, 384}, {1000, 1000, 384, 384}, {512, 384, 512, 384},
        {300, 200, 300, 200},   {100, 100, 100, 100},
        // Extreme ratios keep at least one pixel on each side.
        {2000, 1, 512, 1},      {1, 2000, 1, 384},     {100000, 3, 512, 1},
    };
    for (const Case& c : cases) {
        const WorkingSize fit = FitWorkingSize(c.W, c.H, true);
        EXPECT_EQ(fit.Width, c.FitW) << c.W << "x" << c.H;
        EXPECT_EQ(fit.Height, c.FitH) << c.W << "x" << c.H;
    }
}

// With the ratio ignored, even a 100 by 100 picture is enlarged to the whole area.
TEST(FitWorkingSize, WithoutAspectRatioEveryPictureFillsTheWorkingArea) {
    for (auto [w, h] : {std::pair{100LL, 100LL}, {1920LL, 1080LL}, {2000LL, 1LL}}) {
        const WorkingSize fit = FitWorkingSize(w, h, false);
        EXPECT_EQ(fit.Width, 512);
        EXPECT_EQ(fit.Height, 384);
    }
}

class SaveFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep the folders of concurrent runs and of different
        // tests apart, and remove_all first clears any folder left by an aborted run.
        dir = fs::temp_directory_path() / ("mosswick-save-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string P(const std::string& name) const { return (dir / name).string(); }
    static void Touch(const std::string& path, const std::string& text = "old") { std::ofstream(path) << text; }
    static std::string Read(const std::string& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    fs::path dir;
};

TEST_F(SaveFiles, TargetAppendsTheExtensionOnlyWhenMissing) {
    EXPECT_EQ(SaveTarget(P("pic"), ".png"), P("pic.png"));
    EXPECT_EQ(SaveTarget(P("pic.png"), ".png"), P("pic.png"));
    EXPECT_EQ(SaveTarget(P("pic.PNG"), ".png"), P("pic.PNG")) << "compared without case";
    EXPECT_EQ(SaveTarget(P("pic.jpg"), ".png"), P("pic.jpg.png"));
    Touch(P("existing.jpg"));
    EXPECT_EQ(SaveTarget(P("existing.jpg"), ".png"), P("existing.jpg")) << "an existing file is written as named";
    fs::create_directory(P("folder"));
    EXPECT_EQ(SaveTarget(P("folder"), ".txt"), P("folder.txt")) << "a folder is not a file";
}

// Writers get the path to fill and an error string, and they report failure by returning false.
// FailHalfway leaves partial content behind, to show that it is discarded.
bool WriteHello(const std::string& path, std::string&) {
    std::ofstream(path) << "hello";
    return true;
}
bool FailHalfway(const std::string& path, std::string& error) {
    std::ofstream(path) << "partial";
    error = "disk full";
    return false;
}

TEST_F(SaveFiles, SafeWriteReplacesOnlyWhenComplete) {
    std::string error;
    Touch(P("a.txt"), "old");
    EXPECT_TRUE(WriteFileSafely(P("a.txt"), WriteHello, error));
    EXPECT_EQ(Read(P("a.txt")), "hello");

    Touch(P("b.txt"), "keep me");
    EXPECT_FALSE(WriteFileSafely(P("b.txt"), FailHalfway, error));
    EXPECT_EQ(error, "disk full");
    EXPECT_EQ(Read(P("b.txt")), "keep me") << "a failed write leaves the old file intact";
    // Only a.txt and b.txt may remain, so whatever path the writers were given is gone after both
    // the good write and the failed one.
    int files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir)) ++files;
    EXPECT_EQ(files, 2) << "no temporary file is left behind";

    // A target inside a folder that does not exist is refused.
    EXPECT_FALSE(WriteFileSafely(P("missing-folder/c.txt"), WriteHello, error));
    fs::create_directory(P("d.txt"));
    EXPECT_FALSE(WriteFileSafely(P("d.txt"), WriteHello, error)) << "a folder is never replaced";
}

}  // namespace
