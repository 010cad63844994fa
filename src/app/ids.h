// Every number the program gives a window, a menu bar, a control, a menu item or an image.
// The palette items of " Convert to... " are the exception: their numbers stand in the menu
// table (main_window.cpp) beside their labels, and the dispatch finds them there.
#pragma once

#include <cstdint>

namespace ids {

// A block of consecutive numbers.
struct Range {
    std::int64_t First, Last;
    constexpr bool Contains(std::int64_t id) const { return id >= First && id <= Last; }
};

// ---- windows and menu bars -----------------------------------------------------------------
constexpr std::int64_t kMainWindow = 0;
constexpr std::int64_t kSpecificationsWindow = 1;
constexpr std::int64_t kAuthorsWindow = 2;
constexpr std::int64_t kMainMenuBar = 1;

// ---- menu items --------------------------------------------------------------------------------
// File
constexpr std::int64_t kLoadImageItem = 1;
constexpr std::int64_t kSaveConvertedImageItem = 2;
constexpr std::int64_t kLoadPaletteItem = 101;
constexpr std::int64_t kSavePaletteItem = 100;
constexpr std::int64_t kQuitItem = 102;
// Convert to...: the item checked on the first build ("Commodore VIC-20 (16)"), and the one
// that a palette file checks.
constexpr std::int64_t kStartPaletteItem = 3;
constexpr std::int64_t kCustomPaletteItem = 65;
// Effects
constexpr std::int64_t kDitheringItem = 16;
constexpr std::int64_t kContrastItem = 17;
constexpr std::int64_t kDarkDifferenceItem = 18;
constexpr std::int64_t kRgbEquivalentsItem = 19;
constexpr std::int64_t kPenaltySaturationItem = 20;
constexpr std::int64_t kLightItem = 21;
constexpr std::int64_t kDominantColorItem = 110;
constexpr Range kPixelColorItems = {407, 410};  // None, Spacing 2..4: PixelColorMode 1..4
constexpr std::int64_t kProximityItem = 411;
constexpr std::int64_t kDefaultSettingsItem = 22;
// AspectRatio, Resolution
constexpr std::int64_t kAspectRatioItem = 23;       // "On  (before loading...)"
constexpr std::int64_t kResolutionCurrentItem = 24;
constexpr std::int64_t kResolutionExtendItem = 103;  // Original > "Extend (authentic)"
constexpr std::int64_t kResolutionNotExtendItem = 25;  // Original > "Not Extend"
// Swap, Grid, Corruption: item First + k sets the selector to its first value + k.
constexpr Range kSwapItems = {104, 109};        // Standard, RBG, BGR, BRG, GRB, GBR: SwapMode 1..6
constexpr Range kGridItems = {401, 406};        // None, Grid 2..5, Mimic TV Screen: GridMode 1..6
constexpr Range kCorruptionItems = {1008, 1012};  // None, Level 1..4: CorruptionLevel 0..4
// Analysis: 1000, 1004, 1006, 1003 analyse only (16, 64, 128, 256 colours); 1001, 1005,
// 1007, 1002 convert to the dominant colours.
constexpr Range kAnalysisItems = {1000, 1007};
// Conversion, About
constexpr std::int64_t kStartConversionItem = 26;
constexpr std::int64_t kSpecificationsItem = 27;
constexpr std::int64_t kAuthorsItem = 28;

// ---- controls of the main window -----------------------------------------------------------
constexpr std::int64_t kSourceView = 1;
constexpr std::int64_t kConvertedView = 2;
constexpr std::int64_t kProgressBar = 100;
constexpr std::int64_t kPaletteField = 198;  // " To:  " and the palette's title
constexpr std::int64_t kSizeField = 199;     // file and working sizes
constexpr std::int64_t kPathField = 200;
constexpr std::int64_t kPanelCaption = 203;  // shared by the eight level panels
// The level panels' scroll bars, in the order of the effects.
constexpr std::int64_t kDitheringBar = 502;
constexpr std::int64_t kContrastBar = 503;
constexpr std::int64_t kDarkDifferenceBar = 504;
constexpr std::int64_t kRgbEquivalentsBar = 505;
constexpr std::int64_t kPenaltySaturationBar = 506;
constexpr std::int64_t kLightBar = 507;
constexpr std::int64_t kDominantColorBar = 508;
constexpr std::int64_t kProximityBar = 509;
constexpr Range kLevelBars = {kDitheringBar, kProximityBar};
// The palette strip: one swatch view per entry, 4002 + entry.
constexpr Range kSwatchViews = {4003, 4515};
// The effect check boxes.
constexpr std::int64_t kDitheringBox = 5666;
constexpr std::int64_t kContrastBox = 5667;
constexpr std::int64_t kDarkDifferenceBox = 5668;
constexpr std::int64_t kRgbEquivalentsBox = 5669;
constexpr std::int64_t kPenaltySaturationBox = 5670;
constexpr std::int64_t kLightBox = 5671;
constexpr std::int64_t kDominantColorBox = 5675;
constexpr std::int64_t kProximityBox = 5676;
// The state markers: a check mark while the setting differs from its default, else a cross.
constexpr std::int64_t kAspectRatioSetMarker = 5672;
constexpr std::int64_t kResolutionSetMarker = 5673;
constexpr std::int64_t kSwapSetMarker = 5674;
constexpr std::int64_t kPixelColorSetMarker = 5775;
constexpr std::int64_t kAspectRatioUnsetMarker = 7789;
constexpr std::int64_t kResolutionUnsetMarker = 7790;
constexpr std::int64_t kSwapUnsetMarker = 7791;
constexpr std::int64_t kPixelColorUnsetMarker = 7792;
// The icons above the check boxes and markers.
constexpr std::int64_t kDitheringIconView = 7777;
constexpr std::int64_t kContrastIconView = 7778;
constexpr std::int64_t kDarkDifferenceIconView = 7779;
constexpr std::int64_t kRgbEquivalentsIconView = 7780;
constexpr std::int64_t kPenaltySaturationIconView = 7781;
constexpr std::int64_t kLightIconView = 7782;
constexpr std::int64_t kAspectRatioIconView = 7783;
constexpr std::int64_t kResolutionIconView = 7784;
constexpr std::int64_t kSwapIconView = 7785;
constexpr std::int64_t kDominantColorIconView = 7786;
constexpr std::int64_t kPixelColorIconView = 7787;
constexpr std::int64_t kProximityIconView = 7788;
// Placeholders until a picture is loaded, and the buttons.
constexpr std::int64_t kConvertedPlaceholder = 9995;
constexpr std::int64_t kLoadPlaceholder = 9996;  // an image button: a click loads a picture
constexpr std::int64_t kLoadButton = 9997;
constexpr std::int64_t kSaveButton = 9998;
constexpr std::int64_t kStartButton = 9999;

// ---- controls of the information windows ---------------------------------------------------
constexpr Range kSpecificationLines = {6000, 6023};  // one label a line, top to bottom
constexpr Range kAuthorsLines = {6031, 6044};        // numbered in the Authors table
constexpr std::int64_t kInformationOkButton = 6050;
constexpr std::int64_t kLogoView = 6051;

// ---- images ------------------------------------------------------------------------------------
constexpr std::int64_t kSourceImage = 1;     // the loaded picture at working size
constexpr std::int64_t kConvertedImage = 2;
constexpr std::int64_t kFirstSwatchImage = 3;  // one per palette entry: 2 + entry
// The 44 interface images held in the program (resources/, by number).
constexpr Range kInterfaceImages = {2000, 2043};
constexpr std::int64_t kLoadImageIcon = 2000;
constexpr std::int64_t kSaveImageIcon = 2001;
constexpr std::int64_t kStartConversionIcon = 2002;
constexpr std::int64_t kSpecificationsIcon = 2003;
constexpr std::int64_t kAuthorsIcon = 2004;
constexpr std::int64_t kContrastIcon = 2005;
constexpr std::int64_t kDitheringIcon = 2006;
constexpr std::int64_t kDarkDifferenceIcon = 2007;
constexpr std::int64_t kRgbEquivalentsIcon = 2008;
constexpr std::int64_t kPenaltySaturationIcon = 2009;
constexpr std::int64_t kLightIcon = 2010;
constexpr std::int64_t kDefaultSettingsIcon = 2011;
constexpr std::int64_t kResolutionIcon = 2012;
constexpr std::int64_t kAspectRatioIcon = 2013;
constexpr std::int64_t kLogoImage = 2014;  // 64 by 64, in the Authors window
constexpr std::int64_t kSavePaletteIcon = 2015;
constexpr std::int64_t kPaletteFileIcon = 2016;  // Load Palette and Custom palette
constexpr std::int64_t kConvertedPlaceholderImage = 2017;  // 512 by 384
constexpr std::int64_t kLoadPlaceholderImage = 2018;       // 512 by 384
constexpr std::int64_t kSetMarkerImage = 2019;
constexpr std::int64_t kSwapIcon = 2020;
constexpr std::int64_t kDominantColorIcon = 2021;
constexpr std::int64_t kRandomIcon = 2022;
constexpr std::int64_t kGamesIcon = 2023;
constexpr std::int64_t kEightBitIcon = 2024;
constexpr std::int64_t kSixteenBitIcon = 2025;
constexpr std::int64_t kConsolesIcon = 2026;
constexpr std::int64_t kColorSchemesIcon = 2027;
constexpr std::int64_t kMoviesIcon = 2028;
constexpr std::int64_t kCuriousIcon = 2029;
constexpr std::int64_t kSerialsIcon = 2030;
constexpr std::int64_t kRgbBitsIcon = 2031;
constexpr std::int64_t kArtIcon = 2032;
constexpr std::int64_t kAnalysisIcon = 2033;  // the two submenus of Analysis
constexpr std::int64_t kDominantCountIcon = 2034;  // their items
constexpr std::int64_t kPixelColorIcon = 2035;
constexpr std::int64_t kProximityIcon = 2036;
constexpr std::int64_t kUnsetMarkerImage = 2037;
constexpr std::int64_t kQuitIcon = 2038;
constexpr std::int64_t kRandomColorsIcon = 2039;
constexpr std::int64_t kRandomMonoIcon = 2040;
constexpr std::int64_t kRandomGreysIcon = 2041;
constexpr std::int64_t kAfterMillenniumIcon = 2042;
constexpr std::int64_t kBeforeMillenniumIcon = 2043;

}  // namespace ids
