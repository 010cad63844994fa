// The stages of a conversion on the program-wide state, shared by ConvertImage, ConvertRgbBits
// and the limited-colour and dominant-colour engines. Each reads and writes State by name and
// updates the main window through the window layer.
//
// A conversion in order:
//   ShowConversionStatus(); ShowPaletteStrip(); ComputeEffectParameters(); BeginPassProgress();
//   ReadSourcePixels(); if (State.DitheringOn == 1) ApplyEdgeFilter();
//   BeginPassProgress(); RunMatchingPass(MatchSourcePlanes(), CurrentMatchSettings(), nullptr, MatchPassLabel());
//   WriteMatchedColours(); PlotConvertedImage(); ShowConvertedImage();
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "state/state.h"
#include "engine/matching.h"
#include "engine/prepass.h"

// Numbered objects of the main window that the engines use.
constexpr Int kMainWindow = 0;
constexpr Int kConvertedImage = 2;
constexpr Int kConvertedView = 2;
constexpr Int kSourceImage = 1;
constexpr Int kProgressBar = 100;
constexpr Int kPaletteField = 198;
constexpr Int kSizeField = 199;
constexpr Int kPathField = 200;
constexpr Int kConvertedPlaceholder = 9995;
constexpr Int kMenuNotExtend = 25;
constexpr Int kMenuExtendAuthentic = 103;
constexpr Int kSetMarkerIcon = 2019;
constexpr Int kUnsetMarkerIcon = 2037;

// Writes the three status fields under the pictures: the path (200), the file and working
// sizes (199) and " To:  " followed by `paletteTitle` (198).
void WriteStatusFields(const std::string& paletteTitle);

// Hides the converted placeholder and writes the status fields with the palette title.
void ShowConversionStatus();

// The common start of every conversion: status fields, palette strip, effect parameters and
// the first pass (with the edge filter when Dithering is on).
void BeginConversion();

// The common end of every conversion: the converted picture plotted and shown.
void FinishConversion();

// The derived parameters from the levels as they stand; BestDistance 1000000000 and
// BestIndex 0; UsageCount and SortedCount 1..512 and DominantIndex 1..256 set to 0.
void ComputeEffectParameters();

// Beginning of a pass: the progress bar (control 100, 0..100) created anew and shown.
void BeginPassProgress();

// After pixel column x of a pass: ProgressPercent, the bar and the main window's title
// (label, percentage, " %"). The window is touched only when what it shows changes. A picture
// one column wide shows 0 % and then 100 %.
void ShowPassProgress(const std::string& label, Int x);

// The pass labels of ConvertImage by DitheringOn: " Decrypting... " / " Analyzing... " for the
// first pass, " Converting... " / "Converting... " for the matching pass.
std::string FirstPassLabel();
std::string MatchPassLabel();

// The pre-processing settings from the state (Proximity, light offset, Pixel Color, Dark Color
// Difference) as ConvertImage uses them.
engine::PrepassSettings CurrentPrepassSettings();

// The first pass: SourceImage into PixelPlanes (DitheringOn 0) or FilterPlanes (1), with
// FirstPassLabel() progress.
void ReadSourcePixels();
// The same with explicit settings, target planes and label (the dominant-colour analysis runs
// it into PixelPlanes with Pixel Color "None").
void ReadSourcePixelsInto(const engine::PrepassSettings& settings, PlaneSet& target, const std::string& label);

// The Dithering edge filter on FilterPlanes with DitherDivisor; no progress.
void ApplyEdgeFilter();

// The planes the matching pass reads: PixelPlanes, or FilterPlanes when DitheringOn is 1.
PlaneSet& MatchSourcePlanes();

// The search settings of ConvertImage: DistanceExponent, PenaltyTolerance with
// PenaltySaturationOn, DominantThreshold with DominantColorBox.
engine::MatchSettings CurrentMatchSettings();

// A matching pass over the working picture: every pixel of `source` swapped by SwapMode and
// searched over PaletteTable entries 1..PaletteCount (only entries whose `allowed` flag is set,
// when given), with progress after every column. Returns the accepted entry of pixel (x, y) at
// [x * WorkingHeight + y] (0 when none); valid until the next pass. Leaves PixelRed, PixelGreen
// and PixelBlue at the last pixel, BestDistance 1000000000 and BestIndex 0.
const std::vector<std::int32_t>& RunMatchingPass(const PlaneSet& source, const engine::MatchSettings& settings,
                                                 const std::uint8_t* allowed, const std::string& label);

// OutputPlanes of every pixel := the colour of its entry from the last RunMatchingPass.
void WriteMatchedColours();

// The literal search for the one pixel (LoopI, LoopJ) of MatchSourcePlanes(), leaving BestIndex
// and BestDistance (the per-pixel step; whole passes should use RunMatchingPass).
void MatchPixel();

// Hides the progress bar, sets the completion title, creates ConvertedImage (W by H, black)
// and plots OutputPlanes into it under GridMode and CorruptionLevel.
void PlotConvertedImage();

// The display fit to the native size, ConvertedView, ConvertedPresent and PalettePresent, and
// the four state markers.
void ShowConvertedImage();
