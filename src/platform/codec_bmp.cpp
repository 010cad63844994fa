// BMP reader and writer (uncompressed Windows bitmaps).
#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "platform/picture_codecs.h"

namespace picture_codecs {
namespace {

// Little-endian reads, as BMP stores every field.
std::uint32_t ReadU16(const std::uint8_t* p) { return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8); }
std::uint32_t ReadU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
// Reinterprets the bits as two's complement, so a stored height of 0xFFFFFF00 reads as -256.
std::int32_t ReadI32(const std::uint8_t* p) {
    std::uint32_t u = ReadU32(p);
    std::int32_t v;
    std::memcpy(&v, &u, sizeof v);
    return v;
}

void PutU16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void PutU32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kCompressionNone = 0;
constexpr std::uint32_t kCompressionBitfields = 3;

// One channel described by a bit mask: where it starts and how wide it is.
struct Channel {
    std::uint32_t Mask = 0;
    int Shift = 0;
    int Bits = 0;
};

// Shift counts the zero bits below the mask and Bits counts the run of ones that follows; bits
// after a gap are not counted. For 0x03E0 this gives Shift 5 and Bits 5.
Channel MakeChannel(std::uint32_t mask) {
    Channel c;
    c.Mask = mask;
    if (mask == 0) return c;
    while (((mask >> c.Shift) & 1u) == 0) ++c.Shift;
    while (c.Shift + c.Bits < 32 && ((mask >> (c.Shift + c.Bits)) & 1u) != 0) ++c.Bits;
    return c;
}

// Scales a channel of any width to 0..255 with rounding. A 5-bit 31 gives (31*255+15)/31 = 255,
// and a 5-bit 16 gives 4095/31 = 132.
std::uint32_t ChannelValue(const Channel& c, std::uint32_t raw) {
    if (c.Bits == 0) return 0;
    std::uint64_t v = (raw & c.Mask) >> c.Shift;
    std::uint64_t maxValue = (c.Bits >= 32) ? 0xFFFFFFFFull : ((1ull << c.Bits) - 1);
    v &= maxValue;
    return static_cast<std::uint32_t>((v * 255 + maxValue / 2) / maxValue);
}

}  // namespace

bool LooksLikeBmp(const std::uint8_t* data, std::size_t size) {
    return size >= 2 && data[0] == 'B' && data[1] == 'M';
}

