#include "support/hostile_support.h"

#include <zlib.h>

#include <stdexcept>

namespace hostile {
namespace {

void PutU32BE(Bytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void AppendChunk(Bytes& out, const char* kind, const Bytes& data) {
    PutU32BE(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), kind, kind + 4);
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc = crc32(0, out.data() + start, static_cast<uInt>(out.size() - start));
    PutU32BE(out, static_cast<std::uint32_t>(crc));
}

Bytes Signature() { return {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}; }

Bytes Header(std::uint32_t width, std::uint32_t height, int bitDepth, int colourType, bool interlaced) {
    Bytes ihdr;
    PutU32BE(ihdr, width);
    PutU32BE(ihdr, height);
    ihdr.insert(ihdr.end(), {static_cast<std::uint8_t>(bitDepth), static_cast<std::uint8_t>(colourType), 0, 0,
                             static_cast<std::uint8_t>(interlaced ? 1 : 0)});
    return ihdr;
}

// Deflates a stream of rows, each a zero filter byte and `rowBytes` bytes of 0x80.
class RowDeflater {
public:
    RowDeflater() {
        if (deflateInit(&stream_, 9) != Z_OK) throw std::runtime_error("deflateInit");
    }
    ~RowDeflater() { deflateEnd(&stream_); }
    void Rows(std::uint64_t count, std::uint64_t rowBytes) {
        static const Bytes filler(std::size_t{1} << 20, 0x80);
        const std::uint8_t zero = 0;
        if (rowBytes < filler.size()) {
            // Short rows: a megabyte of them at a time.
            Bytes rows;
            const std::uint64_t perBlock = std::min<std::uint64_t>(count, filler.size() / (rowBytes + 1));
            for (std::uint64_t r = 0; r < perBlock; ++r) {
                rows.push_back(0);
                rows.insert(rows.end(), static_cast<std::size_t>(rowBytes), 0x80);
            }
            for (std::uint64_t done = 0; done < count; done += perBlock) {
                const std::uint64_t n = std::min(perBlock, count - done);
                Feed(rows.data(), static_cast<std::size_t>(n * (rowBytes + 1)));
            }
            return;
        }
        for (std::uint64_t r = 0; r < count; ++r) {
            Feed(&zero, 1);
            for (std::uint64_t left = rowBytes; left > 0;) {
                const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, filler.size()));
                Feed(filler.data(), n);
                left -= n;
            }
        }
    }
    Bytes Finish() {
        Run(nullptr, 0, Z_FINISH);
        return std::move(out_);
    }

private:
    void Feed(const std::uint8_t* data, std::size_t size) { Run(data, size, Z_NO_FLUSH); }
    void Run(const std::uint8_t* data, std::size_t size, int flush) {
        stream_.next_in = const_cast<Bytef*>(data);
        stream_.avail_in = static_cast<uInt>(size);
        std::uint8_t buffer[1 << 16];
        int result;
        do {
            stream_.next_out = buffer;
            stream_.avail_out = sizeof buffer;
            result = deflate(&stream_, flush);
            out_.insert(out_.end(), buffer, buffer + (sizeof buffer - stream_.avail_out));
        } while (stream_.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
    }
    z_stream stream_{};
    Bytes out_;
};

}  // namespace

Bytes FlatPng(std::uint32_t width, std::uint32_t height, int bitDepth, int colourType, std::uint64_t sampleBytes,
              bool interlaced) {
    RowDeflater deflater;
    if (!interlaced) {
        deflater.Rows(height, sampleBytes);
    } else {
        // Adam7: seven sub-images, each of its own rows and columns.
        const int startX[7] = {0, 4, 0, 2, 0, 1, 0}, stepX[7] = {8, 8, 4, 4, 2, 2, 1};
        const int startY[7] = {0, 0, 4, 0, 2, 0, 1}, stepY[7] = {8, 8, 8, 4, 4, 2, 2};
        for (int pass = 0; pass < 7; ++pass) {
            const std::uint64_t columns = width > static_cast<std::uint32_t>(startX[pass])
                                              ? (width - startX[pass] + stepX[pass] - 1) / stepX[pass]
                                              : 0;
            const std::uint64_t rows = height > static_cast<std::uint32_t>(startY[pass])
                                           ? (height - startY[pass] + stepY[pass] - 1) / stepY[pass]
                                           : 0;
            if (columns == 0 || rows == 0) continue;
            deflater.Rows(rows, sampleBytes * columns / width);
        }
    }
    Bytes out = Signature();
    AppendChunk(out, "IHDR", Header(width, height, bitDepth, colourType, interlaced));
    AppendChunk(out, "IDAT", deflater.Finish());
    AppendChunk(out, "IEND", {});
    return out;
}

Bytes PngHeaderOnly(std::uint32_t width, std::uint32_t height, int bitDepth, int colourType) {
    Bytes out = Signature();
    AppendChunk(out, "IHDR", Header(width, height, bitDepth, colourType, false));
    RowDeflater deflater;
    deflater.Rows(4, 15);
    AppendChunk(out, "IDAT", deflater.Finish());
    AppendChunk(out, "IEND", {});
    return out;
}

void WriteBmpClaiming(const std::string& path, std::int32_t width, std::int32_t height, int bitsPerPixel,
                      std::uint64_t fileSize, std::uint32_t compression, std::uint32_t pixelOffset) {
    Bytes out;
    const auto put16 = [&](std::uint32_t v) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    const auto put32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    out.push_back('B');
    out.push_back('M');
    put32(static_cast<std::uint32_t>(std::min<std::uint64_t>(fileSize, 0xFFFFFFFFu)));
    put32(0);
    put32(pixelOffset);
    put32(40);
    put32(static_cast<std::uint32_t>(width));
    put32(static_cast<std::uint32_t>(height));
    put16(1);
    put16(static_cast<std::uint32_t>(bitsPerPixel));
    put32(compression);
    put32(0);
    put32(2835);
    put32(2835);
    put32(0);
    put32(0);
    if (fileSize == 0) {
        out.insert(out.end(), 64, 0x80);
        fixtures::WriteFile(path, out);
    } else {
        WriteSparseFile(path, out, fileSize);
    }
}

}  // namespace hostile
