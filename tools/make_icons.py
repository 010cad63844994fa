#!/usr/bin/env python3
"""Draws Mosswick's 44 interface images (2000..2043) and writes them as RGBA PNG files.

Usage: tools/make_icons.py [output folder]   (default: resources/ beside tools/)

Only the standard library is used (zlib for the PNG data). Every shape is sampled on a
sub-pixel grid, so edges are smoothed; colours are composited "over" a transparent canvas.
"""

import math
import os
import struct
import sys
import zlib

# ---------------------------------------------------------------------------------------
# PNG writer: 8-bit RGBA (colour type 6), filter 0 on every row.


def write_png(path, width, height, pixels):
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            r, g, b, a = pixels[y * width + x]
            raw += bytes((r, g, b, a))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


# ---------------------------------------------------------------------------------------
# Shapes: each knows its bounding box and whether a point lies inside.


class Shape:
    def __init__(self, bbox, inside):
        self.bbox = bbox  # (x0, y0, x1, y1)
        self.inside = inside

    def __or__(self, other):
        a, b = self.bbox, other.bbox
        return Shape((min(a[0], b[0]), min(a[1], b[1]), max(a[2], b[2]), max(a[3], b[3])),
                     lambda x, y: self.inside(x, y) or other.inside(x, y))

    def __and__(self, other):
        a, b = self.bbox, other.bbox
        return Shape((max(a[0], b[0]), max(a[1], b[1]), min(a[2], b[2]), min(a[3], b[3])),
                     lambda x, y: self.inside(x, y) and other.inside(x, y))

    def __sub__(self, other):
        return Shape(self.bbox, lambda x, y: self.inside(x, y) and not other.inside(x, y))


def rect(x0, y0, x1, y1):
    return Shape((x0, y0, x1, y1), lambda x, y: x0 <= x < x1 and y0 <= y < y1)


def rrect(x0, y0, x1, y1, r):
    def inside(x, y):
        if not (x0 <= x < x1 and y0 <= y < y1):
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return Shape((x0, y0, x1, y1), inside)


def ellipse(cx, cy, rx, ry=None):
    ry = rx if ry is None else ry
    return Shape((cx - rx, cy - ry, cx + rx, cy + ry),
                 lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0)


def ring(cx, cy, r_out, r_in):
    return ellipse(cx, cy, r_out) - ellipse(cx, cy, r_in)


def poly(points):
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]

    def inside(x, y):
        result = False
        j = len(points) - 1
        for i in range(len(points)):
            xi, yi = points[i]
            xj, yj = points[j]
            if (yi > y) != (yj > y):
                if x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                    result = not result
            j = i
        return result
    return Shape((min(xs), min(ys), max(xs), max(ys)), inside)


def seg(x0, y0, x1, y1, width):
    h = width / 2.0
    dx, dy = x1 - x0, y1 - y0
    length2 = dx * dx + dy * dy or 1e-9

    def inside(x, y):
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / length2))
        px, py = x0 + t * dx, y0 + t * dy
        return (x - px) ** 2 + (y - py) ** 2 <= h * h
    return Shape((min(x0, x1) - h, min(y0, y1) - h, max(x0, x1) + h, max(y0, y1) + h), inside)


def polyline(points, width):
    shape = seg(*points[0], *points[1], width)
    for a, b in zip(points[1:], points[2:]):
        shape = shape | seg(*a, *b, width)
    return shape


def arc(cx, cy, r, width, a0, a1):
    """Band of the given width around radius r, angles a0..a1 in degrees (0 = right, 90 = down)."""
    h = width / 2.0

    def inside(x, y):
        d = math.hypot(x - cx, y - cy)
        if abs(d - r) > h:
            return False
        ang = math.degrees(math.atan2(y - cy, x - cx)) % 360.0
        lo, hi = a0 % 360.0, a1 % 360.0
        return lo <= ang <= hi if lo <= hi else (ang >= lo or ang <= hi)
    return Shape((cx - r - h, cy - r - h, cx + r + h, cy + r + h), inside)


# ---------------------------------------------------------------------------------------
# Canvas


