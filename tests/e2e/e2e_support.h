// The program as a user meets it: started without its endless loop, driven through the
// window layer's test driver (menu items, buttons, file dialogs), and read back from the
// window and from the files it saves. Pictures are written and read here with libpng and
// by hand, not with the program's own codecs.
#pragma once

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/matching.h"
#include "shell/shell_fixture.h"

namespace e2e {

using Int = std::int64_t;

struct Rgb {
    Int R = 0, G = 0, B = 0;
    bool operator==(const Rgb&) const = default;
    auto operator<=>(const Rgb&) const = default;
};

// A picture as plain rows of colours, row-major.
struct Image {
    Int Width = 0;
    Int Height = 0;
    std::vector<Rgb> Pixels;
    Rgb& At(Int x, Int y) { return Pixels[static_cast<std::size_t>(y * Width + x)]; }
    const Rgb& At(Int x, Int y) const { return Pixels[static_cast<std::size_t>(y * Width + x)]; }
};

inline Image MakeImage(Int width, Int height) {
    Image image;
    image.Width = width;
    image.Height = height;
    image.Pixels.assign(static_cast<std::size_t>(width * height), Rgb{});
    return image;
}

// A deterministic picture with many different colours.
inline Image ManyColourPicture(Int width, Int height) {
    Image image = MakeImage(width, height);
    for (Int y = 0; y < height; ++y) {
        for (Int x = 0; x < width; ++x) {
            image.At(x, y) = Rgb{(x * 37 + y * 11 + 5) & 255, (x * 13 + y * 29 + 60) & 255, ((x * 7) ^ (y * 23)) & 255};
        }
    }
    return image;
}

inline void WritePng(const std::string& path, const Image& image) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.Width);
    png.height = static_cast<png_uint_32>(image.Height);
    png.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> bytes;
    for (const Rgb& c : image.Pixels) {
        bytes.push_back(static_cast<std::uint8_t>(c.R));
        bytes.push_back(static_cast<std::uint8_t>(c.G));
        bytes.push_back(static_cast<std::uint8_t>(c.B));
    }
    ASSERT_NE(png_image_write_to_file(&png, path.c_str(), 0, bytes.data(), 0, nullptr), 0) << png.message;
}

// Reads an 8-bit RGB PNG (no alpha); fails the test for anything else.
inline Image ReadPng(const std::string& path) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    Image image;
    if (png_image_begin_read_from_file(&png, path.c_str()) == 0) {
        ADD_FAILURE() << "not a readable PNG: " << path << ": " << png.message;
        return image;
    }
    EXPECT_NE(png.format & PNG_FORMAT_FLAG_COLOR, 0u) << path;
    EXPECT_EQ(png.format & PNG_FORMAT_FLAG_ALPHA, 0u) << path;
    EXPECT_EQ(png.format & PNG_FORMAT_FLAG_LINEAR, 0u) << path;
    png.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> bytes(PNG_IMAGE_SIZE(png));
    if (png_image_finish_read(&png, nullptr, bytes.data(), 0, nullptr) == 0) {
        ADD_FAILURE() << "PNG read failed: " << path << ": " << png.message;
        return image;
    }
    image = MakeImage(png.width, png.height);
    for (std::size_t i = 0; i < image.Pixels.size(); ++i) {
        image.Pixels[i] = Rgb{bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]};
    }
    return image;
}

inline std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads a 24-bit uncompressed bottom-up BMP with the 54-byte headers, checking them.
inline Image ReadBmp24(const std::string& path) {
    const std::vector<std::uint8_t> b = ReadBytes(path);
    Image image;
    if (b.size() < 54) {
        ADD_FAILURE() << "BMP too short: " << path;
        return image;
    }
    auto u16 = [&](std::size_t at) { return static_cast<std::uint32_t>(b[at] | (b[at + 1] << 8)); };
    auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
               (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
    };
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(u32(2), b.size());
    EXPECT_EQ(u32(10), 54u);
    EXPECT_EQ(u32(14), 40u);
    const auto width = static_cast<std::int32_t>(u32(18));
    const auto height = static_cast<std::int32_t>(u32(22));
    EXPECT_GT(height, 0) << "rows are stored bottom-up";
    EXPECT_EQ(u16(26), 1u);
    EXPECT_EQ(u16(28), 24u);
    EXPECT_EQ(u32(30), 0u);
    const std::size_t row = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    EXPECT_EQ(u32(34), row * static_cast<std::size_t>(height));
    if (width <= 0 || height <= 0 || b.size() < 54 + row * static_cast<std::size_t>(height)) {
        ADD_FAILURE() << "BMP size does not match its header: " << path;
        return image;
    }
    image = MakeImage(width, height);
    for (Int y = 0; y < height; ++y) {
        const std::size_t start = 54 + row * static_cast<std::size_t>(height - 1 - y);
        for (Int x = 0; x < width; ++x) {
            const std::size_t at = start + static_cast<std::size_t>(x) * 3;
            image.At(x, y) = Rgb{b[at + 2], b[at + 1], b[at]};
        }
    }
    return image;
}

