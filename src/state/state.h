// The program-wide state of Mosswick: one object, zero-filled at start, that every
// procedure reads and writes by name. Procedures take no arguments and return nothing;
// a caller stores values here and the callee reads them.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "pictures/memory_pages.h"
#include "state/types.h"

#ifdef MOSSWICK_KERNELS
#error "The engine kernels take arrays and settings: state/types.h, never the program state"
#endif

struct ProgramState {
    // Palette and target
    PaletteRows PaletteTable{};
    Int PaletteCount = 0;
    std::string PaletteTitle;
    Int NativeWidth = 0;
    Int NativeHeight = 0;
    CustomPaletteRows CustomPalette{};
    Int CustomPaletteCount = 0;
    Int DominantCount = 0;

    // Picture
    Int FileWidth = 0;
    Int FileHeight = 0;
    Int WorkingWidth = 0;
    Int WorkingHeight = 0;
    float ImageAspect = 0.0f;
    std::string LastFilePath;
    std::string RequesterPattern;
    std::string FileExtension;

    // Presence flags
    Byte ImageLoaded = 0;
    Byte ConvertedPresent = 0;
    Byte PalettePresent = 0;
    Byte CustomPaletteLoaded = 0;
    Byte RestoreCheckBoxes = 0;

    // Effect settings: levels
    Int DitheringLevel = 0;
    Int ContrastLevel = 0;
    Int DarkDifferenceLevel = 0;
    Int RgbEquivalentsLevel = 0;
    Int PenaltySaturationLevel = 0;
    Int LightLevel = 0;
    Int DominantColorLevel = 0;
    Int ProximityLevel = 0;
    // box bytes (the check boxes' states)
    Byte DitheringBox = 0;
    Byte ContrastBox = 0;
    Byte DarkDifferenceBox = 0;
    Byte RgbEquivalentsBox = 0;
    Byte PenaltySaturationBox = 0;
    Byte LightBox = 0;
    Byte DominantColorBox = 0;
    Byte ProximityBox = 0;
    // active bytes (copied from the boxes by the event loop; read by the engines)
    Byte DitheringOn = 0;
    Byte DarkDifferenceOn = 0;
    Byte RgbEquivalentsOn = 0;
    Byte PenaltySaturationOn = 0;
    Byte ProximityOn = 0;
    // panel-shown bytes
    Byte DitheringPanelShown = 0;
    Byte ContrastPanelShown = 0;
    Byte DarkDifferencePanelShown = 0;
    Byte RgbEquivalentsPanelShown = 0;
    Byte PenaltySaturationPanelShown = 0;
    Byte LightPanelShown = 0;
    Byte DominantColorPanelShown = 0;
    Byte ProximityPanelShown = 0;
    // saved levels
    Int ContrastSavedLevel = 0;
    Int LightSavedLevel = 0;

    // Mode selectors
    Byte SwapMode = 0;
    Byte GridMode = 0;
    Byte PixelColorMode = 0;
    Byte CorruptionLevel = 0;
    Byte AspectRatioOff = 0;
    Byte ResolutionOriginal = 0;
    Byte CpcMode = 0;
    Byte AtariStMode = 0;
    Byte Msx2Mode = 0;
    Byte RgbBitsMode = 0;
    Byte Compensated332 = 0;
    Byte AmigaAga = 0;

    // Engine working values (set by every run before use)
    Int DarkStep = 0;
    Int LightOffset = 0;
    Int PenaltyTolerance = 0;
    Int DitherDivisor = 0;
    Int DistanceExponent = 0;
    Int ProximityDivisor = 0;
    Int DominantThreshold = 0;
    Byte CorruptionRange = 0;
    Int CorruptionDraw = 0;
    Int PixelRed = 0;
    Int PixelGreen = 0;
    Int PixelBlue = 0;
    Int BestDistance = 0;
    Int BestIndex = 0;
    float DisplayWidth = 0.0f;
    float DisplayHeight = 0.0f;
    Byte ProgressPercent = 0;

    // Shared loop counters
    Int LoopI = 0;
    Int LoopJ = 0;
    Int LoopK = 0;

    // Main window geometry
    Int MainWindowX = 0;
    Int MainWindowY = 0;
    Int MainWindowWidth = 0;
    Int MainWindowHeight = 0;

    // Work tables. The planes (14 MB) carry no initializer: the state's storage is zero before
    // the program starts, and ZeroProgramState zeroes them without touching a page. They begin
    // and end on a large-page boundary, so that nothing else shares their pages and the system
    // can back them with large pages when a conversion first writes them (state.cpp).
    alignas(kLargePage) PlaneSet PixelPlanes;
    PlaneSet OutputPlanes;
    PlaneSet FilterPlanes;
    alignas(kLargePage) std::array<Int, 513> UsageCount{};
    std::array<Int, 513> SortedCount{};
    std::array<Int, 257> DominantIndex{};
    PaletteRows DominantPalette{};  // rows 0..512 are used
};

// The one program-wide state.
extern ProgramState& State;

// Zero-fills the whole state (every number 0, every text empty, every table 0). The planes'
// memory goes back to the system: a page reads as zero again without being written.
void ZeroProgramState();

// Zeroes `size` bytes at `begin`. Inside the planes of State, a whole page that holds nothing
// is left as it is instead of being written, so that clearing costs no memory and no time for
// the parts a conversion does not use; any other memory is simply filled with zeros. Only the
// pages at the ends of the range may be written whatever they hold (a range that ends with
// a set's last plane takes the set's padding along, so that it ends on a page boundary).
void ZeroWorkPlanes(void* begin, std::size_t size);

// Zeroes all nine planes as ZeroWorkPlanes does, as one range: no page at the seams between
// planes is written unless it holds something.
void ZeroAllWorkPlanes();

// Stores the start-up values over the zero fill.
void SetStartupValues();