class Canvas:
    def __init__(self, width, height, samples=4):
        self.w, self.h, self.s = width, height, samples
        self.px = [[0.0, 0.0, 0.0, 0.0] for _ in range(width * height)]  # straight RGBA 0..1

    def draw(self, shape, color):
        """color: (r, g, b[, a]) in 0..255, or a function (x, y) -> such a tuple."""
        x0, y0, x1, y1 = shape.bbox
        ix0, iy0 = max(0, int(math.floor(x0))), max(0, int(math.floor(y0)))
        ix1, iy1 = min(self.w, int(math.ceil(x1)) + 1), min(self.h, int(math.ceil(y1)) + 1)
        s = self.s
        offsets = [(i + 0.5) / s for i in range(s)]
        for y in range(iy0, iy1):
            for x in range(ix0, ix1):
                hits = 0
                for oy in offsets:
                    for ox in offsets:
                        if shape.inside(x + ox, y + oy):
                            hits += 1
                if not hits:
                    continue
                c = color(x + 0.5, y + 0.5) if callable(color) else color
                a = (c[3] if len(c) > 3 else 255) / 255.0 * hits / (s * s)
                self._blend(x, y, c, a)

    def _blend(self, x, y, c, a):
        p = self.px[y * self.w + x]
        out_a = a + p[3] * (1.0 - a)
        if out_a <= 0.0:
            return
        for k in range(3):
            p[k] = (c[k] / 255.0 * a + p[k] * p[3] * (1.0 - a)) / out_a
        p[3] = out_a

    def fade(self, factor):
        for p in self.px:
            p[3] *= factor

    def pixels(self):
        """Straight RGBA bytes. The colour of each pixel is given as it looks over the
        light grey of the window background, so a reader that drops the alpha channel still
        shows clean icons on a window-coloured ground instead of black."""
        out = []
        for r, g, b, a in self.px:
            rgb = [v * a + WINDOW_GREY / 255.0 * (1.0 - a) for v in (r, g, b)]
            out.append(tuple(max(0, min(255, int(round(v * 255.0)))) for v in rgb + [a]))
        return out


def shade(base, light, cx, cy, r):
    """Spherical shading: `light` at the highlight, `base` towards the rim."""
    def color(x, y):
        d = min(1.0, math.hypot(x - cx, y - cy) / r)
        return tuple(int(light[k] * (1 - d) + base[k] * d) for k in range(3)) + (255,)
    return color


def vgrad(top, bottom, y0, y1):
    def color(x, y):
        t = min(1.0, max(0.0, (y - y0) / max(1e-9, y1 - y0)))
        return tuple(int(top[k] * (1 - t) + bottom[k] * t) for k in range(3)) + (255,)
    return color


# Common colours
WINDOW_GREY = 239
BLACK = (30, 30, 30)
DARK = (60, 60, 60)
WHITE = (255, 255, 255)
GREY = (150, 150, 150)
LIGHTGREY = (200, 200, 200)
RED = (220, 40, 40)
DARKRED = (150, 20, 20)
GREEN = (40, 170, 60)
DARKGREEN = (20, 110, 35)
BLUE = (40, 100, 220)
DARKBLUE = (20, 55, 140)
YELLOW = (250, 210, 50)
ORANGE = (240, 150, 30)
BROWN = (150, 95, 45)
PURPLE = (150, 60, 190)
CYAN = (40, 190, 210)


# ---------------------------------------------------------------------------------------
# The pictures. Each function draws on a fresh canvas of its image's size.


def folder(c, back, front, dark, open_front=True):
    c.draw(poly([(1, 3), (6, 3), (7.5, 4.5), (14, 4.5), (14, 13.5), (1, 13.5)]), dark)
    c.draw(poly([(1.8, 3.8), (5.7, 3.8), (7.2, 5.3), (13.2, 5.3), (13.2, 12.8), (1.8, 12.8)]), back)
    if open_front:
        c.draw(poly([(3.2, 7), (15.6, 7), (13.6, 13.8), (0.6, 13.8)]), dark)
        c.draw(poly([(3.8, 7.8), (14.6, 7.8), (13.0, 13.0), (1.6, 13.0)]), front)
    else:
        c.draw(rect(1, 6.5, 14, 13.5), dark)
        c.draw(rect(1.8, 7.3, 13.2, 12.8), front)


def icon_open_folder(c):
    folder(c, (235, 180, 60), (255, 215, 100), (150, 100, 20))


def floppy(c, body, dark, label=WHITE):
    c.draw(poly([(1, 1), (12.5, 1), (15, 3.5), (15, 15), (1, 15)]), dark)
    c.draw(poly([(1.8, 1.8), (12.2, 1.8), (14.2, 3.8), (14.2, 14.2), (1.8, 14.2)]), body)
    c.draw(rect(4, 1.8, 11.5, 6), (210, 210, 215))          # metal shutter
    c.draw(rect(8.6, 2.5, 10.2, 5.3), dark)
    c.draw(rect(3.5, 8.5, 12.5, 14.2), label)             # paper label
    c.draw(rect(4.5, 10, 11.5, 10.8), (170, 170, 190))
    c.draw(rect(4.5, 12, 11.5, 12.8), (170, 170, 190))


def icon_floppy_arrow(c):
    floppy(c, (70, 110, 200), (25, 45, 110))
    # green arrow pointing down into the disk, lower right
    c.draw(poly([(9.5, 6.5), (13.5, 6.5), (13.5, 10), (15.8, 10), (11.5, 15.6), (7.2, 10), (9.5, 10)]),
           DARKGREEN)
    c.draw(poly([(10.3, 7.3), (12.7, 7.3), (12.7, 10.8), (14.2, 10.8), (11.5, 14.4), (8.8, 10.8), (10.3, 10.8)]),
           (70, 200, 80))


