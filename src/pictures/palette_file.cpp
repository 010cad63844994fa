#include "pictures/palette_file.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "pictures/numbers.h"
#include "pictures/textfile.h"

namespace {

constexpr std::int64_t kFile = 0;
constexpr const char* kChannelNames[] = {"red", "green", "blue"};

// No line of a palette file comes near this; a longer one is not read into memory.
constexpr std::size_t kMaxLineBytes = 4096;
// The bytes looked at to tell UTF-16 text from UTF-8.
constexpr std::size_t kSniffBytes = 64;

const std::string kUtf8Mark = "\xEF\xBB\xBF";

// UTF-16 text: its byte-order mark, or, without one, a zero byte in every second place
// (the high half of each ASCII character) and none in the others. Zero bytes that end
// lines of UTF-8 text do not fall so evenly.
bool LooksLikeUtf16(const std::string& start) {
    if (start.size() >= 2) {
        const auto b0 = static_cast<unsigned char>(start[0]);
        const auto b1 = static_cast<unsigned char>(start[1]);
        if ((b0 == 0xFF && b1 == 0xFE) || (b0 == 0xFE && b1 == 0xFF)) return true;
    }
    if (start.size() < 4) return false;
    bool evenZero = true;
    bool oddZero = true;
    for (std::size_t i = 0; i < start.size(); ++i) {
        if (start[i] != '\0') (i % 2 == 0 ? evenZero : oddZero) = false;
    }
    return evenZero != oddZero;
}

// A line of text: well-formed UTF-8 without control characters other than the tab.
// Gives the 1-based byte position of the first offending byte, 0 when the line is text.
std::size_t FirstNonTextByte(const std::string& line) {
    std::size_t i = 0;
    while (i < line.size()) {
        const auto c = static_cast<unsigned char>(line[i]);
        if (c < 0x80) {
            if ((c < 0x20 && c != '\t') || c == 0x7F) return i + 1;
            ++i;
            continue;
        }
        std::size_t length;
        std::uint32_t code;
        std::uint32_t lowest;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2, code = c & 0x1Fu, lowest = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3, code = c & 0x0Fu, lowest = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4, code = c & 0x07u, lowest = 0x10000;
        } else {
            return i + 1;
        }
        if (i + length > line.size()) return i + 1;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(line[i + k]);
            if ((next & 0xC0u) != 0x80u) return i + 1;
            code = (code << 6) | (next & 0x3Fu);
        }
        if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return i + 1;
        i += length;
    }
    return 0;
}

// A number as ParseInteger reads it, with at least one digit: blanks and tabs, a sign,
// then decimal digits, or "$" and hex digits, or "%" and binary digits.
bool StartsWithNumber(const std::string& line) {
    std::size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i < line.size() && (line[i] == '+' || line[i] == '-')) ++i;
    if (i >= line.size()) return false;
    const char first = line[i];
    if (first == '$' || first == '%') {
        if (++i >= line.size()) return false;
        const char c = line[i];
        if (first == '%') return c == '0' || c == '1';
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    }
    return first >= '0' && first <= '9';
}

// Reads the lines of file number kFile in turn, refusing those that are not text.
class LineReader {
public:
    // Reads line `Number() + 1`; false with a reason when it is not a line of text.
    bool Next(std::string& line, std::string& error) {
        ++number_;
        bool tooLong = false;
        line = ReadTextLineUpTo(kFile, kMaxLineBytes, tooLong);
        if (tooLong) {
            error = "line " + FormatInteger(number_) + " is longer than " +
                    FormatInteger(static_cast<std::int64_t>(kMaxLineBytes)) + " bytes";
            return false;
        }
        if (number_ == 1 && line.compare(0, kUtf8Mark.size(), kUtf8Mark) == 0) line.erase(0, kUtf8Mark.size());
        if (const std::size_t at = FirstNonTextByte(line)) {
            error = "it is not a text file (line " + FormatInteger(number_) + " holds the byte " +
                    FormatInteger(static_cast<unsigned char>(line[at - 1])) + " at position " +
                    FormatInteger(static_cast<std::int64_t>(at)) + ", which is not UTF-8 text)";
            return false;
        }
        return true;
    }
    std::int64_t Number() const { return number_; }

private:
    std::int64_t number_ = 0;
};

}  // namespace

bool ReadPaletteFile(const std::string& path, PaletteFileContents& out, std::string& error) {
    out = PaletteFileContents{};
    if (!OpenFileForReading(kFile, path)) {
        error = "the file cannot be opened";
        return false;
    }
    const auto refuse = [&error](std::string reason) {
        FlushAndCloseFile(kFile);
        error = std::move(reason);
        return false;
    };
    if (LooksLikeUtf16(PeekBytes(kFile, kSniffBytes))) {
        return refuse("it is UTF-16 text; palette files are UTF-8 text");
    }
    // An empty file is told by where it ends, as a file that ends after its count.
    const bool empty = EndOfFile(kFile);
    LineReader lines;
    std::string line;
    if (!lines.Next(line, error)) return refuse(error);
    if (!empty && !StartsWithNumber(line)) {
        return refuse("it is not a palette file: its first line, the number of entries, is not a number");
    }
    std::int64_t count = ParseInteger(line);
    if (count > 512) count = 512;
    if (count < 1) count = 1;
    if (!lines.Next(line, error)) return refuse(error);  // line 2 is skipped unparsed
    out.Count = count;
    out.Entries.assign(static_cast<std::size_t>(count), {0, 0, 0});
    for (std::int64_t i = 0; i < count; ++i) {
        for (std::size_t c = 0; c < 3; ++c) {
            if (EndOfFile(kFile)) {
                return refuse("the file ends before line " + FormatInteger(lines.Number() + 1) + " (the " +
                              kChannelNames[c] + " of entry " + FormatInteger(i + 1) + " of " +
                              FormatInteger(count) + ")");
            }
            if (!lines.Next(line, error)) return refuse(error);
            const std::int64_t value = ParseInteger(line);
            if (value < 0 || value > 255) {
                return refuse("line " + FormatInteger(lines.Number()) + " holds " + FormatInteger(value) +
                              ", outside 0..255");
            }
            out.Entries[static_cast<std::size_t>(i)][c] = value;
        }
        if (!lines.Next(line, error)) return refuse(error);  // the line after each entry is skipped unparsed
    }
    FlushAndCloseFile(kFile);
    return true;
}

bool WritePaletteFile(const std::string& path, const PaletteFileContents& contents, std::string& error) {
    if (!CreateFileForWriting(0, path)) {
        error = std::strerror(errno);
        return false;
    }
    bool ok = WriteTextLine(0, FormatInteger(contents.Count));
    ok = WriteTextLine(0, "") && ok;
    for (const auto& entry : contents.Entries) {
        for (const std::int64_t channel : entry) ok = WriteTextLine(0, FormatInteger(channel)) && ok;
        ok = WriteTextLine(0, "") && ok;
    }
    ok = FlushAndCloseFile(0) && ok;
    if (!ok) error = "the file could not be written in full";
    return ok;
}
