// The main window as built at start and rebuilt from the state.
#include "shell_fixture.h"

namespace {

using driver::ControlKind;

// One expected control of the effect row, checked field by field in the first-build test; an
// ImageId of -1 skips only the image comparison at the loop's check, while kind, place and
// visibility are still compared.
struct ExpectedControl {
    std::int64_t Id;
    ControlKind Kind;
    std::int64_t X, Y;
    std::int64_t ImageId;  // -1: not checked
};

// Effect icons, check boxes and the not-set markers of a first build.
const ExpectedControl kEffectRow[] = {
    {7777, ControlKind::ImageView, 528, 409, 2006}, {7778, ControlKind::ImageView, 554, 410, 2005},
    {7779, ControlKind::ImageView, 579, 410, 2007}, {7780, ControlKind::ImageView, 605, 410, 2008},
    {7781, ControlKind::ImageView, 629, 410, 2009}, {7782, ControlKind::ImageView, 654, 410, 2010},
    {7783, ControlKind::ImageView, 705, 410, 2013}, {7784, ControlKind::ImageView, 730, 410, 2012},
    {7785, ControlKind::ImageView, 755, 410, 2020}, {7786, ControlKind::ImageView, 679, 410, 2021},
    {7787, ControlKind::ImageView, 779, 410, 2035}, {7788, ControlKind::ImageView, 804, 410, 2036},
    {5666, ControlKind::CheckBox, 530, 390, -1},    {5667, ControlKind::CheckBox, 555, 390, -1},
    {5668, ControlKind::CheckBox, 580, 390, -1},    {5669, ControlKind::CheckBox, 605, 390, -1},
    {5670, ControlKind::CheckBox, 630, 390, -1},    {5671, ControlKind::CheckBox, 655, 390, -1},
    {5675, ControlKind::CheckBox, 680, 390, -1},    {5676, ControlKind::CheckBox, 805, 390, -1},
    {7789, ControlKind::ImageView, 704, 390, 2037}, {7790, ControlKind::ImageView, 729, 390, 2037},
    {7791, ControlKind::ImageView, 754, 390, 2037}, {7792, ControlKind::ImageView, 779, 390, 2037},
};

// At the fixture's start, before any pass of the loop has stored the window's place, the title
// carries the " (x64)" suffix. After RunPasses has stored a place, a rebuild shows the title
// without it, and storing -1 again brings the suffix back.
TEST_F(ShellTest, FirstBuildShowsTitleMarksAndPlaceholders) {
    EXPECT_EQ(driver::WindowTitle(0), " Mosswick 3.0  (x64)");
    EXPECT_EQ(driver::OpenWindows(), std::vector<std::int64_t>{0});

    EXPECT_EQ(CheckedPaletteItems(), std::vector<std::int64_t>{3});
    // The selector groups map a value onto one item of their range: SwapMode 1 checks 104 here,
    // and SwapMode 3 checks 106 in the selector test, so the item is 103 plus the mode; GridMode
    // and CorruptionLevel map onto 400 plus the value and 1008 plus the value in the same way.
    EXPECT_EQ(CheckedAmong(407, 410), std::vector<std::int64_t>{407});
    EXPECT_TRUE(driver::MenuItemChecked(23));
    EXPECT_TRUE(driver::MenuItemChecked(24));
    EXPECT_FALSE(driver::MenuItemChecked(25));
    EXPECT_FALSE(driver::MenuItemChecked(103));
    EXPECT_EQ(CheckedAmong(104, 109), std::vector<std::int64_t>{104});
    EXPECT_EQ(CheckedAmong(401, 406), std::vector<std::int64_t>{401});
    EXPECT_EQ(CheckedAmong(1008, 1012), std::vector<std::int64_t>{1008});
    // Plain commands carry no mark, and a build greys nothing.
    for (std::int64_t item : {1, 2, 16, 17, 22, 26, 27, 28, 100, 101, 102, 1000, 1007}) {
        EXPECT_FALSE(driver::MenuItemChecked(item)) << item;
        EXPECT_FALSE(driver::MenuItemGreyed(item)) << item;
    }

    // Control 200 is the path field, a sunken empty label spanning 1026 pixels at y 432 below the
    // two picture areas.
    const driver::ControlInfo path = driver::Control(200);
    EXPECT_EQ(path.Kind, ControlKind::TextLabel);
    EXPECT_TRUE(path.Sunken);
    EXPECT_EQ(path.Text, "");
    EXPECT_EQ(path.X, 0);
    EXPECT_EQ(path.Y, 432);
    EXPECT_EQ(path.Width, 1026);
    EXPECT_EQ(path.Height, 20);

    struct Button {
        std::int64_t Id, X, Y, W, H;
        const char* Text;
    };
    // The three push buttons are checked for kind, caption and exact rectangle; a wrong id shows
    // up in the kind check through the streamed id.
    for (const Button& b : {Button{9999, 306, 405, 208, 21, "START CONVERSION"},
                            Button{9997, 836, 405, 86, 21, "LOAD IMAGE"},
                            Button{9998, 933, 405, 86, 21, "SAVE IMAGE"}}) {
        const driver::ControlInfo info = driver::Control(b.Id);
        EXPECT_EQ(info.Kind, ControlKind::PushButton) << b.Id;
        EXPECT_EQ(info.Text, b.Text);
        EXPECT_EQ(info.X, b.X);
        EXPECT_EQ(info.Y, b.Y);
        EXPECT_EQ(info.Width, b.W);
        EXPECT_EQ(info.Height, b.H);
    }

    // Before a picture is accepted, the converted side shows placeholder image 2017 in a sunken
    // view at x 512, and the source side shows image 2018 as an image button at the origin.
    // Controls 1 and 2, the picture views, do not exist yet.
    const driver::ControlInfo converted = driver::Control(9995);
    EXPECT_EQ(converted.Kind, ControlKind::ImageView);
    EXPECT_EQ(converted.ImageId, 2017);
    EXPECT_TRUE(converted.Sunken);
    EXPECT_EQ(converted.X, 512);
    EXPECT_EQ(converted.Y, 0);
    const driver::ControlInfo load = driver::Control(9996);
    EXPECT_EQ(load.Kind, ControlKind::ImageButton);
    EXPECT_EQ(load.ImageId, 2018);
    EXPECT_EQ(load.X, 0);
    EXPECT_EQ(load.Y, 0);
    EXPECT_EQ(driver::Control(1).Kind, ControlKind::None);
    EXPECT_EQ(driver::Control(2).Kind, ControlKind::None);

    // Every effect-row control must be visible at its listed place. Check boxes must also be
    // unchecked, without a caption, and 17 by 17.
    for (const ExpectedControl& c : kEffectRow) {
        const driver::ControlInfo info = driver::Control(c.Id);
        EXPECT_EQ(info.Kind, c.Kind) << c.Id;
        EXPECT_EQ(info.X, c.X) << c.Id;
        EXPECT_EQ(info.Y, c.Y) << c.Id;
        EXPECT_FALSE(info.Hidden) << c.Id;
        if (c.ImageId >= 0) {
            EXPECT_EQ(info.ImageId, c.ImageId) << c.Id;
        }
        if (c.Kind == ControlKind::CheckBox) {
            EXPECT_EQ(info.Value, 0) << c.Id;
            EXPECT_EQ(info.Text, "") << c.Id;
            EXPECT_EQ(info.Width, 17);
            EXPECT_EQ(info.Height, 17);
        }
    }
    // The four set markers appear only when a selector has a value. The selector test pairs each
    // of them with an unset marker from 7789 to 7792, which it replaces.
    for (std::int64_t setMarker : {5672, 5673, 5674, 5775}) {
        EXPECT_EQ(driver::Control(setMarker).Kind, ControlKind::None) << setMarker;
    }
    // No status fields, panels or strips yet.
    for (std::int64_t absent : {198, 199, 100, 203, 502, 509, 4003}) {
        EXPECT_EQ(driver::Control(absent).Kind, ControlKind::None) << absent;
    }
}

// After start-up, Contrast and Light sit at 38 and the four other levels at 1, with no palette
// loaded and no native size.
TEST_F(ShellTest, StartupStateBeforeAnyConversion) {
    EXPECT_EQ(State.PaletteCount, 0);
    EXPECT_TRUE(State.PaletteTitle.empty());
    EXPECT_EQ(State.NativeWidth, 0);
    EXPECT_EQ(State.NativeHeight, 0);
    EXPECT_EQ(State.ContrastLevel, 38);
    EXPECT_EQ(State.LightLevel, 38);
    for (Int level : {State.DitheringLevel, State.DarkDifferenceLevel, State.RgbEquivalentsLevel,
                      State.PenaltySaturationLevel}) {
        EXPECT_EQ(level, 1);
    }
    // The 44 interface images exist at their sizes.
    for (std::int64_t image = 2000; image <= 2043; ++image) {
        ASSERT_TRUE(ImageExists(image)) << image;
        std::int64_t w = 16, h = 16;
        if (image == 2014) w = h = 64;
        if (image == 2017 || image == 2018) w = 512, h = 384;
        if (image == 2019) w = h = 14;
        EXPECT_EQ(QueryImageWidth(image), w) << image;
        EXPECT_EQ(QueryImageHeight(image), h) << image;
    }
}

// A pass of the loop replaces the -1 start-up position with the real one. A rebuild must then
// place the window exactly there, so a second pass stores the same values.
TEST_F(ShellTest, LoopStoresGeometryThatARebuildReproduces) {
    RunPasses();
    EXPECT_NE(State.MainWindowX, -1);
    EXPECT_EQ(State.MainWindowWidth, 1027);
    EXPECT_EQ(State.MainWindowHeight, 515);
    const Int x = State.MainWindowX, y = State.MainWindowY;

    BuildMainWindow();
    EXPECT_EQ(driver::WindowTitle(0), " Mosswick 3.0");
    RunPasses();
    EXPECT_EQ(State.MainWindowX, x);
    EXPECT_EQ(State.MainWindowY, y);
    EXPECT_EQ(State.MainWindowWidth, 1027);
    EXPECT_EQ(State.MainWindowHeight, 515);
}

// Resetting the stored place to -1 makes the next build behave like the first one, which the title
// suffix shows.
TEST_F(ShellTest, WindowStoredAtMinusOneIsCentredWithFirstTitle) {
    RunPasses();
    State.MainWindowX = -1;
    State.MainWindowY = -1;
    BuildMainWindow();
    EXPECT_EQ(driver::WindowTitle(0), " Mosswick 3.0  (x64)");
}

// With ImageLoaded at 1 and images 1 and 2 present, the views show those images directly, and both
// placeholders 9995 and 9996 are removed.
TEST_F(ShellTest, RebuildWithPictureShowsBothViews) {
    EXPECT_TRUE(CreateBlankImage(1, 300, 200));
    EXPECT_TRUE(CreateBlankImage(2, 300, 200));
    State.ImageLoaded = 1;
    State.WorkingWidth = 300;
    State.WorkingHeight = 200;
    RunPasses();
    BuildMainWindow();

    const driver::ControlInfo source = driver::Control(1);
    EXPECT_EQ(source.Kind, ControlKind::ImageView);
    EXPECT_EQ(source.ImageId, 1);
    EXPECT_TRUE(source.Sunken);
    EXPECT_EQ(source.X, 0);
    EXPECT_EQ(source.Y, 0);
    const driver::ControlInfo converted = driver::Control(2);
    EXPECT_EQ(converted.Kind, ControlKind::ImageView);
    EXPECT_EQ(converted.ImageId, 2);
    EXPECT_EQ(converted.X, 512);
    EXPECT_EQ(driver::Control(9995).Kind, ControlKind::None);
    EXPECT_EQ(driver::Control(9996).Kind, ControlKind::None);
}

// ImageLoaded alone decides: even with converted image 2 present, a value of 0 keeps both
// placeholders and creates neither view.
TEST_F(ShellTest, RebuildWithoutAcceptedPictureShowsPlaceholdersEvenWithConvertedImage) {
    EXPECT_TRUE(CreateBlankImage(2, 300, 200));
    State.ImageLoaded = 0;
    BuildMainWindow();
    EXPECT_EQ(driver::Control(2).Kind, ControlKind::None);
    EXPECT_EQ(driver::Control(1).Kind, ControlKind::None);
    EXPECT_EQ(driver::Control(9995).ImageId, 2017);
    EXPECT_EQ(driver::Control(9996).ImageId, 2018);
}

TEST_F(ShellTest, BuildDrawsMarksAndMarkersFromSelectors) {
    State.SwapMode = 3;
    State.GridMode = 6;
    State.PixelColorMode = 4;
    State.CorruptionLevel = 2;
    State.AspectRatioOff = 1;
    State.ResolutionOriginal = 1;
    BuildMainWindow();

    EXPECT_EQ(CheckedAmong(104, 109), std::vector<std::int64_t>{106});
    EXPECT_EQ(CheckedAmong(401, 406), std::vector<std::int64_t>{406});
    EXPECT_EQ(CheckedAmong(407, 410), std::vector<std::int64_t>{410});
    EXPECT_EQ(CheckedAmong(1008, 1012), std::vector<std::int64_t>{1010});
    // Set marks a set marker and Unset the unset marker it replaces; whenever the set one shows
    // image 2019, the unset one must not exist.
    struct Pair {
        std::int64_t Set, Unset;
    };
    for (const Pair& p : {Pair{5672, 7789}, Pair{5673, 7790}, Pair{5674, 7791}, Pair{5775, 7792}}) {
        EXPECT_EQ(driver::Control(p.Set).ImageId, 2019) << p.Set;
        EXPECT_EQ(driver::Control(p.Unset).Kind, ControlKind::None) << p.Unset;
    }
    // The 14 by 14 marker sits one pixel right of and below the 16 by 16 unset marker at 779, 390,
    // so both are centred on the same spot.
    EXPECT_EQ(driver::Control(5775).X, 780);
    EXPECT_EQ(driver::Control(5775).Y, 391);
}

// Values past either end of a group's range (SwapMode 7, GridMode 0, CorruptionLevel 5) map onto
// no item, so nothing in that group is checked.
TEST_F(ShellTest, SelectorOutsideItsRangeChecksNothingInItsGroup) {
    State.SwapMode = 7;
    State.GridMode = 0;
    State.CorruptionLevel = 5;
    BuildMainWindow();
    EXPECT_TRUE(CheckedAmong(104, 109).empty());
    EXPECT_TRUE(CheckedAmong(401, 406).empty());
    EXPECT_TRUE(CheckedAmong(1008, 1012).empty());
}

// With the restore flag on, a build checks only the boxes whose state bytes are 1, here 5675 and
// 5676. It queues no events, so no toggle handler runs, and the flag is consumed while the bytes
// stay as they were.
TEST_F(ShellTest, RestoreChecksExactlyTheBoxesWhoseBytesAreSetWithoutCallbacks) {
    State.RestoreCheckBoxes = 1;
    State.DominantColorBox = 1;
    State.ProximityBox = 1;
    BuildMainWindow();
    for (const EffectEntry& entry : EffectTable()) {
        const bool expected = entry.CheckBox == 5675 || entry.CheckBox == 5676;
        EXPECT_EQ(driver::Control(entry.CheckBox).Value, expected ? 1 : 0) << entry.CheckBox;
    }
    EXPECT_EQ(State.RestoreCheckBoxes, 0);
    EXPECT_EQ(driver::PendingEvents(), 0u);
    EXPECT_EQ(State.DominantColorBox, 1);
    EXPECT_EQ(State.ProximityBox, 1);
}

// With no box byte set, the flag stays 1 across the build. It is consumed only by the later build
// that finds LightBox set and checks box 5671.
TEST_F(ShellTest, RestoreWaitsForABuildThatFindsACheckedBox) {
    State.RestoreCheckBoxes = 1;
    BuildMainWindow();
    EXPECT_EQ(State.RestoreCheckBoxes, 1);
    State.LightBox = 1;
    BuildMainWindow();
    EXPECT_EQ(driver::Control(5671).Value, 1);
    EXPECT_EQ(State.RestoreCheckBoxes, 0);
}

// A box created by a rebuild must still be connected: its toggle writes PenaltySaturationBox, and
// the following passes turn on PenaltySaturationOn.
TEST_F(ShellTest, RebuiltBoxesStillReportToTheirBytes) {
    BuildMainWindow();
    driver::ToggleCheckBox(5670);
    RunPasses();
    EXPECT_EQ(State.PenaltySaturationBox, 1);
    EXPECT_EQ(State.PenaltySaturationOn, 1);
}

}  // namespace

