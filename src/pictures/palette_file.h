// Palette text files: the entry count N, a skipped line, then for each entry its red, green
// and blue on three lines and a skipped line.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct PaletteFileContents {
    std::int64_t Count = 0;                             // N, clamped to 1..512
    std::vector<std::array<std::int64_t, 3>> Entries;   // N entries of red, green, blue
};

// Reads a palette text file in full (through text file number 0). Lines end at CR, LF,
// CR LF or a zero byte; a UTF-8 byte-order mark at the start is skipped; numbers are read
// as ParseInteger reads them. Returns false with a reason (naming the line where there is
// one) when the file cannot be opened, is not UTF-8 text (UTF-16, control characters,
// malformed UTF-8 or a line longer than 4096 bytes among the lines read), its first line
// is not a number, it ends before its N entries, or it holds a channel value outside
// 0..255; `out` is then unspecified.
bool ReadPaletteFile(const std::string& path, PaletteFileContents& out, std::string& error);

// Writes `contents` as a palette text file (through text file number 0): Count on the
// first line, an empty line, then each entry's red, green and blue and an empty line.
// Returns false with a reason when the file cannot be made or written in full.
bool WritePaletteFile(const std::string& path, const PaletteFileContents& contents, std::string& error);
