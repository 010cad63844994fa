// Save Converted Image as the user runs it: the save dialog with its three filters, the
// overwrite question, and the file that ends up on disk.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "files/files_fixture.h"
#include "files/inflate.h"

namespace {

namespace fs = std::filesystem;
using fixtures::Bytes;

// Reads a little-endian 32-bit value. The top byte is cast to uint32 so that the shift by 24 is
// done unsigned.
std::uint32_t Le32(const Bytes& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
// Reads a little-endian 16-bit value, used for the BMP planes and bit-count fields.
std::uint16_t Le16(const Bytes& b, std::size_t at) { return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8)); }
// Reads a big-endian 32-bit value, the byte order of PNG chunk lengths and IHDR sizes.
std::uint32_t Be32(const Bytes& b, std::size_t at) {
    return (static_cast<std::uint32_t>(b[at]) << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3];
}

// Decodes a saved file with the program's own decoder. A failure is recorded with the path and the
// error, and the function still returns, so later comparisons fail too.
Picture Decoded(const std::string& path) {
    const Bytes bytes = fixtures::ReadFile(path);
    Picture picture;
    std::string error;
    EXPECT_TRUE(DecodePicture(bytes.data(), bytes.size(), picture, error)) << path << ": " << error;
    return picture;
}

// Checks that the file is longer than the 8-byte signature and starts with its first four bytes.
bool IsPng(const Bytes& b) { return b.size() > 8 && b[0] == 0x89 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G'; }

class SaveImageCommand : public FilesTest {
protected:
    // A loaded picture and a converted one, as after a conversion.
    void SetUp() override {
        // A 64x48 source is loaded, then PretendConverted makes a 37x23 noisy picture the
        // converted image. The odd width makes BMP rows need padding, and the noise makes any
        // pixel change visible. The pass makes the menu reflect the new state, and the dialogs are
        // cleared so that each test counts only its own.
        FilesTest::SetUp();
        WritePicture(P("source.png"), fixtures::SmoothPicture(64, 48));
        LoadImage(P("source.png"));
        ASSERT_EQ(State.ImageLoaded, 1);
        converted = fixtures::NoisyPicture(37, 23, 5);
        PretendConverted(converted);
        RunPasses();
        driver::ClearShownDialogs();
    }

    // Collects the names in the test folder as a set, so that tests can assert no extra or
    // temporary file was left.
    std::set<std::string> FolderNames() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder.Folder())) names.insert(entry.path().filename());
        return names;
    }

    // The converted picture from SetUp, kept to compare with what is read back.
    Picture converted;
};

// Filter 0 writes PNG and filter 1 writes BMP, and both decode back to exactly the 37x23 pixels.
// The save dialog lists the three filters in that order, and LastFilePath keeps the name without
// the added extension.
TEST_F(SaveImageCommand, PngAndBmpHoldTheExactPixels) {
    EXPECT_FALSE(driver::MenuItemGreyed(2));
    SaveImage(P("pic"), 0);
    SaveImage(P("pic"), 1);
    EXPECT_TRUE(Questions().empty()) << "new names are written without a question";
    EXPECT_TRUE(Notices().empty());
    EXPECT_EQ(FolderNames(), (std::set<std::string>{"source.png", "pic.png", "pic.bmp"}));
    for (const char* name : {"pic.png", "pic.bmp"}) {
        SCOPED_TRACE(name);
        const Picture back = Decoded(P(name));
        EXPECT_EQ(back.Width, 37);
        EXPECT_EQ(back.Height, 23);
        EXPECT_EQ(back.Pixels, converted.Pixels);
    }
    const auto saves = ShownOf("save");
    ASSERT_EQ(saves.size(), 2u);
    EXPECT_EQ(saves[0].Title, "SAVE Image");
    EXPECT_EQ(saves[0].Text, "PNG (*.png)|*.png|BMP (*.bmp)|*.bmp|JPG (*.jpg)|*.jpg");
    EXPECT_EQ(State.LastFilePath, P("pic")) << "the name as typed";
}

