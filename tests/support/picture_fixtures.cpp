/*
 * Makes the pictures and files the tests read. It provides a temporary folder removed with its
 * owner, whole-file reading and writing, and reproducible noise, gradient and solid pictures. PNGs
 * come from libpng or are assembled chunk by chunk; BMPs are assembled by hand across header sizes
 * and compressions; JPEGs come from libjpeg into memory, and JPEG 2000 codestreams come from
 * OpenJPEG through a growing in-memory stream. Byte-level rewriters then reshape an encoded
 * codestream: they move packet headers into PPM or PPT segments, renumber tiles as if earlier ones
 * were left out, or insert bytes after SIZ.
 */
#include "support/picture_fixtures.h"

#include <png.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "support/picture_writers.h"

namespace fixtures {

// mkdtemp replaces the X's in place, which is why the pattern is a writable std::string. A failure
// throws rather than keeping an unusable name.
TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "mosswick-pictures-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    folder_ = pattern;
}

// Errors are ignored so the destructor never throws; the folder and everything in it are removed.
TempFolder::~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

// Any existing file is truncated; a failed open or write throws with the path.
void WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

// A file that cannot be opened gives no bytes rather than an error.
Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Picture NoisyPicture(std::int64_t width, std::int64_t height, std::uint32_t seed) {
    Picture p;
    p.Width = width;
    p.Height = height;
    p.Pixels.resize(static_cast<std::size_t>(width * height));
    // xorshift32 seeded through a multiplicative hash of `seed`, so the same seed always gives the
    // same picture. Each pixel keeps the state's low 24 bits.
    std::uint32_t h = seed * 2654435761u + 12345u;
    for (auto& px : p.Pixels) {
        h ^= h << 13;
        h ^= h >> 17;
        h ^= h << 5;
        px = h & 0xFFFFFFu;
    }
    return p;
}

Picture SmoothPicture(std::int64_t width, std::int64_t height) {
    Picture p;
    p.Width = width;
    p.Height = height;
    p.Pixels.resize(static_cast<std::size_t>(width * height));
    for (std::int64_t y = 0; y < height; ++y) {
        for (std::int64_t x = 0; x < width; ++x) {
            // Red runs from 40 up to under 200 left to right, and green from 60 up to under 180
            // top to bottom. Blue runs from 200 down toward 100 along the diagonal, so the
            // top-left pixel is (40, 60, 200). A zero width or height leaves the loops empty, so
            // nothing is divided by zero.
            p.At(x, y) = PackColor(40 + 160 * x / width, 60 + 120 * y / height, 200 - 100 * (x + y) / (width + height));
        }
    }
    return p;
}

Picture SolidPicture(std::int64_t width, std::int64_t height, std::uint32_t color) {
    Picture p;
    p.Width = width;
    p.Height = height;
    p.Pixels.assign(static_cast<std::size_t>(width * height), color);
    return p;
}

namespace {

// libpng's write callback appends each piece to the Bytes that MakePng registered as the io
// pointer.
void AppendToBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

}  // namespace