// Checks run in order: signature, header size, dimensions, depth, compression, masks, palette and
// pixel-data bounds. `out` is written only by AllocatePicture, after all of them have passed.
bool DecodeBmp(const std::uint8_t* data, std::size_t size, Picture& out, std::string& error,
               std::int64_t maxPixels) {
    if (!LooksLikeBmp(data, size)) {
        error = kNotAPicture;
        return false;
    }
    // The file header and the 4-byte header size at offset 14 need 18 bytes.
    if (size < kFileHeaderSize + 4) {
        error = kDamaged;
        return false;
    }
    const std::uint32_t pixelOffset = ReadU32(data + 10);
    const std::uint32_t headerSize = ReadU32(data + 14);
    // BITMAPINFOHEADER (40) and its longer successors; 64 is the OS/2 2.x form of the same fields.
    if (headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 64 && headerSize != 108 &&
        headerSize != 124) {
        error = headerSize == 12 ? kUnsupportedKind : kDamaged;  // 12: the old OS/2 1.x form
        return false;
    }
    // The whole info header must be present; every field read below lies within its first 40
    // bytes.
    if (size < kFileHeaderSize + static_cast<std::size_t>(headerSize)) {
        error = kDamaged;
        return false;
    }
    const std::uint8_t* info = data + kFileHeaderSize;
    const std::int64_t width = ReadI32(info + 4);
    const std::int64_t rawHeight = ReadI32(info + 8);
    const std::uint32_t bitsPerPixel = ReadU16(info + 14);
    const std::uint32_t compression = ReadU32(info + 16);
    std::uint32_t coloursUsed = ReadU32(info + 32);

    const bool topDown = rawHeight < 0;
    const std::int64_t height = topDown ? -rawHeight : rawHeight;  // int64: -INT32_MIN fits
    // The width is passed on exactly as read, still signed.
    if (!CheckPictureSize(width, height, maxPixels, error)) return false;

    if (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8 && bitsPerPixel != 16 &&
        bitsPerPixel != 24 && bitsPerPixel != 32) {
        // A depth of 0 counts as damage; any other unlisted depth counts as a kind not handled.
        error = bitsPerPixel == 0 ? kDamaged : kUnsupportedKind;
        return false;
    }
    // Bitfields compression is accepted only with 16 or 32 bits; with any other depth it falls
    // into the unsupported-kind error below.
    const bool bitfields = compression == kCompressionBitfields && (bitsPerPixel == 16 || bitsPerPixel == 32);
    if (compression != kCompressionNone && !bitfields) {
        error = kUnsupportedKind;  // run-length and embedded JPEG/PNG bitmaps
        return false;
    }

    // Channel masks: from the header (V2 and later), or following a 40-byte header.
    Channel red, green, blue;
    std::size_t paletteStart = kFileHeaderSize + headerSize;
    if (bitfields) {
        std::uint32_t rMask, gMask, bMask;
        // Headers of 52 bytes and up hold the masks at info+40..51. A 40-byte header keeps them in
        // the 12 bytes after it, which moves the palette start by 12.
        if (headerSize >= 52) {
            rMask = ReadU32(info + 40);
            gMask = ReadU32(info + 44);
            bMask = ReadU32(info + 48);
        } else {
            if (size < paletteStart + 12) {
                error = kDamaged;
                return false;
            }
            rMask = ReadU32(data + paletteStart);
            gMask = ReadU32(data + paletteStart + 4);
            bMask = ReadU32(data + paletteStart + 8);
            paletteStart += 12;
        }
        red = MakeChannel(rMask);
        green = MakeChannel(gMask);
        blue = MakeChannel(bMask);
    } else if (bitsPerPixel == 16) {
        red = MakeChannel(0x7C00u);
        green = MakeChannel(0x03E0u);
        blue = MakeChannel(0x001Fu);
    } else if (bitsPerPixel == 32) {
        red = MakeChannel(0x00FF0000u);
        green = MakeChannel(0x0000FF00u);
        blue = MakeChannel(0x000000FFu);
    }

    // Palette of 4-byte entries B, G, R, reserved.
    std::uint32_t palette[256] = {};
    std::uint32_t paletteSize = 0;
    // A colours-used count of 0, or more than the depth allows, means the full 2^bits entries.
    // With a 40-byte header (palette at 54) and pixelOffset 118, an 8-bit palette is cut to 64
    // bytes, which is 16 entries.
    if (bitsPerPixel <= 8) {
        const std::uint32_t maxColours = 1u << bitsPerPixel;
        if (coloursUsed == 0 || coloursUsed > maxColours) coloursUsed = maxColours;
        const std::size_t paletteBytes = static_cast<std::size_t>(coloursUsed) * 4;
        std::size_t available = size > paletteStart ? size - paletteStart : 0;
        // The palette may not run into the pixel data or past the end of the file.
        if (pixelOffset > paletteStart) {
            available = std::min<std::size_t>(available, pixelOffset - paletteStart);
        }
        paletteSize = static_cast<std::uint32_t>(std::min(paletteBytes, available) / 4);
        // A paletted picture with no whole entry is damaged; if some entries are missing, their
        // indices read as 0 below.
        if (paletteSize == 0) {
            error = kDamaged;
            return false;
        }
        for (std::uint32_t i = 0; i < paletteSize; ++i) {
            const std::uint8_t* e = data + paletteStart + 4 * static_cast<std::size_t>(i);
            palette[i] = PackColor(e[2], e[1], e[0]);
        }
    }

    // The file must hold every row; the last one may lack its padding.
    const std::uint64_t rowBits = static_cast<std::uint64_t>(width) * bitsPerPixel;
    // Rows are padded to 4 bytes. A width of 5 at 24 bits gives rowBits 120, rowLength 16 and
    // lastRowLength 15.
    const std::uint64_t rowLength = ((rowBits + 31) / 32) * 4;
    const std::uint64_t lastRowLength = (rowBits + 7) / 8;
    const std::uint64_t needed = static_cast<std::uint64_t>(pixelOffset) +
                                 rowLength * static_cast<std::uint64_t>(height - 1) + lastRowLength;
    // The pixel data may not start inside the headers, and every row must lie within the file.
    if (pixelOffset < kFileHeaderSize + headerSize || needed > size) {
        error = kDamaged;
        return false;
    }

    if (!AllocatePicture(out, width, height, error)) return false;
    for (std::int64_t row = 0; row < height; ++row) {
        const std::uint8_t* src = data + pixelOffset + rowLength * static_cast<std::uint64_t>(row);
        // Rows are stored bottom-up unless the height was negative, so file row 0 then becomes y =
        // height-1.
        const std::int64_t y = topDown ? row : height - 1 - row;
        std::uint32_t* dst = out.Pixels.data() + y * width;
        switch (bitsPerPixel) {
            case 1:
            case 4:
            case 8: {
                // The leftmost pixel sits in the high bits. At 4 bits, x 0 takes shift 4 of
                // src[0], and x 3 takes shift 0 of src[1].
                const std::uint32_t perByte = 8 / bitsPerPixel;
                const std::uint32_t mask = (1u << bitsPerPixel) - 1;
                for (std::int64_t x = 0; x < width; ++x) {
                    const std::uint32_t byte = src[x / perByte];
                    const std::uint32_t shift = 8 - bitsPerPixel * (1 + static_cast<std::uint32_t>(x % perByte));
                    const std::uint32_t index = (byte >> shift) & mask;
                    dst[x] = index < paletteSize ? palette[index] : 0u;
                }
                break;
            }
            case 16:
                for (std::int64_t x = 0; x < width; ++x) {
                    const std::uint32_t raw = ReadU16(src + 2 * x);
                    dst[x] = PackColor(ChannelValue(red, raw), ChannelValue(green, raw), ChannelValue(blue, raw));
                }
                break;
            case 24:
                for (std::int64_t x = 0; x < width; ++x) {
                    const std::uint8_t* p = src + 3 * x;
                    // 24-bit pixels are stored as blue, green, red.
                    dst[x] = PackColor(p[2], p[1], p[0]);
                }
                break;
            case 32:
                for (std::int64_t x = 0; x < width; ++x) {
                    const std::uint32_t raw = ReadU32(src + 4 * x);
                    dst[x] = PackColor(ChannelValue(red, raw), ChannelValue(green, raw), ChannelValue(blue, raw));
                }
                break;
        }
    }
    return true;
}

