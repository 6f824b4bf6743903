#!/usr/bin/env python3
"""Tiles PNG files into one sheet: tools/tile_pngs.py OUT.png COLUMNS TILE_WxH IN.png...

Each input is scaled to the tile size (box filter when shrinking by a whole factor, nearest otherwise)
and laid out left to right, top to bottom, on a dark ground with a 4-pixel gap. Python's standard
library only (tools/pngfiles.py).
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pngfiles  # noqa: E402

GAP = 4
GROUND = (24, 24, 30, 255)


def scaled(width, height, rgba, tw, th):
    fx, fy = width // tw, height // th
    out = bytearray(tw * th * 4)
    if fx >= 1 and fy >= 1 and width == fx * tw and height == fy * th:
        n = fx * fy
        for y in range(th):
            for x in range(tw):
                acc = [0, 0, 0, 0]
                for sy in range(y * fy, y * fy + fy):
                    base = (sy * width + x * fx) * 4
                    for sx in range(fx):
                        i = base + sx * 4
                        acc[0] += rgba[i]
                        acc[1] += rgba[i + 1]
                        acc[2] += rgba[i + 2]
                        acc[3] += rgba[i + 3]
                o = (y * tw + x) * 4
                out[o:o + 4] = bytes(v // n for v in acc)
        return out
    for y in range(th):
        sy = min(height - 1, y * height // th)
        for x in range(tw):
            sx = min(width - 1, x * width // tw)
            i = (sy * width + sx) * 4
            o = (y * tw + x) * 4
            out[o:o + 4] = rgba[i:i + 4]
    return out


def main(argv):
    if len(argv) < 5:
        sys.exit(__doc__)
    out, columns, size, inputs = argv[1], int(argv[2]), argv[3], argv[4:]
    tw, th = (int(v) for v in size.split("x"))
    rows = (len(inputs) + columns - 1) // columns
    sw, sh = columns * tw + (columns + 1) * GAP, rows * th + (rows + 1) * GAP
    sheet = bytearray(bytes(GROUND) * (sw * sh))
    for k, path in enumerate(inputs):
        w, h, rgba = pngfiles.read_rgba(path)
        tile = scaled(w, h, rgba, tw, th)
        x0, y0 = GAP + (k % columns) * (tw + GAP), GAP + (k // columns) * (th + GAP)
        for y in range(th):
            o = ((y0 + y) * sw + x0) * 4
            line = tile[y * tw * 4:(y + 1) * tw * 4]
            if any(a != 255 for a in line[3::4]):  # see-through pictures go over the ground
                for i in range(0, len(line), 4):
                    a = line[i + 3]
                    for ch in range(3):
                        line[i + ch] = (line[i + ch] * a + GROUND[ch] * (255 - a)) // 255
                    line[i + 3] = 255
            sheet[o:o + tw * 4] = line
    pngfiles.write_rgba(out, sw, sh, sheet)


if __name__ == "__main__":
    main(sys.argv)
