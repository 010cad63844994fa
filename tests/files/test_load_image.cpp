// Load Image as the user runs it: the menu item or a button, the open dialog, the picture
// in the source view and the status fields under it.
#include <gtest/gtest.h>

#include <string>

#include "files/files_fixture.h"

namespace {

using driver::Control;

// Fixture for the Load Image tests. FilesTest supplies the helpers such as LoadImage, WritePicture
// and P, and the program State that they read.
class LoadImageCommand : public FilesTest {
protected:
    // The pixels the program holds for image 1, the loaded source picture, read from its native
    // handle so that a test can compare them with what was written to disk.
    static const std::vector<std::uint32_t>& SourcePixels() { return GetNativeImageHandle(1)->Pixels; }

    // The source view and image 1 show a picture of the given working size.
    static void ExpectShownAt(std::int64_t width, std::int64_t height) {
        EXPECT_EQ(QueryImageWidth(1), width);
        EXPECT_EQ(QueryImageHeight(1), height);
        const driver::ControlInfo view = Control(1);
        EXPECT_EQ(view.Kind, driver::ControlKind::ImageView);
        EXPECT_EQ(view.X, 0);
        EXPECT_EQ(view.Y, 0);
        // The view is four pixels larger than the picture in each direction, so a 512x287 picture
        // sits in a 516x291 view at the top-left corner.
        EXPECT_EQ(view.Width, width + 4);
        EXPECT_EQ(view.Height, height + 4);
        EXPECT_TRUE(view.Sunken);
        EXPECT_EQ(view.ImageId, 1);
    }
};

// Each case writes a picture under the name, loads it and checks the file size, the working size
// and the aspect ratio. A picture that fits in 512x384 keeps its size, as 300x200 does. A larger
// one shrinks by its aspect ratio until one side meets the limit: 600x500 gives 460x384 and
// 768x1024 gives 288x384. The expected sizes are the program's own and can be one below exact
// proportion, as 640x480 giving 512x383 shows.
TEST_F(LoadImageCommand, EveryAcceptedEndingLoadsAndFitsThePicture) {
    struct Case {
        const char* Name;
        ImageFormat Format;
        std::int64_t W, H, FitW, FitH;
    };
    const Case cases[] = {
        {"a.png", ImageFormatPng, 640, 480, 512, 383},  {"b.PNG", ImageFormatPng, 600, 500, 460, 384},
        {"c.jpg", ImageFormatJpeg, 500, 400, 480, 384}, {"d.JPG", ImageFormatJpeg, 768, 1024, 288, 384},
        {"e.jpeg", ImageFormatJpeg, 300, 200, 300, 200}, {"f.JPEG", ImageFormatJpeg, 1000, 1000, 384, 384},
        {"g.bmp", ImageFormatBmp, 512, 384, 512, 384},  {"h.BMP", ImageFormatBmp, 2000, 1, 512, 1},
        // The content decides the format, not the name.
        {"png-inside.jpg", ImageFormatPng, 100, 300, 100, 300},
        {"bmp-inside.PNG", ImageFormatBmp, 800, 600, 512, 383},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE tags any failure in this pass with the file name, because every case shares
        // one set of expectations.
        SCOPED_TRACE(c.Name);
        WritePicture(P(c.Name), fixtures::SmoothPicture(c.W, c.H), c.Format);
        LoadImage(P(c.Name));
        EXPECT_EQ(State.ImageLoaded, 1);
        EXPECT_EQ(State.LastFilePath, P(c.Name));
        EXPECT_EQ(State.FileWidth, c.W);
        EXPECT_EQ(State.FileHeight, c.H);
        EXPECT_EQ(State.WorkingWidth, c.FitW);
        EXPECT_EQ(State.WorkingHeight, c.FitH);
        // The aspect ratio is file width over file height, worked in double and stored as float;
        // 640x480 gives about 1.333.
        EXPECT_FLOAT_EQ(State.ImageAspect, static_cast<float>(static_cast<double>(c.W) / static_cast<double>(c.H)));
        ExpectShownAt(c.FitW, c.FitH);
    }
    // None of the ten loads raised a notice, including those whose ending disagrees with their
    // content.
    EXPECT_TRUE(Notices().empty());
}

// Before any load, the placeholder is shown and Start Conversion (26) and items 1000 to 1007 are
// greyed. Old text is put in the third status field so that the test can see the load reset it to
// " To:  ".
TEST_F(LoadImageCommand, StatusFieldsPlaceholderAndMenuFollowTheLoad) {
    EXPECT_TRUE(Shown(9996)) << "the placeholder shows before any picture";
    // Menu greying is updated during a pass and not at once, so a pass runs before the menu is
    // checked.
    RunPasses();
    EXPECT_TRUE(driver::MenuItemGreyed(26));
    for (std::int64_t item = 1000; item <= 1007; ++item) EXPECT_TRUE(driver::MenuItemGreyed(item)) << item;
    SetControlText(198, " To:  Earlier palette");

    WritePicture(P("wide.png"), fixtures::SmoothPicture(1920, 1080));
    LoadImage(P("wide.png"));
    RunPasses();  // the next pass greys the menu by the new state

    // A 1920x1080 picture fits to 512x287, the size that the second field also reports after the
    // original size.
    ExpectShownAt(512, 287);
    EXPECT_EQ(driver::Control(9996).Kind, driver::ControlKind::ImageButton);
    EXPECT_TRUE(driver::Control(9996).Hidden);
    struct Field {
        std::int64_t Id, X, Width;
        std::string Text;
    };
    // The three sunken labels sit side by side at y 432 below the view, each starting 4 pixels
    // after the one before: 0+600+4=604 and 604+204+4=812.
    const Field fields[] = {
        {200, 0, 600, " P:  " + P("wide.png")},
        {199, 604, 204, " O/R:  1920x1080 / 512x287"},
        {198, 812, 213, " To:  "},
    };
    for (const Field& f : fields) {
        const driver::ControlInfo info = Control(f.Id);
        EXPECT_EQ(info.Kind, driver::ControlKind::TextLabel) << f.Id;
        EXPECT_EQ(info.Text, f.Text) << f.Id;
        EXPECT_EQ(info.X, f.X) << f.Id;
        EXPECT_EQ(info.Y, 432) << f.Id;
        EXPECT_EQ(info.Width, f.Width) << f.Id;
        EXPECT_EQ(info.Height, 20) << f.Id;
        EXPECT_TRUE(info.Sunken) << f.Id;
    }
    EXPECT_FALSE(driver::MenuItemGreyed(26)) << "Start Conversion";
    for (std::int64_t item = 1000; item <= 1007; ++item) EXPECT_FALSE(driver::MenuItemGreyed(item)) << item;
    // Exactly one open dialog was shown. It offers all files, so which endings are taken is
    // decided after the choice.
    const auto opened = ShownOf("open");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].Title, "LOAD Image");
    EXPECT_EQ(opened[0].Text, "All files (*.*)|*.*");
}