def play_button(c, base, light, dark):
    c.draw(ellipse(8, 8, 7.6), dark)
    c.draw(ellipse(8, 8, 6.8), shade(base, light, 6, 5, 9))
    c.draw(poly([(6, 4.3), (12.2, 8), (6, 11.7)]), WHITE)


def icon_green_play(c):
    play_button(c, (30, 150, 40), (140, 235, 140), (15, 90, 20))


def icon_information(c):
    c.draw(ellipse(8, 8, 7.6), DARKBLUE)
    c.draw(ellipse(8, 8, 6.8), shade((40, 90, 210), (140, 190, 255), 6, 5, 9))
    c.draw(ellipse(8, 4.6, 1.3), WHITE)
    c.draw(rrect(6.9, 6.6, 9.1, 12.4, 0.6), WHITE)
    c.draw(rect(6.0, 11.4, 10.0, 12.4), WHITE)


def person(c, cx, top, scale, body, dark):
    r = 2.4 * scale
    c.draw(ellipse(cx, top + r, r + 0.7), dark)
    c.draw(ellipse(cx, top + r, r), (245, 200, 160))
    sh = top + 2 * r + 0.6
    c.draw(rrect(cx - 4.2 * scale - 0.7, sh - 0.7, cx + 4.2 * scale + 0.7, 15.8, 2.4 * scale), dark)
    c.draw(rrect(cx - 4.2 * scale, sh, cx + 4.2 * scale, 15.2, 2.0 * scale), body)


def icon_two_people(c):
    person(c, 10.8, 0.8, 0.95, (60, 120, 210), DARKBLUE)
    person(c, 5.2, 3.0, 0.9, (60, 170, 80), DARKGREEN)


def icon_half_black_circle(c):
    c.draw(ellipse(8, 8, 7.5), BLACK)
    c.draw(ellipse(8, 8, 6.6) & rect(8, 0, 16, 16), WHITE)
    c.draw(ellipse(8, 8, 6.6) & rect(0, 0, 8, 16), (10, 10, 10))


def icon_grid_of_dots(c):
    for j in range(5):
        for i in range(5):
            if (i + j) % 2 == 0:
                c.draw(ellipse(1.9 + i * 3.05, 1.9 + j * 3.05, 1.35), (40, 40, 60))
            else:
                c.draw(ellipse(1.9 + i * 3.05, 1.9 + j * 3.05, 0.8), (130, 130, 160))


def icon_two_squares(c):
    c.draw(rect(0.5, 0.5, 10.5, 10.5), (20, 60, 150))
    c.draw(rect(1.5, 1.5, 9.5, 9.5), (70, 120, 230))
    c.draw(rect(5.5, 5.5, 15.5, 15.5), (20, 20, 20, 230))
    c.draw(rect(6.5, 6.5, 14.5, 14.5), (40, 40, 50, 200))


def icon_rgb_picture(c):
    c.draw(rect(0.5, 1.5, 15.5, 14.5), (90, 90, 90))
    c.draw(rect(1.3, 2.3, 14.7, 13.7), WHITE)
    c.draw(ellipse(8, 6.2, 3.4), (235, 40, 40, 220))
    c.draw(ellipse(5.7, 10.1, 3.4), (40, 190, 50, 200))
    c.draw(ellipse(10.3, 10.1, 3.4), (40, 80, 235, 190))


def icon_grid_coloured_squares(c):
    colours = [RED, ORANGE, YELLOW, GREEN, CYAN, BLUE, PURPLE, (230, 90, 170), BROWN]
    c.draw(rect(0.5, 0.5, 15.5, 15.5), DARK)
    for j in range(3):
        for i in range(3):
            x, y = 1.3 + i * 4.8, 1.3 + j * 4.8
            c.draw(rect(x, y, x + 4.2, y + 4.2), colours[j * 3 + i])


def icon_light_bulb(c):
    c.draw(ellipse(8, 6, 5.6), (170, 130, 0))
    c.draw(poly([(4.6, 9), (11.4, 9), (10.2, 12), (5.8, 12)]), (170, 130, 0))
    c.draw(ellipse(8, 6, 4.9), shade((250, 200, 30), (255, 255, 200), 6.5, 4.5, 6))
    c.draw(poly([(5.3, 8.8), (10.7, 8.8), (9.6, 11.4), (6.4, 11.4)]), (250, 205, 40))
    c.draw(polyline([(6.6, 9.5), (7.3, 6.5), (8, 8), (8.7, 6.5), (9.4, 9.5)], 0.6), (200, 120, 0))
    c.draw(rrect(5.6, 11.6, 10.4, 15.6, 1), (110, 110, 120))
    c.draw(rect(5.6, 12.8, 10.4, 13.4), (190, 190, 200))
    c.draw(rect(5.6, 14.2, 10.4, 14.8), (190, 190, 200))


