// Drawing on a numbered image: pixels, filled rectangles and circles, plain or with the
// box gradient. Everything is clipped to the target; nothing outside it is touched.
#include <algorithm>
#include <cstdlib>

#include "pictures/picture.h"

namespace {

struct DrawingState {
    std::int64_t Target = -1;
    bool Active = false;
    int Mode = DrawModePlain;
    std::uint32_t Foreground = 0xFFFFFFu;
    std::uint32_t Background = 0;
    std::int64_t BoxX = 0, BoxY = 0, BoxWidth = 0, BoxHeight = 0;
};

DrawingState& Drawing() {
    static DrawingState state;
    return state;
}

// The current target, looked up afresh each time so that a replaced or freed image is
// never written through a stale pointer.
Picture* Target() {
    const DrawingState& d = Drawing();
    if (!d.Active) return nullptr;
    Picture* p = GetNativeImageHandle(d.Target);
    return p != nullptr && IsWellFormed(*p) ? p : nullptr;
}

// [a, b) clipped to [0, limit): false when nothing is left.
bool ClipRange(__int128 a, __int128 b, std::int64_t limit, std::int64_t& first, std::int64_t& end) {
    a = std::max<__int128>(a, 0);
    b = std::min<__int128>(b, limit);
    if (a >= b) return false;
    first = static_cast<std::int64_t>(a);
    end = static_cast<std::int64_t>(b);
    return true;
}

// The part [first, end) of [start, start + length) that lies inside [0, limit), without
// overflowing for any inputs. A negative length extends to the left of start.
bool ClipSpan(std::int64_t start, std::int64_t length, std::int64_t limit, std::int64_t& first, std::int64_t& end) {
    __int128 a = start;
    __int128 b = static_cast<__int128>(start) + length;
    if (b < a) std::swap(a, b);
    return ClipRange(a, b, limit, first, end);
}

// Blend factor of the box gradient at (x, y), in single precision.
float GradientFactor(std::int64_t x, std::int64_t y) {
    const DrawingState& d = Drawing();
    if (d.BoxWidth <= 0 || d.BoxHeight <= 0) return 1.0f;
    const __int128 dx = static_cast<__int128>(x) - d.BoxX;
    const __int128 dy = static_cast<__int128>(y) - d.BoxY;
    if (dx < 0 || dy < 0 || dx >= d.BoxWidth || dy >= d.BoxHeight) return 1.0f;
    const __int128 ax = 2 * dx - d.BoxWidth;
    const __int128 ay = 2 * dy - d.BoxHeight;
    const float tx = static_cast<float>(ax < 0 ? -ax : ax) / static_cast<float>(d.BoxWidth);
    const float ty = static_cast<float>(ay < 0 ? -ay : ay) / static_cast<float>(d.BoxHeight);
    return std::max(tx, ty);
}

std::uint32_t BlendChannel(std::int64_t foreground, std::int64_t background, float t) {
    const float value = static_cast<float>(foreground) * t + static_cast<float>(background) * (1.0f - t);
    return static_cast<std::uint32_t>(std::clamp(value, 0.0f, 255.0f));  // truncates
}

// The colour a filled shape gives pixel (x, y).
std::uint32_t ShapeColor(std::int64_t x, std::int64_t y, std::uint32_t color) {
    const DrawingState& d = Drawing();
    if (d.Mode != DrawModeGradient) return color & 0xFFFFFFu;
    const float t = GradientFactor(x, y);
    return PackColor(BlendChannel(ColorRed(d.Foreground), ColorRed(d.Background), t),
                     BlendChannel(ColorGreen(d.Foreground), ColorGreen(d.Background), t),
                     BlendChannel(ColorBlue(d.Foreground), ColorBlue(d.Background), t));
}

}  // namespace

bool BeginImageDrawing(std::int64_t id) {
    DrawingState& d = Drawing();
    d = DrawingState{};
    if (!ImageExists(id)) return false;
    d.Target = id;
    d.Active = true;
    // Until a box is set, the gradient spans the whole image.
    d.BoxWidth = QueryImageWidth(id);
    d.BoxHeight = QueryImageHeight(id);
    return true;
}

void EndImageDrawing() { Drawing() = DrawingState{}; }

std::uint32_t ReadPixel(std::int64_t x, std::int64_t y) {
    const Picture* p = Target();
    if (p == nullptr || x < 0 || y < 0 || x >= p->Width || y >= p->Height) return 0;
    return p->At(x, y);
}

void WritePixel(std::int64_t x, std::int64_t y, std::uint32_t color) {
    Picture* p = Target();
    if (p == nullptr || x < 0 || y < 0 || x >= p->Width || y >= p->Height) return;
    p->At(x, y) = color & 0xFFFFFFu;
}

void FillRectangle(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height, std::uint32_t color) {
    Picture* p = Target();
    if (p == nullptr) return;
    std::int64_t x0, x1, y0, y1;
    if (!ClipSpan(x, width, p->Width, x0, x1) || !ClipSpan(y, height, p->Height, y0, y1)) return;
    for (std::int64_t yy = y0; yy < y1; ++yy) {
        for (std::int64_t xx = x0; xx < x1; ++xx) p->At(xx, yy) = ShapeColor(xx, yy, color);
    }
}

void SetDrawMode(int mode) { Drawing().Mode = mode == DrawModeGradient ? DrawModeGradient : DrawModePlain; }

void SetForegroundColor(std::uint32_t color) { Drawing().Foreground = color & 0xFFFFFFu; }

void SetBackgroundColor(std::uint32_t color) { Drawing().Background = color & 0xFFFFFFu; }

void SetGradientBox(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height) {
    DrawingState& d = Drawing();
    d.BoxX = x;
    d.BoxY = y;
    d.BoxWidth = width;
    d.BoxHeight = height;
}

void DrawFilledCircle(std::int64_t x, std::int64_t y, std::int64_t radius, std::uint32_t color) {
    Picture* p = Target();
    if (p == nullptr || radius < 0) return;
    std::int64_t x0, x1, y0, y1;
    // The bounding square [x - r, x + r] on each axis, clipped.
    const __int128 r = radius;
    const auto clip = [&](std::int64_t centre, std::int64_t limit, std::int64_t& first, std::int64_t& end) {
        return ClipRange(static_cast<__int128>(centre) - r, static_cast<__int128>(centre) + r + 1, limit, first, end);
    };
    if (!clip(x, p->Width, x0, x1) || !clip(y, p->Height, y0, y1)) return;
    // Inside when dx^2 + dy^2 <= r^2; in unsigned 128 bits the squares cannot overflow
    // (|dx|, |dy| and r are all below 2^64), and the sum is never formed when dx^2 > r^2.
    const unsigned __int128 rr = static_cast<unsigned __int128>(r) * static_cast<unsigned __int128>(r);
    for (std::int64_t yy = y0; yy < y1; ++yy) {
        const __int128 dy = static_cast<__int128>(yy) - y;
        const unsigned __int128 ady = static_cast<unsigned __int128>(dy < 0 ? -dy : dy);
        const unsigned __int128 dy2 = ady * ady;
        if (dy2 > rr) continue;
        for (std::int64_t xx = x0; xx < x1; ++xx) {
            const __int128 dx = static_cast<__int128>(xx) - x;
            const unsigned __int128 adx = static_cast<unsigned __int128>(dx < 0 ? -dx : dx);
            if (adx * adx <= rr - dy2) p->At(xx, yy) = ShapeColor(xx, yy, color);
        }
    }
}
