/*
 * Builds JPEG and JPEG 2000 byte images for reader tests. Sequential and progressive JPEGs go
 * through libjpeg's memory destination. A flat progressive JPEG is assembled marker by marker,
 * with a small bit writer for its entropy data. Lossless JPEG 2000 codestreams come from OpenJPEG
 * through a growable in-memory stream. The remaining helpers edit those bytes in place, to change
 * the claimed sizes, cut the data or stop before a scan, and they find segments with a marker walk
 * that steps over entropy-coded data.
 */
#include "pictures/jpeg_fixtures.h"

#include <cstdio>  // before jpeglib.h

#include <jpeglib.h>
#include <openjpeg.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace fixtures {

namespace {

// Stores the low 16 bits of v big-endian: 0x1234 becomes 12 34, and any higher bits are dropped.
void Put16(Bytes& b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<std::uint8_t>(v >> 8);
    b[at + 1] = static_cast<std::uint8_t>(v);
}

// Big-endian, most significant byte first: 0x01020304 becomes 01 02 03 04.
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// Compresses rows handed over by `row(y, buffer)`; `setup` chooses the parameters.
template <typename Setup, typename Row>
Bytes Compress(std::uint32_t width, std::uint32_t height, int components, J_COLOR_SPACE space, Setup setup,
               Row row) {
    jpeg_compress_struct info;
    jpeg_error_mgr err;
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates and grows buffer itself; size holds the byte count only after
    // jpeg_finish_compress.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = components;
    info.in_color_space = space;
    // in_color_space must be set before jpeg_set_defaults, which derives the stored colour space
    // and tables from it.
    jpeg_set_defaults(&info);
    // The caller's setup runs after the defaults, so its choices override them, and before start,
    // after which parameters are fixed.
    setup(info);
    jpeg_start_compress(&info, TRUE);
    Bytes line(static_cast<std::size_t>(width) * static_cast<std::size_t>(components));
    while (info.next_scanline < height) {
        row(info.next_scanline, line.data());
        JSAMPROW r = line.data();
        jpeg_write_scanlines(&info, &r, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // The library-owned buffer is copied out, then released with std::free.
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// Start offsets of the marker segments (at their FF) of a JPEG, in file order, up to and
// including the end marker; entropy-coded data is stepped over.
std::vector<std::size_t> JpegMarkers(const Bytes& b) {
    std::vector<std::size_t> markers;
    // Starts past the 2-byte start-of-image marker.
    std::size_t at = 2;
    while (at + 1 < b.size()) {
        if (b[at] != 0xFF || b[at + 1] == 0x00 || (b[at + 1] >= 0xD0 && b[at + 1] <= 0xD7) || b[at + 1] == 0xFF) {
            ++at;  // entropy-coded data, stuffed bytes, restart markers and fill bytes
            continue;
        }
        markers.push_back(at);
        // The end marker has no length field, so the walk stops on it.
        if (b[at + 1] == 0xD9) break;
        // The length counts itself but not the FF and code bytes: a segment of length 0x43 at
        // offset 2 puts the next marker at 2 + 2 + 67 = 71.
        const std::size_t length = (static_cast<std::size_t>(b[at + 2]) << 8) | b[at + 3];
        at += 2 + length;
    }
    return markers;
}

// Position can move back through seek, so later writes overwrite bytes already there; moving past
// the end zero-fills with resize.
struct GrowingStream {
    Bytes Data;
    std::size_t Position = 0;
};

// Always reports the whole count written, growing Data as needed.
OPJ_SIZE_T StreamWrite(void* buffer, OPJ_SIZE_T count, void* user) {
    auto* s = static_cast<GrowingStream*>(user);
    if (s->Position + count > s->Data.size()) s->Data.resize(s->Position + count);
    std::memcpy(s->Data.data() + s->Position, buffer, count);
    s->Position += count;
    return count;
}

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

// Bits written most significant first, with the 0xFF byte stuffing of JPEG entropy data;
// the last byte is padded with ones.
struct BitWriter {
    Bytes Out;
    std::uint32_t Byte = 0;
    int Count = 0;
    // Appends the n low bits of bits, most significant first; a completed 0xFF byte gets a 0x00
    // after it so it cannot read as a marker.
    void Put(std::uint32_t bits, int n) {
        for (int i = n - 1; i >= 0; --i) {
            Byte = (Byte << 1) | ((bits >> i) & 1u);
            if (++Count == 8) {
                Out.push_back(static_cast<std::uint8_t>(Byte));
                if (Byte == 0xFF) Out.push_back(0);
                Byte = 0;
                Count = 0;
            }
        }
    }
    // Pads with ones to a byte boundary: with 3 bits pending, 5 ones are added, and a byte that
    // turns into 0xFF is still stuffed.
    Bytes Finish() {
        while (Count != 0) Put(1, 1);
        return Out;
    }
};

}  // namespace

Bytes MakeColourJpeg(const Picture& picture, JpegScans scans, int quality) {
    // Three sequential scans of one component each, over coefficients 0..63. They are static so
    // that the array outlives the setup lambda while libjpeg compresses.
    static jpeg_scan_info perComponent[3] = {{1, {0}, 0, 63, 0, 0}, {1, {1}, 0, 63, 0, 0}, {1, {2}, 0, 63, 0, 0}};
    return Compress(
        static_cast<std::uint32_t>(picture.Width), static_cast<std::uint32_t>(picture.Height), 3, JCS_RGB,
        [&](jpeg_compress_struct& info) {
            jpeg_set_quality(&info, quality, TRUE);
            // Replaces the default single scan with libjpeg's progressive script.
            if (scans == JpegScans::Progressive) jpeg_simple_progression(&info);
            if (scans == JpegScans::PerComponent) {
                info.scan_info = perComponent;
                info.num_scans = 3;
            }
        },
        [&](std::uint32_t y, std::uint8_t* line) {
            // Unpacks each colour into R, G, B bytes, the layout that JCS_RGB expects.
            for (std::int64_t x = 0; x < picture.Width; ++x) {
                const std::uint32_t c = picture.At(x, y);
                line[3 * x] = static_cast<std::uint8_t>(ColorRed(c));
                line[3 * x + 1] = static_cast<std::uint8_t>(ColorGreen(c));
                line[3 * x + 2] = static_cast<std::uint8_t>(ColorBlue(c));
            }
        });
}

Bytes MakeCmykJpeg(std::uint32_t width, std::uint32_t height, const Bytes& cmyk, bool ycck, bool adobeMarker) {
    return Compress(
        width, height, 4, JCS_CMYK,
        [&](jpeg_compress_struct& info) {
            // Input stays CMYK; this chooses only what is stored, with YCCK converted by libjpeg.
            jpeg_set_colorspace(&info, ycck ? JCS_YCCK : JCS_CMYK);
            jpeg_set_quality(&info, 100, TRUE);
            info.write_Adobe_marker = adobeMarker ? TRUE : FALSE;
        },
        [&](std::uint32_t y, std::uint8_t* line) {
            const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
            // Copies row y as given; cmyk must hold width * height * 4 bytes.
            std::memcpy(line, cmyk.data() + static_cast<std::size_t>(y) * rowBytes, rowBytes);
        });
}

Bytes MakeFlatProgressiveJpeg(std::uint16_t width, std::uint16_t height, int components, int acScans,
                              const std::vector<int>& dcScansOf) {
    Bytes b;
    b.reserve(1024);  // besides saving copies, spares GCC 12 a false bounds warning in Release
    b.insert(b.end(), {0xFF, 0xD8});
    // Quantisation table 0, all ones.
    b.insert(b.end(), {0xFF, 0xDB, 0x00, 0x43, 0x00});
    b.insert(b.end(), 64, 1);
    // Progressive frame: precision 8, the size, the components (1x1 sampling, table 0).
    b.insert(b.end(), {0xFF, 0xC2, 0x00, static_cast<std::uint8_t>(8 + 3 * components), 0x08, 0, 0, 0, 0,
                       static_cast<std::uint8_t>(components)});
    // The last five bytes are height, width and count, so the height sits at size - 5 and the
    // width at size - 3.
    Put16(b, b.size() - 5, height);
    Put16(b, b.size() - 3, width);
    // Component id c, 1x1 sampling, quantisation table 0.
    for (int c = 1; c <= components; ++c) b.insert(b.end(), {static_cast<std::uint8_t>(c), 0x11, 0x00});
    // DC table 0: one 1-bit code, for a difference of 0.
    b.insert(b.end(), {0xFF, 0xC4, 0x00, 0x14, 0x00, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00});
    // AC table 0: the 15 end-of-block run classes 0x00..0xE0 with the 4-bit codes 0..14.
    b.insert(b.end(), {0xFF, 0xC4, 0x00, 0x22, 0x10, 0, 0, 0, 15, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    // Symbols r << 4 mean an end-of-block run of class r; the 15 codes of length 4 are assigned
    // 0..14 in this order.
    for (int r = 0; r < 15; ++r) b.push_back(static_cast<std::uint8_t>(r << 4));

    // Blocks per component. With 1x1 sampling, every component has the same number: 100 by 50
    // gives 13 * 7 = 91.
    const std::uint64_t blocks = static_cast<std::uint64_t>((width + 7) / 8) * ((height + 7) / 8);
    BitWriter dc;
    // One 0 bit per block, the DC difference 0. For 91 blocks that is 11 bytes, plus 3 bits padded
    // with 5 ones.
    for (std::uint64_t i = 0; i < blocks; ++i) dc.Put(0, 1);
    const Bytes dcData = dc.Finish();
    // Runs of at most 32767 blocks: class r, then the run less 2^r in r bits.
    BitWriter ac;
    for (std::uint64_t left = blocks; left > 0;) {
        // 32767 is the largest run that class 14 can code.
        const std::uint32_t run = static_cast<std::uint32_t>(left > 32767 ? 32767 : left);
        int r = 0;
        while ((2u << r) <= run) ++r;
        ac.Put(static_cast<std::uint32_t>(r), 4);
        ac.Put(run - (1u << r), r);
        left -= run;
    }
    const Bytes acData = ac.Finish();

    std::vector<int> dcOf = dcScansOf;
    // With no list given, each component gets a DC scan, numbered from 1.
    if (dcOf.empty()) {
        for (int c = 1; c <= components; ++c) dcOf.push_back(c);
    }
    for (int c : dcOf) {
        // Scan header: one component c, table 0, coefficients 0..0 with no successive
        // approximation, which makes a DC first scan.
        b.insert(b.end(), {0xFF, 0xDA, 0x00, 0x08, 0x01, static_cast<std::uint8_t>(c), 0x00, 0x00, 0x00, 0x00});
        b.insert(b.end(), dcData.begin(), dcData.end());
    }
    for (int s = 0; s < acScans; ++s) {
        // Components are taken in turn: with 3 components, scans 0, 1, 2, 3 cover components 1, 2,
        // 3, 1.
        const auto c = static_cast<std::uint8_t>(1 + s % components);
        // Coefficients 1..63 (0x3F) of one component; every block is covered by the end-of-block
        // runs.
        b.insert(b.end(), {0xFF, 0xDA, 0x00, 0x08, 0x01, c, 0x00, 0x01, 0x3F, 0x00});
        b.insert(b.end(), acData.begin(), acData.end());
    }
    b.insert(b.end(), {0xFF, 0xD9});
    return b;
}

Bytes JpegClaiming(Bytes jpeg, std::uint16_t width, std::uint16_t height) {
    for (std::size_t at : JpegMarkers(jpeg)) {
        const std::uint8_t code = jpeg[at + 1];
        // Only SOF0, SOF1 and SOF2 are matched. Height is at +5 and width at +7, after FF, code,
        // length and precision.
        if (code >= 0xC0 && code <= 0xC2) {
            Put16(jpeg, at + 5, height);
            Put16(jpeg, at + 7, width);
            return jpeg;
        }
    }
    throw std::runtime_error("no frame header");
}

Bytes CutJpeg(const Bytes& jpeg, double fraction, bool endMarker) {
    // The product is truncated toward zero: 1000 bytes at 0.5 keep 500.
    Bytes cut(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(static_cast<double>(jpeg.size()) * fraction));
    // Not inside a byte pair that would read as a marker.
    if (!cut.empty() && cut.back() == 0xFF) cut.pop_back();
    // The end marker is appended after the 0xFF trim, so it follows complete bytes.
    if (endMarker) cut.insert(cut.end(), {0xFF, 0xD9});
    return cut;
}

Bytes JpegBeforeScan(const Bytes& jpeg, int scan) {
    int seen = 0;
    for (std::size_t at : JpegMarkers(jpeg)) {
        // Scan numbers count from 1, so a scan below 1 never matches and the call throws.
        if (jpeg[at + 1] == 0xDA && ++seen == scan) {
            return Bytes(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(at));
        }
    }
    throw std::runtime_error("no such scan");
}

Bytes MakeJpeg2000Codestream(const Jpeg2000Spec& spec) {
    std::vector<opj_image_cmptparm_t> parameters(static_cast<std::size_t>(spec.Components));
    for (auto& p : parameters) {
        // Zeroing leaves sgnd and the offsets at 0, for unsigned full-size 8-bit components.
        std::memset(&p, 0, sizeof p);
        p.dx = 1;
        p.dy = 1;
        p.w = spec.Width;
        p.h = spec.Height;
        p.prec = 8;
    }
    opj_image_t* image = opj_image_create(static_cast<OPJ_UINT32>(spec.Components), parameters.data(),
                                          spec.Components == 3 ? OPJ_CLRSPC_SRGB : OPJ_CLRSPC_GRAY);
    image->x0 = 0;
    image->y0 = 0;
    image->x1 = spec.Width;
    image->y1 = spec.Height;
    std::uint32_t seed = 12345;
    for (int c = 0; c < spec.Components; ++c) {
        for (std::size_t i = 0; i < static_cast<std::size_t>(spec.Width) * spec.Height; ++i) {
            // A linear congruential generator; seed keeps running across components, so noisy
            // components differ from each other.
            seed = seed * 1103515245u + 12345u;
            // Bits 16..23 of the state give each sample; flat pictures use 100 throughout.
            image->comps[c].data[i] = spec.Noisy ? static_cast<OPJ_INT32>((seed >> 16) & 0xFF) : 100;
        }
    }
    opj_cparameters_t settings;
    opj_set_default_encoder_parameters(&settings);
    settings.tcp_numlayers = 1;
    settings.tcp_rates[0] = 0;  // lossless
    settings.cp_disto_alloc = 1;
    settings.numresolution = spec.Resolutions;
    if (!spec.ColourTransform) settings.tcp_mct = 0;
    settings.cblockw_init = spec.CodeBlock;
    settings.cblockh_init = spec.CodeBlock;
    if (spec.Precinct) {
        // Scod bit 0 of the COD segment declares user-defined precinct sizes, given per resolution
        // below.
        settings.csty |= 0x01;
        settings.res_spec = spec.Resolutions;
        for (int r = 0; r < spec.Resolutions; ++r) {
            settings.prcw_init[r] = spec.Precinct;
            settings.prch_init[r] = spec.Precinct;
        }
    }
    if (spec.TileWidth) {
        settings.tile_size_on = OPJ_TRUE;
        settings.cp_tdx = static_cast<int>(spec.TileWidth);
        settings.cp_tdy = static_cast<int>(spec.TileHeight);
    }
    opj_codec_t* codec = opj_create_compress(OPJ_CODEC_J2K);
    opj_setup_encoder(codec, &settings, image);
    GrowingStream sink;
    // OPJ_FALSE makes an output stream. No free function is given, because sink lives on this
    // stack frame.
    opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE);
    opj_stream_set_user_data(stream, &sink, nullptr);
    opj_stream_set_write_function(stream, StreamWrite);
    opj_stream_set_skip_function(stream, StreamSkip);
    opj_stream_set_seek_function(stream, StreamSeek);
    // The && chain skips later steps after a failure. All three objects are destroyed before the
    // throw.
    const bool ok =
        opj_start_compress(codec, image, stream) && opj_encode(codec, stream) && opj_end_compress(codec, stream);
    opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    opj_image_destroy(image);
    if (!ok) throw std::runtime_error("OpenJPEG could not encode the test picture");
    return sink.Data;
}

Bytes Jpeg2000Claiming(Bytes j2k, std::uint32_t width, std::uint32_t height, std::uint32_t tileWidth,
                       std::uint32_t tileHeight) {
    // SIZ after SOC: Xsiz at 8, Ysiz at 12, XTsiz at 24, YTsiz at 28.
    Put32(j2k, 8, width);
    Put32(j2k, 12, height);
    // Zero leaves the encoded tile size unchanged.
    if (tileWidth) Put32(j2k, 24, tileWidth);
    if (tileHeight) Put32(j2k, 28, tileHeight);
    return j2k;
}

}  // namespace fixtures