def icon_undo_arrow(c):
    # a curve over the top, ending at the left in an arrow head that points down
    c.draw(arc(9, 9, 5.2, 3.6, 180, 100), DARKBLUE)
    c.draw(arc(9, 9, 5.2, 2.2, 180, 96), (70, 130, 240))
    c.draw(poly([(-0.1, 8.4), (7.7, 8.4), (3.8, 14.2)]), DARKBLUE)
    c.draw(poly([(1.5, 9.2), (6.1, 9.2), (3.8, 12.6)]), (70, 130, 240))


def icon_square_diagonal(c):
    c.draw(rect(1, 1, 15, 15), DARK)
    c.draw(rect(2.2, 2.2, 13.8, 13.8), WHITE)
    c.draw(seg(2.6, 13.4, 13.4, 2.6, 1.5), (40, 90, 200))


def icon_screen_size_marks(c):
    c.draw(rrect(0.5, 0.8, 15.5, 12, 1), DARK)
    c.draw(rect(1.6, 1.9, 14.4, 10.9), (110, 170, 240))
    c.draw(rect(6.5, 12, 9.5, 13.8), DARK)
    c.draw(rrect(3.8, 13.6, 12.2, 15.4, 0.8), DARK)
    # width and height marks
    c.draw(seg(3.4, 6.4, 12.6, 6.4, 1.0), WHITE)
    c.draw(poly([(2.4, 6.4), (4.6, 4.6), (4.6, 8.2)]), WHITE)
    c.draw(poly([(13.6, 6.4), (11.4, 4.6), (11.4, 8.2)]), WHITE)
    c.draw(seg(8, 3.0, 8, 9.8, 1.0), WHITE)
    c.draw(poly([(8, 2.2), (6.5, 4.0), (9.5, 4.0)]), WHITE)
    c.draw(poly([(8, 10.6), (6.5, 8.8), (9.5, 8.8)]), WHITE)


def icon_logo(c):
    # rounded moss-green tile with a white "M" and a row of palette dots
    c.draw(rrect(1, 1, 63, 63, 12), (25, 75, 35))
    c.draw(rrect(3, 3, 61, 61, 10), vgrad((110, 180, 80), (40, 110, 50), 3, 61))
    c.draw(polyline([(14, 44), (14, 14), (32, 34), (50, 14), (50, 44)], 7.5), (20, 60, 25, 120))
    c.draw(polyline([(13, 43), (13, 13), (31, 33), (49, 13), (49, 43)], 6.5), WHITE)
    for i, col in enumerate([RED, YELLOW, (60, 200, 80), BLUE, PURPLE]):
        c.draw(ellipse(12 + i * 10, 53, 3.6), (20, 50, 25))
        c.draw(ellipse(12 + i * 10, 53, 2.9), col)


def icon_brush_arrow(c):
    # brush handle and bristles diagonally, arrow pointing out to the lower right
    c.draw(seg(2, 2, 7.2, 7.2, 2.6), (120, 70, 30))
    c.draw(seg(2, 2, 7.2, 7.2, 1.4), (190, 120, 60))
    c.draw(seg(6.6, 6.6, 8.0, 8.0, 3.2), (170, 170, 180))
    c.draw(poly([(7.8, 9.8), (9.8, 7.8), (11.6, 9.4), (12.2, 12.2), (9.4, 11.6)]), (200, 40, 60))
    c.draw(poly([(10.8, 15.6), (15.6, 15.6), (15.6, 10.8)]), DARKGREEN)
    c.draw(poly([(12.2, 15.0), (15.0, 15.0), (15.0, 12.2)]), (80, 200, 90))


def icon_painters_palette(c):
    body = ellipse(8, 8.5, 7.4, 6.2) - ellipse(11.2, 11.4, 1.6) - poly([(15.5, 7.5), (10.5, 9.2), (15.5, 11.5)])
    c.draw(body, (140, 95, 40))
    inner = ellipse(8, 8.5, 6.6, 5.4) - ellipse(11.2, 11.4, 2.3) - poly([(15.5, 7.1), (9.8, 9.2), (15.5, 12.2)])
    c.draw(inner, (235, 195, 135))
    for (x, y), col in zip([(4.5, 6.2), (7.6, 4.6), (10.8, 5.4), (4.4, 10.2), (7.2, 11.8)],
                           [RED, YELLOW, BLUE, GREEN, PURPLE]):
        c.draw(ellipse(x, y, 1.4), col)


