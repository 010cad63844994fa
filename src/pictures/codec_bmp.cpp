// BMP reader and writer (uncompressed Windows bitmaps). The reader reads the headers, the
// palette and then only the rows the headers place, a piece at a time.
#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "pictures/picture_codecs.h"

namespace picture_codecs {
namespace {

std::uint32_t ReadU16(const std::uint8_t* p) { return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8); }
std::uint32_t ReadU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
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

Channel MakeChannel(std::uint32_t mask) {
    Channel c;
    c.Mask = mask;
    if (mask == 0) return c;
    while (((mask >> c.Shift) & 1u) == 0) ++c.Shift;
    while (c.Shift + c.Bits < 32 && ((mask >> (c.Shift + c.Bits)) & 1u) != 0) ++c.Bits;
    return c;
}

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

bool ReadBmp(ByteSource& source, RowSink& sink, std::string& error, std::int64_t maxPixels) {
    // The file header and the longest info header with the three masks that may follow it.
    std::uint8_t header[kFileHeaderSize + 124 + 12] = {};
    const std::size_t size = source.ReadAt(0, header, sizeof header);
    const std::uint64_t fileSize = source.Size();
    if (!LooksLikeBmp(header, size)) {
        error = kNotAPicture;
        return false;
    }
    if (size < kFileHeaderSize + 4) {
        error = kDamaged;
        return false;
    }
    const std::uint32_t pixelOffset = ReadU32(header + 10);
    const std::uint32_t headerSize = ReadU32(header + 14);
    // 12: the OS/2 1.x form (BITMAPCOREHEADER) with 16-bit sizes and 3-byte palette entries;
    // 40 (BITMAPINFOHEADER) and its longer successors; 64 is the OS/2 2.x form of the same fields.
    const bool core = headerSize == 12;
    if (!core && headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 64 &&
        headerSize != 108 && headerSize != 124) {
        error = kDamaged;
        return false;
    }
    if (size < kFileHeaderSize + static_cast<std::size_t>(headerSize)) {
        error = kDamaged;
        return false;
    }
    const std::uint8_t* info = header + kFileHeaderSize;
    std::int64_t width, rawHeight;
    std::uint32_t bitsPerPixel, compression, coloursUsed;
    if (core) {
        width = ReadU16(info + 4);
        rawHeight = ReadU16(info + 6);  // always stored bottom-up
        bitsPerPixel = ReadU16(info + 10);
        compression = kCompressionNone;
        coloursUsed = 0;
    } else {
        width = ReadI32(info + 4);
        rawHeight = ReadI32(info + 8);
        bitsPerPixel = ReadU16(info + 14);
        compression = ReadU32(info + 16);
        coloursUsed = ReadU32(info + 32);
    }

    const bool topDown = rawHeight < 0;
    const std::int64_t height = topDown ? -rawHeight : rawHeight;  // int64: -INT32_MIN fits
    if (!CheckPictureSize(width, height, maxPixels, error)) return false;

    const bool knownDepth = core ? (bitsPerPixel == 1 || bitsPerPixel == 4 || bitsPerPixel == 8 || bitsPerPixel == 24)
                                 : (bitsPerPixel == 1 || bitsPerPixel == 4 || bitsPerPixel == 8 ||
                                    bitsPerPixel == 16 || bitsPerPixel == 24 || bitsPerPixel == 32);
    if (!knownDepth) {
        error = bitsPerPixel == 0 ? kDamaged : kUnsupportedKind;
        return false;
    }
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
        if (headerSize >= 52) {
            rMask = ReadU32(info + 40);
            gMask = ReadU32(info + 44);
            bMask = ReadU32(info + 48);
        } else {
            if (size < paletteStart + 12) {
                error = kDamaged;
                return false;
            }
            rMask = ReadU32(header + paletteStart);
            gMask = ReadU32(header + paletteStart + 4);
            bMask = ReadU32(header + paletteStart + 8);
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

    // Palette of 4-byte entries B, G, R, reserved (3-byte entries B, G, R with the 12-byte header).
    std::uint32_t palette[256] = {};
    std::uint32_t paletteSize = 0;
    if (bitsPerPixel <= 8) {
        const std::size_t entryBytes = core ? 3 : 4;
        const std::uint32_t maxColours = 1u << bitsPerPixel;
        if (coloursUsed == 0 || coloursUsed > maxColours) coloursUsed = maxColours;
        const std::size_t paletteBytes = static_cast<std::size_t>(coloursUsed) * entryBytes;
        std::size_t available = fileSize > paletteStart ? static_cast<std::size_t>(std::min<std::uint64_t>(
                                                              fileSize - paletteStart, paletteBytes))
                                                        : 0;
        // The palette may not run into the pixel data or past the end of the file.
        if (pixelOffset > paletteStart) {
            available = std::min<std::size_t>(available, pixelOffset - paletteStart);
        }
        std::uint8_t entries[256 * 4] = {};
        const std::size_t wanted = std::min(paletteBytes, available);
        const std::size_t got = source.ReadAt(paletteStart, entries, wanted);
        paletteSize = static_cast<std::uint32_t>(got / entryBytes);
        if (paletteSize == 0) {
            error = kDamaged;
            return false;
        }
        for (std::uint32_t i = 0; i < paletteSize; ++i) {
            const std::uint8_t* e = entries + entryBytes * i;
            palette[i] = PackColor(e[2], e[1], e[0]);
        }
    }

    // The file must hold every row; the last one may lack its padding.
    const std::uint64_t rowBits = static_cast<std::uint64_t>(width) * bitsPerPixel;
    const std::uint64_t rowLength = ((rowBits + 31) / 32) * 4;
    const std::uint64_t lastRowLength = (rowBits + 7) / 8;
    const std::uint64_t needed = static_cast<std::uint64_t>(pixelOffset) +
                                 rowLength * static_cast<std::uint64_t>(height - 1) + lastRowLength;
    if (pixelOffset < kFileHeaderSize + headerSize || needed > fileSize) {
        error = kDamaged;
        return false;
    }

    // The rows are read in blocks of about a megabyte: many rows at once, or one row in
    // pieces when a row is longer.
    constexpr std::uint64_t kBlockBytes = std::uint64_t{1} << 20;
    const std::uint64_t rowsPerBlock =
        rowLength <= kBlockBytes ? std::min(kBlockBytes / rowLength, static_cast<std::uint64_t>(height)) : 1;
    std::vector<std::uint8_t> block;
    try {
        block.resize(static_cast<std::size_t>(std::min(rowsPerBlock * rowLength, kBlockBytes)));
    } catch (const std::bad_alloc&) {
        error = kOutOfMemory;
        return false;
    }
    if (!sink.Begin(width, height, error)) return false;

    // Converts `count` pixels from bytes that start on a whole byte.
    constexpr std::int64_t kPiecePixels = 4096;  // a multiple of 8: pieces start on a byte
    std::uint32_t piece[kPiecePixels];
    const auto convert = [&](const std::uint8_t* src, std::int64_t count) {
        switch (bitsPerPixel) {
            case 1:
            case 4:
            case 8: {
                const std::uint32_t perByte = 8 / bitsPerPixel;
                const std::uint32_t mask = (1u << bitsPerPixel) - 1;
                for (std::int64_t x = 0; x < count; ++x) {
                    const std::uint32_t byte = src[x / perByte];
                    const std::uint32_t shift = 8 - bitsPerPixel * (1 + static_cast<std::uint32_t>(x % perByte));
                    const std::uint32_t index = (byte >> shift) & mask;
                    piece[x] = index < paletteSize ? palette[index] : 0u;
                }
                break;
            }
            case 16:
                for (std::int64_t x = 0; x < count; ++x) {
                    const std::uint32_t raw = ReadU16(src + 2 * x);
                    piece[x] = PackColor(ChannelValue(red, raw), ChannelValue(green, raw), ChannelValue(blue, raw));
                }
                break;
            case 24:
                for (std::int64_t x = 0; x < count; ++x) {
                    const std::uint8_t* p = src + 3 * x;
                    piece[x] = PackColor(p[2], p[1], p[0]);
                }
                break;
            case 32:
                for (std::int64_t x = 0; x < count; ++x) {
                    const std::uint32_t raw = ReadU32(src + 4 * x);
                    piece[x] = PackColor(ChannelValue(red, raw), ChannelValue(green, raw), ChannelValue(blue, raw));
                }
                break;
        }
        sink.Take(piece, static_cast<std::size_t>(count));
    };
    const auto bytesOf = [&](std::int64_t pixels) {
        return static_cast<std::size_t>((static_cast<std::uint64_t>(pixels) * bitsPerPixel + 7) / 8);
    };

    if (rowLength <= kBlockBytes) {
        // Whole rows a block at a time; the rows go to the sink from the top.
        for (std::int64_t y = 0; y < height;) {
            const std::int64_t n = std::min<std::int64_t>(static_cast<std::int64_t>(rowsPerBlock), height - y);
            const std::int64_t firstRow = topDown ? y : height - y - n;  // the block's first row in the file
            const std::uint64_t start = pixelOffset + rowLength * static_cast<std::uint64_t>(firstRow);
            // The file's last row may lack its padding.
            const std::size_t wanted = static_cast<std::size_t>(rowLength * static_cast<std::uint64_t>(n - 1)) +
                                       static_cast<std::size_t>(lastRowLength);
            if (source.ReadAt(start, block.data(), static_cast<std::size_t>(rowLength * n)) < wanted) {
                error = kDamaged;
                return false;
            }
            for (std::int64_t k = 0; k < n; ++k) {
                const std::int64_t row = topDown ? y + k : height - 1 - (y + k);
                const std::uint8_t* src = block.data() + rowLength * static_cast<std::uint64_t>(row - firstRow);
                for (std::int64_t x0 = 0; x0 < width; x0 += kPiecePixels) {
                    convert(src + bytesOf(x0), std::min(kPiecePixels, width - x0));
                }
            }
            y += n;
        }
        return true;
    }
    // Rows longer than a block: each row in pieces.
    const std::int64_t blockPixels = static_cast<std::int64_t>(block.size() * 8 / bitsPerPixel) / kPiecePixels * kPiecePixels;
    for (std::int64_t y = 0; y < height; ++y) {
        const std::int64_t row = topDown ? y : height - 1 - y;
        const std::uint64_t rowStart = pixelOffset + rowLength * static_cast<std::uint64_t>(row);
        for (std::int64_t x0 = 0; x0 < width; x0 += blockPixels) {
            const std::int64_t count = std::min(blockPixels, width - x0);
            const std::size_t length = bytesOf(count);
            if (source.ReadAt(rowStart + bytesOf(x0), block.data(), length) != length) {
                error = kDamaged;
                return false;
            }
            for (std::int64_t x = 0; x < count; x += kPiecePixels) {
                convert(block.data() + bytesOf(x), std::min(kPiecePixels, count - x));
            }
        }
    }
    return true;
}

bool DecodeBmp(const std::uint8_t* data, std::size_t size, Picture& out, std::string& error,
               std::int64_t maxPixels) {
    if (!LooksLikeBmp(data, size)) {
        error = kNotAPicture;
        return false;
    }
    return ReadIntoPicture(data, size, out, error, maxPixels, ReadBmp);
}

bool EncodeBmp(const Picture& picture, std::vector<std::uint8_t>& out, std::string& error) {
    if (!IsWellFormed(picture)) {
        error = kCannotEncode;
        return false;
    }
    const std::uint64_t rowLength = ((static_cast<std::uint64_t>(picture.Width) * 3 + 3) / 4) * 4;
    const std::uint64_t imageSize = rowLength * static_cast<std::uint64_t>(picture.Height);
    const std::uint64_t fileSize = 54 + imageSize;
    if (fileSize > std::numeric_limits<std::uint32_t>::max() ||
        picture.Width > std::numeric_limits<std::int32_t>::max() ||
        picture.Height > std::numeric_limits<std::int32_t>::max()) {
        error = kCannotEncode;
        return false;
    }
    try {
        out.assign(static_cast<std::size_t>(fileSize), 0);
    } catch (const std::bad_alloc&) {
        error = kNoMemoryToWrite;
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