// A picture held by the program (image number), as colours.
inline Image ProgramImage(Int id) {
    Image image;
    const Picture* picture = GetNativeImageHandle(id);
    if (picture == nullptr) return image;
    image = MakeImage(picture->Width, picture->Height);
    for (Int y = 0; y < picture->Height; ++y) {
        for (Int x = 0; x < picture->Width; ++x) {
            const std::uint32_t c = picture->At(x, y);
            image.At(x, y) = Rgb{ColorRed(c), ColorGreen(c), ColorBlue(c)};
        }
    }
    return image;
}

// Entries 1..N of the current palette.
inline std::vector<Rgb> CurrentPalette() {
    std::vector<Rgb> entries;
    for (Int i = 1; i <= State.PaletteCount && i <= 1024; ++i) {
        const auto& row = State.PaletteTable[static_cast<std::size_t>(i)];
        entries.push_back(Rgb{row[1], row[2], row[3]});
    }
    return entries;
}

inline std::unique_ptr<PaletteRows> ToRows(const std::vector<Rgb>& entries) {
    auto rows = std::make_unique<PaletteRows>();
    for (auto& row : *rows) row = {0, 0, 0, 0};
    for (std::size_t i = 0; i < entries.size(); ++i) (*rows)[i + 1] = {0, entries[i].R, entries[i].G, entries[i].B};
    return rows;
}

// What a conversion should give, worked out from the rules of the pre-processing pass, the
// edge pre-filter and the channel swap, with the literal nearest-entry search. Pixel Color
// "None" only.
struct Settings {
    Int LightOffset = 0;          // o
    bool DarkDifference = false;
    Int DarkStep = 1;             // s
    Int ProximityDivisor = 0;     // d; 0 when Proximity R-G-B is off
    Int DitherDivisor = 0;        // k; 0 when Dithering is off
    int SwapMode = 1;
    engine::MatchSettings Match;  // p, t, T and the two switches
};

// The channels that the matching pass sees for every pixel (row-major): pre-processed,
// edge-filtered when Dithering is on, and swapped.
inline std::vector<std::array<Int, 3>> MatchedPixels(const Image& source, const Settings& settings) {
    const Int w = source.Width;
    const Int h = source.Height;
    // Planes with one more column and row, which the edge filter reads as 0 beyond the picture.
    std::vector<std::array<Int, 3>> planes(static_cast<std::size_t>((w + 1) * (h + 1)), {0, 0, 0});
    auto cell = [&](Int x, Int y) -> std::array<Int, 3>& { return planes[static_cast<std::size_t>(x * (h + 1) + y)]; };
    for (Int x = 0; x < w; ++x) {
        for (Int y = 0; y < h; ++y) {
            const Rgb c = source.At(x, y);
            Int red = c.R, green = c.G, blue = c.B;
            if (settings.ProximityDivisor > 0) {
                const double d = static_cast<double>(settings.ProximityDivisor);
                blue = static_cast<Int>(std::trunc(static_cast<double>(2 * blue + 2 * green) / d));
                green = static_cast<Int>(std::trunc(static_cast<double>(2 * green + 2 * red) / d));
                red = static_cast<Int>(std::trunc(static_cast<double>(2 * red + 2 * blue) / d));
            }
            const std::array<Int, 3> channel{red, green, blue};
            for (int k = 0; k < 3; ++k) {
                Int v = channel[k] + settings.LightOffset;
                if (settings.DarkDifference) {
                    v = v > 127 ? channel[k] + settings.DarkStep : channel[k] - settings.DarkStep;
                    if (v > 255) v = 255;
                    if (v < 0) v = 0;
                }
                cell(x, y)[k] = v;
            }
        }
    }
    if (settings.DitherDivisor > 0) {
        const Int k = settings.DitherDivisor;
        for (Int x = 1; x < w; ++x) {
            for (Int y = 1; y < h; ++y) {
                for (int c = 0; c < 3; ++c) {
                    Int v = cell(x, y)[c];
                    v = v + (v - cell(x + 1, y)[c]) / k;
                    v = v + (v - cell(x, y + 1)[c]) / k;
                    v = v + (v - cell(x + 1, y + 1)[c]) / (k + 8);
                    if (v > 255) v = 255;
                    if (v < 0) v = 0;
                    cell(x, y)[c] = v;
                }
            }
        }
    }
    std::vector<std::array<Int, 3>> out(static_cast<std::size_t>(w * h));
    for (Int y = 0; y < h; ++y) {
        for (Int x = 0; x < w; ++x) {
            auto& o = out[static_cast<std::size_t>(y * w + x)];
            engine::SwapChannels(settings.SwapMode, cell(x, y)[0], cell(x, y)[1], cell(x, y)[2], o[0], o[1], o[2]);
        }
    }
    return out;
}