def placeholder(c, body, back, dark, picture_fade):
    """A big folder with a landscape picture sticking out of it, centred on 512x384."""
    cx, cy = 256, 192
    # folder back with tab
    c.draw(poly([(cx - 130, cy - 90), (cx - 60, cy - 90), (cx - 45, cy - 72), (cx + 130, cy - 72),
                 (cx + 130, cy + 95), (cx - 130, cy + 95)]), dark)
    c.draw(poly([(cx - 124, cy - 84), (cx - 63, cy - 84), (cx - 48, cy - 66), (cx + 124, cy - 66),
                 (cx + 124, cy + 89), (cx - 124, cy + 89)]), back)
    # the picture: a framed landscape with a sun
    px0, py0, px1, py1 = cx - 95, cy - 100, cx + 95, cy + 40
    c.draw(rect(px0 - 4, py0 - 4, px1 + 4, py1 + 4), (90, 90, 90))
    c.draw(rect(px0, py0, px1, py1), (250, 250, 250))
    sky = rect(px0 + 8, py0 + 8, px1 - 8, py1 - 8)
    c.draw(sky, vgrad((120, 180, 250), (200, 230, 255), py0 + 8, py1 - 8))
    c.draw(ellipse(px1 - 40, py0 + 35, 15) & sky, (255, 210, 60))
    c.draw(poly([(px0 + 8, py1 - 8), (px0 + 60, py0 + 45), (px0 + 100, py1 - 30), (px0 + 130, py0 + 65),
                 (px1 - 8, py1 - 20), (px1 - 8, py1 - 8)]) & sky, (60, 150, 70))
    c.draw(poly([(px0 + 45, py0 + 58), (px0 + 60, py0 + 45), (px0 + 75, py0 + 58)]) & sky, (245, 245, 245))
    # folder front, slightly tilted open
    c.draw(poly([(cx - 150, cy - 10), (cx + 150, cy - 10), (cx + 130, cy + 100), (cx - 130, cy + 100)]), dark)
    c.draw(poly([(cx - 143, cy - 4), (cx + 143, cy - 4), (cx + 125, cy + 94), (cx - 125, cy + 94)]),
           vgrad(body, back, cy - 4, cy + 94))
    if picture_fade < 1.0:
        c.fade(picture_fade)


def icon_faded_folder(c):
    placeholder(c, (215, 215, 220), (185, 185, 195), (140, 140, 150), 0.45)


def icon_blue_folder(c):
    placeholder(c, (110, 170, 245), (60, 120, 220), (25, 60, 140), 1.0)


def icon_check_mark(c):
    c.draw(polyline([(1.8, 7.4), (5.4, 11.2), (12.4, 2.4)], 3.6), DARKGREEN)
    c.draw(polyline([(1.8, 7.4), (5.4, 11.2), (12.4, 2.4)], 2.2), (60, 200, 70))


def icon_crossing_arrows(c):
    c.draw(polyline([(1, 4), (6, 4), (10, 12), (12.5, 12)], 1.8), (40, 90, 200))
    c.draw(poly([(12, 9), (15.8, 12), (12, 15)]), (40, 90, 200))
    c.draw(polyline([(1, 12), (6, 12), (10, 4), (12.5, 4)], 1.8), (210, 60, 40))
    c.draw(poly([(12, 1), (15.8, 4), (12, 7)]), (210, 60, 40))


def icon_bar_chart(c):
    c.draw(rect(0.8, 14.4, 15.4, 15.6), DARK)
    c.draw(rect(0.8, 1, 2, 15.6), DARK)
    for x, top, col in [(3.0, 8, RED), (6.2, 3, GREEN), (9.4, 6, BLUE), (12.6, 10, ORANGE)]:
        c.draw(rect(x, top, x + 2.6, 14.4), DARK)
        c.draw(rect(x + 0.6, top + 0.6, x + 2.0, 14.4), col)


def icon_coloured_cube(c):
    top = [(8, 0.8), (15, 4.4), (8, 8), (1, 4.4)]
    left = [(1, 4.4), (8, 8), (8, 15.4), (1, 11.8)]
    right = [(8, 8), (15, 4.4), (15, 11.8), (8, 15.4)]
    c.draw(poly(top), (240, 200, 40))
    c.draw(poly(left), (220, 50, 50))
    c.draw(poly(right), (50, 110, 220))
    for a, b in [((8, 0.8), (15, 4.4)), ((15, 4.4), (15, 11.8)), ((15, 11.8), (8, 15.4)), ((8, 15.4), (1, 11.8)),
                 ((1, 11.8), (1, 4.4)), ((1, 4.4), (8, 0.8)), ((1, 4.4), (8, 8)), ((8, 8), (15, 4.4)),
                 ((8, 8), (8, 15.4))]:
        c.draw(seg(*a, *b, 0.7), (40, 40, 40, 200))


