#!/usr/bin/env python3
"""Draws Brevolta's pictures: a speech bubble holding three coloured chat lines.

Writes the window icon in 16, 32 and 48 pixels, the menu icon in 128 and 256 pixels (the
desktop's icon theme), the 16-pixel tray picture and the Windows program icon (app.ico: the 16, 32,
48 and 256-pixel pictures) into src/resources/icons/. Needs only the Python standard library:

    python3 scripts/make_icons.py
"""

import math
import os
import struct
import zlib

OUT_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "resources", "icons")

NAVY = (24, 40, 120)
PAPER_TOP = (255, 255, 255)
PAPER_BOTTOM = (214, 226, 250)
LINE_COLOURS = [(46, 140, 60), (214, 60, 50), (40, 100, 205)]
SAMPLES = 6  # per pixel and axis, for smooth edges


def rounded_rect_sdf(px, py, x0, y0, x1, y1, r):
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    hx, hy = (x1 - x0) / 2 - r, (y1 - y0) / 2 - r
    qx, qy = abs(px - cx) - hx, abs(py - cy) - hy
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - r


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


def triangle_sdf(px, py, a, b, c):
    d = min(segment_distance(px, py, *a, *b), segment_distance(px, py, *b, *c),
            segment_distance(px, py, *c, *a))

    def side(p, q):
        return (q[0] - p[0]) * (py - p[1]) - (q[1] - p[1]) * (px - p[0])

    s1, s2, s3 = side(a, b), side(b, c), side(c, a)
    inside = (s1 >= 0 and s2 >= 0 and s3 >= 0) or (s1 <= 0 and s2 <= 0 and s3 <= 0)
    return -d if inside else d


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def draw(size, outline_px):
    """Returns rows of RGBA tuples for one picture of size x size pixels."""
    s = float(size)
    # The bubble: a rounded body with a tail at its lower left.
    # Edges on pixel borders keep the outline sharp.
    bottom = round(s * 0.78)
    body = (0.0, 0.0, s, float(bottom))
    radius = s * 0.22
    tail = ((round(s * 0.2), bottom - 2.0), (round(s * 0.5), bottom - 2.0), (round(s * 0.1), s))
    solid_tail = size <= 16

    # Three chat lines, on whole pixel rows so they stay crisp at 16 pixels.
    thickness = max(2, round(s / 8))
    gap = max(1, round(s / 16))
    top = round(body[1] + (body[3] - body[1] - (3 * thickness + 2 * gap)) / 2)
    left = round(s * 0.22)
    lengths = (0.78, 0.62, 0.70)
    lines = []
    for i, colour in enumerate(LINE_COLOURS):
        y0 = top + i * (thickness + gap)
        lines.append((left, y0, round(s * lengths[i]), y0 + thickness, colour))

    rows = []
    step = 1.0 / SAMPLES
    for y in range(size):
        row = []
        for x in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SAMPLES):
                py = y + (sy + 0.5) * step
                for sx in range(SAMPLES):
                    px = x + (sx + 0.5) * step
                    in_body = rounded_rect_sdf(px, py, *body, radius)
                    in_tail = triangle_sdf(px, py, *tail)
                    d = min(in_body, in_tail)
                    if d > 0:
                        continue
                    # At 16 pixels a hollow tail is a jagged hairline: draw it solid.
                    if d > -outline_px or (solid_tail and in_body > -outline_px):
                        colour = NAVY
                    else:
                        colour = mix(PAPER_TOP, PAPER_BOTTOM, py / s)
                        for x0, y0, x1, y1, line_colour in lines:
                            if x0 <= px < x1 and y0 <= py < y1:
                                colour = line_colour
                    acc[0] += colour[0]
                    acc[1] += colour[1]
                    acc[2] += colour[2]
                    acc[3] += 1
            n = SAMPLES * SAMPLES
            alpha = acc[3] / n
            if acc[3] == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append(tuple(round(acc[i] / acc[3]) for i in range(3)) + (round(alpha * 255),))
        rows.append(row)
    return rows


def write_png(path, rows):
    height, width = len(rows), len(rows[0])
    raw = b"".join(b"\x00" + bytes(v for pixel in row for v in pixel) for row in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def write_ico(path, pngs):
    """An icon file holding PNG pictures, as Windows reads them since Vista."""
    header = struct.pack("<HHH", 0, 1, len(pngs))
    offset = len(header) + 16 * len(pngs)
    entries, images = b"", b""
    for size, data in pngs:
        side = 0 if size >= 256 else size  # 0 stands for 256
        entries += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset + len(images))
        images += data
    with open(path, "wb") as f:
        f.write(header + entries + images)


def main():
    os.makedirs(OUT_DIR, exist_ok=True)
    for size, outline in ((16, 1.0), (32, 2.0), (48, 3.0), (128, 8.0), (256, 16.0)):
        write_png(os.path.join(OUT_DIR, f"app{size}.png"), draw(size, outline))
    pngs = []
    for size in (16, 32, 48, 256):
        with open(os.path.join(OUT_DIR, f"app{size}.png"), "rb") as f:
            pngs.append((size, f.read()))
    write_ico(os.path.join(OUT_DIR, "app.ico"), pngs)
    # The tray picture sits on panels of any colour: a bolder outline keeps it apart.
    write_png(os.path.join(OUT_DIR, "tray16.png"), draw(16, 1.5))


if __name__ == "__main__":
    main()