TEST_F(SaveImageCommand, BmpIsTheStandard24BitFormBottomUp) {
    SaveImage(P("pic"), 1);
    const Bytes b = fixtures::ReadFile(P("pic.bmp"));
    // 37*3=111 bytes per row are padded to 112, so the file is 54 header bytes plus 23 rows, 2630
    // bytes in all.
    const std::uint32_t row = 112;  // 37 pixels of 3 bytes, padded to a multiple of 4
    ASSERT_EQ(b.size(), 54 + row * 23);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    // The header fields are the file size, reserved 0, pixel offset 54, info size 40, width,
    // height, 1 plane, 24 bits, no compression and an image size of 112*23=2576, followed by zero
    // resolution and colour counts.
    EXPECT_EQ(Le32(b, 2), b.size());
    EXPECT_EQ(Le32(b, 6), 0u);
    EXPECT_EQ(Le32(b, 10), 54u);
    EXPECT_EQ(Le32(b, 14), 40u);
    EXPECT_EQ(Le32(b, 18), 37u);
    EXPECT_EQ(Le32(b, 22), 23u) << "positive height: rows bottom-up";
    EXPECT_EQ(Le16(b, 26), 1);
    EXPECT_EQ(Le16(b, 28), 24);
    EXPECT_EQ(Le32(b, 30), 0u);
    EXPECT_EQ(Le32(b, 34), row * 23);
    for (std::size_t at : {38u, 42u, 46u, 50u}) EXPECT_EQ(Le32(b, at), 0u) << at;
    // The first stored row is the bottom row, blue, green, red.
    const std::uint32_t bottomLeft = converted.At(0, 22);
    EXPECT_EQ(b[54], ColorBlue(bottomLeft));
    EXPECT_EQ(b[55], ColorGreen(bottomLeft));
    EXPECT_EQ(b[56], ColorRed(bottomLeft));
    // Byte 111 of the first stored row is its single padding byte and must be zero.
    EXPECT_EQ(b[54 + 111], 0) << "row padding";
}

TEST_F(SaveImageCommand, PngIsEightBitRgbUnfilteredAtLevelNine) {
    SaveImage(P("pic"), 0);
    const Bytes b = fixtures::ReadFile(P("pic.png"));
    ASSERT_TRUE(IsPng(b));
    // Bytes 8..11 are the first chunk's length and bytes 12..15 its type. The IHDR data follows at
    // 16: width, height, bit depth at 24, colour type at 25 and interlace at 28.
    ASSERT_EQ(std::string(b.begin() + 12, b.begin() + 16), "IHDR");
    EXPECT_EQ(Be32(b, 16), 37u);
    EXPECT_EQ(Be32(b, 20), 23u);
    EXPECT_EQ(b[24], 8) << "bit depth";
    EXPECT_EQ(b[25], 2) << "colour type RGB";
    EXPECT_EQ(b[28], 0) << "no interlacing";
    // Gather the IDAT chunks and inflate them: every row starts with filter type 0.
    Bytes zdata;
    // Each chunk has 4 length bytes, 4 type bytes, its data and a 4-byte CRC, so the next chunk
    // starts 12+length further on. The data of every IDAT chunk is joined into one zlib stream.
    for (std::size_t at = 8; at + 12 <= b.size();) {
        const std::uint32_t length = Be32(b, at);
        const std::string type(b.begin() + static_cast<long>(at) + 4, b.begin() + static_cast<long>(at) + 8);
        if (type == "IDAT") zdata.insert(zdata.end(), b.begin() + static_cast<long>(at) + 8, b.begin() + static_cast<long>(at + 8 + length));
        at += 12 + length;
    }
    ASSERT_GE(zdata.size(), 2u);
    // The top two bits of the zlib flag byte give the compression level, and 3 means maximum.
    EXPECT_EQ(zdata[1] >> 6, 3) << "zlib header: maximum compression";
    // Each row is one filter byte plus 37*3=111 RGB bytes, 112 in all, and the stream must inflate
    // to exactly 23 rows.
    const std::size_t stride = 1 + 37 * 3;
    Bytes raw;
    ASSERT_TRUE(InflateExactly(zdata, stride * 23, raw));
    for (std::size_t y = 0; y < 23; ++y) EXPECT_EQ(raw[y * stride], 0) << "row " << y;
    // raw[1] is the first colour byte after row 0's filter byte: the red of the top-left pixel.
    EXPECT_EQ(raw[1], ColorRed(converted.At(0, 0)));
}

