// The benchmarks' picture: a deterministic 512 by 384 photo-like picture.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "pictures/picture.h"
#include "state/types.h"

namespace bench {

inline constexpr Int kWidth = 512;
inline constexpr Int kHeight = 384;

inline std::uint32_t Hash(std::uint32_t v) {
    v ^= v >> 16;
    v *= 0x7feb352dU;
    v ^= v >> 15;
    v *= 0x846ca68bU;
    v ^= v >> 16;
    return v;
}

inline Int Clamp(double v) { return v < 0 ? 0 : (v > 255 ? 255 : static_cast<Int>(v)); }

// A deterministic photo-like picture: a sky gradient, a sunlit hill, a shaded sphere and a
// striped field, with a little sensor noise: tens of thousands of distinct colours.
inline const Picture& PhotoPicture() {
    static const Picture picture = [] {
        Picture p;
        p.Width = kWidth;
        p.Height = kHeight;
        p.Pixels.resize(static_cast<std::size_t>(kWidth * kHeight));
        for (Int y = 0; y < kHeight; ++y) {
            for (Int x = 0; x < kWidth; ++x) {
                const double fx = static_cast<double>(x) / kWidth;
                const double fy = static_cast<double>(y) / kHeight;
                double r = 90 + 80 * fy + 30 * fx, g = 140 + 60 * fy, b = 230 - 60 * fy;  // sky
                const double hill = 0.55 + 0.12 * std::sin(fx * 6.0) + 0.05 * std::sin(fx * 17.0);
                if (fy > hill) {  // grass with texture
                    const double wave = std::sin(static_cast<double>(x) * 0.31 + static_cast<double>(y) * 0.17);
                    const double t = 0.5 + 0.5 * wave * std::cos(static_cast<double>(y) * 0.23);
                    r = 40 + 60 * t + 50 * (fy - hill);
                    g = 90 + 80 * t + 40 * fx;
                    b = 30 + 30 * t;
                }
                const double dx = fx - 0.68, dy = fy - 0.35;  // a shaded sphere
                const double d2 = dx * dx + dy * dy * 1.8;
                if (d2 < 0.03) {
                    const double light = 1.0 - d2 / 0.03 + 0.6 * (-dx - dy);
                    r = 200 * light + 40;
                    g = 120 * light + 20;
                    b = 60 * light + 10;
                }
                if (fx < 0.25 && fy > 0.7) {  // a striped awning
                    const bool stripe = (x / 9) % 2 == 0;
                    r = stripe ? 220 - 40 * fy : 240;
                    g = stripe ? 40 : 235;
                    b = stripe ? 50 : 225 - 30 * fx;
                }
                const std::uint32_t n = Hash(static_cast<std::uint32_t>(y * kWidth + x));
                const double noise = static_cast<double>(n % 13) - 6.0;
                p.Pixels[static_cast<std::size_t>(y * kWidth + x)] =
                    PackColor(Clamp(r + noise), Clamp(g + noise * 0.8 + ((n >> 8) % 5) - 2.0),
                              Clamp(b + noise * 0.6 + ((n >> 16) % 5) - 2.0));
            }
        }
        return p;
    }();
    return picture;
}

// A photo of the given size: the benchmarks' picture repeated, with a little variation.
inline Picture PhotoOfSize(Int width, Int height) {
    const Picture& tile = PhotoPicture();
    Picture p;
    p.Width = width;
    p.Height = height;
    p.Pixels.resize(static_cast<std::size_t>(p.Width * p.Height));
    for (Int y = 0; y < p.Height; ++y) {
        for (Int x = 0; x < p.Width; ++x) {
            const std::uint32_t variation = Hash(static_cast<std::uint32_t>(x * 7 + y)) & 0x030303u;
            p.At(x, y) = tile.At(x % kWidth, y % kHeight) ^ variation;
        }
    }
    return p;
}

// The picture as a binary PPM (P6, 8 bits a sample), the input of OpenJPEG's encoder; with
// `grey`, as a binary PGM (P5) of its grey, 0.299 red + 0.587 green + 0.114 blue rounded.
inline bool WritePpm(const Picture& picture, const std::string& path, bool grey = false) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    bool ok = std::fprintf(f, "%s\n%lld %lld\n255\n", grey ? "P5" : "P6", static_cast<long long>(picture.Width),
                           static_cast<long long>(picture.Height)) > 0;
    const std::size_t channels = grey ? 1 : 3;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(picture.Width) * channels);
    for (Int y = 0; y < picture.Height && ok; ++y) {
        for (Int x = 0; x < picture.Width; ++x) {
            const std::uint32_t c = picture.At(x, y);
            const std::size_t at = static_cast<std::size_t>(x) * channels;
            if (grey) {
                const Int sum = 299 * ColorRed(c) + 587 * ColorGreen(c) + 114 * ColorBlue(c);
                row[at] = static_cast<std::uint8_t>((sum + 500) / 1000);
                continue;
            }
            row[at] = static_cast<std::uint8_t>(ColorRed(c));
            row[at + 1] = static_cast<std::uint8_t>(ColorGreen(c));
            row[at + 2] = static_cast<std::uint8_t>(ColorBlue(c));
        }
        ok = std::fwrite(row.data(), 1, row.size(), f) == row.size();
    }
    return std::fclose(f) == 0 && ok;
}

}  // namespace bench