void PutU32BE(Bytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// The length field counts only the data, while the CRC covers the type and the data. An empty IEND
// is therefore 12 bytes: length 0, type and CRC.
void AppendPngChunk(Bytes& out, const char* type, const Bytes& data) {
    PutU32BE(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc = crc32(0, out.data() + start, static_cast<uInt>(out.size() - start));
    PutU32BE(out, static_cast<std::uint32_t>(crc));
}

// IHDR is 13 bytes: width, height, depth, colour type, compression 0, filter 0 and the interlace
// flag. Every value is written as given, unchecked, so tests can claim any size or kind.
Bytes PngStart(std::uint32_t width, std::uint32_t height, int bitDepth, int colourType, bool interlaced) {
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    PutU32BE(ihdr, width);
    PutU32BE(ihdr, height);
    ihdr.insert(ihdr.end(), {static_cast<std::uint8_t>(bitDepth), static_cast<std::uint8_t>(colourType), 0, 0,
                             static_cast<std::uint8_t>(interlaced ? 1 : 0)});
    AppendPngChunk(out, "IHDR", ihdr);
    return out;
}

Bytes MakePng(const PngSpec& spec) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by longjmp back to here; the structures are freed and the error
    // becomes an exception.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("libpng could not write the test PNG");
    }
    png_set_write_fn(png, &out, AppendToBytes, nullptr);
    // Indices past the palette's end are written as given: readers must cope with them.
    png_set_check_for_invalid_index(png, -1);
    png_set_IHDR(png, info, spec.Width, spec.Height, spec.BitDepth, spec.ColourType,
                 spec.Interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    // The palette comes from RGB triples; one or two leftover bytes are ignored, and no triples
    // means no PLTE.
    for (std::size_t i = 0; i + 2 < spec.PaletteRgb.size(); i += 3) {
        palette.push_back(png_color{spec.PaletteRgb[i], spec.PaletteRgb[i + 1], spec.PaletteRgb[i + 2]});
    }
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    // At most one tRNS form is written, chosen in order. An alpha table comes first, then a grey
    // key when TransparentGrey is not negative, then an RGB key when its red value is not
    // negative.
    if (!spec.TransparencyAlpha.empty()) {
        png_set_tRNS(png, info, spec.TransparencyAlpha.data(), static_cast<int>(spec.TransparencyAlpha.size()), nullptr);
    } else if (spec.TransparentGrey >= 0) {
        png_color_16 colour{};
        colour.gray = static_cast<png_uint_16>(spec.TransparentGrey);
        png_set_tRNS(png, info, nullptr, 0, &colour);
    } else if (spec.TransparentRgb[0] >= 0) {
        png_color_16 colour{};
        colour.red = static_cast<png_uint_16>(spec.TransparentRgb[0]);
        colour.green = static_cast<png_uint_16>(spec.TransparentRgb[1]);
        colour.blue = static_cast<png_uint_16>(spec.TransparentRgb[2]);
        png_set_tRNS(png, info, nullptr, 0, &colour);
    }
    png_write_info(png, info);
    // The rows are copied because libpng takes non-const row pointers. png_write_image reads one
    // pointer per picture row, so spec.Rows must hold Height rows.
    std::vector<Bytes> rows = spec.Rows;
    std::vector<png_bytep> pointers;
    for (auto& r : rows) pointers.push_back(r.data());
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

Bytes MakePngClaimingSize(std::uint32_t width, std::uint32_t height) {
    // An 8-bit RGB header of any claimed size, with image data far shorter than that size needs.
    Bytes out = PngStart(width, height, 8, 2, false);
    // A tiny zlib stream of a few zero bytes.
    Bytes raw(64, 0);
    // compressBound leaves room for the worst case, and the buffer is cut to the real size
    // afterwards.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    Bytes packed(packedSize);
    compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9);
    packed.resize(packedSize);
    AppendPngChunk(out, "IDAT", packed);
    AppendPngChunk(out, "IEND", {});
    return out;
}

Bytes MakeBmp(const BmpSpec& spec) {
    Bytes out;
    const auto put16 = [&](std::uint32_t v) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    const auto put32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    // These masks sit outside the header. With a 40-byte header, compression 3 adds three 32-bit
    // masks and compression 6 adds four; other headers and compressions add none.
    const std::uint32_t separateMasks =
        spec.HeaderSize != 40 ? 0 : spec.Compression == 3 ? 3 : spec.Compression == 6 ? 4 : 0;
    const bool core = spec.HeaderSize == 12;  // OS/2 1.x: 16-bit sizes, 3-byte palette entries
    const std::uint32_t entryBytes = core ? 3 : 4;
    // The real pixel offset is the 14-byte file header, the info header, the separate masks and
    // the palette. A 40-byte header with compression 3 and no palette gives 14 + 40 + 12 = 66.
    const std::uint32_t pixelOffset = 14 + spec.HeaderSize + 4 * separateMasks +
                                      entryBytes * static_cast<std::uint32_t>(spec.Palette.size());
    out.push_back('B');
    out.push_back('M');
    put32(0);  // file size, patched below
    put32(0);
    // A claimed offset is written as given, but rows are still padded against the real offset
    // below.
    put32(spec.ClaimedPixelOffset.value_or(pixelOffset));
    put32(spec.HeaderSize);
    if (core) {
        put16(static_cast<std::uint32_t>(spec.Width));
        put16(static_cast<std::uint32_t>(spec.Height));
        put16(1);
        put16(spec.BitsPerPixel);
    } else {
        put32(static_cast<std::uint32_t>(spec.Width));
        put32(static_cast<std::uint32_t>(spec.Height));
        put16(1);
        put16(spec.BitsPerPixel);
    }
    // Headers of 40 bytes and up add compression, an image size of 0, 2835 pixels per metre each
    // way, the palette count and 0 important colours.
    if (spec.HeaderSize >= 40) {
        put32(spec.Compression);
        put32(0);  // image size
        put32(2835);
        put32(2835);
        put32(static_cast<std::uint32_t>(spec.Palette.size()));
        put32(0);
    }
    // Larger headers carry their masks inside the header, as many of the four as fit; a 64-byte
    // header gets none.
    if (spec.HeaderSize > 40 && spec.HeaderSize != 64) {
        for (std::uint32_t i = 0; i < 4 && 40 + 4 * i < spec.HeaderSize; ++i) put32(spec.Masks[i]);
    }
    while (out.size() < 14 + spec.HeaderSize) out.push_back(0);
    for (std::uint32_t i = 0; i < separateMasks; ++i) put32(spec.Masks[i]);
    for (std::uint32_t c : spec.Palette) {
        out.push_back(static_cast<std::uint8_t>(ColorBlue(c)));
        out.push_back(static_cast<std::uint8_t>(ColorGreen(c)));
        out.push_back(static_cast<std::uint8_t>(ColorRed(c)));
        if (!core) out.push_back(0);
    }
    // Each stored row is padded with zeros to a multiple of 4 bytes, counted from the real pixel
    // offset, so a 3-byte first row gets one padding byte.
    for (const Bytes& row : spec.StoredRows) {
        out.insert(out.end(), row.begin(), row.end());
        while ((out.size() - pixelOffset) % 4 != 0) out.push_back(0);
    }
    // PixelData follows the rows unpadded, for data that must be byte-exact.
    out.insert(out.end(), spec.PixelData.begin(), spec.PixelData.end());
    const std::uint32_t size = spec.ClaimedFileSize.value_or(static_cast<std::uint32_t>(out.size()));
    // The size field at bytes 2 to 5 gets the claimed size, or the real one.
    for (int i = 0; i < 4; ++i) out[2 + i] = static_cast<std::uint8_t>(size >> (8 * i));
    return out;
}

Bytes CompressJpeg(std::uint32_t width, std::uint32_t height, int components, J_COLOR_SPACE space,
                   const JpegSetup& setup, const JpegRow& row) {
    jpeg_compress_struct info;
    jpeg_error_mgr err;
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // jpeg_mem_dest allocates the output itself and sets buffer and size as compression finishes.
    // The buffer is copied out below and released with std::free.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = components;
    info.in_color_space = space;
    jpeg_set_defaults(&info);
    // setup runs after jpeg_set_defaults, so it can change any default, and before
    // jpeg_start_compress.
    setup(info);
    jpeg_start_compress(&info, TRUE);
    Bytes line(static_cast<std::size_t>(width) * static_cast<std::size_t>(components));
    // The row callback fills one scanline of width × components samples for each row number, in
    // order from 0.
    while (info.next_scanline < height) {
        row(info.next_scanline, line.data());
        JSAMPROW r = line.data();
        jpeg_write_scanlines(&info, &r, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

Bytes CompressRgbJpeg(const Picture& picture, const JpegSetup& setup) {
    // Each packed pixel is unpacked into red, green and blue bytes.
    return CompressJpeg(static_cast<std::uint32_t>(picture.Width), static_cast<std::uint32_t>(picture.Height), 3,
                        JCS_RGB, setup, [&](std::uint32_t y, std::uint8_t* line) {
                            for (std::int64_t x = 0; x < picture.Width; ++x) {
                                const std::uint32_t c = picture.At(x, y);
                                line[3 * x] = static_cast<std::uint8_t>(ColorRed(c));
                                line[3 * x + 1] = static_cast<std::uint8_t>(ColorGreen(c));
                                line[3 * x + 2] = static_cast<std::uint8_t>(ColorBlue(c));
                            }
                        });
}

Bytes MakeGreyJpeg(std::uint32_t width, std::uint32_t height, const Bytes& samples, int quality) {
    return CompressJpeg(
        width, height, 1, JCS_GRAYSCALE, [&](jpeg_compress_struct& info) { jpeg_set_quality(&info, quality, TRUE); },
        [&](std::uint32_t y, std::uint8_t* line) {
            // The samples are row-major, width bytes a row, so they must hold width × height
            // bytes.
            std::memcpy(line, samples.data() + static_cast<std::size_t>(y) * width, width);
        });
}

namespace {

// An in-memory write target for OpenJPEG: Position may move past the end, and the data grows to
// follow it.
struct GrowingStream {
    Bytes Data;
    std::size_t Position = 0;
};

OPJ_SIZE_T StreamWrite(void* buffer, OPJ_SIZE_T count, void* user) {
    auto* s = static_cast<GrowingStream*>(user);
    // Grows the data to fit, then copies; the whole count is always reported as written.
    if (s->Position + count > s->Data.size()) s->Data.resize(s->Position + count);
    std::memcpy(s->Data.data() + s->Position, buffer, count);
    s->Position += count;
    return count;
}

// Skipping or seeking past the end grows the data with zero bytes, so any bytes that are never
// written stay zero.
OPJ_OFF_T StreamSkip(OPJ_OFF_T count, void* user) {
    auto* s = static_cast<GrowingStream*>(user);
    s->Position = static_cast<std::size_t>(static_cast<OPJ_OFF_T>(s->Position) + count);
    if (s->Position > s->Data.size()) s->Data.resize(s->Position);
    return count;
}

OPJ_BOOL StreamSeek(OPJ_OFF_T position, void* user) {
    auto* s = static_cast<GrowingStream*>(user);
    s->Position = static_cast<std::size_t>(position);
    if (s->Position > s->Data.size()) s->Data.resize(s->Position);
    return OPJ_TRUE;
}

}  // namespace

// Each side's sample count is ceil(X1 / d) - ceil(X0 / d). For X0 = 1, X1 = 10 and dx = 2, that is
// 5 - 1 = 4.
std::array<std::uint32_t, 2> Jpeg2000ComponentSize(const Jpeg2000Grid& grid, std::size_t c) {
    const auto ceilDiv = [](std::uint32_t a, std::uint32_t b) { return static_cast<std::uint32_t>((std::uint64_t{a} + b - 1) / b); };
    const std::uint32_t dx = grid.Sampling[c][0];
    const std::uint32_t dy = grid.Sampling[c][1];
    return {ceilDiv(grid.X1, dx) - ceilDiv(grid.X0, dx), ceilDiv(grid.Y1, dy) - ceilDiv(grid.Y0, dy)};
}

Bytes EncodeJpeg2000(const Jpeg2000Grid& grid, const Jpeg2000Fill& fill, const Jpeg2000Setup& setup) {
    const std::size_t components = grid.Sampling.size();
    std::vector<opj_image_cmptparm_t> parameters(components);
    for (std::size_t c = 0; c < components; ++c) {
        opj_image_cmptparm_t& p = parameters[c];
        std::memset(&p, 0, sizeof p);
        p.dx = grid.Sampling[c][0];
        p.dy = grid.Sampling[c][1];
        // A component's origin on its own grid is the picture origin divided by its sampling,
        // rounded up.
        p.x0 = (grid.X0 + p.dx - 1) / p.dx;
        p.y0 = (grid.Y0 + p.dy - 1) / p.dy;
        const std::array<std::uint32_t, 2> size = Jpeg2000ComponentSize(grid, c);
        p.w = size[0];
        p.h = size[1];
        p.prec = static_cast<OPJ_UINT32>(grid.Precision);
        p.sgnd = 0;
    }
    // A raw codestream records no colour space: this only tells OpenJPEG the kind of picture.
    opj_image_t* image = opj_image_create(static_cast<OPJ_UINT32>(components), parameters.data(),
                                          components == 3 ? OPJ_CLRSPC_SRGB : OPJ_CLRSPC_GRAY);
    if (image == nullptr) throw std::runtime_error("OpenJPEG could not make the test picture");
    image->x0 = grid.X0;
    image->y0 = grid.Y0;
    image->x1 = grid.X1;
    image->y1 = grid.Y1;
    // fill gets each component's buffer of w × h samples, in component order.
    for (std::size_t c = 0; c < components; ++c) fill(static_cast<int>(c), image->comps[c].data);
    opj_cparameters_t settings;
    opj_set_default_encoder_parameters(&settings);
    // The defaults are one lossless layer; setup runs last, so a test can change any setting.
    settings.tcp_numlayers = 1;
    settings.tcp_rates[0] = 0;  // lossless
    settings.cp_disto_alloc = 1;
    setup(settings);
    opj_codec_t* codec = opj_create_compress(OPJ_CODEC_J2K);
    GrowingStream sink;
    // OPJ_FALSE makes this an output stream.
    opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE);
    opj_stream_set_user_data(stream, &sink, nullptr);
    opj_stream_set_write_function(stream, StreamWrite);
    opj_stream_set_skip_function(stream, StreamSkip);
    opj_stream_set_seek_function(stream, StreamSeek);
    // The chain stops at the first failing step. The stream, codec and image are destroyed either
    // way before the result is checked.
    const bool ok = opj_setup_encoder(codec, &settings, image) && opj_start_compress(codec, image, stream) &&
                    opj_encode(codec, stream) && opj_end_compress(codec, stream);
    opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    opj_image_destroy(image);
    if (!ok) throw std::runtime_error("OpenJPEG could not encode the test picture");
    return sink.Data;
}

Bytes EncodeJpeg2000(std::uint32_t width, std::uint32_t height, int components, int precision,
                     const Jpeg2000Fill& fill, const Jpeg2000Setup& setup) {
    // The grid starts at the origin, and every component has full size.
    Jpeg2000Grid grid;
    grid.X1 = width;
    grid.Y1 = height;
    grid.Precision = precision;
    grid.Sampling.assign(static_cast<std::size_t>(components), {1, 1});
    return EncodeJpeg2000(grid, fill, setup);
}

namespace {

std::uint32_t Get16(const Bytes& b, std::size_t at) {
    if (at + 2 > b.size()) throw std::runtime_error("codestream cut short");
    return (std::uint32_t{b[at]} << 8) | b[at + 1];
}

std::uint32_t Get32(const Bytes& b, std::size_t at) { return (Get16(b, at) << 16) | Get16(b, at + 2); }

void Append16(Bytes& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

// Marker segments of `marker` (PPM or PPT) holding `data`, split where a segment is full;
// each segment's index counts from `index`.
void AppendPackedHeaders(Bytes& out, std::uint32_t marker, const Bytes& data, int& index) {
    // The 16-bit length counts itself and the index byte, which leaves 65,532 bytes of data a
    // segment. So 100,000 bytes become segments of 65,532 and 34,468 bytes, numbered index and
    // index + 1. The do-while makes empty data still produce one segment.
    constexpr std::size_t kMostPerSegment = 65535 - 3;
    std::size_t at = 0;
    do {
        const std::size_t n = std::min(kMostPerSegment, data.size() - at);
        // The index is one byte, so at most 256 segments fit. `index` is a reference, so a later
        // call continues the numbering.
        if (index > 255) throw std::runtime_error("too many packed header segments");
        Append16(out, marker);
        Append16(out, static_cast<std::uint32_t>(3 + n));
        out.push_back(static_cast<std::uint8_t>(index++));
        out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                   data.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
    } while (at < data.size());
}

// Position of the next FF `second` pair at or after `from`, or `end`.
std::size_t FindMarker(const Bytes& b, std::size_t from, std::size_t end, std::uint8_t second) {
    for (std::size_t i = from; i + 1 < end; ++i) {
        if (b[i] == 0xFF && b[i + 1] == second) return i;
    }
    return end;
}

}  // namespace

// Needs every packet to carry SOP and EPH markers, and throws otherwise. Packet headers are moved
// into PPM segments of the main header or PPT segments of each tile-part header; InPackets returns
// the input unchanged.
Bytes MovePacketHeaders(const Bytes& j2k, PacketHeaders where) {
    if (where == PacketHeaders::InPackets) return j2k;
    // The main header up to the first tile-part.
    std::size_t at = 2;
    while (Get16(j2k, at) != 0xFF90) {
        // TLM would keep the old tile-part lengths, but these change below.
        if (Get16(j2k, at) == 0xFF55) throw std::runtime_error("tile-part lengths (TLM) are not kept up to date");
        at += 2 + Get16(j2k, at + 2);
    }
    const Bytes mainHeader(j2k.begin(), j2k.begin() + static_cast<std::ptrdiff_t>(at));
    struct TilePart {
        Bytes Header;   // SOT up to (without) SOD
        Bytes Packets;  // the packet headers, each with its EPH
        Bytes Data;     // each packet's SOP and data
        bool ToTheEnd = false;
    };
    std::vector<TilePart> parts;
    while (at + 2 <= j2k.size() && Get16(j2k, at) == 0xFF90) {
        TilePart part;
        // Psot sits 6 bytes into SOT; a value of 0 means the tile-part runs up to the EOC.
        const std::uint32_t length = Get32(j2k, at + 6);
        part.ToTheEnd = length == 0;
        const std::size_t end = part.ToTheEnd ? j2k.size() - 2 : at + length;  // before EOC
        // The SOT segment is 12 bytes; any other tile-part header segments are skipped to reach
        // SOD.
        std::size_t sod = at + 12;
        while (Get16(j2k, sod) != 0xFF93) sod += 2 + Get16(j2k, sod + 2);
        part.Header.assign(j2k.begin() + static_cast<std::ptrdiff_t>(at), j2k.begin() + static_cast<std::ptrdiff_t>(sod));
        for (std::size_t p = sod + 2; p < end;) {
            if (Get16(j2k, p) != 0xFF91) throw std::runtime_error("a packet without its SOP marker");
            // A packet is its 6-byte SOP, a header ending with EPH, and data up to the next SOP or
            // the tile-part's end. SOP and the data go to Data; the header, EPH included, goes to
            // Packets.
            const std::size_t eph = FindMarker(j2k, p + 6, end, 0x92);
            if (eph == end) throw std::runtime_error("a packet header without its EPH marker");
            const std::size_t next = FindMarker(j2k, eph + 2, end, 0x91);
            part.Data.insert(part.Data.end(), j2k.begin() + static_cast<std::ptrdiff_t>(p),
                             j2k.begin() + static_cast<std::ptrdiff_t>(p + 6));
            part.Packets.insert(part.Packets.end(), j2k.begin() + static_cast<std::ptrdiff_t>(p + 6),
                                j2k.begin() + static_cast<std::ptrdiff_t>(eph + 2));
            part.Data.insert(part.Data.end(), j2k.begin() + static_cast<std::ptrdiff_t>(eph + 2),
                             j2k.begin() + static_cast<std::ptrdiff_t>(next));
            p = next;
        }
        parts.push_back(std::move(part));
        at = end;
    }
    // After the last tile-part only EOC may remain; anything else throws.
    if (parts.empty() || Get16(j2k, at) != 0xFFD9) throw std::runtime_error("not a whole codestream");

    Bytes out = mainHeader;
    int index = 0;
    if (where == PacketHeaders::MainHeader) {
        // Each tile-part's headers after their byte count (Nppm), in the tile-parts' order.
        Bytes all;
        for (const TilePart& part : parts) {
            PutU32BE(all, static_cast<std::uint32_t>(part.Packets.size()));
            all.insert(all.end(), part.Packets.begin(), part.Packets.end());
        }
        AppendPackedHeaders(out, 0xFF60, all, index);
    }
    for (const TilePart& part : parts) {
        const std::size_t start = out.size();
        out.insert(out.end(), part.Header.begin(), part.Header.end());
        if (where == PacketHeaders::TileHeaders) {
            int tileIndex = 0;
            // Each tile-part's PPT numbering starts again from 0.
            AppendPackedHeaders(out, 0xFF61, part.Packets, tileIndex);
        }
        Append16(out, 0xFF93);
        out.insert(out.end(), part.Data.begin(), part.Data.end());
        // Psot is recomputed because header bytes moved; a tile-part that ran to the end keeps 0.
        const std::uint32_t length = part.ToTheEnd ? 0 : static_cast<std::uint32_t>(out.size() - start);
        for (int i = 0; i < 4; ++i) out[start + 6 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(length >> (24 - 8 * i));
    }
    Append16(out, 0xFFD9);
    return out;
}

// Renumbers the tiles as later tiles of a larger grid, as if `columns` tile columns and `rows`
// tile rows before them were left out. The image and tile-grid origins are overwritten with the
// given values.
Bytes WithTilesLeftOutBefore(Bytes j2k, std::uint32_t columns, std::uint32_t rows, std::uint32_t x0,
                             std::uint32_t y0, std::uint32_t tileX0, std::uint32_t tileY0) {
    // SIZ after SOC: Xsiz at 8, XOsiz at 16, YOsiz at 20, XTsiz at 24, XTOsiz at 32, YTOsiz at 36.
    const std::uint32_t across = (Get32(j2k, 8) - Get32(j2k, 32) + Get32(j2k, 24) - 1) / Get32(j2k, 24);
    const auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) j2k[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
    };
    put32(16, x0);
    put32(20, y0);
    put32(32, tileX0);
    put32(36, tileY0);
    std::size_t at = 2;
    while (Get16(j2k, at) != 0xFF90) at += 2 + Get16(j2k, at + 2);
    while (at + 2 <= j2k.size() && Get16(j2k, at) == 0xFF90) {
        const std::uint32_t t = Get16(j2k, at + 4);
        // A tile at row t / across and column t % across moves down `rows` and right `columns` in
        // a grid across + columns wide. With across 2, columns 1 and rows 1, tile 3 becomes (1 +
        // 1) × 3 + 1 + 1 = 8.
        const std::uint32_t moved = (t / across + rows) * (across + columns) + t % across + columns;
        j2k[at + 4] = static_cast<std::uint8_t>(moved >> 8);
        j2k[at + 5] = static_cast<std::uint8_t>(moved);
        const std::uint32_t length = Get32(j2k, at + 6);
        // Psot 0 means the tile-part runs to the end, so there is no next SOT to find.
        if (length == 0) break;
        at += length;
    }
    return j2k;
}

Bytes WithMainHeaderBytes(const Bytes& j2k, const Bytes& bytes) {
    // Lsiz counts its own 2 bytes, so SOC (2), the SIZ marker (2) and Lsiz together end the SIZ
    // segment.
    const std::size_t afterSiz = 4 + Get16(j2k, 4);  // SOC, then SIZ and its length
    if (afterSiz > j2k.size()) throw std::runtime_error("codestream cut short");
    Bytes out(j2k.begin(), j2k.begin() + static_cast<std::ptrdiff_t>(afterSiz));
    // The inserted bytes go in unchecked, right after SIZ.
    out.insert(out.end(), bytes.begin(), bytes.end());
    out.insert(out.end(), j2k.begin() + static_cast<std::ptrdiff_t>(afterSiz), j2k.end());
    return out;
}

Bytes MakeJpeg2000(std::uint32_t width, std::uint32_t height, int components, int precision,
                   const std::vector<std::int32_t>& samples) {
    const std::size_t plane = static_cast<std::size_t>(width) * height;
    return EncodeJpeg2000(
        width, height, components, precision,
        [&](int c, OPJ_INT32* data) {
            // The samples are planar: component c occupies samples c × plane up to (c + 1) ×
            // plane.
            std::copy(samples.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(c) * plane),
                      samples.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(c + 1) * plane), data);
        },
        [&](opj_cparameters_t& settings) {
            // Each extra resolution level halves the picture; keep at least one sample per side.
            settings.numresolution = 1;
            // A smaller side of 1 stays at one resolution, a side of 2 or 3 gets two, and a side
            // of 4 or more gets three.
            while (settings.numresolution < 3 && (std::min(width, height) >> settings.numresolution) >= 1) {
                ++settings.numresolution;
            }
        });
}

}  // namespace fixtures