// Item 23 starts checked, and choosing it once clears the mark. From then on every picture, larger
// or smaller, gets the full 512x384 working size.
TEST_F(LoadImageCommand, WithoutAspectRatioEveryPictureIsStretchedToTheWholeArea) {
    Choose(23);
    ASSERT_FALSE(driver::MenuItemChecked(23));
    WritePicture(P("wide.png"), fixtures::SmoothPicture(1920, 1080));
    LoadImage(P("wide.png"));
    EXPECT_EQ(Control(199).Text, " O/R:  1920x1080 / 512x384");
    ExpectShownAt(512, 384);

    WritePicture(P("small.bmp"), fixtures::SmoothPicture(100, 100), ImageFormatBmp);
    LoadImage(P("small.bmp"));
    EXPECT_EQ(Control(199).Text, " O/R:  100x100 / 512x384") << "a small picture is enlarged";
    ExpectShownAt(512, 384);
}

// A 512x384 noisy picture already has the working size, so the held pixels must equal the file's
// pixels exactly; any resampling would change the noise.
TEST_F(LoadImageCommand, APictureThatFitsIsNotResampled) {
    const Picture noisy = fixtures::NoisyPicture(512, 384, 7);
    WritePicture(P("exact.png"), noisy);
    LoadImage(P("exact.png"));
    EXPECT_EQ(SourcePixels(), noisy.Pixels);
}