// JPEG is lossy, so a smooth 96x64 picture is saved and compared channel by channel. The file must
// start with 0xFF 0xD8, the mean absolute error must stay under 4, and no channel may differ by 48
// or more.
TEST_F(SaveImageCommand, JpegIsCloseToThePicture) {
    const Picture smooth = fixtures::SmoothPicture(96, 64);
    PretendConverted(smooth);
    SaveImage(P("pic"), 2);
    const Bytes b = fixtures::ReadFile(P("pic.jpg"));
    ASSERT_GE(b.size(), 3u);
    EXPECT_EQ(b[0], 0xFF);
    EXPECT_EQ(b[1], 0xD8);
    const Picture back = Decoded(P("pic.jpg"));
    ASSERT_EQ(back.Width, 96);
    ASSERT_EQ(back.Height, 64);
    double total = 0;
    std::int64_t worst = 0;
    for (std::size_t i = 0; i < back.Pixels.size(); ++i) {
        for (auto channel : {ColorRed, ColorGreen, ColorBlue}) {
            const std::int64_t d = std::llabs(channel(back.Pixels[i]) - channel(smooth.Pixels[i]));
            total += static_cast<double>(d);
            worst = std::max(worst, d);
        }
    }
    EXPECT_LT(total / static_cast<double>(3 * back.Pixels.size()), 4.0);
    EXPECT_LT(worst, 48);
}

// The question names pic.png, the typed name with the filter's extension. No keeps "old" and adds
// no file; Yes asks again, making two questions in all, and replaces the file.
TEST_F(SaveImageCommand, TheQuestionNamesTheFileThatWillBeWritten) {
    WriteText(P("pic.png"), "old");
    SaveImage(P("pic"), 0, {false});
    auto questions = Questions();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].Title, "Overwrite file?");
    EXPECT_EQ(questions[0].Text, "File pic.png already exists. Overwrite existing file?");
    EXPECT_EQ(ReadText(P("pic.png")), "old") << "No writes nothing";
    EXPECT_EQ(FolderNames(), (std::set<std::string>{"source.png", "pic.png"}));

    SaveImage(P("pic"), 0, {true});
    EXPECT_EQ(Questions().size(), 2u);
    EXPECT_EQ(Decoded(P("pic.png")).Pixels, converted.Pixels) << "Yes overwrites";
    EXPECT_EQ(FolderNames(), (std::set<std::string>{"source.png", "pic.png"})) << "no temporary file is left";
}

// A name that already ends in the filter's extension, in either case as Shot.BMP shows, is used as
// typed and written in that format.
TEST_F(SaveImageCommand, ANameWithTheExtensionIsWrittenAsTyped) {
    SaveImage(P("pic.png"), 0);
    SaveImage(P("Shot.BMP"), 1);
    EXPECT_TRUE(Questions().empty());
    EXPECT_EQ(FolderNames(), (std::set<std::string>{"source.png", "pic.png", "Shot.BMP"}));
    EXPECT_TRUE(IsPng(fixtures::ReadFile(P("pic.png"))));
    EXPECT_EQ(fixtures::ReadFile(P("Shot.BMP"))[0], 'B');
    // Another extension is not the filter's: it gets the filter's appended.
    SaveImage(P("pic.jpeg"), 0);
    EXPECT_TRUE(fs::exists(P("pic.jpeg.png")));
}

// An existing pic.jpg saved with the PNG filter is overwritten under that name after one question,
// with PNG data, and no pic.jpg.png appears.
TEST_F(SaveImageCommand, TheFilterDecidesTheFormatOfAnExistingFile) {
    WriteText(P("pic.jpg"), "old jpeg");
    SaveImage(P("pic.jpg"), 0, {true});
    const auto questions = Questions();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].Text, "File pic.jpg already exists. Overwrite existing file?");
    EXPECT_TRUE(IsPng(fixtures::ReadFile(P("pic.jpg")))) << "PNG data under the .jpg name";
    EXPECT_EQ(FolderNames(), (std::set<std::string>{"source.png", "pic.jpg"}));
}

