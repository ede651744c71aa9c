#!/usr/bin/env python3
"""Wraps a 32-bit RGBA PNG into a Windows cursor (.cur) file with a hot spot.

The cursor holds one image as a device-independent bitmap: a 40-byte
BITMAPINFOHEADER with the height doubled (colour rows, then the AND mask),
32-bit BGRA colour rows bottom-up, and a 1-bit AND mask that is set where the
pixel is fully transparent. Pure Python (zlib only), so the output is the same
byte for byte on every run.

usage: curfile.py <input.png> <hot x> <hot y> <output.cur>
"""
import struct
import sys
import zlib


def read_png_rgba(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit("%s: not a PNG file" % path)
    pos, width, height, idat = 8, 0, 0, b""
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour != 6 or interlace != 0:
                raise SystemExit("%s: expected 8-bit RGBA without interlacing" % path)
        elif kind == b"IDAT":
            idat += body
    raw = zlib.decompress(idat)
    stride = width * 4
    rows, previous, i = [], bytearray(stride), 0
    for _ in range(height):
        kind = raw[i]
        line = bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - 4] if x >= 4 else 0
            b = previous[x]
            c = previous[x - 4] if x >= 4 else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        previous = line
    return width, height, rows


def cursor_bytes(width, height, rows, hot_x, hot_y):
    colour = b""
    for row in reversed(rows):
        for x in range(width):
            r, g, b, a = row[4 * x:4 * x + 4]
            colour += bytes((b, g, r, a))
    mask_stride = ((width + 31) // 32) * 4
    mask = b""
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for x in range(width):
            if row[4 * x + 3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(bits)
    header = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 32, 0, len(colour) + len(mask), 0, 0, 0, 0)
    image = header + colour + mask
    directory = struct.pack("<HHH", 0, 2, 1)
    entry = struct.pack("<BBBBHHII", width & 255, height & 255, 0, 0, hot_x, hot_y, len(image), 6 + 16)
    return directory + entry + image


def main():
    if len(sys.argv) != 5:
        raise SystemExit(__doc__)
    width, height, rows = read_png_rgba(sys.argv[1])
    open(sys.argv[4], "wb").write(cursor_bytes(width, height, rows, int(sys.argv[2]), int(sys.argv[3])))


if __name__ == "__main__":
    main()