def icon_joystick(c):
    c.draw(rrect(1, 10.5, 15, 15.5, 2), DARK)
    c.draw(rrect(1.8, 11.2, 14.2, 14.8, 1.5), (80, 80, 90))
    c.draw(seg(8, 4, 8, 11, 2.0), (60, 60, 60))
    c.draw(ellipse(8, 3.8, 3.0), (140, 10, 10))
    c.draw(ellipse(8, 3.8, 2.4), shade((210, 30, 30), (255, 160, 160), 7, 2.8, 3))
    c.draw(ellipse(3.6, 12.3, 1.2), (230, 60, 40))


def icon_home_computer(c):
    # monitor on top of a wedge-shaped keyboard unit
    c.draw(rrect(2.5, 0.5, 13.5, 9.5, 1), DARK)
    c.draw(rect(3.6, 1.6, 12.4, 8.2), (70, 80, 200))
    c.draw(rect(4.6, 3, 10, 3.8), (180, 200, 255))
    c.draw(rect(4.6, 5, 8.4, 5.8), (180, 200, 255))
    c.draw(poly([(2, 10.5), (14, 10.5), (15.6, 15.5), (0.4, 15.5)]), DARK)
    c.draw(poly([(2.6, 11.2), (13.4, 11.2), (14.6, 14.8), (1.4, 14.8)]), (200, 185, 150))
    for j, y in enumerate([11.8, 13.2]):
        for i in range(6):
            x = 2.8 + i * 1.8 + j * 0.4
            c.draw(rect(x, y, x + 1.2, y + 0.9), (90, 80, 70))


def icon_floppy_disk(c):
    floppy(c, (50, 50, 60), (15, 15, 20))


def icon_gamepad(c):
    body = rrect(0.6, 4.5, 15.4, 11, 3.2) | ellipse(3.6, 11, 3.0) | ellipse(12.4, 11, 3.0)
    c.draw(body, (40, 40, 50))
    inner = rrect(1.4, 5.3, 14.6, 10.3, 2.6) | ellipse(3.6, 11, 2.2) | ellipse(12.4, 11, 2.2)
    c.draw(inner, (150, 150, 165))
    c.draw(rect(2.4, 7.4, 6.4, 8.6), DARK)
    c.draw(rect(3.8, 6.0, 5.0, 10.0), DARK)
    c.draw(ellipse(11.0, 8.9, 1.05), RED)
    c.draw(ellipse(12.9, 7.0, 1.05), (40, 110, 220))


def icon_pencils(c):
    for i, col in enumerate([RED, (240, 190, 30), GREEN, BLUE]):
        x = 1.4 + i * 3.6
        top = 1.2 + (i % 2) * 1.6
        c.draw(poly([(x, top + 2.6), (x + 1.4, top), (x + 2.8, top + 2.6)]), (240, 205, 150))
        c.draw(poly([(x + 0.9, top + 0.9), (x + 1.4, top), (x + 1.9, top + 0.9)]), col)
        c.draw(rect(x, top + 2.6, x + 2.8, 15.4), col)
        c.draw(rect(x + 1.8, top + 2.6, x + 2.8, 15.4), tuple(int(v * 0.7) for v in col))


def icon_clapper(c):
    c.draw(rect(1, 6, 15, 15.2), (25, 25, 25))
    c.draw(rect(2, 9, 14, 14.2), (80, 80, 80))
    c.draw(rect(3, 10.2, 13, 11), WHITE)
    c.draw(rect(3, 12.2, 10, 13), WHITE)
    # hinged top bar, raised at an angle, with diagonal stripes
    bar = poly([(1, 5.2), (14.2, 0.8), (15.2, 3.6), (2, 8.0)])
    c.draw(bar, (25, 25, 25))
    for k in range(4):
        x = 3.6 + k * 3.1
        c.draw(bar & poly([(x, 0), (x + 1.4, 0), (x - 0.2, 9), (x - 1.6, 9)]), WHITE)
    c.draw(ellipse(1.8, 6.4, 1.0), GREY)


def icon_smiling_face(c):
    c.draw(ellipse(8, 8, 7.6), (190, 140, 0))
    c.draw(ellipse(8, 8, 6.8), shade((250, 200, 30), (255, 245, 170), 6, 5, 8))
    c.draw(ellipse(5.6, 6.0, 1.0, 1.4), BLACK)
    c.draw(ellipse(10.4, 6.0, 1.0, 1.4), BLACK)
    c.draw(arc(8, 8.2, 4.0, 1.3, 25, 155), BLACK)


def icon_film_strip(c):
    c.draw(rect(0.5, 1, 15.5, 15), (25, 25, 25))
    for i in range(5):
        x = 1.4 + i * 2.9
        c.draw(rrect(x, 1.8, x + 1.6, 3.2, 0.3), WHITE)
        c.draw(rrect(x, 12.8, x + 1.6, 14.2, 0.3), WHITE)
    c.draw(rect(1.6, 4.2, 7.4, 11.8), (110, 170, 240))
    c.draw(rect(8.6, 4.2, 14.4, 11.8), (240, 170, 80))
    c.draw(poly([(1.6, 11.8), (4, 7), (7.4, 11.8)]), (60, 140, 60))
    c.draw(ellipse(11.5, 7.2, 1.6), (250, 240, 120))


