// The pixel work of one conversion on arrays: the pre-processing pass, the Dithering edge
// filter, the matching passes (or the X-bit quantiser), the entry colours and the output plot.
// Nothing here knows the program state or the window: the caller hands in the picture, the
// palette, the settings and the planes to work in, owns every work space, and hears of the
// progress through ConversionProgress.
//
// The program's engines (ConvertImage, ConvertRgbBits, the limited-colour and dominant-colour
// conversions) run these steps on the state's planes; ConvertPicture runs ConvertImage's steps
// on buffers of its own, for the differential tests and the benchmarks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/matching.h"
#include "engine/parameters.h"
#include "engine/plotting.h"
#include "engine/prepass.h"
#include "pictures/picture.h"
#include "state/types.h"

namespace engine {

// Whoever shows the progress of a conversion. Every pass over the picture begins with
// BeginPass and reports each finished column; the edge filter reports nothing.
class ConversionProgress {
public:
    virtual ~ConversionProgress() = default;
    // A pass begins. `label` names it (" Decrypting... ", " Converting... " ...).
    // `freshDisplay` is false for a pass whose progress runs on in the display of the pass
    // before it (the restricted pass of a limited-colour conversion), true otherwise.
    virtual void BeginPass(const std::string& label, bool freshDisplay) = 0;
    // Column x (0 .. width - 1) of the current pass is done.
    virtual void PassColumnDone(Int x) = 0;
};

// Everything a conversion reads besides the picture and the palette.
struct ConversionSettings {
    EffectLevels Levels;             // the eight levels and RgbEquivalentsOn
    bool DitheringOn = false;
    bool DarkDifferenceOn = false;
    bool PenaltySaturationOn = false;
    bool ProximityOn = false;
    bool DominantColorBox = false;
    int PixelColorMode = 1;
    int SwapMode = 1;
    int GridMode = 1;
    int CorruptionLevel = 0;
    int RgbBitsMode = 0;             // the quantiser's depth: 8, 12, 15 or 16
    bool Compensated332 = false;     // the compensation ladder of the 3-3-2 depth
};

PrepassSettings MakePrepassSettings(const EffectParameters& parameters, const ConversionSettings& settings);
MatchSettings MakeMatchSettings(const EffectParameters& parameters, const ConversionSettings& settings);

// The pass labels by the path: " Decrypting... " / " Analyzing... " for the first pass,
// " Converting... " / "Converting... " for the matching pass, " Analyzing... " /
// "Analyzing... " for the counting pass of a limited-colour conversion.
std::string FirstPassLabel(bool ditheringOn);
std::string MatchPassLabel(bool ditheringOn);
std::string CountPassLabel(bool ditheringOn);

// Work space of the passes, reused from one conversion to the next.
struct ConversionWorkspace {
    PrepassMemo Prepass;
    PaletteMatcher Matcher;
    // The entry accepted for pixel (x, y) by the last matching pass, at [x * height + y].
    EntryIndices Indices;
};

// The steps of one conversion. Sizes are the working picture's, at most 512 by 384. `last`
// (optional) receives the channels of the pixel that a pass handled last: after the first
// pass those after Proximity R-G-B, after a matching or quantiser pass the swapped ones; a
// pass over no pixel leaves it as it was.
class Conversion {
public:
    // `literal` runs the straightforward pre-pass and search (the tests' oracle) instead of
    // the fast ones.
    Conversion(const ConversionSettings& settings, ConversionWorkspace& workspace,
               ConversionProgress* progress = nullptr, bool literal = false);

    const ConversionSettings& Settings() const { return settings_; }
    // The derived parameters of the levels, computed once for the whole conversion.
    const EffectParameters& Parameters() const { return parameters_; }
    PrepassSettings Prepass() const { return MakePrepassSettings(parameters_, settings_); }
    MatchSettings Match() const { return MakeMatchSettings(parameters_, settings_); }

    // The first pass: pixels x < width, y < height of `source` into `target`.
    void ReadSource(const Picture& source, Int width, Int height, const PrepassSettings& prepass, PlaneSet& target,
                    const std::string& label, SwappedPixel* last = nullptr);
    // The Dithering edge filter on `planes` with the divisor of the levels; no progress.
    void FilterEdges(PlaneSet& planes, Int width, Int height) const;
    // ConvertImage's first pass into `work` with FirstPassLabel, then, on the Dithering path,
    // the edge filter.
    void ReadAndFilter(const Picture& source, Int width, Int height, PlaneSet& work, SwappedPixel* last = nullptr);

    // A matching pass: every pixel of `source` swapped by SwapMode and searched over entries
    // 1..count (only those whose `allowed` flag is set, when given). Returns the entries
    // (Indices of the work space), valid until the next pass.
    const EntryIndices& MatchEntries(const PlaneSet& source, Int width, Int height, const PaletteRows& palette,
                                     Int count, const MatchSettings& match, const std::uint8_t* allowed,
                                     const std::string& label, bool freshDisplay, SwappedPixel* last = nullptr);
    // output[x][y] := the colour of the entry that the last matching pass gave pixel (x, y),
    // for every pixel of that pass.
    void WriteEntryColours(const PaletteRows& palette, PlaneSet& output) const;

    // The X-bit RGB pass in place of the matching: every pixel swapped and quantised per
    // channel by RgbBitsMode into `output` (a channel the quantiser leaves keeps its value),
    // with MatchPassLabel.
    void Quantise(const PlaneSet& source, Int width, Int height, PlaneSet& output, SwappedPixel* last = nullptr);

    // Plots `output` into `target` (black, width by height) under GridMode and CorruptionLevel.
    void Plot(const PlaneSet& output, Int width, Int height, const CorruptionDraw& draw, Picture& target,
              Int* lastDraw = nullptr) const;

    // ConvertImage's passes: ReadAndFilter into `work`, the matching pass over entries
    // 1..count with MatchPassLabel, and the entries' colours into `output`.
    void RunImagePasses(const Picture& source, Int width, Int height, const PaletteRows& palette, Int count,
                        PlaneSet& work, PlaneSet& output, SwappedPixel* last = nullptr);

private:
    ColumnCallback ColumnReport() const;
    void Begin(const std::string& label, bool freshDisplay) const;

    ConversionSettings settings_;
    EffectParameters parameters_;
    ConversionWorkspace& workspace_;
    ConversionProgress* progress_;
    bool literal_;
    Int lastWidth_ = 0;
    Int lastHeight_ = 0;
};

// Work space and planes of ConvertPicture. Large: allocate it once.
struct ConversionBuffers {
    PlaneSet Work{};      // the pixel planes (plain path) or the filter planes (Dithering path)
    PlaneSet Output{};
    ConversionWorkspace Workspace;
    Picture Result;       // width by height, plotted
};

// ConvertImage's pixel work on `source` at width by height (at most 512 by 384) with palette
// entries 1..count: RunImagePasses, then the plot into buffers.Result.
void ConvertPicture(const Picture& source, Int width, Int height, const PaletteRows& palette, Int count,
                    const ConversionSettings& settings, ConversionBuffers& buffers, bool literal = false,
                    const CorruptionDraw& draw = {}, ConversionProgress* progress = nullptr);

}  // namespace engine
