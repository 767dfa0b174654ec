#!/usr/bin/env python3
"""Draws the client program's icons: the window icon telvora.ico (32 x 32,
32-bit BMP entry) and the hover cursors hoverDrag.png and hoverRotate.png
(32 x 32 RGBA). Run again after a change; the outputs are kept in the tree.
"""
import math
import pathlib
import struct
import zlib

SIZE = 32
here = pathlib.Path(__file__).resolve().parent


def canvas():
    return [[(0, 0, 0, 0)] * SIZE for _ in range(SIZE)]


def disc(pixels, cx, cy, radius, colour):
    for y in range(SIZE):
        for x in range(SIZE):
            if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= radius ** 2:
                pixels[y][x] = colour


def line(pixels, x0, y0, x1, y1, colour, width=1.0):
    steps = int(max(abs(x1 - x0), abs(y1 - y0)) * 4) + 1
    for i in range(steps + 1):
        t = i / steps
        x, y = x0 + (x1 - x0) * t, y0 + (y1 - y0) * t
        for dy in range(-2, 3):
            for dx in range(-2, 3):
                px, py = int(x + dx), int(y + dy)
                if 0 <= px < SIZE and 0 <= py < SIZE and \
                        (px + 0.5 - x) ** 2 + (py + 0.5 - y) ** 2 <= width ** 2:
                    pixels[py][px] = colour


def outlined(strokes):
    """Each stroke white and wide below, black and narrow on top."""
    pixels = canvas()
    for stroke in strokes:
        line(pixels, *stroke, (255, 255, 255, 255), 1.6)
    for stroke in strokes:
        line(pixels, *stroke, (0, 0, 0, 255), 0.6)
    return pixels


def png(pixels):
    raw = b"".join(b"\0" + bytes(c for p in row for c in p) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def ico(pixels):
    # a BMP entry: BITMAPINFOHEADER of double height, BGRA rows bottom up, AND mask
    xor = b"".join(bytes((p[2], p[1], p[0], p[3])) for row in reversed(pixels) for p in row)
    mask_row = 4  # 32 bits, padded to 4 bytes
    mask = b"\0" * (mask_row * SIZE)
    info = struct.pack("<IiiHHIIiiII", 40, SIZE, 2 * SIZE, 1, 32, 0, len(xor) + len(mask),
                       0, 0, 0, 0)
    image = info + xor + mask
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 32, len(image), 6 + 16)
    return directory + entry + image


def window_icon():
    pixels = canvas()
    disc(pixels, 16, 16, 15.5, (32, 96, 160, 255))
    line(pixels, 8, 9, 24, 9, (255, 255, 255, 255), 2.0)   # a T for Telvora
    line(pixels, 16, 9, 16, 25, (255, 255, 255, 255), 2.0)
    return pixels


def hover_drag():
    c, r = 16, 11
    return outlined([(c - r, c, c + r, c), (c, c - r, c, c + r),
                     (c + r - 4, c - 4, c + r, c), (c + r - 4, c + 4, c + r, c),
                     (c - r + 4, c - 4, c - r, c), (c - r + 4, c + 4, c - r, c),
                     (c - 4, c - r + 4, c, c - r), (c + 4, c - r + 4, c, c - r),
                     (c - 4, c + r - 4, c, c + r), (c + 4, c + r - 4, c, c + r)])


def hover_rotate():
    c, r = 16, 10
    strokes = []
    for step in range(0, 300, 15):
        a0, a1 = math.radians(step), math.radians(step + 15)
        strokes.append((c + r * math.cos(a0), c - r * math.sin(a0),
                        c + r * math.cos(a1), c - r * math.sin(a1)))
    end = math.radians(300)
    ex, ey = c + r * math.cos(end), c - r * math.sin(end)
    strokes += [(ex, ey, ex - 5, ey - 1), (ex, ey, ex + 1, ey - 5)]
    return outlined(strokes)


(here / "telvora.ico").write_bytes(ico(window_icon()))
(here / "hoverDrag.png").write_bytes(png(hover_drag()))
(here / "hoverRotate.png").write_bytes(png(hover_rotate()))
