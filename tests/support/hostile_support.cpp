#include "support/hostile_support.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>

namespace hostile {
namespace {

using fixtures::AppendPngChunk;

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
    Bytes out = fixtures::PngStart(width, height, bitDepth, colourType, interlaced);
    AppendPngChunk(out, "IDAT", deflater.Finish());
    AppendPngChunk(out, "IEND", {});
    return out;
}

Bytes PngHeaderOnly(std::uint32_t width, std::uint32_t height, int bitDepth, int colourType) {
    Bytes out = fixtures::PngStart(width, height, bitDepth, colourType, false);
    RowDeflater deflater;
    deflater.Rows(4, 15);
    AppendPngChunk(out, "IDAT", deflater.Finish());
    AppendPngChunk(out, "IEND", {});
    return out;
}

void WriteBmpClaiming(const std::string& path, std::int32_t width, std::int32_t height, int bitsPerPixel,
                      std::uint64_t fileSize, std::uint32_t compression, std::uint32_t pixelOffset) {
    // A 40-byte header, no palette, no rows.
    fixtures::BmpSpec spec;
    spec.Width = width;
    spec.Height = height;
    spec.BitsPerPixel = static_cast<std::uint16_t>(bitsPerPixel);
    spec.Compression = compression;
    spec.ClaimedFileSize = static_cast<std::uint32_t>(std::min<std::uint64_t>(fileSize, 0xFFFFFFFFu));
    spec.ClaimedPixelOffset = pixelOffset;
    Bytes out = fixtures::MakeBmp(spec);
    if (fileSize == 0) {
        out.insert(out.end(), 64, 0x80);
        fixtures::WriteFile(path, out);
    } else {
        WriteSparseFile(path, out, fileSize);
    }
}

}  // namespace hostile
