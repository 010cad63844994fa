// The main window: its menu bar with every item, the picture views or their placeholders,
// the buttons, the row of effect icons, check boxes and state markers.
#include <array>
#include <cstdint>
#include <span>

#include "app/commands.h"
#include "app/effects.h"
#include "app/ids.h"
#include "app/main_window.h"
#include "app/shell.h"
#include "window/gui.h"
#include "pictures/picture.h"
#include "state/state.h"

using namespace ids;

namespace {

// Operations of a flat menu table. Title starts a new menu on the bar, Item and Separator add to
// the current menu or submenu, Submenu opens a nested level and End closes the most recent one.
// Each Submenu needs its own End later in the table, or the entries that follow land at the wrong
// depth.
enum class Op : std::uint8_t { Title, Item, Separator, Submenu, End };

struct MenuEntry {
    Op Kind;
    // The number an item reports when chosen; the builders set it to 0 for every kind but Item.
    Int Id;
    const char* Label;
    Int Icon;  // interface image, -1 for none
};

constexpr MenuEntry T(const char* label) { return {Op::Title, 0, label, -1}; }
constexpr MenuEntry I(Int id, const char* label, Int icon = -1) { return {Op::Item, id, label, icon}; }
constexpr MenuEntry Sep() { return {Op::Separator, 0, nullptr, -1}; }
constexpr MenuEntry Sub(const char* label, Int icon = -1) { return {Op::Submenu, 0, label, icon}; }
constexpr MenuEntry End() { return {Op::End, 0, nullptr, -1}; }

// " File " and " Convert to... ".
constexpr MenuEntry kFileAndPalettes[] = {
    T(" File "),
    I(kLoadImageItem, "Load Image ", kLoadImageIcon),
    I(kSaveConvertedImageItem, "Save Converted Image ", kSaveImageIcon),
    Sep(),
    I(kLoadPaletteItem, "Load Palette ", kPaletteFileIcon),
    I(kSavePaletteItem, "Save Current Palette ", kSavePaletteIcon),
    Sep(),
    I(kQuitItem, "Quit ", kQuitIcon),

    T(" Convert to... "),
    Sub("Random...", kRandomIcon),
    Sub("Colors...", kRandomColorsIcon),
    I(254, "5 colors"), I(255, "8 colors"), I(256, "10 colors"), I(51, "16 colors"), I(52, "27 colors"),
    I(64, "32 colors"), I(53, "51 colors"), I(54, "64 colors"), I(55, "128 colors"), I(257, "192 colors"),
    I(56, "256 colors"), I(57, "512 colors"),
    End(),
    Sub("Monochromatic...", kRandomMonoIcon),
    I(258, "5 mono"), I(259, "8 mono"), I(260, "10 mono"), I(66, "16 mono"), I(67, "27 mono"), I(68, "32 mono"),
    I(69, "51 mono"), I(70, "64 mono"), I(71, "128 mono"), I(261, "192 mono"), I(72, "256 mono"), I(73, "512 mono"),
    End(),
    Sub("Black-and-White...", kRandomGreysIcon),
    I(262, "5 B/W"), I(263, "8 B/W"), I(264, "10 B/W"), I(75, "16 B/W"), I(265, "27 B/W"), I(76, "32 B/W"),
    I(266, "51 B/W"), I(77, "64 B/W"), I(78, "128 B/W"), I(267, "192 B/W"), I(79, "256 B/W"), I(80, "512 B/W"),
    End(),
    End(),
    Sub("Games, apps...", kGamesIcon),
    I(49, "Monkey Island 2 (Amiga) (256)"),
    I(58, "Settlers 2 (Amiga) (192)"),
    I(59, "Quake 2 (PC) (256)"),
    I(60, "Super Mario Bros. (NES) (20)"),
    I(61, "Pac-Man (Atari) (10)"),
    I(82, "Silkworm (Amiga) (20)"),
    I(83, "Ninja Warriors (Atari ST) (32)"),
    I(85, "Omnicron Conspiracy (DOS) (16)"),
    I(86, "Cartooners (DOS) (16)"),
    I(87, "Gods (DOS) (15)"),
    I(88, "Doom (PC) (256)"),
    I(89, "Wolfenstein (PC) (256)"),
    Sep(),
    I(50, "Deluxe Paint 4 (Amiga) (256)"),
    I(62, "AMOS (Amiga) (29)"),
    End(),
    I(kCustomPaletteItem, "Custom palette", kPaletteFileIcon),
    Sep(),
    Sub("8-bit", kEightBitIcon),
    I(3, "Commodore VIC-20 (16)"),
    I(5, "Atari XE/XL (256)"),
    I(6, "Spec256 Emulator (256)"),
    Sub("Sam Coupé..."),
    I(7, "Sam Coupé (full) (128)"), I(201, "Sam Coupé Mode 3 (4/128)"), I(200, "Sam Coupé Mode 4 (16/128)"),
    End(),
    I(8, "Commodore 64/128 (16)"),
    I(9, "Commodore C-16 & Plus/4 (121)"),
    I(10, "Apple II 1977 (15)"),
    I(11, "Sharp MZ-800 (16)"),
    I(13, "ZX Spectrum (16)"),
    Sub("Amstrad CPC..."),
    I(14, "Amstrad CPC (full) (27)"), I(242, "Amstrad CPC Mode 0 (16/27)"), I(243, "Amstrad CPC Mode 1 (4/27)"),
    I(244, "Amstrad CPC Mode 2 (2/27)"),
    End(),
    I(43, "BBC Micro (16)"),
    I(48, "Thomson Computers (16)"),
    I(12, "MSX Original (15)"),
    Sub("MSX2..."),
    I(74, "MSX2 (256)"), I(245, "MSX2 Mode 5 (16/512)"), I(246, "MSX2 Mode 6 (4/512)"), I(247, "MSX2 Mode 7 (16/512)"),
    End(),
    I(81, "Mattel Aquarius (16)"),
    End(),
    Sep(),
    Sub("16-bit and others", kSixteenBitIcon),
    Sub("Amiga..."),
    I(15, "Amiga 500 ECS Super-HiRes(64/4096) aprox."), I(232, "Amiga 1200 AGA (256/16777216) aprox."),
    End(),
    Sub("Atari ST..."),
    I(203, "Atari ST (full) (512)"), I(4, "Atari ST Low (16/512)"), I(202, "Atari ST Medium (4/512)"),
    End(),
    I(42, "Acorn Archimedes RISC OS (16)"),
    I(44, "IBM CGA (NTSC) (16)"),
    I(84, "IBM EGA (16/64)"),
    I(98, "IBM VGA (256)"),
    I(41, "Apple Macintosh II 1987 (16)"),
    I(230, "iOS 7 icons (46)"),
    End(),
    Sep(),
    Sub("Consoles", kConsolesIcon),
    I(47, "Sega Master System (64)"), I(46, "Nintendo Entertainment System (54)"), I(45, "Intellivision (16)"),
    I(63, "Game Boy (16)"), I(40, "Atari 2600 (NTSC) (128)"),
    End(),
    Sep(),
    Sub("X-bit RGB", kRgbBitsIcon),
    Sub("8 bit (3-3-2)"),
    I(248, "standard"), I(346, "compensated"),
    End(),
    I(249, "12 bit (4-4-4)"),
    I(250, "15 bit (5-5-5)"),
    I(251, "16 bit (5-6-5)"),
    End(),
    Sep(),
    Sub("Movies", kMoviesIcon),
    Sub("Before millennium", kBeforeMillenniumIcon),
    I(91, "Annie Hall 1977 (378)"),
    I(206, "Schindler's List 1993 (378)"),
    I(207, "E.T.The Extra-Terrestrial 1982 (378)"),
    I(208, "Jurrasic Park 1993 (378)"),
    I(209, "Pulp Fiction 1994 (378)"),
    I(211, "One Flew Over the Cuckoo's Nest 1975 (378)"),
    I(212, "Once Upon a Time in the West 1968 (378)"),
    I(213, "The Shawshank Redemption 1994 (378)"),
    I(214, "American Beauty 1999 (378)"),
    I(216, "The Godfather 1972 (378)"),
    I(220, "Jaws 1975 (378)"),
    I(227, "Ghostbusters 1984 (378)"),
    I(228, "Raiders of the Lost Ark 1981 (378)"),
    I(215, "Gladiator 2000 (378)"),
    End(),
    Sep(),
    Sub("After millennium", kAfterMillenniumIcon),
    I(210, "Amelie from Montmartre 2001 (378)"),
    I(217, "Kill Bill 2003 (378)"),
    I(218, "The Wolf of Wall Street 2013 (378)"),
    I(219, "Inception 2010 (378)"),
    I(234, "The Aviator 2004 (378)"),
    I(235, "Finding Nemo 2003 (378)"),
    I(236, "Gravity 2013 (378)"),
    I(237, "Swept Away 2002 (378)"),
    I(238, "Black Hawk Down 2001 (378)"),
    I(239, "Django Unchained 2012 (378)"),
    I(240, "The Dark Knight 2008 (378)"),
    I(241, "American Hustle 2013 (378)"),
    I(233, "V peřině 2011 (256)"),
    End(),
    End(),
    Sub("Serials", kSerialsIcon),
    I(221, "Lost 2004 (378)"),
    I(222, "The Simpsons 1989 (378)"),
    I(223, "Baywatch 1989 (378)"),
    I(224, "Beverly Hills 90210 1990 (378)"),
    I(225, "Desperate Housewives 2004 (378)"),
    I(226, "Knight Rider 1982 (378)"),
    End(),
    Sep(),
    Sub("Art", kArtIcon),
    Sub("Da Vinci..."),
    I(280, "Mona Lisa 1503 (39)"),
    I(281, "The Last Supper 1498 (62)"),
    I(288, "Portrait of a Musician 1490 (45)"),
    I(289, "Madonna Litta 1491 (59)"),
    I(290, "Battle of Anghiari 1505 (50)"),
    I(291, "Leda 1515 (52)"),
    I(292, "Virgin of the Rocks 1486 (52)"),
    End(),
    Sub("Rembrandt"),
    I(268, "Self-Portrait 1658 (26)"),
    I(282, "Tobit and Anna 1626 (59)"),
    I(283, "Philosopher Reading 1631 (46)"),
    I(284, "Lucretia 1664 (40)"),
    I(285, "Portrait of Titus 1663 (46)"),
    I(286, "Danae 1636 (51)"),
    I(287, "Paysage D'Orage 1638 (49)"),
    End(),
    Sub("Rubens"),
    I(269, "Immaculate Conception 1628 (56)"),
    I(293, "The Head of Medusa 1617 (61)"),
    I(294, "The Abduction of Ganymede 1612 (81)"),
    I(295, "Prometheus Bound 1611 (72)"),
    I(296, "The Rape of Europa 1630 (88)"),
    I(297, "The Capture of Juliers 1625 (78)"),
    I(298, "Garden of Love 1633 (74)"),
    End(),
    Sub("Caravaggio"),
    I(270, "Basket of Fruit 1597 (61)"),
    I(299, "Jupiter, Neptun and Pluto 1600 (42)"),
    I(300, "View of the Chapel 1601 (82)"),
    I(301, "Supper at Emmaus 1602 (64)"),
    I(302, "Adoration of the Shepherds 1609 (37)"),
    I(303, "Portrait of a Maltese Knight 1608 (38)"),
    I(304, "Rest on Flight to Egypt 1597 (72)"),
    End(),
    Sub("Picasso"),
    I(271, "Lola 1899 (70)"),
    I(305, "Sleeping Peasants 1919 (115)"),
    I(306, "A Woman in Tears 1937 (101)"),
    I(307, "Jacqueline with Flowers 1954 (109)"),
    I(308, "Crucifixion 1930 (123)"),
    I(309, "Woman With a Flower 1932 (116)"),
    I(310, "The Tragedy 1903 (73)"),
    End(),
    Sub("Renoir"),
    I(273, "Garden in Fontenay 1874 (89)"),
    I(311, "Two Sisters 1881 (86)"),
    I(312, "The Bathers 1919 (88)"),
    I(313, "Dance at Bougival 1883 (78)"),
    I(314, "The Umbrellas 1883 (79)"),
    I(315, "Odalisque 1870 (60)"),
    I(316, "Near the Lake 1880 (107)"),
    End(),
    Sub("Van Gogh"),
    I(274, "Vase with Fourteen Sunflowers 1888 (80)"),
    I(317, "Encampment of Gypsies with Caravans 1888 (84)"),
    I(318, "Olive Orchards: Bright Blue Sky 1889 (87)"),
    I(319, "Pink Peach Trees 1888 (88)"),
    I(320, "Orchard in Blossom with View of Arles 1889 (100)"),
    I(321, "The Church at Auvers 1890 (58)"),
    I(322, "Street in Saintes-Maries 1888 (91)"),
    End(),
    Sub("Monet"),
    I(275, "Garden at Sainte-Adresse 1867 (91)"),
    I(323, "Quai du Louvre, Paris 1867 (87)"),
    I(324, "Woman With a Parasol 1886 (92)"),
    I(325, "Train in the Snow at Argenteuil 1875 (54)"),
    I(326, "Wheat Field 1881 (87)"),
    I(327, "Still-Life with Melon 1872 (87)"),
    I(328, "Water Lilies 1916 (101)"),
    End(),
    Sub("Degas"),
    I(276, "Tired Dancer 1885 (52)"),
    I(329, "Sulking 1870 (76)"),
    I(330, "Race Horses 1873 (86)"),
    I(331, "At the Beach 1876 (47)"),
    I(332, "Edmond Duranty 1879 (75)"),
    I(333, "Race Horses 1873 (86)"),
    I(334, "The Parade 1868 (55)"),
    End(),
    Sub("Michelangelo"),
    I(277, "Creation of Adam 1510 (63)"),
    I(335, "The Conversion of Saul 1545 (80)"),
    I(336, "The ceiling, Cappella Sistina 1512 (66)"),
    I(337, "Ezekiel 1510 (68)"),
    I(338, "Last Judgment 1541 (75)"),
    I(339, "The Brazen Serpent 1511 (72)"),
    I(340, "Bronze nudes 1511 (52)"),
    End(),
    Sub("Tizian"),
    I(278, "Crucifixion 1558 (50)"),
    I(341, "Assumption of the Virgin 1518 (55)"),
    I(272, "Bacchanal of the Andrians 1524 (84)"),
    I(279, "Rustic Idyll 1508 (63)"),
    I(342, "Sacred And Profane Love 1514 (67)"),
    I(343, "Madonna and Child with Saints 1530 (75)"),
    I(344, "St Mark Enthroned with Saints 1510 (72)"),
    End(),
    End(),
    Sep(),
    Sub("Color Schemes", kColorSchemesIcon),
    I(90, "Victorian Elegant (20)"),
    I(92, "Vintage poster 1930's (18)"),
    I(93, "Vintage classic (27)"),
    I(94, "Gableknot (17)"),
    I(95, "Kodachrome vintage (33)"),
    I(96, "Spring late 1800's (19)"),
    I(97, "1960's Decorating Style (16)"),
    I(231, "Heritage Colors 1820-1920 (40)"),
    I(253, "Vintage Girl (5)"),
    I(229, "Dior spring/summer 2014 (10)"),
    End(),
    Sep(),
    Sub("Curious", kCuriousIcon),
    I(204, "Teletext 1976 (8)"),
    I(205, "BIOS (4)"),
    I(252, "Boredom (24)"),
    I(345, "Spectral colors (143)"),
    I(348, "Mars One (256)"),
    I(347, "Tallowmix (17)"),
    End(),
};

// Pixel Color items 407..410 must stay consecutive, because CheckGroupItem derives the checked one
// by offset from kPixelColorItems.First.
constexpr MenuEntry kEffectsMenu[] = {
    T(" Effects "),
    I(kDitheringItem, "Dithering ", kDitheringIcon),
    I(kContrastItem, "Contrast Priority ", kContrastIcon),
    I(kDarkDifferenceItem, "Dark Color Difference ", kDarkDifferenceIcon),
    I(kRgbEquivalentsItem, "RGB Equivalents ", kRgbEquivalentsIcon),
    I(kPenaltySaturationItem, "Penalty Saturation ", kPenaltySaturationIcon),
    I(kLightItem, "Light Setting ", kLightIcon),
    I(kDominantColorItem, "Dominant Color ", kDominantColorIcon),
    Sub("Pixel Color", kPixelColorIcon),
    I(407, "None"),
    Sep(),
    I(408, "Spacing 2"),
    I(409, "Spacing 3"),
    I(410, "Spacing 4"),
    End(),
    I(kProximityItem, "Proximity R-G-B", kProximityIcon),
    Sep(),
    I(kDefaultSettingsItem, "Default Settings ", kDefaultSettingsIcon),
};

// A single toggle item; BuildMainWindow decides whether it starts checked.
constexpr MenuEntry kAspectRatioMenu[] = {
    T(" AspectRatio "),
    I(kAspectRatioItem, "On  (before loading...)"),
};

// The three Resolution items act as one choice: BuildMainWindow checks one of them, the one found
// checked on the previous window, or Current.
constexpr MenuEntry kResolutionMenu[] = {
    T(" Resolution "),
    I(kResolutionCurrentItem, "Current "),
    Sub("Original"),
    I(kResolutionExtendItem, "Extend (authentic)"),
    I(kResolutionNotExtendItem, "Not Extend"),
    End(),
};

// Ids 104..109 in menu order match SwapMode 1..6, so item 104 + (mode - 1) is the one checked.
// Standard, id 104, is SwapMode 1.
constexpr MenuEntry kSwapMenu[] = {
    T(" Swap "),
    I(104, "Standard"),
    Sep(),
    I(105, "RGB > RBG"), I(106, "RGB > BGR"), I(107, "RGB > BRG"), I(108, "RGB > GRB"), I(109, "RGB > GBR"),
};

// The menu order differs from the id order: Mimic TV Screen is listed second but has id 406,
// GridMode 6. The check is derived from the id, so moving rows does not change which mode an item
// stands for.
constexpr MenuEntry kGridMenu[] = {
    T(" Grid "),
    I(401, "None"),
    Sep(),
    I(406, "Mimic TV Screen"),
    Sep(),
    I(402, "Grid 2"), I(403, "Grid 3"), I(404, "Grid 4"), I(405, "Grid 5"),
};

// Ids 1008..1012 stand for CorruptionLevel 0..4, with None as level 0.
constexpr MenuEntry kCorruptionMenu[] = {
    T(" Corruption "),
    I(1008, "None "),
    Sep(),
    I(1009, "Level 1 "), I(1010, "Level 2 "), I(1011, "Level 3 "), I(1012, "Level 4 "),
};

// The Analysis ids are not in menu order. The rows alone pair each id with its colour count, for
// example 1003 is the 256-colour analysis and 1002 the 256-colour conversion.
constexpr MenuEntry kAnalysisConversionAboutMenus[] = {
    T(" Analysis "),
    Sub("Start Analysis Only ", kAnalysisIcon),
    I(1000, "16 dominant colors ", kDominantCountIcon),
    I(1004, "64 dominant colors ", kDominantCountIcon),
    I(1006, "128 dominant colors ", kDominantCountIcon),
    I(1003, "256 dominant colors ", kDominantCountIcon),
    End(),
    Sub("Start Conversion to Dominant Colors ", kAnalysisIcon),
    I(1001, "16 dominant colors ", kDominantCountIcon),
    I(1005, "64 dominant colors ", kDominantCountIcon),
    I(1007, "128 dominant colors ", kDominantCountIcon),
    I(1002, "256 dominant colors ", kDominantCountIcon),
    End(),

    T(" Conversion "),
    I(kStartConversionItem, "Start Conversion ", kStartConversionIcon),

    T(" About "),
    I(kSpecificationsItem, "Specifications ", kSpecificationsIcon),
    I(kAuthorsItem, "Authors ", kAuthorsIcon),
};

// Replays a table into the menu bar under construction, making one GUI call per entry in table
// order. BuildMainWindow calls it only after CreateIconMenuBar and feeds several tables one after
// another; each table begins with a Title.
void AddMenuEntries(std::span<const MenuEntry> entries) {
    for (const MenuEntry& entry : entries) {
        switch (entry.Kind) {
            case Op::Title:
                AddMenuTitle(entry.Label);
                break;
            case Op::Item:
                // A negative icon, the builders' default of -1, gives a plain item.
                if (entry.Icon >= 0) {
                    AddIconMenuItem(entry.Id, entry.Label, entry.Icon);
                } else {
                    AddMenuItem(entry.Id, entry.Label);
                }
                break;
            case Op::Separator:
                AddMenuSeparator();
                break;
            case Op::Submenu:
                // Submenus follow the same rule: an icon of -1 gives a plain submenu.
                if (entry.Icon >= 0) {
                    BeginIconSubmenu(entry.Label, entry.Icon);
                } else {
                    BeginSubmenu(entry.Label);
                }
                break;
            case Op::End:
                EndSubmenu();
                break;
        }
    }
}

// Marks one item of a group, by a selector that counts from `first` for item `firstItem`.
void CheckGroupItem(Int selector, Int first, Int last, Int firstItem) {
    // For example, SwapMode 3 with first 1 and firstItem 104 checks 104 + 2 = 106, "RGB > BGR". A
    // selector outside first..last checks nothing, so the group is left unmarked.
    if (selector >= first && selector <= last) {
        SetMenuItemChecked(firstItem + (selector - first), true);
    }
}

// The place of one 16 by 16 effect icon and the interface image it shows.
struct IconPlace {
    Int Id, X, Y, Image;
};
// Listed in creation order, not from left to right: the Dominant Color icon at x 679 comes after
// the Swap icon at 755. Every icon sits at y 410 except Dithering, at 409.
constexpr IconPlace kEffectIcons[] = {
    {kDitheringIconView, 528, 409, kDitheringIcon},
    {kContrastIconView, 554, 410, kContrastIcon},
    {kDarkDifferenceIconView, 579, 410, kDarkDifferenceIcon},
    {kRgbEquivalentsIconView, 605, 410, kRgbEquivalentsIcon},
    {kPenaltySaturationIconView, 629, 410, kPenaltySaturationIcon},
    {kLightIconView, 654, 410, kLightIcon},
    {kAspectRatioIconView, 705, 410, kAspectRatioIcon},
    {kResolutionIconView, 730, 410, kResolutionIcon},
    {kSwapIconView, 755, 410, kSwapIcon},
    {kDominantColorIconView, 679, 410, kDominantColorIcon},
    {kPixelColorIconView, 779, 410, kPixelColorIcon},
    {kProximityIconView, 804, 410, kProximityIcon},
};

// One effect check box: the effect, whose control id comes from EffectOf, and the box's top-left
// corner.
struct BoxPlace {
    Effect Which;
    Int X, Y;
};
// Creation and binding order of the effect check boxes.
constexpr BoxPlace kCheckBoxes[] = {
    {Effect::Dithering, 530, 390},      {Effect::Contrast, 555, 390},  {Effect::DarkDifference, 580, 390},
    {Effect::RgbEquivalents, 605, 390}, {Effect::PenaltySaturation, 630, 390}, {Effect::Light, 655, 390},
    {Effect::DominantColor, 680, 390},  {Effect::Proximity, 805, 390},
};

// Whether the palette choice and Resolution marks of the previous build can be carried over.
bool MainWindowBuilt = false;

// Returns the id of the first checked item among PaletteItems(), or 0 when none is checked. It
// reads the menu of the window still shown, so BuildMainWindow calls it before the frame is
// created again.
Int CheckedPaletteItem() {
    for (const PaletteItem& item : PaletteItems()) {
        if (IsMenuItemChecked(item.Id)) {
            return item.Id;
        }
    }
    return 0;
}

// Same scan over the three Resolution items; returns 0 when none of them is checked.
std::int64_t CheckedResolutionItem() {
    for (std::int64_t item : {kResolutionCurrentItem, kResolutionExtendItem, kResolutionNotExtendItem}) {
        if (IsMenuItemChecked(item)) {
            return item;
        }
    }
    return 0;
}

}  // namespace

