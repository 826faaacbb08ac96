#!/usr/bin/env python3
"""Draws the 49 x 49 picture of the About dialog: a chat bubble holding coloured lines,
one per message category, on white. Writes src/resources/about_picture.png.

Pure Python (zlib only), drawn at 4x and averaged down for smooth edges.
Run: python3 scripts/make_about_picture.py
"""
import os
import struct
import zlib

SIZE = 49
SCALE = 4
BIG = SIZE * SCALE

WHITE = (255, 255, 255)
NAVY = (0, 0, 128)
PAPER = (232, 240, 252)
GOLD = (255, 199, 60)
LINES = [  # y, x0, x1 in picture pixels, colour
    (14, 9, 36, (200, 30, 30)),
    (19, 9, 31, (20, 130, 40)),
    (24, 9, 38, (30, 70, 200)),
    (29, 9, 27, (220, 120, 0)),
]


def inside_rounded_rect(x, y, left, top, right, bottom, radius):
    if x < left or x > right or y < top or y > bottom:
        return False
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def inside_triangle(x, y, a, b, c):
    def side(p, q):
        return (x - q[0]) * (p[1] - q[1]) - (p[0] - q[0]) * (y - q[1])
    d1, d2, d3 = side(a, b), side(b, c), side(c, a)
    has_neg = d1 < 0 or d2 < 0 or d3 < 0
    has_pos = d1 > 0 or d2 > 0 or d3 > 0
    return not (has_neg and has_pos)


def bubble(x, y, grow):
    """The bubble's body and tail, grown outwards by `grow` picture pixels."""
    if inside_rounded_rect(x, y, 3 - grow, 5 - grow, 44 + grow, 36 + grow, 7 + grow):
        return True
    return inside_triangle(x, y, (10 - grow, 34), (22 + grow, 34), (8 - grow, 45 + grow))


def colour_at(x, y):
    """Colour of the point (x, y), in picture pixels."""
    # A small gold dot, like a notification, at the top right corner.
    if (x - 42) ** 2 + (y - 7) ** 2 <= 5.2 ** 2:
        if (x - 42) ** 2 + (y - 7) ** 2 <= 3.8 ** 2:
            return GOLD
        return NAVY
    if bubble(x, y, 0):
        for line_y, x0, x1, colour in LINES:
            if abs(y - line_y) <= 1.2 and x0 <= x <= x1:
                return colour
        return PAPER
    if bubble(x, y, 1.6):
        return NAVY
    return WHITE


def render():
    rows = []
    for py in range(SIZE):
        row = bytearray([0])  # filter type: none
        for px in range(SIZE):
            total = [0, 0, 0]
            for sy in range(SCALE):
                for sx in range(SCALE):
                    c = colour_at(px + (sx + 0.5) / SCALE, py + (sy + 0.5) / SCALE)
                    for i in range(3):
                        total[i] += c[i]
            row.extend(round(t / (SCALE * SCALE)) for t in total)
        rows.append(bytes(row))
    return b"".join(rows)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def main():
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 2, 0, 0, 0)  # 8-bit RGB
    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
           chunk(b"IDAT", zlib.compress(render(), 9)) + chunk(b"IEND", b""))
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "resources",
                       "about_picture.png")
    with open(out, "wb") as f:
        f.write(png)
    print(os.path.normpath(out))


if __name__ == "__main__":
    main()
