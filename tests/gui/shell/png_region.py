#!/usr/bin/env python3
"""Counts the distinct colours of a rectangle of a PNG (8-bit RGB or RGBA, not
interlaced), as the acceptance scripts' check that a region shows a picture:
    png_region.py FILE X Y WIDTH HEIGHT   -> prints the count"""
import struct
import sys
import zlib


def rows(path):
    with open(path, 'rb') as f:
        data = f.read()
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        sys.exit('%s: not a PNG' % path)
    pos, idat, header = 8, [], None
    while pos < len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b'IHDR':
            header = struct.unpack('>IIBBBBB', body)
        elif kind == b'IDAT':
            idat.append(body)
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        sys.exit('%s: only 8-bit RGB or RGBA without interlace' % path)
    bpp = 3 if colour == 2 else 4
    raw = zlib.decompress(b''.join(idat))
    stride = width * bpp
    previous = bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind = raw[start]
        line = bytearray(raw[start + 1:start + 1 + stride])
        if kind == 1:
            for i in range(bpp, stride):
                line[i] = (line[i] + line[i - bpp]) & 0xff
        elif kind == 2:
            for i in range(stride):
                line[i] = (line[i] + previous[i]) & 0xff
        elif kind == 3:
            for i in range(stride):
                left = line[i - bpp] if i >= bpp else 0
                line[i] = (line[i] + ((left + previous[i]) >> 1)) & 0xff
        elif kind == 4:
            for i in range(stride):
                a = line[i - bpp] if i >= bpp else 0
                b = previous[i]
                c = previous[i - bpp] if i >= bpp else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 0xff
        yield y, line, bpp
        previous = line


def main():
    path, x, y, w, h = sys.argv[1], *map(int, sys.argv[2:6])
    seen = set()
    for row, line, bpp in rows(path):
        if row >= y + h:
            break
        if row >= y:
            for col in range(x, x + w):
                seen.add(bytes(line[col * bpp:col * bpp + 3]))
    print(len(seen))


if __name__ == '__main__':
    main()
