#!/usr/bin/env python3
"""Turns a PNG rendered by rsvg-convert (8-bit RGB or RGBA, not interlaced) into a
binary PPM on standard output, for cjpeg: the sample photograph is drawn as
SVG and shipped as the JPEG a camera would have written."""
import struct
import sys
import zlib


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def main(path):
    data = open(path, 'rb').read()
    assert data[:8] == b'\x89PNG\r\n\x1a\n', 'not a PNG'
    pos, idat, width, height, channels = 8, b'', 0, 0, 4
    while pos < len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b'IHDR':
            width, height, depth, colour, _, _, interlace = struct.unpack('>IIBBBBB', body)
            assert depth == 8 and colour in (2, 6) and interlace == 0, 'expects 8-bit RGB or RGBA'
            channels = 4 if colour == 6 else 3
        elif kind == b'IDAT':
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                line[i] = (line[i] + paeth(left, up, corner)) & 255
        rows.append(line)
        previous = line
    out = sys.stdout.buffer
    out.write(b'P6\n%d %d\n255\n' % (width, height))
    for line in rows:
        rgb = bytearray()
        if channels == 3:
            out.write(line)
            continue
        for x in range(width):
            r, g, b, a = line[4 * x:4 * x + 4]
            # Over white, for any see-through pixel.
            rgb += bytes(((c * a + 255 * (255 - a)) // 255) for c in (r, g, b))
        out.write(rgb)


if __name__ == '__main__':
    main(sys.argv[1])
