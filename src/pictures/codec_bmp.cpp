// BMP reader and writer. The reader reads the headers, the palette and then only the rows
// the headers place, a piece at a time; a run-length picture is decoded whole into palette
// indices first, because its rows are stored from the bottom and go out from the top.
#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <string>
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
// Compression values. 3 and 4 mean other things in the OS/2 2.x headers (16 and 64 bytes):
// Huffman 1D coding of 1-bit pictures and run-length coding of 24-bit ones.
constexpr std::uint32_t kCompressionNone = 0;
constexpr std::uint32_t kCompressionRle8 = 1;
constexpr std::uint32_t kCompressionRle4 = 2;
constexpr std::uint32_t kCompressionBitfields = 3;
constexpr std::uint32_t kCompressionJpeg = 4;
constexpr std::uint32_t kCompressionPng = 5;
constexpr std::uint32_t kCompressionAlphaBitfields = 6;

// The refusal of a well-formed kind of BMP that Mosswick does not read: "is a BMP ..., which
// Mosswick cannot read".
std::string CannotRead(const std::string& kind) { return "is a " + kind + ", which Mosswick cannot read"; }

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

// The bytes of a run-length stream one at a time, read from the source a block at a time.
class StreamBytes {
public:
    StreamBytes(ByteSource& source, std::uint64_t start, std::vector<std::uint8_t>& block)
        : source_(source), position_(start), block_(block) {}
    // The next byte; false at the end of the data (or when it cannot be read).
    [[nodiscard]] bool Next(std::uint8_t& out) {
        if (at_ == filled_) {
            if (block_.empty()) return false;
            filled_ = source_.ReadAt(position_, block_.data(), block_.size());
            position_ += filled_;
            at_ = 0;
            if (filled_ == 0) return false;
        }
        out = block_[at_++];
        return true;
    }

private:
    ByteSource& source_;
    std::uint64_t position_;
    std::vector<std::uint8_t>& block_;
    std::size_t filled_ = 0;
    std::size_t at_ = 0;
};

// Decodes an RLE8 or RLE4 stream into `indices`, the picture's rows from the bottom, all 0
// at first. Pixels the stream skips keep palette entry 0. Every step takes at least two
// bytes of the stream and the position only moves forward through the picture, so the work
// is bounded by the stream's length and the picture's size. Nothing is written outside the
// picture: a run past the end of a row is cut there, and the stream ends where it moves
// past the top, at end of bitmap or where the data ends. False when the data ends before
// the last row is complete and no end of bitmap came: the stream was cut.
[[nodiscard]] bool DecodeRunLength(StreamBytes& in, bool fourBits, std::int64_t width, std::int64_t height,
                                   std::vector<std::uint8_t>& indices) {
    std::int64_t x = 0;    // within 0..width; width: the rest of the row is dropped
    std::int64_t row = 0;  // from the bottom
    // The pixel at the current position, unless the row is full; moves on.
    const auto put = [&](std::uint32_t index) {
        if (x < width) indices[static_cast<std::size_t>(row * width + x++)] = static_cast<std::uint8_t>(index);
    };
    // Every row written (the position past the top, or at the end of the last row).
    const auto complete = [&] { return row >= height || (row == height - 1 && x >= width); };
    std::uint8_t first = 0, second = 0;
    while (row < height) {
        if (!in.Next(first) || !in.Next(second)) return complete();
        if (first != 0) {
            // A run: `first` pixels of the value (for RLE4, of its two nibbles in turn).
            const std::int64_t count = std::min<std::int64_t>(first, width - x);
            for (std::int64_t i = 0; i < count; ++i) put(fourBits ? ((i & 1) ? second & 0x0Fu : second >> 4) : second);
            continue;
        }
        if (second == 0) {  // end of line
            x = 0;
            ++row;
        } else if (second == 1) {  // end of bitmap
            return true;
        } else if (second == 2) {  // move right and up
            std::uint8_t dx = 0, dy = 0;
            if (!in.Next(dx) || !in.Next(dy)) return complete();
            x = std::min<std::int64_t>(x + dx, width);
            row += dy;
        } else {
            // `second` pixels as they are (for RLE4 two to a byte, the high nibble first), in
            // bytes padded to an even count.
            std::uint8_t value = 0;
            for (std::uint32_t i = 0; i < second; ++i) {
                const bool low = fourBits && i % 2 == 1;
                if (!low && !in.Next(value)) return complete();
                put(!fourBits ? value : low ? value & 0x0Fu : value >> 4u);
            }
            const std::uint32_t bytes = fourBits ? (second + 1u) / 2 : second;
            if (bytes % 2 != 0 && !in.Next(value)) return complete();
        }
    }
    return true;
}

