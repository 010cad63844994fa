// User stories of the video-mode conversions: the program started without its endless loop,
// a picture written as PNG and loaded through "Load Image ", menu choices made through the
// window layer's test driver, results saved through the save dialogs and read back from disk.
// Expected results are worked out here from the picture alone.
#pragma once

#include <gtest/gtest.h>

#include <QImage>

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/main_window.h"
#include "app/shell.h"
#include "state/state.h"
#include "engine/matching.h"
#include "window/gui.h"
#include "pictures/picture.h"
#include "support/test_driver.h"

namespace mode_story {

// ---- colours and pictures --------------------------------------------------------------

struct Rgb {
    Int Red = 0, Green = 0, Blue = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
    friend auto operator<=>(const Rgb&, const Rgb&) = default;
};

inline std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "(" << c.Red << ", " << c.Green << ", " << c.Blue << ")";
}

inline Rgb Unpack(std::uint32_t packed) { return {ColorRed(packed), ColorGreen(packed), ColorBlue(packed)}; }

// The 512-colour lattice: levels floor(255 k / 7), entry 64 g + 8 r + b + 1.
inline Int LatticeLevel(Int k) { return 255 * k / 7; }
inline Rgb LatticeColour(Int entry) {
    const Int n = entry - 1;
    return {LatticeLevel((n / 8) % 8), LatticeLevel(n / 64), LatticeLevel(n % 8)};
}
inline Int LatticeEntry(Int r, Int g, Int b) { return 64 * g + 8 * r + b + 1; }

// A palette table for the literal search: rows 1..colours.size() from the list, the rest black.
inline std::unique_ptr<PaletteRows> MakeRows(const std::vector<Rgb>& colours) {
    auto rows = std::make_unique<PaletteRows>();
    for (auto& row : *rows) row.fill(0);
    for (std::size_t i = 0; i < colours.size(); ++i) {
        (*rows)[i + 1] = {0, colours[i].Red, colours[i].Green, colours[i].Blue};
    }
    return rows;
}

inline std::vector<Rgb> LatticeColours() {
    std::vector<Rgb> colours;
    for (Int e = 1; e <= 512; ++e) colours.push_back(LatticeColour(e));
    return colours;
}

// The entry the literal search accepts for a pixel (0 when none); `allowed` as in the matcher.
inline Int LiteralMatch(const Rgb& pixel, const PaletteRows& rows, Int count, const engine::MatchSettings& settings,
                        const std::uint8_t* allowed = nullptr) {
    return engine::MatchPixelReference(pixel.Red, pixel.Green, pixel.Blue, rows, count, settings, allowed).BestIndex;
}

// The search of a conversion at the start-up settings: exponent 2, no penalty, no filter.
inline engine::MatchSettings StartupSearch() {
    engine::MatchSettings s;
    s.DistanceExponent = 2;
    return s;
}

// The search of the dominant-colour analysis at the start-up settings: the Dominant Color
// filter always on, threshold 0.
inline engine::MatchSettings AnalysisSearch() {
    engine::MatchSettings s = StartupSearch();
    s.DominantOn = true;
    s.DominantThreshold = 0;
    return s;
}

// Usage counts per entry (index 0: pixels no entry accepted).
inline std::vector<Int> CountUsage(const Picture& picture, const PaletteRows& rows, Int count,
                                   const engine::MatchSettings& settings) {
    std::vector<Int> counts(static_cast<std::size_t>(count + 1), 0);
    for (const std::uint32_t px : picture.Pixels) ++counts[static_cast<std::size_t>(LiteralMatch(Unpack(px), rows, count, settings))];
    return counts;
}

