#!/usr/bin/env python3
"""Writes the throbber animation (animations/throbber-105x106.gif): eight dots
on a circle, the darkest one walking clockwise with a fading tail, twelve
frames in a loop. Pure Python (no imaging library), so the output is the same
byte for byte on every machine.

The dots are drawn anti-aliased against a light grey close to GTK's window
colour; pixels outside every dot are transparent."""

import math
import struct
import sys

WIDTH, HEIGHT = 105, 106
FRAMES = 12
DELAY_CS = 8                      # hundredths of a second per frame
DOTS = 8
RING_RADIUS = 34.0
DOT_RADIUS = 7.5
CENTRE = (WIDTH / 2.0, HEIGHT / 2.0)
BACKGROUND = (240, 240, 240)
DARK = (47, 111, 179)             # the lead dot
LIGHT = (200, 212, 226)           # dots away from the lead
LEVELS = 8                        # shades between LIGHT and DARK
COVERAGES = 15                    # anti-aliasing steps of one shade
SUPERSAMPLE = 4


def mix(a, b, t):
    return tuple(int(round(x + (y - x) * t)) for x, y in zip(a, b))


def palette():
    """Index 0 is transparent; then LEVELS shades, each in COVERAGES steps."""
    colours = [BACKGROUND]
    for level in range(LEVELS):
        shade = mix(LIGHT, DARK, level / (LEVELS - 1))
        for step in range(1, COVERAGES + 1):
            colours.append(mix(BACKGROUND, shade, step / COVERAGES))
    while len(colours) < 128:
        colours.append((0, 0, 0))
    return colours


def dot_centres():
    centres = []
    for i in range(DOTS):
        angle = 2 * math.pi * i / DOTS - math.pi / 2
        centres.append((CENTRE[0] + RING_RADIUS * math.cos(angle),
                        CENTRE[1] + RING_RADIUS * math.sin(angle)))
    return centres


def coverage_map():
    """For every pixel: (dot number, coverage step 0..COVERAGES)."""
    centres = dot_centres()
    result = []
    offsets = [(k + 0.5) / SUPERSAMPLE for k in range(SUPERSAMPLE)]
    for y in range(HEIGHT):
        for x in range(WIDTH):
            best = (0, 0)
            for number, (cx, cy) in enumerate(centres):
                if abs(x + 0.5 - cx) > DOT_RADIUS + 1 or abs(y + 0.5 - cy) > DOT_RADIUS + 1:
                    continue
                inside = sum(1 for oy in offsets for ox in offsets
                             if (x + ox - cx) ** 2 + (y + oy - cy) ** 2 <= DOT_RADIUS ** 2)
                step = int(round(inside * COVERAGES / (SUPERSAMPLE * SUPERSAMPLE)))
                if step > best[1]:
                    best = (number, step)
            result.append(best)
    return result


def frame_indices(coverage, frame):
    lead = frame * DOTS / FRAMES
    indices = bytearray()
    for number, step in coverage:
        if step == 0:
            indices.append(0)
            continue
        behind = (lead - number) % DOTS          # 0 at the lead dot, growing along the tail
        level = max(0, LEVELS - 1 - int(round(behind * 1.5)))
        indices.append(1 + level * COVERAGES + (step - 1))
    return indices


def lzw(indices, min_code_size):
    """GIF's variable-width LZW, codes packed least significant bit first."""
    clear, end = 1 << min_code_size, (1 << min_code_size) + 1
    out = bytearray()
    bits = 0
    bit_count = 0

    def emit(code, width):
        nonlocal bits, bit_count
        bits |= code << bit_count
        bit_count += width
        while bit_count >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            bit_count -= 8

    def fresh():
        return {bytes([i]): i for i in range(clear)}, end + 1, min_code_size + 1

    table, next_code, width = fresh()
    emit(clear, width)
    word = b""
    for index in indices:
        extended = word + bytes([index])
        if extended in table:
            word = extended
            continue
        emit(table[word], width)
        if next_code < 4095:
            table[extended] = next_code
            next_code += 1
            # The decoder adds its entries one code later than we do.
            if next_code > (1 << width) and width < 12:
                width += 1
        else:
            emit(clear, width)
            table, next_code, width = fresh()
        word = bytes([index])
    if word:
        emit(table[word], width)
    emit(end, width)
    if bit_count:
        out.append(bits & 0xFF)
    return bytes(out)


def sub_blocks(data):
    out = bytearray()
    for start in range(0, len(data), 255):
        chunk = data[start:start + 255]
        out.append(len(chunk))
        out += chunk
    out.append(0)
    return bytes(out)


def write_gif(path):
    colours = palette()
    coverage = coverage_map()
    gif = bytearray(b"GIF89a")
    # Logical screen: global table of 128 entries (size field 6), 8 bits per channel.
    gif += struct.pack("<HHBBB", WIDTH, HEIGHT, 0x80 | (7 << 4) | 6, 0, 0)
    for colour in colours:
        gif += bytes(colour)
    # Loop for ever.
    gif += b"\x21\xff\x0bNETSCAPE2.0\x03\x01" + struct.pack("<H", 0) + b"\x00"
    for frame in range(FRAMES):
        # Graphic control: dispose to background, transparent index 0.
        gif += b"\x21\xf9\x04" + bytes([(2 << 2) | 1]) + struct.pack("<H", DELAY_CS) + b"\x00\x00"
        gif += b"\x2c" + struct.pack("<HHHHB", 0, 0, WIDTH, HEIGHT, 0)
        gif += bytes([7]) + sub_blocks(lzw(frame_indices(coverage, frame), 7))
    gif += b"\x3b"
    with open(path, "wb") as handle:
        handle.write(gif)


if __name__ == "__main__":
    write_gif(sys.argv[1] if len(sys.argv) > 1 else "throbber-105x106.gif")
