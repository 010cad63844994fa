// The painting palettes of the Art menu (old masters and impressionist/modern painters).
// Each palette is a list of lattice entries (1..512, strictly ascending); one shared routine
// expands a list into PaletteTable rows 1..N under the painter's name, 1024 by 768.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <string_view>
#include <utility>

#include "palettes/catalogue.h"

struct PaintingPalette {
    Int ItemId;
    std::string_view Label;    // menu label, ends in "(N)"
    std::string_view Painter;  // becomes PaletteTitle
    std::span<const std::int16_t> Entries;
};

// Stores a painting palette: PaletteTitle := painter, NativeWidth := 1024,
// NativeHeight := 768, PaletteCount := N, then rows 1..N of PaletteTable from the lattice.
void StoreArtPalette(const PaintingPalette& painting);

// One member of the BuildArtPalette family: the palette at Index of a static table.
template <const auto& Paintings, std::size_t Index>
void BuildArtPalette() {
    StoreArtPalette(Paintings[Index]);
}

// The catalogue {item id, builder} of a static table of paintings, in table order.
template <const auto& Paintings>
constexpr auto MakePaintingCatalogue() {
    return []<std::size_t... Index>(std::index_sequence<Index...>) {
        return std::array<CatalogueEntry, sizeof...(Index)>{
            {{Paintings[Index].ItemId, &BuildArtPalette<Paintings, Index>}...}};
    }(std::make_index_sequence<std::size(Paintings)>{});
}

// The number in parentheses at the end of a label, or -1 when there is none.
constexpr Int LabelCount(std::string_view label) {
    if (label.empty() || label.back() != ')') return -1;
    const std::size_t open = label.rfind('(');
    if (open == std::string_view::npos || open + 2 >= label.size()) return -1;
    Int value = 0;
    for (std::size_t i = open + 1; i + 1 < label.size(); ++i) {
        if (label[i] < '0' || label[i] > '9') return -1;
        value = value * 10 + (label[i] - '0');
    }
    return value;
}

// A list is well formed when its entries lie in 1..512, strictly ascend and number as
// many as the label says.
constexpr bool IsWellFormedPainting(const PaintingPalette& painting) {
    if (static_cast<Int>(painting.Entries.size()) != LabelCount(painting.Label)) return false;
    int previous = 0;
    for (std::int16_t entry : painting.Entries) {
        if (entry <= previous || entry > 512) return false;
        previous = entry;
    }
    return !painting.Painter.empty();
}

template <const auto& Paintings>
constexpr bool AreWellFormedPaintings() {
    for (const PaintingPalette& painting : Paintings)
        if (!IsWellFormedPainting(painting)) return false;
    return true;
}
