/*
 * Builds hostile pictures byte by byte, with little memory even when the picture they describe is
 * huge. RowDeflater takes rows of a flat picture a piece at a time, and FlatPng and PngHeaderOnly
 * wrap its output in PNG chunks. EmptyJpeg2000 writes a main header and a single tile-part of
 * empty packets; Jpeg2000EmptyLayers closes them with EOC, and WriteJpeg2000ManyMarkers streams
 * them to a file with many marker segments between them. WriteBmpClaiming has fixtures::MakeBmp
 * write a header whose claims exceed its data, and makes the rest of a large file sparse.
 */
#include "support/hostile_support.h"

#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace hostile {
namespace {

using fixtures::AppendPngChunk;

// Deflates a stream of rows, each a zero filter byte and `rowBytes` bytes of 0x80.
class RowDeflater {
public:
    // Level 9 is zlib's strongest compression; a failed initialisation becomes an exception, so no
    // half-made stream is used.
    RowDeflater() {
        if (deflateInit(&stream_, 9) != Z_OK) throw std::runtime_error("deflateInit");
    }
    ~RowDeflater() { deflateEnd(&stream_); }
    // Rows shorter than the one-megabyte filler are packed into a block of at most a megabyte, and
    // that block is fed again and again. For 15-byte rows, perBlock is 1 MiB / 16 = 65,536, so
    // 100,000 rows are fed as 65,536 and then 34,464. Longer rows are fed as a zero byte, then
    // filler pieces of at most a megabyte. A count of 0 feeds nothing.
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
    // Ends the zlib stream with Z_FINISH and hands over all the output collected since
    // construction.
    Bytes Finish() {
        Run(nullptr, 0, Z_FINISH);
        return std::move(out_);
    }

private:
    void Feed(const std::uint8_t* data, std::size_t size) { Run(data, size, Z_NO_FLUSH); }
    // Each deflate call writes into a 64 KiB stack buffer, and what it produced is appended. A
    // completely full buffer means more output may be waiting, so the loop repeats. With Z_FINISH
    // it also repeats until zlib reports Z_STREAM_END.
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

void PutBe16(Bytes& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

void PutBe32(Bytes& out, std::uint32_t v) {
    PutBe16(out, v >> 16);
    PutBe16(out, v & 0xFFFF);
}

// The length field counts its own two bytes and the body, but not the marker, so a 5-byte body
// gets a length of 7.
void PutSegment(Bytes& out, std::uint32_t marker, const Bytes& body) {
    PutBe16(out, marker);
    PutBe16(out, static_cast<std::uint32_t>(body.size() + 2));
    out.insert(out.end(), body.begin(), body.end());
}

// Divides a by 2^n and rounds up: CeilShift(129, 5) is 5, and CeilShift(128, 5) is 4.
std::uint64_t CeilShift(std::uint64_t a, int n) { return (a + (std::uint64_t{1} << n) - 1) >> n; }

// A codestream of empty packets as its main header (SOC to the first tile-part) and its one
// tile-part, without the end marker.
struct Jpeg2000Parts {
    Bytes MainHeader;
    Bytes TilePart;
};

Jpeg2000Parts EmptyJpeg2000(const Jpeg2000EmptyLayersSpec& spec) {
    Jpeg2000Parts parts;
    Bytes& head = parts.MainHeader;
    head = {0xFF, 0x4F};
    // SIZ: the picture and its one tile from (0, 0), 8-bit unsigned components.
    Bytes siz;
    PutBe16(siz, 0);
    for (std::uint32_t v : {spec.Width, spec.Height, 0u, 0u, spec.Width, spec.Height, 0u, 0u}) PutBe32(siz, v);
    PutBe16(siz, static_cast<std::uint32_t>(spec.Components));
    for (int c = 0; c < spec.Components; ++c) siz.insert(siz.end(), {7, 1, 1});
    PutSegment(head, 0xFF51, siz);
    // COD: LRCP, the layers, no colour transform; levels, 64 by 64 code-blocks, reversible.
    const Bytes style = {static_cast<std::uint8_t>(spec.Levels), 4, 4, 0, 1};
    Bytes cod = {0, 0};
    PutBe16(cod, static_cast<std::uint32_t>(spec.Layers));
    cod.push_back(0);
    cod.insert(cod.end(), style.begin(), style.end());
    PutSegment(head, 0xFF52, cod);
    // A PrecinctLog of 15 is the COD default, so no COC segment is needed.
    if (spec.PrecinctLog != 15) {  // COC of the first component, with precinct sizes
        Bytes coc = {0, 1};
        coc.insert(coc.end(), style.begin(), style.end());
        coc.insert(coc.end(), static_cast<std::size_t>(spec.Levels), 0xFF);
        // Lower resolutions keep 0xFF, which is 15 in both nibbles. Only the full resolution gets
        // PrecinctLog in both nibbles: PrecinctLog 1 gives 0x11, precincts of 2 by 2.
        coc.push_back(static_cast<std::uint8_t>(spec.PrecinctLog * 0x11));
        PutSegment(head, 0xFF53, coc);
    }
    // QCD: no quantisation, one guard bit; an exponent for each band.
    Bytes qcd = {0x40, 8 << 3};
    for (int level = 0; level < spec.Levels; ++level) qcd.insert(qcd.end(), {9 << 3, 9 << 3, 10 << 3});
    PutSegment(head, 0xFF5C, qcd);

    // A packet for every precinct of every resolution of every component, in every layer.
    std::uint64_t packets = 0;
    // Resolution r is the picture shrunk by 2^(Levels - r), rounded up, and split into precincts
    // per side, rounded up. With the defaults, component 0 at full resolution is 128 by 64 in
    // 2-sample precincts, which is 64 × 32 = 2048 packets. Every other resolution has one
    // precinct.
    for (int c = 0; c < spec.Components; ++c) {
        for (int r = 0; r <= spec.Levels; ++r) {
            const int log = c == 0 && r == spec.Levels ? spec.PrecinctLog : 15;
            packets += CeilShift(CeilShift(spec.Width, spec.Levels - r), log) *
                       CeilShift(CeilShift(spec.Height, spec.Levels - r), log);
        }
    }
    // Each packet takes one zero byte in every layer.
    const std::uint64_t dataBytes = packets * static_cast<std::uint64_t>(spec.Layers);
    Bytes& tile = parts.TilePart;
    PutBe16(tile, 0xFF90);  // SOT: tile 0, the tile-part's length, tile-part 0 of 1
    PutBe16(tile, 10);
    PutBe16(tile, 0);
    // Psot covers the 12-byte SOT segment, the 2-byte SOD marker and all the packet bytes.
    PutBe32(tile, static_cast<std::uint32_t>(14 + dataBytes));
    tile.insert(tile.end(), {0, 1});
    PutBe16(tile, 0xFF93);  // SOD, then a zero byte for each packet: a zero bit, empty
    tile.insert(tile.end(), static_cast<std::size_t>(dataBytes), 0);
    return parts;
}

}  // namespace

// The two parts are joined and closed with the EOC marker.
Bytes Jpeg2000EmptyLayers(const Jpeg2000EmptyLayersSpec& spec) {
    Jpeg2000Parts parts = EmptyJpeg2000(spec);
    Bytes out = std::move(parts.MainHeader);
    out.insert(out.end(), parts.TilePart.begin(), parts.TilePart.end());
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

void WriteJpeg2000ManyMarkers(const std::string& path, std::uint64_t count, std::uint16_t marker) {
    Jpeg2000EmptyLayersSpec spec;
    spec.Width = 64;
    spec.Height = 64;
    spec.Components = 3;
    spec.Layers = 1;
    spec.Levels = 5;
    spec.PrecinctLog = 15;
    // A small picture with one layer and five levels gives a short, well-formed header and
    // tile-part around the added segments.
    const Jpeg2000Parts parts = EmptyJpeg2000(spec);
    std::ofstream file(path, std::ios::binary);
    const auto put = [&file](const std::uint8_t* bytes, std::uint64_t size) {
        file.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
    };
    put(parts.MainHeader.data(), parts.MainHeader.size());
    // A megabyte of segments at a time.
    const std::uint8_t one[4] = {static_cast<std::uint8_t>(marker >> 8), static_cast<std::uint8_t>(marker), 0, 2};
    constexpr std::uint64_t kPerPiece = 1 << 18;
    Bytes piece;
    // The piece holds at most 2^18 segments (1 MiB) and is written whole or in part, so 600,000
    // segments go out as 262,144, 262,144 and 75,712. The segments follow QCD and precede SOT, so
    // all of them are in the main header.
    for (std::uint64_t i = 0; i < std::min(count, kPerPiece); ++i) piece.insert(piece.end(), one, one + 4);
    for (std::uint64_t left = count; left > 0;) {
        const std::uint64_t n = std::min(left, kPerPiece);
        put(piece.data(), n * 4);
        left -= n;
    }
    put(parts.TilePart.data(), parts.TilePart.size());
    const std::uint8_t end[2] = {0xFF, 0xD9};
    put(end, 2);
    // A failed write fails the test and names the file.
    ASSERT_TRUE(file.flush()) << path;
}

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
            // Pixels of this pass in a row, by ceiling division; a pass that starts past the
            // picture's edge has none.
            const std::uint64_t columns = width > static_cast<std::uint32_t>(startX[pass])
                                              ? (width - startX[pass] + stepX[pass] - 1) / stepX[pass]
                                              : 0;
            const std::uint64_t rows = height > static_cast<std::uint32_t>(startY[pass])
                                           ? (height - startY[pass] + stepY[pass] - 1) / stepY[pass]
                                           : 0;
            // A pass with no pixels contributes no rows at all, so it is skipped.
            if (columns == 0 || rows == 0) continue;
            // Each pass row gets the full row's bytes in proportion to its columns. A 10-pixel RGB
            // row of 30 bytes gives pass 0, with 2 columns, rows of 30 × 2 / 10 = 6 bytes.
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
    // The data is always four rows of 15 bytes, whatever the header claims.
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
    // The header field is 32 bits, so a larger claim is capped: a 5 GiB file still claims
    // 0xFFFFFFFF while the sparse file has its full size.
    spec.ClaimedFileSize = static_cast<std::uint32_t>(std::min<std::uint64_t>(fileSize, 0xFFFFFFFFu));
    spec.ClaimedPixelOffset = pixelOffset;
    Bytes out = fixtures::MakeBmp(spec);
    // A fileSize of 0 gives a short real file: the header, then 64 bytes of 0x80. The header's
    // size field then holds 0.
    if (fileSize == 0) {
        out.insert(out.end(), 64, 0x80);
        fixtures::WriteFile(path, out);
    } else {
        WriteSparseFile(path, out, fileSize);
    }
}

}  // namespace hostile
