// mosswick-convert against the same conversion done here: the file it writes holds the
// converted picture pixel for pixel, every refusal ends with an exit code other than 0
// and no file, and the file is saved as the window saves one.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "dispatch/palette_items.h"
#include "pictures/picture.h"
#include "pictures/working_size.h"
#include "state/effect_boxes.h"
#include "state/state.h"
#include "support/picture_fixtures.h"

namespace {

// The tool's exit code, or -1 when it did not exit by itself. `errors`, when given, is a
// file that receives what the tool says on its error output.
int RunTool(const std::vector<std::string>& args, const std::string& errors = "/dev/null") {
    std::string command = "'" MOSSWICK_CONVERT "'";
    for (const std::string& arg : args) command += " '" + arg + "'";
    command += " >/dev/null 2>'" + errors + "'";
    const int status = std::system(command.c_str());
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

struct stat Stat(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info;
}

// Load Image's fit, the boxes as the event loop applies them, and the item with nobody
// watching: the converted picture.
Picture ConvertHere(const std::string& path, Int item, const std::function<void(ProgramState&)>& settings) {
    ZeroProgramState();
    SetStartupValues();
    settings(State);
    ApplyEffectBoxes(nullptr);
    PictureSize fileSize;
    EXPECT_TRUE(ReadImageFileFitted(kSourceImage, path, FitChooser(State.AspectRatioOff == 0), fileSize));
    State.FileWidth = fileSize.Width;
    State.FileHeight = fileSize.Height;
    State.WorkingWidth = QueryImageWidth(kSourceImage);
    State.WorkingHeight = QueryImageHeight(kSourceImage);
    State.ImageLoaded = 1;
    if (item >= 1000) RunAnalysisItem(item, nullptr);
    else RunPaletteItem(item, nullptr);
    const Picture* converted = GetNativeImageHandle(kConvertedImage);
    return converted != nullptr ? *converted : Picture{};
}

Picture ReadBack(const std::string& path) {
    constexpr Int kScratch = 9;
    EXPECT_TRUE(ReadImageFile(kScratch, path)) << path << ": " << LastImageError();
    const Picture* picture = GetNativeImageHandle(kScratch);
    return picture != nullptr ? *picture : Picture{};
}

class ConvertTool : public ::testing::Test {
protected:
    void SetUp() override {
        // Wider than 4:3, so that turning the aspect ratio off changes the working size.
        SetImage(kSourceImage, fixtures::NoisyPicture(30, 12, 7));
        ASSERT_TRUE(WriteImageFile(kSourceImage, input_, ImageFormatPng));
    }

    fixtures::TempFolder folder_;
    const std::string input_ = folder_.Path("in.png");
};

}  // namespace

TEST_F(ConvertTool, WritesWhatTheSameConversionGivesHere) {
    struct Case {
        Int Item;
        std::vector<std::string> Args;
        std::function<void(ProgramState&)> Settings;
        const char* Out;
    };
    const std::vector<Case> cases = {
        {203, {}, [](ProgramState&) {}, "lattice.bmp"},
        {4, {"DitheringBox=1"}, [](ProgramState& s) { s.DitheringBox = 1; }, "limited16.png"},
        {244, {"DitheringBox=1", "DitheringLevel=40"},
         [](ProgramState& s) {
             s.DitheringBox = 1;
             s.DitheringLevel = 40;
         },
         "limited2.bmp"},
        {248, {}, [](ProgramState&) {}, "bits.png"},
        {1002, {}, [](ProgramState&) {}, "dominant.png"},
        {14, {"SwapMode=3", "GridMode=6", "ContrastBox=1", "ContrastLevel=60"},
         [](ProgramState& s) {
             s.SwapMode = 3;
             s.GridMode = 6;
             s.ContrastBox = 1;
             s.ContrastLevel = 60;
         },
         "swapped.png"},
        {203, {"AspectRatioOff=1"}, [](ProgramState& s) { s.AspectRatioOff = 1; }, "stretched.bmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("item " + std::to_string(c.Item) + " into " + c.Out);
        const std::string out = folder_.Path(c.Out);
        std::vector<std::string> args{input_, out, std::to_string(c.Item)};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        ASSERT_EQ(RunTool(args), 0);
        const Picture expected = ConvertHere(input_, c.Item, c.Settings);
        ASSERT_GT(expected.Width, 0);
        const Picture written = ReadBack(out);
        EXPECT_EQ(written.Width, expected.Width);
        EXPECT_EQ(written.Height, expected.Height);
        EXPECT_EQ(written.Pixels, expected.Pixels);
    }
}

TEST_F(ConvertTool, RefusesWithAnExitCodeAndWritesNothing) {
    const std::string out = folder_.Path("out.png");
    struct Case {
        std::vector<std::string> Args;
        int Code;
    };
    const std::vector<Case> cases = {
        {{input_, out}, 2},                                     // no item
        {{input_, out, "203", "Brightness=3"}, 2},              // no such setting
        {{input_, out, "203", "DitheringBox=2"}, 2},            // a box is 0 or 1
        {{input_, out, "203", "ProximityBox=257"}, 2},          // even where the byte would wrap to 1
        {{input_, out, "999"}, 2},                              // no such item
        {{folder_.Path("missing.png"), out, "203"}, 1},         // no picture to read
        {{input_, out, "1000"}, 1},                             // an analysis makes no picture
        {{input_, folder_.Path("no/such/folder.png"), "203"}, 1},  // nowhere to write
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Args.size() > 2 ? c.Args[2] : "no item");
        EXPECT_EQ(RunTool(c.Args), c.Code);
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

// The tool saves as the window does (WriteFileSafely): a new file gets what the umask leaves
// of 0666, an old one is replaced by a new file (a new inode) that keeps its permissions,
// and a read-only one is refused and stays as it was, whoever runs the tool.
TEST_F(ConvertTool, SavesAsTheWindowSaves) {
    const std::string fresh = folder_.Path("fresh.png");
    const mode_t saved = umask(077);
    const int made = RunTool({input_, fresh, "203"});
    umask(saved);
    ASSERT_EQ(made, 0);
    EXPECT_EQ(Stat(fresh).st_mode & 07777, 0600u) << "0666 less the umask 077";

    const std::string old = folder_.Path("old.png");
    fixtures::WriteFile(old, fixtures::Bytes{'o', 'l', 'd'});
    ASSERT_EQ(chmod(old.c_str(), 0640), 0);
    const ino_t inode = Stat(old).st_ino;
    ASSERT_EQ(RunTool({input_, old, "203"}), 0);
    EXPECT_EQ(Stat(old).st_mode & 07777, 0640u);
    EXPECT_NE(Stat(old).st_ino, inode) << "replaced by a new file, not cut and written over";
    EXPECT_EQ(ReadBack(old).Pixels, ReadBack(fresh).Pixels);

    const std::string locked = folder_.Path("locked.png");
    fixtures::WriteFile(locked, fixtures::Bytes{'o', 'l', 'd'});
    ASSERT_EQ(chmod(locked.c_str(), 0444), 0);
    const std::string errors = folder_.Path("errors.txt");
    EXPECT_EQ(RunTool({input_, locked, "203"}, errors), 1);
    EXPECT_EQ(ReadText(errors), "mosswick-convert: " + locked + ": the file is read-only\n");
    EXPECT_EQ(ReadText(locked), "old");
    EXPECT_EQ(Stat(locked).st_mode & 07777, 0444u);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.Folder())) {
        names.push_back(entry.path().filename());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"errors.txt", "fresh.png", "in.png", "locked.png", "old.png"}))
        << "no temporary file stays";
}