// After this call the next BuildMainWindow counts as a first build. It ignores the old menu,
// checks kStartPaletteItem and Current, and checks the AspectRatio item whatever the state.
void ForgetMainWindow() { MainWindowBuilt = false; }

const StateMarker& MarkerOf(MarkerSetting setting) {
    // Indexed by the enumerator's integer value, so the rows must follow the order of
    // MarkerSetting. Each row gives the set marker's id and corner, then the unset marker's, which
    // sits one pixel left and one pixel up.
    static const StateMarker markers[] = {
        {kAspectRatioSetMarker, 705, 391, kAspectRatioUnsetMarker, 704, 390},
        {kResolutionSetMarker, 730, 391, kResolutionUnsetMarker, 729, 390},
        {kSwapSetMarker, 755, 391, kSwapUnsetMarker, 754, 390},
        {kPixelColorSetMarker, 780, 391, kPixelColorUnsetMarker, 779, 390},
    };
    return markers[static_cast<int>(setting)];
}

// A marker counts as set while its setting differs from the default: AspectRatioOff nonzero,
// ResolutionOriginal nonzero, SwapMode other than 1 (Standard), or PixelColorMode other than 1
// (None).
bool IsMarkerSet(MarkerSetting setting) {
    switch (setting) {
        case MarkerSetting::AspectRatio: return State.AspectRatioOff != 0;
        case MarkerSetting::Resolution: return State.ResolutionOriginal != 0;
        case MarkerSetting::Swap: return State.SwapMode != 1;
        case MarkerSetting::PixelColor: return State.PixelColorMode != 1;
    }
    // Reached only for a value outside the four enumerators.
    return false;
}

