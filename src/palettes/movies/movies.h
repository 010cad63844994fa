// Film and series palettes: the shade expansion shared by the 32 expanded palettes and
// the builder of the fixed 256-colour film palette.
#pragma once

// Derives entries 22..378 of PaletteTable from the base colours in entries 1..21: block
// k (k = 1..17) holds every base colour shifted by row k of the shade offsets, each
// channel clamped to 0..255. Entries 1..21 and PaletteCount are left as they are.
void ExpandMoviePalette();

// "V peřině": 256 fixed colours, no expansion.
void BuildFixedMoviePalette();
