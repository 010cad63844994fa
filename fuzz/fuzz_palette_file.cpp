// Palette text file reader: the input is the whole file. A palette it accepts must have
// 1..512 entries of 0..255 each, and the same palette written back in the program's own
// form (N, an empty line, three number lines and an empty line per entry, CR LF) must read
// back unchanged.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "pictures/palette_file.h"
#include "pictures/numbers.h"

namespace {

const std::string& ScratchPath() {
    static const std::string path = [] {
        std::string pattern = "/tmp/fuzz_palette_file-XXXXXX";
        const int fd = mkstemp(pattern.data());
        if (fd < 0) std::abort();
        close(fd);
        return pattern;
    }();
    static const bool cleanup = [] {
        std::atexit([] { unlink(ScratchPath().c_str()); });
        return true;
    }();
    (void)cleanup;
    return path;
}

void WriteScratch(const void* data, std::size_t size) {
    std::FILE* file = std::fopen(ScratchPath().c_str(), "wb");
    if (file == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
    if (std::fclose(file) != 0) std::abort();
}

void CheckWellFormed(const PaletteFileContents& palette) {
    if (palette.Count < 1 || palette.Count > 512) __builtin_trap();
    if (palette.Entries.size() != static_cast<std::size_t>(palette.Count)) __builtin_trap();
    for (const auto& entry : palette.Entries) {
        for (std::int64_t value : entry) {
            if (value < 0 || value > 255) __builtin_trap();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    WriteScratch(data, size);
    PaletteFileContents palette;
    std::string error;
    if (!ReadPaletteFile(ScratchPath(), palette, error)) {
        if (error.empty()) __builtin_trap();  // every rejection says why
        return 0;
    }
    CheckWellFormed(palette);

    std::string text = FormatInteger(palette.Count) + "\r\n\r\n";
    for (const auto& entry : palette.Entries) {
        for (std::int64_t value : entry) text += FormatInteger(value) + "\r\n";
        text += "\r\n";
    }
    WriteScratch(text.data(), text.size());
    PaletteFileContents again;
    if (!ReadPaletteFile(ScratchPath(), again, error)) __builtin_trap();
    if (again.Count != palette.Count || again.Entries != palette.Entries) __builtin_trap();
    return 0;
}