inline Image ExpectedConversion(const Image& source, const std::vector<Rgb>& palette, const Settings& settings) {
    const auto rows = ToRows(palette);
    const auto pixels = MatchedPixels(source, settings);
    Image out = MakeImage(source.Width, source.Height);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const auto& ch = pixels[i];
        const Int index =
            engine::MatchPixelReference(ch[0], ch[1], ch[2], *rows, static_cast<Int>(palette.size()), settings.Match)
                .BestIndex;
        out.Pixels[i] = index == 0 ? Rgb{} : palette[static_cast<std::size_t>(index - 1)];
    }
    return out;
}

// A limited-colour conversion: every pixel matched against all entries and counted; the K
// most used entries chosen, each place a different entry (among equal counts the higher
// entry number first, so that a K-colour mode gets K colours even when counts tie); then
// every pixel matched once more, accepting only the chosen entries.
inline Image ExpectedLimitedConversion(const Image& source, const std::vector<Rgb>& palette, std::size_t k,
                                       const Settings& settings) {
    const auto rows = ToRows(palette);
    const Int n = static_cast<Int>(palette.size());
    std::vector<Int> counts(palette.size() + 1, 0);
    const auto pixels = MatchedPixels(source, settings);
    for (const auto& ch : pixels) {
        ++counts[static_cast<std::size_t>(
            engine::MatchPixelReference(ch[0], ch[1], ch[2], *rows, n, settings.Match).BestIndex)];
    }
    std::vector<std::pair<Int, Int>> byUse;  // (count, entry)
    for (Int j = 1; j <= n; ++j) byUse.emplace_back(counts[static_cast<std::size_t>(j)], j);
    std::sort(byUse.begin(), byUse.end(), std::greater<>());
    std::vector<std::uint8_t> chosen(palette.size() + 1, 0);
    for (std::size_t place = 0; place < k && place < byUse.size(); ++place) {
        chosen[static_cast<std::size_t>(byUse[place].second)] = 1;
    }
    Image out = MakeImage(source.Width, source.Height);
    for (std::size_t i = 0; i < source.Pixels.size(); ++i) {
        const auto& ch = pixels[i];
        const Int index =
            engine::MatchPixelReference(ch[0], ch[1], ch[2], *rows, n, settings.Match, chosen.data()).BestIndex;
        out.Pixels[i] = index == 0 ? Rgb{} : palette[static_cast<std::size_t>(index - 1)];
    }
    return out;
}

// The b-bit level of a channel value: trunc(trunc(c / D) * M).
inline Int ChannelLevel(Int c, int bits) {
    double divisor = 1, multiplier = 1;
    switch (bits) {
        case 2: divisor = 64; multiplier = 85; break;
        case 3: divisor = 32; multiplier = 36.4285714; break;
        case 4: divisor = 16; multiplier = 17; break;
        case 5: divisor = 8; multiplier = 8.22580645; break;
        case 6: divisor = 4; multiplier = 4.04761904; break;
        default: break;
    }
    const double steps = std::trunc(static_cast<double>(c) / divisor);
    return static_cast<Int>(std::trunc(steps * multiplier));
}

// An X-bit RGB conversion (8 = 3-3-2, 12 = 4-4-4, 15 = 5-5-5, 16 = 5-6-5), per channel.
inline Image ExpectedRgbBits(const Image& source, int mode, bool compensated, const Settings& settings) {
    int redBits = 3, greenBits = 3, blueBits = 2;
    if (mode == 12) redBits = greenBits = blueBits = 4;
    if (mode == 15) redBits = greenBits = blueBits = 5;
    if (mode == 16) redBits = 5, greenBits = 6, blueBits = 5;
    auto ladder = [](Int c) -> Int {
        const Int t = static_cast<Int>(std::trunc(static_cast<double>(c) / 32.0));
        if (t >= 7) return ChannelLevel(c, 6);
        if (t == 6) return ChannelLevel(c, 5);
        if (t == 5) return ChannelLevel(c, 4);
        if (t == 4) return ChannelLevel(c, 3);
        if (t >= 1) return ChannelLevel(c, 2);
        return 0;  // the plane keeps the zero of the cleared buffers
    };
    auto clamp = [](Int v) { return v < 0 ? Int{0} : (v > 255 ? Int{255} : v); };
    const auto pixels = MatchedPixels(source, settings);
    Image out = MakeImage(source.Width, source.Height);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const auto& ch = pixels[i];
        const Int blue = ch[2];
        const Int remainder = blue - 64 * static_cast<Int>(std::trunc(static_cast<double>(blue) / 64.0));
        Rgb c;
        if (mode == 8 && compensated && remainder >= 33) {
            c = Rgb{ladder(ch[0]), ladder(ch[1]), ChannelLevel(blue, 2)};
        } else {
            c = Rgb{ChannelLevel(ch[0], redBits), ChannelLevel(ch[1], greenBits), ChannelLevel(blue, blueBits)};
        }
        out.Pixels[i] = Rgb{clamp(c.R), clamp(c.G), clamp(c.B)};
    }
    return out;
}