// The K most used entries by the rule the program keeps: highest count first, among equal
// counts the higher entry number first, K different entries (also entries without pixels).
inline std::vector<Int> MostUsedEntries(const std::vector<Int>& counts, Int k) {
    std::vector<Int> entries;
    for (Int e = 1; e < static_cast<Int>(counts.size()); ++e) entries.push_back(e);
    std::sort(entries.begin(), entries.end(), [&](Int a, Int b) {
        const Int ca = counts[static_cast<std::size_t>(a)], cb = counts[static_cast<std::size_t>(b)];
        return ca != cb ? ca > cb : a > b;
    });
    entries.resize(static_cast<std::size_t>(std::min<Int>(k, static_cast<Int>(entries.size()))));
    return entries;
}

inline std::vector<std::uint8_t> Flags(const std::vector<Int>& entries, Int count) {
    std::vector<std::uint8_t> flags(static_cast<std::size_t>(count + 1), 0);
    for (const Int e : entries) flags[static_cast<std::size_t>(e)] = 1;
    return flags;
}

// A picture of colour groups: each group's pixels lie within `jitter` of its colour, and the
// pixels of all groups are scattered over the picture in a fixed pseudo-random order.
struct Group {
    Rgb Colour;
    Int Pixels = 0;
};
inline Picture ScatteredGroups(Int width, Int height, const std::vector<Group>& groups, Int jitter, unsigned seed) {
    std::vector<std::uint32_t> pixels;
    std::uint32_t state = seed;
    auto next = [&]() {  // a small linear congruential generator: the same on every library
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    auto around = [&](Int value) {
        const Int span = 2 * jitter + 1;
        return std::clamp<Int>(value + static_cast<Int>(next() % static_cast<std::uint32_t>(span)) - jitter, 0, 255);
    };
    for (const Group& g : groups) {
        for (Int i = 0; i < g.Pixels; ++i) {
            pixels.push_back(PackColor(around(g.Colour.Red), around(g.Colour.Green), around(g.Colour.Blue)));
        }
    }
    EXPECT_EQ(static_cast<Int>(pixels.size()), width * height) << "the groups must fill the picture";
    pixels.resize(static_cast<std::size_t>(width * height), 0);
    for (std::size_t i = pixels.size(); i > 1; --i) std::swap(pixels[i - 1], pixels[next() % i]);
    Picture p;
    p.Width = width;
    p.Height = height;
    p.Pixels = std::move(pixels);
    return p;
}

// ---- the started program -----------------------------------------------------------------

class ModeStory : public ::testing::Test {
protected:
    void SetUp() override {
        ReleasePlatform();
        FreeAllImages();
        PrepareProgram();
        BuildMainWindow();
        std::string pattern = (std::filesystem::temp_directory_path() / "mosswick-modes-XXXXXX").string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        ASSERT_NE(mkdtemp(name.data()), nullptr);
        folder_ = name.data();
    }
    void TearDown() override {
        ReleasePlatform();
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }

    std::string PathOf(const std::string& name) const { return (std::filesystem::path(folder_) / name).string(); }

    // Passes of the event loop until every queued event is handled, then one more so that
    // the greying of the menu follows what the last command did.
    static void RunPasses() {
        do {
            RunMainLoopPass();
        } while (driver::PendingEvents() > 0);
        RunMainLoopPass();
    }

    // The id of the menu item with this label whose path ends in `submenu`.
    static std::int64_t ItemNamed(const std::string& label, const std::string& submenu) {
        std::vector<std::int64_t> found;
        for (const driver::MenuItemInfo& item : driver::MenuItems(kMainWindow)) {
            if (item.IsSubmenu || item.IsSeparator || item.Label != label) continue;
            if (item.Path.size() >= submenu.size() &&
                item.Path.compare(item.Path.size() - submenu.size(), submenu.size(), submenu) == 0) {
                found.push_back(item.Id);
            }
        }
        EXPECT_EQ(found.size(), 1u) << "menu item \"" << label << "\" under \"" << submenu << "\"";
        return found.empty() ? 0 : found.front();
    }

    // Chooses an item as the user would: only an item that is not greyed.
    static void Choose(std::int64_t item) {
        ASSERT_FALSE(driver::MenuItemGreyed(item)) << "menu item " << item << " is greyed";
        driver::ChooseMenuItem(item);
        RunPasses();
    }

    // Writes the picture as PNG and loads it with "Load Image ", the dialog answered.
    void LoadPicture(const Picture& picture, const std::string& name = "source.png") {
        QImage image(static_cast<int>(picture.Width), static_cast<int>(picture.Height), QImage::Format_RGB32);
        for (Int y = 0; y < picture.Height; ++y) {
            for (Int x = 0; x < picture.Width; ++x) {
                const std::uint32_t c = picture.At(x, y);
                image.setPixel(static_cast<int>(x), static_cast<int>(y),
                               qRgb(static_cast<int>(ColorRed(c)), static_cast<int>(ColorGreen(c)),
                                    static_cast<int>(ColorBlue(c))));
            }
        }
        const std::string path = PathOf(name);
        ASSERT_TRUE(image.save(QString::fromStdString(path), "PNG"));
        driver::AnswerNextFileDialog(path);
        Choose(ItemNamed("Load Image ", " File "));
        ASSERT_EQ(State.ImageLoaded, 1);
        ASSERT_EQ(State.WorkingWidth, picture.Width);
        ASSERT_EQ(State.WorkingHeight, picture.Height);
    }

    // "Save Converted Image " as PNG; returns the file written.
    std::string SaveConverted(const std::string& name) {
        const std::string path = PathOf(name);
        driver::AnswerNextFileDialog(path, 0);
        Choose(ItemNamed("Save Converted Image ", " File "));
        return path;
    }

    // "Save Current Palette "; returns the file written.
    std::string SavePalette(const std::string& name) {
        const std::string path = PathOf(name);
        driver::AnswerNextFileDialog(path, 0);
        Choose(ItemNamed("Save Current Palette ", " File "));
        return path;
    }

    // A saved PNG read back with another reader than the program's; also checks that the
    // file is an 8-bit RGB PNG.
    static Picture ReadSavedPng(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_GE(bytes.size(), 33u) << path;
        if (bytes.size() >= 33) {
            EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 4), "PNG");
            EXPECT_EQ(bytes[24], 8) << "bit depth";
            EXPECT_EQ(bytes[25], 2) << "colour type RGB";
        }
        QImage image;
        EXPECT_TRUE(image.load(QString::fromStdString(path), "PNG")) << path;
        Picture p;
        p.Width = image.width();
        p.Height = image.height();
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb c = image.pixel(x, y);
                p.Pixels.push_back(PackColor(qRed(c), qGreen(c), qBlue(c)));
            }
        }
        return p;
    }

    static std::string ReadText(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    // The palette text file that holds these colours.
    static std::string PaletteText(const std::vector<Rgb>& colours) {
        std::string text = std::to_string(colours.size()) + "\r\n\r\n";
        for (const Rgb& c : colours) {
            text += std::to_string(c.Red) + "\r\n" + std::to_string(c.Green) + "\r\n" + std::to_string(c.Blue) +
                    "\r\n\r\n";
        }
        return text;
    }

    // Compares a saved picture with the expected one pixel by pixel; reports the first few
    // differences.
    static void ExpectSamePixels(const Picture& saved, const Picture& expected) {
        ASSERT_EQ(saved.Width, expected.Width);
        ASSERT_EQ(saved.Height, expected.Height);
        int reported = 0;
        Int differing = 0;
        for (Int y = 0; y < expected.Height; ++y) {
            for (Int x = 0; x < expected.Width; ++x) {
                if (saved.At(x, y) == expected.At(x, y)) continue;
                ++differing;
                if (reported++ < 5) {
                    ADD_FAILURE() << "pixel (" << x << ", " << y << "): saved " << Unpack(saved.At(x, y))
                                  << ", expected " << Unpack(expected.At(x, y));
                }
            }
        }
        EXPECT_EQ(differing, 0);
    }

    static std::string Title() { return driver::WindowTitle(kMainWindow); }

    static constexpr std::int64_t kMainWindow = 0;

private:
    std::string folder_;
};

}  // namespace mode_story