namespace {

// Every view of the main window takes on the size of its picture, 4 more each way with the
// sunken border; the image button keeps its own size.
TEST_F(ShellTest, ViewsOfTheMainWindowTakeTheSizesOfTheirPictures) {
    // Each view is 4 pixels wider and taller than its image because of the sunken border: image
    // 2017 at 512 by 384 gives 516 by 388 for 9995. The image button 9996 keeps 512 as its width.
    struct Size {
        std::int64_t Id, W, H;
    };
    for (const Size& s : {Size{9995, 516, 388}, Size{9996, 512, 388}, Size{7777, 16, 16}, Size{7788, 16, 16},
                          Size{7789, 16, 16}, Size{7792, 16, 16}}) {
        EXPECT_EQ(driver::Control(s.Id).Width, s.W) << s.Id;
        EXPECT_EQ(driver::Control(s.Id).Height, s.H) << s.Id;
    }
    EXPECT_TRUE(CreateBlankImage(1, 300, 200));
    EXPECT_TRUE(CreateBlankImage(2, 256, 192));  // a converted picture fitted by "Not Extend"
    State.ImageLoaded = 1;
    State.WorkingWidth = 300;
    State.WorkingHeight = 200;
    State.PixelColorMode = 2;
    BuildMainWindow();
    // A 300 by 200 source gives 304 by 204, and a 256 by 192 converted picture gives 260 by 196.
    EXPECT_EQ(driver::Control(1).Width, 304);
    EXPECT_EQ(driver::Control(1).Height, 204);
    EXPECT_EQ(driver::Control(2).Width, 260);
    EXPECT_EQ(driver::Control(2).Height, 196);
    // The set marker shows the 14 by 14 check mark at 780, 391, above the Pixel Color icon.
    const driver::ControlInfo marker = driver::Control(5775);
    // The set marker has no border, so it is exactly the 14 by 14 size of image 2019.
    EXPECT_EQ(marker.ImageId, 2019);
    EXPECT_FALSE(marker.Sunken);
    EXPECT_EQ(marker.Width, 14);
    EXPECT_EQ(marker.Height, 14);
    EXPECT_EQ(driver::Control(7792).Kind, ControlKind::None);
}

}  // namespace
