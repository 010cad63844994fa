/*
 * Reads a palette text file into PaletteFileContents. The layout is a count line, one skipped
 * line, then four lines per entry: red, green and blue, followed by one skipped line. On any
 * failure the file is closed and false is returned, with a message that names the file line.
 */
#include "app/palette_file.h"

#include "platform/numbers.h"
#include "platform/textfile.h"

namespace {

// The file slot number used for every open, read and close below.
constexpr std::int64_t kFile = 0;
constexpr const char* kChannelNames[] = {"red", "green", "blue"};

}  // namespace

bool ReadPaletteFile(const std::string& path, PaletteFileContents& out, std::string& error) {
    out = PaletteFileContents{};
    if (!OpenFileForReading(kFile, path)) {
        error = "the file cannot be opened";
        return false;
    }
    // The count is clamped to 1..512, so 0 or a negative count becomes 1, and 600 becomes 512.
    std::int64_t count = ParseInteger(ReadTextLine(kFile));
    if (count > 512) count = 512;
    if (count < 1) count = 1;
    ReadTextLine(kFile);  // line 2 is skipped unread
    out.Count = count;
    out.Entries.assign(static_cast<std::size_t>(count), {0, 0, 0});
    std::int64_t line = 2;
    for (std::int64_t i = 0; i < count; ++i) {
        for (std::size_t c = 0; c < 3; ++c) {
            ++line;
            // End of file is checked before each channel is read, so a short file names the
            // channel and entry it lacked.
            if (EndOfFile(kFile)) {
                FlushAndCloseFile(kFile);
                error = "the file ends before line " + FormatInteger(line) + " (the " + kChannelNames[c] +
                        " of entry " + FormatInteger(i + 1) + " of " + FormatInteger(count) + ")";
                return false;
            }
            const std::int64_t value = ParseInteger(ReadTextLine(kFile));
            // Entries filled before the bad value stay in out when false is returned.
            if (value < 0 || value > 255) {
                FlushAndCloseFile(kFile);
                error = "line " + FormatInteger(line) + " holds " + FormatInteger(value) +
                        ", outside 0..255";
                return false;
            }
            out.Entries[static_cast<std::size_t>(i)][c] = value;
        }
        ReadTextLine(kFile);  // the line after each entry is skipped unread
        ++line;
    }
    FlushAndCloseFile(kFile);
    return true;
}