// Reads a run-length picture from `start` to the end of the file and hands it to the sink
// from the top. The indices take a byte a pixel, at most 100 MB at the pixel limit.
bool ReadRunLength(ByteSource& source, RowSink& sink, std::string& error, std::uint64_t start, bool fourBits,
                   std::int64_t width, std::int64_t height, const std::uint32_t* palette, std::uint32_t paletteSize) {
    const std::uint64_t pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    const std::uint64_t streamBytes = source.Size() - start;
    const std::uint64_t blockBytes = std::min<std::uint64_t>(streamBytes, std::uint64_t{1} << 20);
    if (pixels > static_cast<std::uint64_t>(kDecodeMemoryBudget) - blockBytes) {
        error = kOutOfMemory;
        return false;
    }
    std::vector<std::uint8_t> indices, block;
    try {
        indices.assign(static_cast<std::size_t>(pixels), 0);
        block.resize(static_cast<std::size_t>(blockBytes));
    } catch (const std::bad_alloc&) {
        error = kOutOfMemory;
        return false;
    }
    StreamBytes in(source, start, block);
    if (!DecodeRunLength(in, fourBits, width, height, indices) || source.Failed()) {
        error = kDamaged;
        return false;
    }
    block = std::vector<std::uint8_t>();
    if (!sink.Begin(width, height, error)) return false;

    constexpr std::int64_t kPiecePixels = 4096;
    std::uint32_t piece[kPiecePixels];
    for (std::int64_t y = 0; y < height; ++y) {
        const std::uint8_t* src = indices.data() + static_cast<std::size_t>((height - 1 - y) * width);
        for (std::int64_t x0 = 0; x0 < width; x0 += kPiecePixels) {
            const std::int64_t count = std::min(kPiecePixels, width - x0);
            for (std::int64_t x = 0; x < count; ++x) {
                const std::uint8_t index = src[x0 + x];
                piece[x] = index < paletteSize ? palette[index] : 0u;
            }
            sink.Take(piece, static_cast<std::size_t>(count));
        }
    }
    return true;
}

}  // namespace

bool LooksLikeBmp(const std::uint8_t* data, std::size_t size) {
    return size >= 2 && data[0] == 'B' && data[1] == 'M';
}