// Builds the whole main window in a fixed order. It first reads the old menu, then creates the
// frame, the menu bar with its marks, the path field, the pictures or placeholders, the buttons,
// the icons and boxes, the markers and the callbacks. Restoring box states comes last, after each
// box has its callback.
void BuildMainWindow() {
    // What the previous window's menu carried, before the window goes.
    std::int64_t paletteItem = kStartPaletteItem;
    // The default Resolution mark, kept when nothing can be carried over.
    std::int64_t resolutionItem = kResolutionCurrentItem;
    // True only when a window was built since start or since ForgetMainWindow and its frame still
    // exists; only then is the old menu read.
    const bool rebuild = MainWindowBuilt && WindowFrameExists(kMainWindow);
    if (rebuild) {
        // An item of 0 means nothing was found checked, so the default stays.
        if (const Int item = CheckedPaletteItem(); item != 0) paletteItem = item;
        if (const Int item = CheckedResolutionItem(); item != 0) resolutionItem = item;
    }

    // 1. The window.
    if (State.MainWindowX == -1 && State.MainWindowY == -1) {
        // A position of -1, -1 means none is saved. The window is then centered and its title
        // carries "(x64)"; otherwise it opens at the saved corner with the shorter title.
        CreateWindowFrame(kMainWindow, 0, 0, State.MainWindowWidth, State.MainWindowHeight, " Mosswick 3.0  (x64)",
                          WindowCentered | WindowMinimizeBox);
    } else {
        CreateWindowFrame(kMainWindow, State.MainWindowX, State.MainWindowY, State.MainWindowWidth,
                          State.MainWindowHeight, " Mosswick 3.0", WindowMinimizeBox);
    }
    // Set right after creation, so the next build can read this window's menu.
    MainWindowBuilt = true;

    // 2.-6. The menu bar and its marks.
    CreateIconMenuBar(kMainMenuBar, kMainWindow);
    AddMenuEntries(kFileAndPalettes);
    // The palette mark is set right after its own table and before the Effects menu is added.
    SetMenuItemChecked(paletteItem, true);
    AddMenuEntries(kEffectsMenu);
    // PixelColorMode 1..4 maps to 407..410; mode 2, for example, checks 408, "Spacing 2".
    CheckGroupItem(State.PixelColorMode, 1, 4, kPixelColorItems.First);
    AddMenuEntries(kAspectRatioMenu);
    if (rebuild) {
        // On a rebuild the item follows the state and is checked while AspectRatioOff is 0. A
        // first build checks it whatever the state.
        SetMenuItemChecked(kAspectRatioItem, State.AspectRatioOff == 0);
    } else {
        SetMenuItemChecked(kAspectRatioItem, true);
    }
    AddMenuEntries(kResolutionMenu);
    SetMenuItemChecked(resolutionItem, true);
    AddMenuEntries(kSwapMenu);
    CheckGroupItem(State.SwapMode, 1, 6, kSwapItems.First);
    AddMenuEntries(kGridMenu);
    CheckGroupItem(State.GridMode, 1, 6, kGridItems.First);
    AddMenuEntries(kCorruptionMenu);
    // CorruptionLevel counts from 0, so level 3 checks 1008 + 3 = 1011.
    CheckGroupItem(State.CorruptionLevel, 0, 4, kCorruptionItems.First);
    AddMenuEntries(kAnalysisConversionAboutMenus);

    // 7. The path field.
    CreateTextLabelWithStyle(kPathField, 0, 432, 1026, 20, "", LabelSunken);

    // 8. The pictures.
    if (State.ImageLoaded == 1) {
        // The source view is shown at working size at the left. The converted view is added only
        // when its image exists, starting at x 512.
        CreateImageViewWithStyle(kSourceView, 0, 0, State.WorkingWidth, State.WorkingHeight, kSourceImage, ViewSunken);
        if (ImageExists(kConvertedImage)) {
            CreateImageViewWithStyle(kConvertedView, 512, 0, State.WorkingWidth, State.WorkingHeight, kConvertedImage,
                                     ViewSunken);
        }
    }

    // 9. The buttons.
    CreatePushButton(kStartButton, 306, 405, 208, 21, "START CONVERSION");
    CreatePushButton(kLoadButton, 836, 405, 86, 21, "LOAD IMAGE");
    CreatePushButton(kSaveButton, 933, 405, 86, 21, "SAVE IMAGE");

    // 10. The placeholders.
    if (State.ImageLoaded != 1) {
        // Created only while no picture is loaded, in the places the two views would take. The
        // load placeholder is a clickable image button, 388 pixels high.
        CreateImageViewWithStyle(kConvertedPlaceholder, 512, 0, 512, 384, kConvertedPlaceholderImage, ViewSunken);
        CreateImageButton(kLoadPlaceholder, 0, 0, 512, 388, kLoadPlaceholderImage);
    }

    // 11. Effect icons, then the check boxes.
    for (const IconPlace& icon : kEffectIcons) {
        CreateImageView(icon.Id, icon.X, icon.Y, 16, 16, icon.Image);
    }
    for (const BoxPlace& box : kCheckBoxes) {
        // The control id of each box comes from the effect table through EffectOf, in the order of
        // kCheckBoxes.
        CreateCheckBox(EffectOf(box.Which).CheckBox, box.X, box.Y, 17, 17, "");
    }

    // 12. The state markers.
    for (const MarkerSetting setting : kMarkerSettings) {
        // For each setting, only one of its two markers is created, chosen by IsMarkerSet.
        const StateMarker& marker = MarkerOf(setting);
        if (IsMarkerSet(setting)) {
            CreateImageView(marker.SetId, marker.SetX, marker.SetY, 16, 16, ids::kSetMarkerImage);
        } else {
            CreateImageView(marker.UnsetId, marker.UnsetX, marker.UnsetY, 16, 16, ids::kUnsetMarkerImage);
        }
    }

    // 13. Box callbacks.
    for (const BoxPlace& box : kCheckBoxes) {
        // Bound only after all the boxes exist; each box gets the callback of its own effect.
        BindControlCallback(EffectOf(box.Which).CheckBox, EffectOf(box.Which).BoxCallback);
    }

    // 14. Boxes checked before an information window are checked again.
    if (State.RestoreCheckBoxes == 1) {
        // Set by an information window: boxes whose state field is 1 are checked again on the new
        // window.
        for (const BoxPlace& box : kCheckBoxes) {
            const EffectEntry& entry = EffectOf(box.Which);
            // entry.Box is a pointer to a member of State, and the box is checked when that field
            // holds 1.
            if (State.*entry.Box == 1) {
                SetControlValue(entry.CheckBox, 1);
                // The flag is cleared when the first box is restored; if no field is 1 it stays
                // set.
                State.RestoreCheckBoxes = 0;
            }
        }
    }
}