// Always writes a 24-bit, bottom-up, uncompressed file with a 40-byte info header, so the pixels
// start at 14 + 40 = 54.
bool EncodeBmp(const Picture& picture, std::vector<std::uint8_t>& out, std::string& error) {
    if (!IsWellFormed(picture)) {
        error = kCannotEncode;
        return false;
    }
    // A width of 5 needs 15 bytes, which are padded to 16.
    const std::uint64_t rowLength = ((static_cast<std::uint64_t>(picture.Width) * 3 + 3) / 4) * 4;
    const std::uint64_t imageSize = rowLength * static_cast<std::uint64_t>(picture.Height);
    const std::uint64_t fileSize = 54 + imageSize;
    // The file size and both sides must fit the header's 32-bit fields.
    if (fileSize > std::numeric_limits<std::uint32_t>::max() ||
        picture.Width > std::numeric_limits<std::int32_t>::max() ||
        picture.Height > std::numeric_limits<std::int32_t>::max()) {
        error = kCannotEncode;
        return false;
    }
    try {
        // Zero-filling leaves the row padding, the reserved words and the unset header fields at
        // 0.
        out.assign(static_cast<std::size_t>(fileSize), 0);
    } catch (const std::bad_alloc&) {
        error = kOutOfMemory;
        return false;
    }
    std::uint8_t* h = out.data();
    h[0] = 'B';
    h[1] = 'M';
    PutU32(h + 2, static_cast<std::uint32_t>(fileSize));
    // bytes 6..9: two reserved zero words
    PutU32(h + 10, 54);
    PutU32(h + 14, 40);
    PutU32(h + 18, static_cast<std::uint32_t>(picture.Width));
    PutU32(h + 22, static_cast<std::uint32_t>(picture.Height));
    PutU16(h + 26, 1);
    PutU16(h + 28, 24);
    PutU32(h + 30, kCompressionNone);
    PutU32(h + 34, static_cast<std::uint32_t>(imageSize));
    // resolutions and colour counts stay 0
    for (std::int64_t y = 0; y < picture.Height; ++y) {
        // Picture row 0 goes to the last row of the file.
        std::uint8_t* row = h + 54 + rowLength * static_cast<std::uint64_t>(picture.Height - 1 - y);
        const std::uint32_t* src = picture.Pixels.data() + y * picture.Width;
        for (std::int64_t x = 0; x < picture.Width; ++x) {
            const std::uint32_t c = src[x];
            row[3 * x] = static_cast<std::uint8_t>(ColorBlue(c));
            row[3 * x + 1] = static_cast<std::uint8_t>(ColorGreen(c));
            row[3 * x + 2] = static_cast<std::uint8_t>(ColorRed(c));
        }
    }
    return true;
}

}  // namespace picture_codecs