// The number of pixels that differ, and the first of them in the message.
inline ::testing::AssertionResult SamePixels(const Image& expected, const Image& actual) {
    if (expected.Width != actual.Width || expected.Height != actual.Height) {
        return ::testing::AssertionFailure() << "size " << actual.Width << "x" << actual.Height << ", expected "
                                             << expected.Width << "x" << expected.Height;
    }
    Int differing = 0;
    std::string first;
    for (Int y = 0; y < expected.Height; ++y) {
        for (Int x = 0; x < expected.Width; ++x) {
            const Rgb e = expected.At(x, y);
            const Rgb a = actual.At(x, y);
            if (e == a) continue;
            if (differing++ == 0) {
                first = "(" + std::to_string(x) + "," + std::to_string(y) + ") is " + std::to_string(a.R) + " " +
                        std::to_string(a.G) + " " + std::to_string(a.B) + ", expected " + std::to_string(e.R) + " " +
                        std::to_string(e.G) + " " + std::to_string(e.B);
            }
        }
    }
    if (differing == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differing << " pixels differ; first " << first;
}

// Pixels whose colour is none of the given entries.
inline Int PixelsOutside(const Image& image, const std::vector<Rgb>& entries) {
    const std::set<Rgb> allowed(entries.begin(), entries.end());
    Int outside = 0;
    for (const Rgb& c : image.Pixels) outside += allowed.count(c) == 0 ? 1 : 0;
    return outside;
}

inline std::size_t DistinctColours(const Image& image) {
    return std::set<Rgb>(image.Pixels.begin(), image.Pixels.end()).size();
}

// The ZX Spectrum palette by its rule: bright b, colour number k, red on bit 1, green on
// bit 2, blue on bit 0, level 192 or 255.
inline std::vector<Rgb> ZxSpectrumByRule() {
    std::vector<Rgb> entries;
    for (Int bright = 0; bright <= 1; ++bright) {
        const Int level = bright == 0 ? 192 : 255;
        for (Int k = 0; k < 8; ++k) {
            entries.push_back(Rgb{(k & 2) ? level : 0, (k & 4) ? level : 0, (k & 1) ? level : 0});
        }
    }
    return entries;
}

}  // namespace e2e

// A started program in a fresh temporary folder, with the user's steps as helpers.
class E2eTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        driver::ClearShownDialogs();
        folder_ = std::filesystem::temp_directory_path() /
                  ("mosswick-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
        ShellTest::TearDown();
    }

    std::string PathOf(const std::string& name) const { return (folder_ / name).string(); }

    // Handles every queued event, then one more pass, in which the loop greys the menu
    // items by the state that the events left.
    static void Settle() {
        RunPasses();
        RunMainLoopPass();
    }

    static void Select(std::int64_t item) {
        ASSERT_FALSE(driver::MenuItemGreyed(item)) << "menu item " << item << " is greyed";
        driver::ChooseMenuItem(item);
        Settle();
    }

    static void Click(std::int64_t control) {
        driver::ClickControl(control);
        Settle();
    }

    // "Load Image " with the file dialog answered by `path`.
    static void LoadPicture(const std::string& path) {
        driver::AnswerNextFileDialog(path);
        Select(1);
    }

    // Writes `picture` as PNG under `name` and loads it.
    std::string LoadNewPicture(const e2e::Image& picture, const std::string& name) {
        const std::string path = PathOf(name);
        e2e::WritePng(path, picture);
        LoadPicture(path);
        EXPECT_EQ(State.ImageLoaded, 1);
        return path;
    }

    // "Start Conversion " from the " Conversion " menu.
    static void StartFromMenu() { Select(26); }
    // The "START CONVERSION" button.
    static void StartFromButton() { Click(9999); }

    // "Save Converted Image " with the dialog answered by `name` and a filter (0 PNG, 1 BMP).
    void SaveConvertedFromMenu(const std::string& name, std::int64_t filter) {
        driver::AnswerNextFileDialog(PathOf(name), filter);
        Select(2);
    }
    // The same through the "SAVE IMAGE" button.
    void SaveConvertedFromButton(const std::string& name, std::int64_t filter) {
        driver::AnswerNextFileDialog(PathOf(name), filter);
        Click(9998);
    }

    std::filesystem::path folder_;
    static inline int counter_ = 0;
};