// Each case must raise one notice naming the target path and the reason, and the folder and the
// pipe must stay as they are. mkfifo makes the pipe so that the not-a-regular-file case can be
// reached.
TEST_F(SaveImageCommand, AFailedWriteKeepsTheOldFileAndSaysWhy) {
    struct Case {
        std::string Typed;
        std::int64_t Filter;
        std::string Target;
        std::string Reason;
    };
    fs::create_directory(P("folder.png"));
    ASSERT_EQ(mkfifo(P("pipe.bmp").c_str(), 0644), 0);
    const Case cases[] = {
        {P("no-such-folder/pic"), 0, P("no-such-folder/pic.png"), "the folder does not exist"},
        {P("folder.png"), 0, P("folder.png"), "a folder has that name"},
        {P("pipe.bmp"), 1, P("pipe.bmp"), "not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Typed);
        driver::ClearShownDialogs();
        SaveImage(c.Typed, c.Filter, {true});
        const auto notices = Notices();
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_NE(notices[0].Text.find(c.Target), std::string::npos) << notices[0].Text;
        EXPECT_NE(notices[0].Text.find(c.Reason), std::string::npos) << notices[0].Text;
    }
    EXPECT_TRUE(fs::is_directory(P("folder.png")));
    EXPECT_TRUE(fs::is_fifo(P("pipe.bmp")));

    // A picture the JPEG library cannot encode (wider than 65500): the existing file stays.
    WriteText(P("wide.jpg"), "keep me");
    // Because wide.jpg exists, the overwrite question comes first; the encoding fails only after
    // Yes, and the old contents stay.
    PretendConverted(fixtures::SolidPicture(70000, 1, 0x123456));
    driver::ClearShownDialogs();
    SaveImage(P("wide"), 2, {true});
    ASSERT_EQ(Questions().size(), 1u);
    const auto notices = Notices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].Text.find(P("wide.jpg")), std::string::npos) << notices[0].Text;
    EXPECT_EQ(ReadText(P("wide.jpg")), "keep me");
    EXPECT_EQ(FolderNames(), (std::set<std::string>{"source.png", "folder.png", "pipe.bmp", "wide.jpg"}))
        << "no temporary file is left";
}

// The save writes through the link: link.png remains a symlink and real/pic.png holds the new PNG.
TEST_F(SaveImageCommand, ALinkIsFollowed) {
    fs::create_directory(P("real"));
    WriteText(P("real/pic.png"), "old");
    fs::create_symlink(P("real/pic.png"), P("link.png"));
    SaveImage(P("link.png"), 0, {true});
    EXPECT_TRUE(fs::is_symlink(P("link.png")));
    EXPECT_EQ(Decoded(P("real/pic.png")).Pixels, converted.Pixels);
}

// The empty name is a cancel and writes nothing. After ImageLoaded is cleared, a save with a real
// name writes nothing either.
TEST_F(SaveImageCommand, CancelAndNoLoadedPictureWriteNothing) {
    SaveImage("", 0);
    EXPECT_TRUE(State.LastFilePath.empty());
    EXPECT_TRUE(Notices().empty());
    EXPECT_EQ(FolderNames(), (std::set<std::string>{"source.png"}));

    State.ImageLoaded = 0;  // as in a program that has converted nothing it loaded
    SaveImage(P("pic"), 0);
    EXPECT_EQ(FolderNames(), (std::set<std::string>{"source.png"}));
}

// 9998 is the save button. The queued answer gives the name and filter 1, so button.bmp is written
// in the next pass.
TEST_F(SaveImageCommand, TheSaveButtonSavesToo) {
    driver::AnswerNextFileDialog(P("button"), 1);
    driver::ClickControl(9998);
    RunPasses();
    EXPECT_EQ(Decoded(P("button.bmp")).Pixels, converted.Pixels);
}

}  // namespace
