/*
 * Computes where each swatch of the marked palette strip goes. N must equal one row of kLayout
 * exactly, and the member's place count can drop the border (N = 27) and decides whether chosen
 * entries sit at kLoweredY. ChosenEntryFlags over the ranked places marks which entries are
 * lowered.
 */
#include "limited/marked_strip.h"

#include <algorithm>
#include <array>

#include "limited/ranking.h"

namespace {

struct LayoutEntry {
    Int N;
    MarkedStripRow Row;
};

// Looked up by exact N only; a size between rows, such as 6, finds nothing and yields an empty
// strip.
constexpr std::array<LayoutEntry, 22> kLayout{{
    {5, {200, 22, 204, 1, true}},
    {10, {97, 22, 102, 1, true}},
    {13, {74, 22, 79, 0, true}},
    {15, {64, 22, 68, 0, true}},
    {16, {60, 22, 64, 0, true}},
    {17, {55, 22, 60, 1, true}},
    {18, {53, 22, 57, 0, true}},
    {19, {50, 22, 54, 0, true}},
    {20, {47, 22, 51, 1, true}},
    {24, {37, 22, 42, 0, true}},
    {27, {32, 22, 38, 0, true}},
    {29, {32, 22, 35, 1, true}},
    {32, {28, 22, 32, 0, true}},
    {33, {27, 22, 31, 0, true}},
    {51, {16, 22, 20, 0, true}},
    {64, {12, 22, 16, 0, true}},
    {121, {7, 23, 8, 0, false}},
    {128, {7, 23, 8, 0, false}},
    {192, {4, 23, 5, 0, false}},
    {246, {3, 23, 4, 1, false}},
    {256, {3, 23, 4, 1, false}},
    {512, {2, 23, 2, 0, false}},
}};

constexpr Int kStripY = 460;
constexpr Int kLoweredY = 464;

}  // namespace

std::optional<MarkedStripRow> FindMarkedStripRow(Int n, Int placesRead) {
    for (const LayoutEntry& entry : kLayout) {
        if (entry.N != n) continue;
        MarkedStripRow row = entry.Row;
        // The four-place member draws the 27-entry palette without borders.
        if (n == 27 && placesRead == 4) row.Bordered = false;
        return row;
    }
    return std::nullopt;
}

// Place counts other than 4, 16, 64 and 256 never lower.
bool MarkedStripLowersRow(Int n, Int placesRead) {
    switch (placesRead) {
        case 16: return n == 27 || n == 64 || n == 121 || n == 128 || n == 512;
        case 4: return n == 27 || n == 121 || n == 128 || n == 512;
        case 64:
        case 256: return n == 121 || n == 128 || n == 512;
        default: return false;
    }
}

std::vector<MarkedSwatch> LayOutMarkedStrip(Int n, Int placesRead, std::span<const Int> places) {
    std::vector<MarkedSwatch> swatches;
    const std::optional<MarkedStripRow> row = FindMarkedStripRow(n, placesRead);
    if (!row) return swatches;

    const bool lowers = MarkedStripLowersRow(n, placesRead);
    const std::vector<std::uint8_t> chosen = ChosenEntryFlags(places, n);
    swatches.reserve(static_cast<std::size_t>(n));
    for (Int j = 1; j <= n; ++j) {
        MarkedSwatch swatch;
        swatch.Entry = j;
        // X of entry j is Step * (j - 1) + FirstX; for N = 16 (Step 64, FirstX 0) entry 1 sits at
        // 0 and entry 16 at 960.
        swatch.X = row->Step * (j - 1) + row->FirstX;
        // A chosen entry drops from 460 to 464 only where the row lowers; elsewhere chosen and
        // unchosen entries share one line.
        swatch.Y = (lowers && chosen[static_cast<std::size_t>(j)]) ? kLoweredY : kStripY;
        swatch.ImageWidth = row->ImageWidth;
        swatch.ImageHeight = row->ImageHeight;
        swatch.Bordered = row->Bordered;
        if (row->Bordered) {
            swatch.RequestedWidth = (n == 15) ? 64 : 60;
            swatch.RequestedHeight = 22;
        } else {
            swatch.RequestedWidth = 60;
            swatch.RequestedHeight = 23;
        }
        swatches.push_back(swatch);
    }
    return swatches;
}