bool ReadBmp(ByteSource& source, RowSink& sink, std::string& error, std::int64_t maxPixels) {
    // The file header and the longest info header with the four masks that may follow it.
    std::uint8_t header[kFileHeaderSize + 124 + 16] = {};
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
    // 40 (BITMAPINFOHEADER) and its longer successors; 16 and 64 are the OS/2 2.x forms of
    // the same fields, the short one holding only the sizes, planes and depth (the rest 0).
    const bool core = headerSize == 12;
    const bool os2 = headerSize == 16 || headerSize == 64;
    if (!core && !os2 && headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108 &&
        headerSize != 124) {
        error = kDamaged;
        return false;
    }
    if (size < kFileHeaderSize + static_cast<std::size_t>(headerSize)) {
        error = kDamaged;
        return false;
    }
    const std::uint8_t* info = header + kFileHeaderSize;
    std::int64_t width, rawHeight;
    std::uint32_t bitsPerPixel, compression = kCompressionNone, coloursUsed = 0;
    if (core) {
        width = ReadU16(info + 4);
        rawHeight = ReadU16(info + 6);  // always stored bottom-up
        bitsPerPixel = ReadU16(info + 10);
    } else {
        width = ReadI32(info + 4);
        rawHeight = ReadI32(info + 8);
        bitsPerPixel = ReadU16(info + 14);
        if (headerSize > 16) {
            compression = ReadU32(info + 16);
            coloursUsed = ReadU32(info + 32);
        }
    }

    const bool topDown = rawHeight < 0;
    const std::int64_t height = topDown ? -rawHeight : rawHeight;  // int64: -INT32_MIN fits
    if (!CheckPictureSize(width, height, maxPixels, error)) return false;

    // Kinds Mosswick does not read, named by their compression (an embedded JPEG or PNG has
    // no depth of its own). The header decides between the Windows and the OS/2 meanings.
    std::string kind;
    if (compression > kCompressionAlphaBitfields || (os2 && compression > kCompressionJpeg)) {
        kind = "with compression " + std::to_string(compression);
    } else if (!os2 && compression == kCompressionJpeg) {
        kind = "compressed with embedded JPEG data";
    } else if (!os2 && compression == kCompressionPng) {
        kind = "compressed with embedded PNG data";
    } else if (os2 && compression == kCompressionBitfields && bitsPerPixel == 1) {
        kind = "compressed with OS/2 Huffman 1D coding";
    } else if (os2 && compression == kCompressionJpeg && bitsPerPixel == 24) {
        kind = "compressed with OS/2 24-bit run-length coding";
    }
    if (!kind.empty()) {
        error = CannotRead("BMP " + kind);
        return false;
    }

    const bool knownDepth = core ? (bitsPerPixel == 1 || bitsPerPixel == 4 || bitsPerPixel == 8 || bitsPerPixel == 24)
                                 : (bitsPerPixel == 1 || bitsPerPixel == 2 || bitsPerPixel == 4 ||
                                    bitsPerPixel == 8 || bitsPerPixel == 16 || bitsPerPixel == 24 ||
                                    bitsPerPixel == 32);
    if (!knownDepth) {
        error = bitsPerPixel == 0 ? std::string(kDamaged)
                : CannotRead("BMP of " + std::to_string(bitsPerPixel) + " bits a pixel" +
                             (core ? " in the OS/2 1.x form" : ""));
        return false;
    }
    // A compression at a depth it does not go with.
    const bool rle = compression == kCompressionRle8 || compression == kCompressionRle4;
    const bool bitfields = !os2 && (compression == kCompressionBitfields || compression == kCompressionAlphaBitfields);
    if ((compression == kCompressionRle8 && bitsPerPixel != 8) ||
        (compression == kCompressionRle4 && bitsPerPixel != 4) ||
        (bitfields && bitsPerPixel != 16 && bitsPerPixel != 32) ||
        (os2 && (compression == kCompressionBitfields || compression == kCompressionJpeg))) {
        error = kUnsupportedKind;
        return false;
    }
    if (rle && topDown) {
        error = kDamaged;  // run-length pictures are always stored from the bottom
        return false;
    }

    // Channel masks: from the header (V2 and later), or following a 40-byte header (three,
    // or four with the alpha mask, which is not used: pictures are read without alpha).
    Channel red, green, blue;
    std::size_t paletteStart = kFileHeaderSize + headerSize;
    if (bitfields) {
        std::uint32_t rMask, gMask, bMask;
        if (headerSize >= 52) {
            rMask = ReadU32(info + 40);
            gMask = ReadU32(info + 44);
            bMask = ReadU32(info + 48);
        } else {
            const std::size_t maskBytes = compression == kCompressionAlphaBitfields ? 16 : 12;
            if (size < paletteStart + maskBytes) {
                error = kDamaged;
                return false;
            }
            rMask = ReadU32(header + paletteStart);
            gMask = ReadU32(header + paletteStart + 4);
            bMask = ReadU32(header + paletteStart + 8);
            paletteStart += maskBytes;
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

    if (rle) {
        // The stream runs from the pixel offset to the end of the file; it may end early.
        if (pixelOffset < kFileHeaderSize + headerSize || pixelOffset > fileSize) {
            error = kDamaged;
            return false;
        }
        return ReadRunLength(source, sink, error, pixelOffset, compression == kCompressionRle4, width, height,
                             palette, paletteSize);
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
            case 2:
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
