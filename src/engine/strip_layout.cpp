/*
 * Maps a palette size to the geometry of its swatch strip. Sizes 4..378 look up the range of kRows
 * that holds them, larger sizes take fixed cases chosen by RgbBitsMode, and sizes of 3 or less
 * return the default StripLayout, whose Shown of 0 means no strip.
 */
#include "engine/strip_layout.h"

namespace engine {

namespace {

struct Row {
    Int First, Last;          // range of N
    Int Width, Height, Step, Offset;
    bool Sunken;
};

// The ranges run without gaps from 4 to 378, so every N there finds exactly one row; e.g. N = 7
// takes the 6..8 row, giving XOf(1) = 128 - 127 = 1 and XOf(2) = 256 - 127 = 129.
constexpr Row kRows[] = {
    {4, 4, 255, 22, 255, 254, true},     {5, 5, 200, 22, 204, 203, true},
    {6, 8, 125, 22, 128, 127, true},     {9, 10, 97, 22, 101, 100, true},
    {11, 13, 74, 22, 79, 79, true},      {14, 15, 64, 22, 68, 68, true},
    {16, 16, 60, 22, 64, 64, true},      {17, 17, 55, 22, 60, 59, true},
    {18, 18, 53, 22, 57, 57, true},      {19, 19, 50, 22, 54, 54, true},
    {20, 20, 47, 22, 51, 50, true},      {21, 21, 45, 22, 48, 46, true},
    {22, 24, 37, 22, 42, 42, true},      {25, 27, 32, 22, 38, 38, true},
    {28, 29, 32, 22, 35, 34, true},      {30, 32, 28, 22, 32, 32, true},
    {33, 33, 27, 22, 31, 31, true},      {34, 40, 20, 22, 25, 24, true},
    {41, 46, 18, 22, 22, 21, true},      {47, 51, 16, 22, 20, 20, true},
    {52, 64, 12, 22, 16, 16, true},      {65, 85, 9, 23, 12, 11, true},
    {86, 92, 8, 23, 11, 10, true},       {93, 128, 7, 23, 8, 8, false},
    {129, 192, 4, 23, 5, 5, false},      {193, 256, 3, 23, 4, 3, false},
    {257, 378, 2, 23, 3, 2, false},
};

}  // namespace

StripLayout PaletteStripLayout(Int count, int rgbBitsMode) {
    StripLayout layout;
    // The palette never holds more than 512 entries; the swatch numbers stop there.
    const Int n = count > 512 ? 512 : count;
    if (n <= 3) return layout;
    // No row covers 379..512; in mode 8 only 256 swatches are laid out, so the last one sits at
    // XOf(256) = 1024 - 3 = 1021.
    if (n >= 379) {
        layout.SwatchHeight = 23;
        if (rgbBitsMode == 8) {
            layout.Shown = 256;
            layout.SwatchWidth = 3;
            layout.Step = 4;
            layout.Offset = 3;
        } else {
            layout.Shown = n;
            layout.SwatchWidth = 2;
            layout.Step = 2;
            layout.Offset = 2;
            layout.RandomSwatches = rgbBitsMode == 12 || rgbBitsMode == 15 || rgbBitsMode == 16;
        }
        return layout;
    }
    for (const Row& row : kRows) {
        if (n < row.First || n > row.Last) continue;
        // Rows from 257 up lay out 37 fewer swatches than there are entries, e.g. N = 300 shows
        // 263.
        layout.Shown = n >= 257 ? n - 37 : n;
        layout.SwatchWidth = row.Width;
        layout.SwatchHeight = row.Height;
        layout.Step = row.Step;
        layout.Offset = row.Offset;
        layout.Sunken = row.Sunken;
        break;
    }
    return layout;
}

}  // namespace engine
