#!/usr/bin/env python3
"""Draws the program's icon (a page cut in two along a dashed line) and
writes it as a Windows .ico with 32-bit images, 16, 32, 48 and 256 pixels
unless other sizes are given (the joiner program carries a single 32-pixel
image, which a self-joining executable's own icon replaces). The 256-pixel
image is stored as PNG, as Windows keeps its large icons; the others as
bitmaps with their mask.

    python3 tools/make_icon.py app/kelvaros.ico
    python3 tools/make_icon.py sfx/stub/joiner.ico 32
"""
import struct
import sys
import zlib


def draw(size):
    """RGBA rows, top row first."""
    s = size / 48.0
    pixels = [[(0, 0, 0, 0)] * size for _ in range(size)]

    def put(x, y, colour):
        if 0 <= x < size and 0 <= y < size:
            pixels[y][x] = colour

    # Strokes as thick as the size allows: one pixel up to 48.
    t = max(1, round(s))

    def page(x0, y0, x1, y1, fold):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                # The folded top-right corner.
                if fold and x - (x1 - fold) > y - y0:
                    continue
                edge = (min(x - x0, x1 - x, y - y0, y1 - y) < t or
                        (fold and 0 <= (y - y0) - (x - (x1 - fold)) < t))
                put(x, y, (30, 80, 170, 255) if edge else (250, 250, 250, 255))

    # Upper and lower halves of the page, a little apart.
    left, right = round(8 * s), round(36 * s)
    cut = round(24 * s)
    gap = max(1, round(2 * s))
    page(left, round(3 * s), right, cut - gap, max(2, round(8 * s)))
    page(left + round(4 * s), cut + gap, right + round(4 * s), round(45 * s), 0)
    # Lines of text on both halves.
    for y0 in range(round(12 * s), cut - gap - 1, max(2, round(5 * s))):
        for x in range(left + round(4 * s), right - round(5 * s)):
            for d in range(t):
                put(x, y0 + d, (120, 150, 200, 255))
    for y0 in range(cut + gap + round(5 * s), round(42 * s), max(2, round(5 * s))):
        for x in range(left + round(8 * s), right):
            for d in range(t):
                put(x, y0 + d, (120, 150, 200, 255))
    # The dashed cut line across.
    dash = max(2, round(4 * s))
    for x in range(0, size):
        if (x // dash) % 2 == 0:
            for t in range(max(1, round(1.5 * s))):
                put(x, cut - t // 2 + t % 2 * 0, (220, 40, 40, 255))
    return pixels


def bmp_entry(size):
    rows = draw(size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    xor = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for (r, g, b, a) in row)
    mask_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + xor + bytes(mask)


def png_entry(size):
    rows = draw(size)
    raw = b"".join(b"\0" + bytes(c for pixel in row for c in pixel) for row in rows)

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main(path, sizes):
    images = [png_entry(n) if n >= 256 else bmp_entry(n) for n in sizes]
    out = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for n, image in zip(sizes, images):
        # A directory entry says 256 as 0.
        out += struct.pack("<BBBBHHII", n % 256, n % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    out += b"".join(images)
    with open(path, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main(sys.argv[1], [int(n) for n in sys.argv[2:]] or [16, 32, 48, 256])
