#!/usr/bin/env python3
"""Finds coloured markers in a rectangle of a PNG, as the fisheye acceptance run's
check of where a dewarped view puts them:
    png_markers.py FILE X Y WIDTH HEIGHT RRGGBB...
prints one line per colour: "RRGGBB X Y COUNT" with the middle of the pixels within
60 of the colour in each channel (window coordinates), or "RRGGBB - - 0"."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'shell'))
from png_region import rows  # noqa: E402

TOLERANCE = 60


def main():
    path, x, y, w, h = sys.argv[1], *map(int, sys.argv[2:6])
    colours = [(c, int(c[0:2], 16), int(c[2:4], 16), int(c[4:6], 16)) for c in sys.argv[6:]]
    sums = {c[0]: [0, 0, 0] for c in colours}
    for row, line, bpp in rows(path):
        if row >= y + h:
            break
        if row < y:
            continue
        for col in range(x, x + w):
            r, g, b = line[col * bpp], line[col * bpp + 1], line[col * bpp + 2]
            for name, cr, cg, cb in colours:
                if abs(r - cr) <= TOLERANCE and abs(g - cg) <= TOLERANCE and abs(b - cb) <= TOLERANCE:
                    s = sums[name]
                    s[0] += col
                    s[1] += row
                    s[2] += 1
    for name, *_ in colours:
        sx, sy, n = sums[name]
        print('%s %d %d %d' % (name, sx // n, sy // n, n) if n else '%s - - 0' % name)


if __name__ == '__main__':
    main()
