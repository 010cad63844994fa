// Writes small valid pictures of every readable kind as starting corpora for the fuzz
// targets: make_fuzz_seeds FOLDER creates FOLDER/fuzz_<name>/ for each target. The
// format-specific targets get the files without the magic bytes their harness adds.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "pictures/picture.h"
#include "support/picture_fixtures.h"
#include "support/picture_writers.h"

namespace {

using fixtures::Bytes;
namespace fs = std::filesystem;

// Returns the bytes as the encoder left them; on failure it prints the reason, and a seed that
// comes back empty is skipped by Save.
Bytes Encode(const Picture& p, ImageFormat format) {
    std::vector<std::uint8_t> out;
    std::string error;
    if (!EncodePicture(p, format, out, error)) std::fprintf(stderr, "make_fuzz_seeds: %s\n", error.c_str());
    return out;
}

// Drops the first `strip` bytes, the magic that the target's harness puts back in front, and
// writes the rest; a file no longer than its magic would leave an empty seed, so it is not
// written.
void Save(const fs::path& folder, const std::string& name, const Bytes& bytes, std::size_t strip) {
    if (bytes.size() <= strip) return;
    fixtures::WriteFile((folder / name).string(), Bytes(bytes.begin() + static_cast<long>(strip), bytes.end()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const fs::path root = argv[1];
    // Every target's folder is made first, so each exists even if none of its seeds could be
    // encoded.
    for (const char* name :
         {"fuzz_bmp", "fuzz_png", "fuzz_jpeg", "fuzz_jpeg2000", "fuzz_decode", "fuzz_palette_file"}) {
        fs::create_directories(root / name);
    }
    const Picture noisy = fixtures::NoisyPicture(7, 5);
    const Picture smooth = fixtures::SmoothPicture(24, 17);

    std::vector<std::pair<std::string, Bytes>> bmps, pngs, jpegs, j2ks;
    bmps.push_back({"rgb24", Encode(noisy, ImageFormatBmp)});
    {
        fixtures::BmpSpec s;
        s.Width = 5;
        // A negative height marks a BMP whose rows are stored top-down, so the first stored row is
        // the top one.
        s.Height = -3;
        s.BitsPerPixel = 8;
        s.Palette = {PackColor(1, 2, 3), PackColor(200, 100, 50), PackColor(0, 255, 0)};
        s.StoredRows = {{0, 1, 2, 1, 0}, {2, 2, 2, 2, 2}, {1, 0, 1, 0, 1}};
        bmps.push_back({"pal8-topdown", fixtures::MakeBmp(s)});
        s.BitsPerPixel = 4;
        s.Height = 2;
        // At 4 bits a pixel each byte holds two indexes, high nibble first: 0x01, 0x21, 0x00 gives
        // 0, 1, 2, 1, 0 and a padding nibble.
        s.StoredRows = {{0x01, 0x21, 0x00}, {0x22, 0x11, 0x00}};
        bmps.push_back({"pal4", fixtures::MakeBmp(s)});
        s.BitsPerPixel = 1;
        s.Palette = {0, 0xFFFFFF};
        // At 1 bit a pixel, 0xA8 is 10101000, that is pixels 1, 0, 1, 0, 1 of the five, then three
        // padding bits.
        s.StoredRows = {{0xA8}, {0x50}};
        bmps.push_back({"pal1", fixtures::MakeBmp(s)});
        fixtures::BmpSpec t;
        t.Width = 2;
        t.Height = 2;
        t.BitsPerPixel = 32;
        t.HeaderSize = 124;
        // Compression 3 takes its red, green and blue masks from the fields below; each stored
        // pixel is four bytes, low byte first, so 1, 2, 3, 0 is blue 1, green 2, red 3.
        t.Compression = 3;
        t.Masks[0] = 0x00FF0000u;
        t.Masks[1] = 0x0000FF00u;
        t.Masks[2] = 0x000000FFu;
        t.StoredRows = {{1, 2, 3, 0, 4, 5, 6, 0}, {7, 8, 9, 0, 10, 11, 12, 0}};
        bmps.push_back({"bitfields32-v5", fixtures::MakeBmp(t)});
        t.BitsPerPixel = 16;
        t.HeaderSize = 40;
        t.Masks[0] = 0xF800u;
        t.Masks[1] = 0x07E0u;
        t.Masks[2] = 0x001Fu;
        // In 5-6-5 masks the little-endian words are 0xF800 (full red), 0x07E0 (full green),
        // 0x001F (full blue) and 0xFFFF (white).
        t.StoredRows = {{0x00, 0xF8, 0xE0, 0x07}, {0x1F, 0x00, 0xFF, 0xFF}};
        bmps.push_back({"bitfields16", fixtures::MakeBmp(t)});
        t.Compression = 6;  // alpha bit fields: four masks after the 40-byte header
        t.Masks[3] = 0xFF000000u;
        t.BitsPerPixel = 32;
        t.Masks[0] = 0x00FF0000u;
        t.Masks[1] = 0x0000FF00u;
        t.Masks[2] = 0x000000FFu;
        t.StoredRows = {{1, 2, 3, 0x80, 4, 5, 6, 0xFF}, {7, 8, 9, 0, 10, 11, 12, 0x10}};
        bmps.push_back({"alphabitfields32", fixtures::MakeBmp(t)});
        fixtures::BmpSpec o;  // the short OS/2 2.x header, 2 bits a pixel
        o.Width = 6;
        o.Height = 2;
        o.HeaderSize = 16;
        o.BitsPerPixel = 2;
        o.Palette = {PackColor(1, 2, 3), PackColor(200, 100, 50), PackColor(0, 255, 0), PackColor(9, 9, 9)};
        // At 2 bits a pixel 0x1B is 00 01 10 11, indexes 0 to 3, and 0xE0 adds 3 and 2, making the
        // six pixels of the row.
        o.StoredRows = {{0x1B, 0xE0}, {0x6C, 0x40}};
        bmps.push_back({"pal2-os2", fixtures::MakeBmp(o)});
        // Run-length streams with every escape: end of line, end of bitmap, a move, and
        // absolute runs of odd length with their padding.
        fixtures::BmpSpec r;
        r.Width = 7;
        r.Height = 5;
        r.BitsPerPixel = 8;
        r.Compression = 1;
        r.Palette = {PackColor(1, 2, 3), PackColor(200, 100, 50), PackColor(0, 255, 0), PackColor(9, 9, 9)};
        // Each pair is a count and an index, so 3, 1 paints three pixels of entry 1; a count of 0
        // is an escape: 0, 3 starts an absolute run of three indexes padded by a 0 to an even
        // length, 0, 0 ends a line, 0, 2 moves by the next two bytes, and the closing 0, 1 ends
        // the bitmap.
        r.PixelData = {3, 1, 0, 3, 2, 3, 1, 0, 0, 0, 0, 2, 2, 1, 4, 2, 0, 0, 9, 3, 0, 0, 0, 5, 1, 2, 3, 2, 1, 0, 0, 1};
        bmps.push_back({"rle8", fixtures::MakeBmp(r)});
        r.BitsPerPixel = 4;
        r.Compression = 2;
        // In 4-bit runs the two nibbles alternate, so 3, 0x12 paints 1, 2, 1.
        r.PixelData = {3, 0x12, 0, 3, 0x23, 0x10, 1, 0x30, 0, 0, 0, 2, 2, 1, 4, 0x21,
                       0, 0, 9, 0x33, 0, 0, 0, 5, 0x12, 0x32, 0x10, 0, 0, 1};
        bmps.push_back({"rle4", fixtures::MakeBmp(r)});
    }

    pngs.push_back({"rgb", Encode(noisy, ImageFormatPng)});
    {
        fixtures::PngSpec s;
        s.Width = 6;
        s.Height = 2;
        s.BitDepth = 2;
        s.ColourType = 3;
        s.PaletteRgb = {10, 20, 30, 200, 100, 0, 0, 0, 255};
        // The transparency chunk gives the first two palette entries alpha 0 and 128; the third,
        // not listed, stays opaque.
        s.TransparencyAlpha = {0, 128};
        s.Rows = {{0x1B, 0x40}, {0x24, 0x90}};
        pngs.push_back({"pal2-trns", fixtures::MakePng(s)});
        fixtures::PngSpec g;
        g.Width = 3;
        g.Height = 3;
        g.BitDepth = 16;
        g.ColourType = 4;
        g.Interlaced = true;
        // Grey and alpha at 16 bits are four bytes a pixel, so each row of three pixels is 12
        // bytes.
        g.Rows = std::vector<Bytes>(3, Bytes{0x10, 0x20, 0xFF, 0xFF, 0x80, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x12, 0x34});
        pngs.push_back({"grey-alpha16-interlaced", fixtures::MakePng(g)});
        fixtures::PngSpec l;
        l.Width = 9;
        l.Height = 1;
        l.BitDepth = 1;
        l.ColourType = 0;
        // With colour type 0 the single transparent grey value 1 makes every set bit of the nine
        // 1-bit pixels transparent.
        l.TransparentGrey = 1;
        l.Rows = {{0xA5, 0x80}};
        pngs.push_back({"grey1-trns", fixtures::MakePng(l)});
    }

    jpegs.push_back({"baseline", Encode(smooth, ImageFormatJpeg)});
    jpegs.push_back(
        {"progressive", fixtures::CompressRgbJpeg(smooth, [](jpeg_compress_struct& info) { jpeg_simple_progression(&info); })});
    {
        Bytes samples(16 * 9);
        // The samples wrap at 256 through the cast: index 52 gives 260, stored as 4.
        for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::uint8_t>(i * 5);
        jpegs.push_back({"grey", fixtures::MakeGreyJpeg(16, 9, samples)});
    }

    {
        std::vector<std::int32_t> rgb;
        for (int c = 0; c < 3; ++c) {
            // Pass c collects the bits 8c to 8c+7 of every packed pixel, so the three planes
            // follow one another in rgb.
            for (std::uint32_t px : noisy.Pixels) rgb.push_back(static_cast<std::int32_t>((px >> (8 * c)) & 0xFF));
        }
        j2ks.push_back({"rgb8", fixtures::MakeJpeg2000(7, 5, 3, 8, rgb)});
        std::vector<std::int32_t> grey(8 * 6);
        // The largest index, 47, gives 3995, so every sample stays within 12 bits.
        for (std::size_t i = 0; i < grey.size(); ++i) grey[i] = static_cast<std::int32_t>(i * 85 % 4096);
        j2ks.push_back({"grey12", fixtures::MakeJpeg2000(8, 6, 1, 12, grey)});
        // 165 bytes of 40 by 2,293,800 pixels, found by this fuzzer: refused at its pixel limit
        // in a moment, where decoding them took longer than its timeout.
        j2ks.push_back({"tall", fixtures::ReadFile(MOSSWICK_SOURCE_DIR "/tests/fixtures/tall-one-tile.j2k")});
    }

    for (auto& [name, bytes] : bmps) {
        // Each strip count matches the magic that target adds (2, 8, 3 and 4 bytes); fuzz_decode
        // takes whole files, named by format so that they share one folder.
        Save(root / "fuzz_bmp", name, bytes, 2);
        Save(root / "fuzz_decode", "bmp-" + name, bytes, 0);
    }
    for (auto& [name, bytes] : pngs) {
        Save(root / "fuzz_png", name, bytes, 8);
        Save(root / "fuzz_decode", "png-" + name, bytes, 0);
    }
    for (auto& [name, bytes] : jpegs) {
        Save(root / "fuzz_jpeg", name, bytes, 3);
        Save(root / "fuzz_decode", "jpeg-" + name, bytes, 0);
    }
    for (auto& [name, bytes] : j2ks) {
        Save(root / "fuzz_jpeg2000", name, bytes, 4);
        Save(root / "fuzz_decode", "j2k-" + name, bytes, 0);
    }
    // Palette text files: the program's own form, other line ends, hex and binary numbers.
    const std::pair<const char*, const char*> palettes[] = {
        {"crlf", "2\r\n\r\n255\r\n0\r\n17\r\n\r\n1\r\n2\r\n3\r\n\r\n"},
        {"lf", "1\n\n10\n20\n30\n\n"},
        {"cr", "1\r\rx\r$ff\r%101\r\r"},
        {"clamped", "1000\n\n1\n2\n3\n\n"},
    };
    // These are written whole, since the palette target reads its input as the entire file.
    for (const auto& [name, text] : palettes) {
        const std::string s(text);
        Save(root / "fuzz_palette_file", name, Bytes(s.begin(), s.end()), 0);
    }
    return 0;
}