def ball(c, x, y, r, base):
    dark = tuple(int(v * 0.55) for v in base)
    light = tuple(min(255, int(v + (255 - v) * 0.7)) for v in base)
    c.draw(ellipse(x, y, r), dark)
    c.draw(ellipse(x, y, r - 0.6), shade(base, light, x - r * 0.35, y - r * 0.4, r * 1.2))


def icon_rgb_balls(c):
    ball(c, 8, 4.6, 4.0, (225, 30, 30))
    ball(c, 4.3, 11.3, 4.0, (30, 175, 40))
    ball(c, 11.7, 11.3, 4.0, (40, 80, 230))


def icon_brushes_pot(c):
    c.draw(seg(4.5, 1.5, 7, 9, 1.3), (180, 110, 50))
    c.draw(ellipse(4.3, 1.9, 1.3, 1.8), RED)
    c.draw(seg(8, 0.8, 8, 9, 1.3), (150, 90, 40))
    c.draw(ellipse(8, 1.4, 1.2, 1.8), BLUE)
    c.draw(seg(11.5, 1.8, 9.2, 9, 1.3), (180, 110, 50))
    c.draw(ellipse(11.7, 2.2, 1.3, 1.8), (250, 200, 30))
    c.draw(poly([(3, 8), (13, 8), (12, 15.6), (4, 15.6)]), (110, 60, 30))
    c.draw(poly([(3.8, 8.8), (12.2, 8.8), (11.3, 14.8), (4.7, 14.8)]), (200, 130, 70))
    c.draw(rect(3.4, 8, 12.6, 9.6), (140, 80, 40))


def icon_blue_play(c):
    play_button(c, (30, 80, 200), (140, 180, 255), (15, 40, 120))


def icon_outlined_play(c):
    c.draw(ring(8, 8, 7.4, 6.0), (40, 100, 200))
    c.draw(polyline([(6.2, 4.8), (11.4, 8), (6.2, 11.2), (6.2, 4.8)], 1.3), (40, 100, 200))


def icon_coloured_balls(c):
    ball(c, 4.2, 4.2, 3.3, (240, 190, 20))
    ball(c, 11.8, 4.2, 3.3, (200, 40, 190))
    ball(c, 8, 8.2, 3.3, (30, 190, 200))
    ball(c, 4.2, 12, 3.3, (240, 100, 20))
    ball(c, 11.8, 12, 3.3, (90, 200, 40))


def icon_grid_colour_squares(c):
    c.draw(rect(0.5, 0.5, 15.5, 15.5), (50, 50, 50))
    for j in range(4):
        for i in range(4):
            x, y = 1.2 + i * 3.6, 1.2 + j * 3.6
            col = (int(255 * i / 3), int(255 * j / 3), int(255 * (3 - i) / 3))
            c.draw(rect(x, y, x + 3.1, y + 3.1), col)


def icon_grey_cross(c):
    c.draw(seg(3, 3, 13, 13, 3.2), (110, 110, 110))
    c.draw(seg(3, 13, 13, 3, 3.2), (110, 110, 110))
    c.draw(seg(3, 3, 13, 13, 1.8), (175, 175, 175))
    c.draw(seg(3, 13, 13, 3, 1.8), (175, 175, 175))


def icon_red_cross(c):
    c.draw(seg(2.5, 2.5, 13.5, 13.5, 4.0), DARKRED)
    c.draw(seg(2.5, 13.5, 13.5, 2.5, 4.0), DARKRED)
    c.draw(seg(2.5, 2.5, 13.5, 13.5, 2.4), (235, 50, 40))
    c.draw(seg(2.5, 13.5, 13.5, 2.5, 2.4), (235, 50, 40))


def squares_with_pointer(c, colours):
    for k, (x, y) in enumerate([(0.5, 0.5), (6, 0.5), (0.5, 6), (6, 6)]):
        c.draw(rect(x, y, x + 5, y + 5), (40, 40, 40))
        c.draw(rect(x + 0.7, y + 0.7, x + 4.3, y + 4.3), colours[k])
    arrow = [(8, 7), (8, 15.6), (10.2, 13.5), (11.8, 16), (13.2, 15.2), (11.6, 12.8), (14.6, 12.6)]
    c.draw(poly(arrow), BLACK)
    inner = [(8.8, 8.9), (8.8, 13.8), (10.4, 12.3), (12.0, 14.8), (12.3, 14.6), (10.8, 12.1), (12.9, 12.0)]
    c.draw(poly(inner), WHITE)


def icon_squares_pointer_colour(c):
    squares_with_pointer(c, [RED, GREEN, BLUE, YELLOW])


