// Numbers of the main window's objects that a conversion shows itself in.
#pragma once

#include "state/types.h"

constexpr Int kMainWindow = 0;

// Controls
constexpr Int kConvertedView = 2;           // ConvertedView, showing ConvertedImage
constexpr Int kProgressBar = 100;           // ProgressBar
constexpr Int kPaletteField = 198;          // PaletteField
constexpr Int kSizeField = 199;             // SizeField
constexpr Int kPathField = 200;             // PathField
constexpr Int kFirstStripView = 4003;       // PaletteStrip: view 4002 + i shows entry i
constexpr Int kLastStripView = 4515;
constexpr Int kConvertedPlaceholder = 9995; // ConvertedPlaceholder, until a picture is loaded

// Menu items of the Resolution menu that the display fit reads
constexpr Int kMenuNotExtend = 25;
constexpr Int kMenuExtendAuthentic = 103;

// Images
constexpr Int kFirstSwatchImage = 3;        // SwatchImage: image i + 2 holds entry i
constexpr Int kSetMarkerIcon = 2019;        // SetMarkerIcon, the set state markers
constexpr Int kUnsetMarkerIcon = 2037;      // UnsetMarkerIcon, the not-set state markers
