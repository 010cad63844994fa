// Pictures and files made by the tests themselves: PNGs of every colour type through libpng,
// BMPs byte by byte, JPEGs through libjpeg, JPEG 2000 codestreams through OpenJPEG.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "pictures/picture.h"

namespace fixtures {

using Bytes = std::vector<std::uint8_t>;

// A fresh folder under the system's temporary folder, removed again by the destructor.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    std::string Path(const std::string& name) const { return (folder_ / name).string(); }
    const std::filesystem::path& Folder() const { return folder_; }

private:
    std::filesystem::path folder_;
};

void WriteFile(const std::string& path, const Bytes& bytes);
Bytes ReadFile(const std::string& path);

// A picture whose every pixel differs (a hash of its position).
Picture NoisyPicture(std::int64_t width, std::int64_t height, std::uint32_t seed = 1);
// A picture of smooth colour ramps, which JPEG keeps closely.
Picture SmoothPicture(std::int64_t width, std::int64_t height);
Picture SolidPicture(std::int64_t width, std::int64_t height, std::uint32_t color);

struct PngSpec {
    std::uint32_t Width = 1;
    std::uint32_t Height = 1;
    int BitDepth = 8;
    int ColourType = 2;  // PNG_COLOR_TYPE_RGB
    bool Interlaced = false;
    // Rows of raw samples as libpng takes them (packed for depths below 8, big-endian for 16).
    std::vector<Bytes> Rows;
    std::vector<std::uint8_t> PaletteRgb;  // 3 bytes per entry
    Bytes TransparencyAlpha;               // tRNS for palettes: alpha per entry
    int TransparentGrey = -1;              // tRNS for grey pictures
    int TransparentRgb[3] = {-1, -1, -1};  // tRNS for colour pictures
};
Bytes MakePng(const PngSpec& spec);

// Big-endian, as PNG stores its numbers.
void PutU32BE(Bytes& out, std::uint32_t v);
// Appends a PNG chunk: its length, type, data and CRC.
void AppendPngChunk(Bytes& out, const char* type, const Bytes& data);
// The PNG signature and an IHDR chunk with the given values, whatever they are.
Bytes PngStart(std::uint32_t width, std::uint32_t height, int bitDepth, int colourType, bool interlaced);

// A PNG header alone (signature and IHDR with a correct CRC) claiming the given size,
// followed by a short IDAT and IEND.
Bytes MakePngClaimingSize(std::uint32_t width, std::uint32_t height);

struct BmpSpec {
    std::int32_t Width = 1;
    std::int32_t Height = 1;  // negative: rows stored top-down
    std::uint16_t BitsPerPixel = 24;
    // 12: the OS/2 1.x form, with 3-byte palette entries; 16: the short OS/2 2.x form (sizes,
    // planes and depth only); 64: the long OS/2 2.x form (no masks); 40 and longer: Windows.
    std::uint32_t HeaderSize = 40;
    std::uint32_t Compression = 0;
    std::vector<std::uint32_t> Palette;  // packed 0x00BBGGRR, written as B, G, R, 0
    // Red, green, blue and alpha masks for bit fields: in the header from 52 bytes (alpha from
    // 56), else after a 40-byte header (alpha only with compression 6).
    std::uint32_t Masks[4] = {0, 0, 0, 0};
    // Rows as stored in the file order, each without padding; padding is added.
    std::vector<Bytes> StoredRows;
    // Pixel data written as it is after the rows (a run-length stream, say).
    Bytes PixelData;
    // Header fields that lie: written instead of the file's true size and pixel data offset.
    std::optional<std::uint32_t> ClaimedFileSize;
    std::optional<std::uint32_t> ClaimedPixelOffset;
};
Bytes MakeBmp(const BmpSpec& spec);

// An 8-bit grey JPEG; samples row by row. (support/picture_writers.h: JPEGs and JPEG 2000
// codestreams with parameters of one's own.)
Bytes MakeGreyJpeg(std::uint32_t width, std::uint32_t height, const Bytes& samples, int quality = 95);

// A lossless JPEG 2000 codestream of 1 (grey) or 3 components with the given precision;
// samples are component-major: all of component 0, then 1, then 2.
Bytes MakeJpeg2000(std::uint32_t width, std::uint32_t height, int components, int precision,
                   const std::vector<std::int32_t>& samples);

}  // namespace fixtures
