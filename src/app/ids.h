// Every number the program gives a window, a menu bar, a control, a menu item or an image.
// The palette items of " Convert to... " are the exception: their numbers stand in the menu
// table (main_window.cpp) beside their labels, and the dispatch finds them there.
#pragma once

#include "state/types.h"

namespace ids {

// A block of consecutive numbers.
struct Range {
    Int First, Last;
    constexpr bool Contains(Int id) const { return id >= First && id <= Last; }
};

// ---- windows and menu bars -----------------------------------------------------------------
constexpr Int kMainWindow = 0;
constexpr Int kSpecificationsWindow = 1;
constexpr Int kAuthorsWindow = 2;
constexpr Int kMainMenuBar = 1;

// ---- menu items --------------------------------------------------------------------------------
// File
constexpr Int kLoadImageItem = 1;
constexpr Int kSaveConvertedImageItem = 2;
constexpr Int kLoadPaletteItem = 101;
constexpr Int kSavePaletteItem = 100;
constexpr Int kQuitItem = 102;
// Convert to...: the item checked on the first build ("Commodore VIC-20 (16)"), and the one
// that a palette file checks.
constexpr Int kStartPaletteItem = 3;
constexpr Int kCustomPaletteItem = 65;
// Effects
constexpr Int kDitheringItem = 16;
constexpr Int kContrastItem = 17;
constexpr Int kDarkDifferenceItem = 18;
constexpr Int kRgbEquivalentsItem = 19;
constexpr Int kPenaltySaturationItem = 20;
constexpr Int kLightItem = 21;
constexpr Int kDominantColorItem = 110;
constexpr Range kPixelColorItems = {407, 410};  // None, Spacing 2..4: PixelColorMode 1..4
constexpr Int kProximityItem = 411;
constexpr Int kDefaultSettingsItem = 22;
// AspectRatio, Resolution
constexpr Int kAspectRatioItem = 23;       // "On  (before loading...)"
constexpr Int kResolutionCurrentItem = 24;
constexpr Int kResolutionExtendItem = 103;  // Original > "Extend (authentic)"
constexpr Int kResolutionNotExtendItem = 25;  // Original > "Not Extend"
// Swap, Grid, Corruption: item First + k sets the selector to its first value + k.
constexpr Range kSwapItems = {104, 109};        // Standard, RBG, BGR, BRG, GRB, GBR: SwapMode 1..6
constexpr Range kGridItems = {401, 406};        // None, Grid 2..5, Mimic TV Screen: GridMode 1..6
constexpr Range kCorruptionItems = {1008, 1012};  // None, Level 1..4: CorruptionLevel 0..4
// Analysis: 1000, 1004, 1006, 1003 analyse only (16, 64, 128, 256 colours); 1001, 1005,
// 1007, 1002 convert to the dominant colours.
constexpr Range kAnalysisItems = {1000, 1007};
// Conversion, About
constexpr Int kStartConversionItem = 26;
constexpr Int kSpecificationsItem = 27;
constexpr Int kAuthorsItem = 28;

// ---- controls of the main window -----------------------------------------------------------
constexpr Int kSourceView = 1;
constexpr Int kConvertedView = 2;
constexpr Int kProgressBar = 100;
constexpr Int kPaletteField = 198;  // " To:  " and the palette's title
constexpr Int kSizeField = 199;     // file and working sizes
constexpr Int kPathField = 200;
constexpr Int kPanelCaption = 203;  // shared by the eight level panels
// The level panels' scroll bars, in the order of the effects.
constexpr Int kDitheringBar = 502;
constexpr Int kContrastBar = 503;
constexpr Int kDarkDifferenceBar = 504;
constexpr Int kRgbEquivalentsBar = 505;
constexpr Int kPenaltySaturationBar = 506;
constexpr Int kLightBar = 507;
constexpr Int kDominantColorBar = 508;
constexpr Int kProximityBar = 509;
constexpr Range kLevelBars = {kDitheringBar, kProximityBar};
// The palette strip: one swatch view per entry, 4002 + entry.
constexpr Range kSwatchViews = {4003, 4515};
// The effect check boxes.
constexpr Int kDitheringBox = 5666;
constexpr Int kContrastBox = 5667;
constexpr Int kDarkDifferenceBox = 5668;
constexpr Int kRgbEquivalentsBox = 5669;
constexpr Int kPenaltySaturationBox = 5670;
constexpr Int kLightBox = 5671;
constexpr Int kDominantColorBox = 5675;
constexpr Int kProximityBox = 5676;
// The state markers: a check mark while the setting differs from its default, else a cross.
constexpr Int kAspectRatioSetMarker = 5672;
constexpr Int kResolutionSetMarker = 5673;
constexpr Int kSwapSetMarker = 5674;
constexpr Int kPixelColorSetMarker = 5775;
constexpr Int kAspectRatioUnsetMarker = 7789;
constexpr Int kResolutionUnsetMarker = 7790;
constexpr Int kSwapUnsetMarker = 7791;
constexpr Int kPixelColorUnsetMarker = 7792;
// The icons above the check boxes and markers.
constexpr Int kDitheringIconView = 7777;
constexpr Int kContrastIconView = 7778;
constexpr Int kDarkDifferenceIconView = 7779;
constexpr Int kRgbEquivalentsIconView = 7780;
constexpr Int kPenaltySaturationIconView = 7781;
constexpr Int kLightIconView = 7782;
constexpr Int kAspectRatioIconView = 7783;
constexpr Int kResolutionIconView = 7784;
constexpr Int kSwapIconView = 7785;
constexpr Int kDominantColorIconView = 7786;
constexpr Int kPixelColorIconView = 7787;
constexpr Int kProximityIconView = 7788;
// Placeholders until a picture is loaded, and the buttons.
constexpr Int kConvertedPlaceholder = 9995;
constexpr Int kLoadPlaceholder = 9996;  // an image button: a click loads a picture
constexpr Int kLoadButton = 9997;
constexpr Int kSaveButton = 9998;
constexpr Int kStartButton = 9999;

// ---- controls of the information windows ---------------------------------------------------
constexpr Range kSpecificationLines = {6000, 6023};  // one label a line, top to bottom
constexpr Range kAuthorsLines = {6031, 6044};        // numbered in the Authors table
constexpr Int kInformationOkButton = 6050;
constexpr Int kLogoView = 6051;

// ---- images ------------------------------------------------------------------------------------
// Images 1 and 2, the loaded picture at working size and the converted picture, are named in
// engine/engine.h (kSourceImage, kConvertedImage): the engines read and write them.
constexpr Int kFirstSwatchImage = 3;  // one per palette entry: 2 + entry
// The 44 interface images held in the program (resources/, by number).
constexpr Range kInterfaceImages = {2000, 2043};
constexpr Int kLoadImageIcon = 2000;
constexpr Int kSaveImageIcon = 2001;
constexpr Int kStartConversionIcon = 2002;
constexpr Int kSpecificationsIcon = 2003;
constexpr Int kAuthorsIcon = 2004;
constexpr Int kContrastIcon = 2005;
constexpr Int kDitheringIcon = 2006;
constexpr Int kDarkDifferenceIcon = 2007;
constexpr Int kRgbEquivalentsIcon = 2008;
constexpr Int kPenaltySaturationIcon = 2009;
constexpr Int kLightIcon = 2010;
constexpr Int kDefaultSettingsIcon = 2011;
constexpr Int kResolutionIcon = 2012;
constexpr Int kAspectRatioIcon = 2013;
constexpr Int kLogoImage = 2014;  // 64 by 64, in the Authors window
constexpr Int kSavePaletteIcon = 2015;
constexpr Int kPaletteFileIcon = 2016;  // Load Palette and Custom palette
constexpr Int kConvertedPlaceholderImage = 2017;  // 512 by 384
constexpr Int kLoadPlaceholderImage = 2018;       // 512 by 384
constexpr Int kSetMarkerImage = 2019;
constexpr Int kSwapIcon = 2020;
constexpr Int kDominantColorIcon = 2021;
constexpr Int kRandomIcon = 2022;
constexpr Int kGamesIcon = 2023;
constexpr Int kEightBitIcon = 2024;
constexpr Int kSixteenBitIcon = 2025;
constexpr Int kConsolesIcon = 2026;
constexpr Int kColorSchemesIcon = 2027;
constexpr Int kMoviesIcon = 2028;
constexpr Int kCuriousIcon = 2029;
constexpr Int kSerialsIcon = 2030;
constexpr Int kRgbBitsIcon = 2031;
constexpr Int kArtIcon = 2032;
constexpr Int kAnalysisIcon = 2033;  // the two submenus of Analysis
constexpr Int kDominantCountIcon = 2034;  // their items
constexpr Int kPixelColorIcon = 2035;
constexpr Int kProximityIcon = 2036;
constexpr Int kUnsetMarkerImage = 2037;
constexpr Int kQuitIcon = 2038;
constexpr Int kRandomColorsIcon = 2039;
constexpr Int kRandomMonoIcon = 2040;
constexpr Int kRandomGreysIcon = 2041;
constexpr Int kAfterMillenniumIcon = 2042;
constexpr Int kBeforeMillenniumIcon = 2043;

}  // namespace ids