def icon_squares_pointer_blue(c):
    squares_with_pointer(c, [(30, 60, 160), (70, 120, 220), (120, 170, 250), (180, 210, 255)])


def icon_squares_pointer_grey(c):
    squares_with_pointer(c, [(40, 40, 40), (110, 110, 110), (170, 170, 170), (235, 235, 235)])


def icon_arrow_right(c):
    shape = poly([(1, 5.5), (8, 5.5), (8, 1.5), (15, 8), (8, 14.5), (8, 10.5), (1, 10.5)])
    c.draw(shape, DARKGREEN)
    c.draw(poly([(2, 6.5), (9, 6.5), (9, 3.8), (13.5, 8), (9, 12.2), (9, 9.5), (2, 9.5)]), (70, 190, 80))


def icon_arrow_left(c):
    shape = poly([(15, 5.5), (8, 5.5), (8, 1.5), (1, 8), (8, 14.5), (8, 10.5), (15, 10.5)])
    c.draw(shape, DARKGREEN)
    c.draw(poly([(14, 6.5), (7, 6.5), (7, 3.8), (2.5, 8), (7, 12.2), (7, 9.5), (14, 9.5)]), (70, 190, 80))


IMAGES = [
    (2000, "open_folder", 16, 16, icon_open_folder),
    (2001, "floppy_arrow", 16, 16, icon_floppy_arrow),
    (2002, "green_play", 16, 16, icon_green_play),
    (2003, "information", 16, 16, icon_information),
    (2004, "two_people", 16, 16, icon_two_people),
    (2005, "half_black_circle", 16, 16, icon_half_black_circle),
    (2006, "grid_of_dots", 16, 16, icon_grid_of_dots),
    (2007, "two_squares", 16, 16, icon_two_squares),
    (2008, "rgb_picture", 16, 16, icon_rgb_picture),
    (2009, "coloured_squares", 16, 16, icon_grid_coloured_squares),
    (2010, "light_bulb", 16, 16, icon_light_bulb),
    (2011, "undo_arrow", 16, 16, icon_undo_arrow),
    (2012, "square_diagonal", 16, 16, icon_square_diagonal),
    (2013, "screen_size", 16, 16, icon_screen_size_marks),
    (2014, "logo", 64, 64, icon_logo),
    (2015, "brush_arrow", 16, 16, icon_brush_arrow),
    (2016, "painters_palette", 16, 16, icon_painters_palette),
    (2017, "faded_folder", 512, 384, icon_faded_folder),
    (2018, "blue_folder", 512, 384, icon_blue_folder),
    (2019, "check_mark", 14, 14, icon_check_mark),
    (2020, "crossing_arrows", 16, 16, icon_crossing_arrows),
    (2021, "bar_chart", 16, 16, icon_bar_chart),
    (2022, "coloured_cube", 16, 16, icon_coloured_cube),
    (2023, "joystick", 16, 16, icon_joystick),
    (2024, "home_computer", 16, 16, icon_home_computer),
    (2025, "floppy_disk", 16, 16, icon_floppy_disk),
    (2026, "gamepad", 16, 16, icon_gamepad),
    (2027, "pencils", 16, 16, icon_pencils),
    (2028, "clapper_board", 16, 16, icon_clapper),
    (2029, "smiling_face", 16, 16, icon_smiling_face),
    (2030, "film_strip", 16, 16, icon_film_strip),
    (2031, "rgb_balls", 16, 16, icon_rgb_balls),
    (2032, "brushes_pot", 16, 16, icon_brushes_pot),
    (2033, "blue_play", 16, 16, icon_blue_play),
    (2034, "outlined_play", 16, 16, icon_outlined_play),
    (2035, "coloured_balls", 16, 16, icon_coloured_balls),
    (2036, "colour_square_grid", 16, 16, icon_grid_colour_squares),
    (2037, "grey_cross", 16, 16, icon_grey_cross),
    (2038, "red_cross", 16, 16, icon_red_cross),
    (2039, "squares_pointer_colour", 16, 16, icon_squares_pointer_colour),
    (2040, "squares_pointer_blue", 16, 16, icon_squares_pointer_blue),
    (2041, "squares_pointer_grey", 16, 16, icon_squares_pointer_grey),
    (2042, "arrow_right", 16, 16, icon_arrow_right),
    (2043, "arrow_left", 16, 16, icon_arrow_left),
]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "resources")
    os.makedirs(out, exist_ok=True)
    for number, name, w, h, draw in IMAGES:
        canvas = Canvas(w, h, samples=4 if w <= 64 else 2)
        draw(canvas)
        write_png(os.path.join(out, "%d_%s.png" % (number, name)), w, h, canvas.pixels())
    print("wrote %d images to %s" % (len(IMAGES), os.path.normpath(out)))


if __name__ == "__main__":
    main()
