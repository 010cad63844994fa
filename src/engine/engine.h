// The conversion engines on the program state: the generic nearest-entry conversion and the
// per-channel X-bit RGB quantiser, and the steps that the limited-colour and dominant-colour
// engines share with them. They run the one pipeline of engine/pipeline.h on the state's
// planes and draw nothing: what the window shows of a conversion goes out through a
// ConversionDisplay, which may be nullptr (a conversion that nobody watches).
#pragma once

#include <string>

#include "engine/pipeline.h"
#include "state/types.h"

// The numbered images that the engines read and write: the loaded picture at its working
// size, and the converted picture.
constexpr Int kSourceImage = 1;
constexpr Int kConvertedImage = 2;

// What a conversion shows, at the moments it shows it. The progress of the passes comes
// through the two calls of engine::ConversionProgress.
class ConversionDisplay : public engine::ConversionProgress {
public:
    // The start of a conversion or an analysis: the placeholder of the converted picture
    // hidden and the status fields written for the current picture and palette.
    virtual void ShowConversionStatus() = 0;
    // The palette strip of the current palette.
    virtual void ShowPaletteStrip() = 0;
    // The palette strip of a limited-colour conversion, the entries named in DominantIndex
    // places 1..placesRead lowered.
    virtual void ShowMarkedPaletteStrip(Int placesRead) = 0;
    // The passes are over: the progress display ends, and a `title` that is not empty goes
    // to the title bar.
    virtual void EndProgress(const std::string& title) = 0;
    // ConvertedImage is plotted: it is shown, fitted to the native size when asked for, with
    // the state markers.
    virtual void ShowConvertedImage() = 0;
    // The conversion could not finish (no memory for the converted picture); `message` says
    // why. Nothing of the earlier result is shown as new.
    virtual void ConversionFailed(const std::string& message) { (void)message; }
};

// The generic conversion: the current palette, the picture and the effect settings into
// OutputPlanes and ConvertedImage.
void ConvertImage(ConversionDisplay* display = nullptr);
// The X-bit RGB conversion: ConvertImage with the quantiser in place of the matching pass.
void ConvertRgbBits(ConversionDisplay* display = nullptr);

// ---- the steps the engines share ------------------------------------------------------------

// The working size, kept within the planes whatever the state says.
Int WorkingColumns();
Int WorkingRows();

// The loaded picture (SourceImage), empty when there is none.
const Picture& SourcePicture();

// The levels, boxes and modes of the program state as the pipeline takes them: the one
// mapping from the state to the conversion settings.
engine::ConversionSettings CurrentConversionSettings();
// The search settings of the current levels and boxes.
engine::MatchSettings CurrentMatchSettings();

// The planes of the path that DitheringOn chooses: PixelPlanes, or FilterPlanes when it is 1.
PlaneSet& MatchSourcePlanes();

// The work space of the engines' pipeline, kept for the whole run.
engine::ConversionWorkspace& EngineWorkspace();

// A conversion of the current settings, reporting to `display`, whose derived parameters are
// stored into the state (DistanceExponent ... ProximityDivisor), with BestDistance 1000000000
// and BestIndex 0, and UsageCount and SortedCount 1..512 and DominantIndex 1..256 set to 0.
engine::Conversion SetUpConversion(ConversionDisplay* display);

// The common start of ConvertImage, ConvertRgbBits and the limited-colour conversions: the
// status, the palette strip, then SetUpConversion.
engine::Conversion BeginConversion(ConversionDisplay* display);

// The channels of the last pixel handled (PixelRed, PixelGreen, PixelBlue), to hand to the
// pipeline's passes and back; KeepLastPixel also sets BestDistance 1000000000 and BestIndex 0,
// as every pass leaves them.
engine::SwappedPixel LastPixel();
void KeepLastPixel(const engine::SwappedPixel& pixel);

// The common end: a black picture of the working size with OutputPlanes plotted into it
// becomes ConvertedImage, the progress display ends with "Conversion completed to " and the
// title, the display shows the picture, and ConvertedPresent and PalettePresent become 1.
// Without memory for the picture, the progress display ends with "Conversion to <title>
// failed", the display is told, and ConvertedImage, ConvertedPresent and PalettePresent stay
// as they were.
void FinishConversion(const engine::Conversion& conversion, ConversionDisplay* display);
