// The three random palette generators. Each reads N from PaletteCount and leaves it
// unchanged; every palette is drawn anew on every call.
#include <array>
#include <cstdint>

#include "palettes/catalogue.h"
#include "pictures/numbers.h"
#include "state/state.h"

namespace {

// Offset of a monochromatic shade for the draw r = 0..100: the single-precision value
// of r * 1.4f - 70 added to the base channel and truncated, i.e. floor of that value.
// Where 1.4f * r lands just below a whole number (r = 40, 45, 50, 55, 60, 65, 70, 85,
// 90, 95) the offset is one less than 1.4 r - 70.
constexpr std::array<Int, 101> kMonoOffsets = {
    -70, -69, -68, -66, -65, -63, -62, -61, -59, -58, -56, -55, -54, -52, -51, -49, -48,
    -47, -45, -44, -42, -41, -40, -38, -37, -35, -34, -33, -31, -30, -28, -27, -26, -24,
    -23, -21, -20, -19, -17, -16, -15, -13, -12, -10, -9,  -8,  -6,  -5,  -3,  -2,  -1,
    1,   2,   4,   5,   6,   8,   9,   11,  12,  13,  15,  16,  18,  19,  20,  22,  23,
    25,  26,  27,  29,  30,  32,  33,  35,  36,  37,  39,  40,  42,  43,  44,  46,  47,
    48,  50,  51,  53,  54,  55,  57,  58,  60,  61,  62,  64,  65,  67,  68,  70,
};

// Entries a generator writes: N, kept inside the table's rows.
Int EntriesToDraw() {
    const Int last = static_cast<Int>(State.PaletteTable.size()) - 1;
    return State.PaletteCount < last ? State.PaletteCount : last;
}

void SetRandomTitleAndSize(const char* before, const char* after) {
    SetPaletteTitleAndSize(before + FormatInteger(State.PaletteCount) + after, 1024, 768);
}

// A draw between 0 and 255, the maximum passed first.
Int DrawChannel() { return RandomBetween(255, 0); }

Int ShadeChannel(std::uint8_t base) {
    Int value = base + kMonoOffsets[RandomBetween(100, 0)];
    if (value > 255) value = 255;
    if (value < 0) value = 0;
    return value;
}

}  // namespace

void BuildRandomPalette() {
    SetRandomTitleAndSize("Random  (", " colors)");
    const Int count = EntriesToDraw();
    for (Int i = 1; i <= count; ++i) {
        State.PaletteTable[i][1] = DrawChannel();
        State.PaletteTable[i][2] = DrawChannel();
        State.PaletteTable[i][3] = DrawChannel();
    }
}

void BuildRandomMonoPalette() {
    SetRandomTitleAndSize("Random (", " monochromatic)");
    const auto baseRed = static_cast<std::uint8_t>(DrawChannel());
    const auto baseGreen = static_cast<std::uint8_t>(DrawChannel());
    const auto baseBlue = static_cast<std::uint8_t>(DrawChannel());
    const Int count = EntriesToDraw();
    for (Int i = 1; i <= count; ++i) {
        const Int red = ShadeChannel(baseRed);
        const Int green = ShadeChannel(baseGreen);
        const Int blue = ShadeChannel(baseBlue);
        State.PaletteTable[i][1] = red;
        State.PaletteTable[i][2] = green;
        State.PaletteTable[i][3] = blue;
    }
}

void BuildRandomGreyPalette() {
    SetRandomTitleAndSize("Random  (", " B/W)");
    const Int count = EntriesToDraw();
    for (Int i = 1; i <= count; ++i) {
        const Int grey = DrawChannel();
        State.PaletteTable[i][1] = grey;
        State.PaletteTable[i][2] = grey;
        State.PaletteTable[i][3] = grey;
    }
}
