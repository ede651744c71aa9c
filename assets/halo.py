#!/usr/bin/env python3
"""Writes a copy of a drawn icon with a light halo around everything it draws.

The line icons are dark strokes for a light toolbar; on a dark desktop theme
the same strokes vanish into the toolbar. A halo one grid unit wide, in white,
under the drawing keeps every line readable on either: on a light background
it is hardly seen, on a dark one it outlines the icon.

    halo.py SOURCE.svg OUTPUT.svg
"""
import re
import sys

HALO = (
    '<defs><filter id="lumaret-halo" x="-20%" y="-20%" width="140%" height="140%" '
    'color-interpolation-filters="sRGB">'
    '<feMorphology in="SourceAlpha" operator="dilate" radius="1" result="grown"/>'
    '<feFlood flood-color="#ffffff" flood-opacity="0.9"/>'
    '<feComposite in2="grown" operator="in" result="halo"/>'
    '<feMerge><feMergeNode in="halo"/><feMergeNode in="SourceGraphic"/></feMerge>'
    "</filter></defs>"
    '<g filter="url(#lumaret-halo)">'
)


def main():
    source, output = sys.argv[1], sys.argv[2]
    with open(source, encoding="utf-8") as f:
        text = f.read()
    opening = re.search(r"<svg\b[^>]*>", text)
    closing = text.rfind("</svg>")
    if not opening or closing < opening.end():
        sys.exit("halo.py: %s is not an SVG drawing" % source)
    text = text[: opening.end()] + HALO + text[opening.end() : closing] + "</g>" + text[closing:]
    with open(output, "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    main()