// 9996 is the placeholder and 9997 a load button. AnswerNextFileDialog queues the name that the
// next open dialog returns, and the click is handled in the following pass.
TEST_F(LoadImageCommand, TheButtonsAndThePlaceholderLoadToo) {
    WritePicture(P("one.png"), fixtures::SmoothPicture(40, 30));
    WritePicture(P("two.png"), fixtures::SmoothPicture(50, 20));
    driver::AnswerNextFileDialog(P("one.png"));
    driver::ClickControl(9996);
    RunPasses();
    EXPECT_EQ(State.FileWidth, 40);
    driver::AnswerNextFileDialog(P("two.png"));
    driver::ClickControl(9997);
    RunPasses();
    EXPECT_EQ(State.FileWidth, 50);
    EXPECT_EQ(State.FileHeight, 20);
}

// A 300x200 picture is loaded and an 8x8 converted picture is in place. Each rejected name still
// becomes LastFilePath and raises one notice listing every accepted ending and the name. The
// picture, the size field, the view width (300+4=304) and the converted image all stay as they
// were.
TEST_F(LoadImageCommand, CancelAndRejectedNamesKeepTheLoadedPicture) {
    WritePicture(P("kept.png"), fixtures::NoisyPicture(300, 200, 3));
    LoadImage(P("kept.png"));
    const std::vector<std::uint32_t> kept = SourcePixels();
    const std::string sizeField = Control(199).Text;
    PretendConverted(fixtures::SolidPicture(8, 8, 0x00FF00));

    // A perfectly good picture under a name Mosswick does not open is never read.
    for (const char* name : {"other.Png", "other.gif", "other.Jpg", "other.txt", "png"}) {
        SCOPED_TRACE(name);
        driver::ClearShownDialogs();
        WritePicture(P(name), fixtures::NoisyPicture(64, 64, 9));
        LoadImage(P(name));
        EXPECT_EQ(State.LastFilePath, P(name));
        const auto notices = Notices();
        ASSERT_EQ(notices.size(), 1u);
        for (const char* ending : {".png", ".PNG", ".jpg", ".JPG", ".jpeg", ".JPEG", ".bmp", ".BMP"}) {
            EXPECT_NE(notices[0].Text.find(ending), std::string::npos) << ending;
        }
        EXPECT_NE(notices[0].Text.find(name), std::string::npos);
    }

    driver::ClearShownDialogs();
    // An empty name stands for a cancelled dialog. It clears LastFilePath and shows nothing.
    LoadImage("");  // cancel
    EXPECT_TRUE(State.LastFilePath.empty());
    EXPECT_TRUE(Notices().empty()) << "a cancel says nothing";

    EXPECT_EQ(State.ImageLoaded, 1);
    EXPECT_EQ(State.FileWidth, 300);
    EXPECT_EQ(State.FileHeight, 200);
    EXPECT_EQ(State.WorkingWidth, 300);
    EXPECT_EQ(State.WorkingHeight, 200);
    EXPECT_EQ(SourcePixels(), kept);
    EXPECT_EQ(Control(199).Text, sizeField);
    EXPECT_EQ(Control(1).Width, 304);
    RunPasses();
    EXPECT_FALSE(driver::MenuItemGreyed(26)) << "the kept picture can still be converted";
    // A load never touches the converted picture.
    EXPECT_EQ(State.ConvertedPresent, 1);
    EXPECT_EQ(QueryImageWidth(2), 8);
}

// A cancel with nothing loaded creates no image 1, keeps the placeholder shown and leaves Start
// Conversion greyed.
TEST_F(LoadImageCommand, ACancelBeforeAnyLoadLeavesNothingLoaded) {
    LoadImage("");
    RunPasses();
    EXPECT_EQ(State.ImageLoaded, 0);
    EXPECT_FALSE(ImageExists(1));
    EXPECT_TRUE(Shown(9996));
    EXPECT_TRUE(driver::MenuItemGreyed(26));
}

}  // namespace
