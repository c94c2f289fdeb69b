#!/usr/bin/env python3
"""Writes the program's own five shared cursors into resources/Cursors/ (Windows cursor formats).

crServerGo.ani (an arrow with a turning wait badge, eight frames), crTreeMove.cur (an arrow dragging a
small tree), crStoreMove.cur (an arrow dragging a box), crStoreCopy.cur (the same with a plus) and
crPicker.cur (an eyedropper, hot spot at its tip). The files are committed; run this after a change.
"""
import math
import os
import struct
import sys

N = 32
BLACK = (0, 0, 0, 255)
WHITE = (255, 255, 255, 255)
BLUE = (21, 101, 192, 255)
GREEN = (46, 125, 50, 255)
GREY = (160, 160, 160, 255)


def canvas():
    return [[None] * N for _ in range(N)]


def put(c, x, y, col):
    if 0 <= x < N and 0 <= y < N:
        c[y][x] = col


def inside(poly, x, y):
    n, hit = len(poly), False
    for i in range(n):
        x1, y1 = poly[i]
        x2, y2 = poly[(i + 1) % n]
        if (y1 > y) != (y2 > y) and x < (x2 - x1) * (y - y1) / (y2 - y1) + x1:
            hit = not hit
    return hit


def fill_poly(c, poly, col, outline=None):
    for y in range(N):
        for x in range(N):
            if inside(poly, x + 0.5, y + 0.5):
                put(c, x, y, col)
    if outline:
        for y in range(N):
            for x in range(N):
                if inside(poly, x + 0.5, y + 0.5):
                    for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                        if not inside(poly, x + dx + 0.5, y + dy + 0.5):
                            put(c, x, y, outline)
                            break


def rect(c, x0, y0, x1, y1, col, outline=None):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            edge = x in (x0, x1) or y in (y0, y1)
            put(c, x, y, outline if (outline and edge) else col)


def disc(c, cx, cy, r, col):
    for y in range(N):
        for x in range(N):
            if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r:
                put(c, x, y, col)


ARROW = [(0, 0), (0, 17), (4, 13), (7, 20), (10, 19), (7, 12), (12, 12)]


def arrow(c):
    fill_poly(c, ARROW, WHITE, BLACK)


def badge_box(c, plus=False):
    rect(c, 15, 18, 26, 27, (196, 140, 72, 255), BLACK)
    for x in range(16, 26):
        put(c, x, 21, BLACK)
    if plus:
        rect(c, 23, 22, 31, 30, WHITE, BLACK)
        for i in range(24, 31):
            put(c, 27, i, GREEN)
            put(c, i, 26, GREEN)
            put(c, 27, i - 0, GREEN)


def badge_tree(c):
    for y in range(17, 29):
        put(c, 17, y, BLACK)
    for x in range(17, 22):
        put(c, x, 21, BLACK)
        put(c, x, 27, BLACK)
    rect(c, 15, 15, 19, 18, BLUE, BLACK)
    rect(c, 22, 19, 28, 23, BLUE, BLACK)
    rect(c, 22, 25, 28, 29, BLUE, BLACK)


def badge_wait(c, frame):
    disc(c, 22, 22, 8.5, BLACK)
    disc(c, 22, 22, 7.3, WHITE)
    for k in range(8):
        a = 2 * math.pi * k / 8
        shade = (k - frame) % 8
        col = BLUE if shade == 0 else (GREY if shade > 4 else (90, 140, 200, 255))
        disc(c, 22 + 4.6 * math.cos(a), 22 + 4.6 * math.sin(a), 1.4, col)


def picker(c):
    body = [(28, 2), (31, 5), (25, 11), (21, 7)]
    fill_poly(c, body, BLACK)
    tube = [(20, 8), (24, 12), (9, 27), (5, 27), (5, 23)]
    fill_poly(c, tube, WHITE, BLACK)
    fill_poly(c, [(1, 31), (5, 23), (9, 27)], BLACK)


def cur_image(c):
    """A 32-bit DIB with its AND mask, as an icon directory entry holds it."""
    header = struct.pack('<IiiHHIIiiII', 40, N, N * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    xor = bytearray()
    for y in range(N - 1, -1, -1):
        for x in range(N):
            px = c[y][x]
            if px is None:
                xor += bytes((0, 0, 0, 0))
            else:
                r, g, b, a = px
                xor += bytes((b, g, r, a))
    mask = bytearray()
    for y in range(N - 1, -1, -1):
        row = 0
        bits = bytearray(4)
        for x in range(N):
            if c[y][x] is None:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + bytes(xor) + bytes(mask)


def cur_file(c, hot):
    img = cur_image(c)
    return (struct.pack('<HHH', 0, 2, 1) +
            struct.pack('<BBBBHHII', N, N, 0, 0, hot[0], hot[1], len(img), 6 + 16) + img)


def chunk(tag, data):
    pad = b'\0' if len(data) % 2 else b''
    return tag + struct.pack('<I', len(data)) + data + pad


def ani_file(frames, hot, jiffies=8):
    anih = struct.pack('<9I', 36, len(frames), len(frames), 0, 0, 0, 0, jiffies, 1)
    fram = b'fram' + b''.join(chunk(b'icon', cur_file(f, hot)) for f in frames)
    body = b'ACON' + chunk(b'anih', anih) + chunk(b'LIST', fram)
    return b'RIFF' + struct.pack('<I', len(body)) + body


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', '..', 'resources', 'Cursors')
    os.makedirs(out, exist_ok=True)

    def make(*painters):
        c = canvas()
        for p in painters:
            p(c)
        return c

    frames = [make(arrow, lambda c, f=f: badge_wait(c, f)) for f in range(8)]
    with open(os.path.join(out, 'crServerGo.ani'), 'wb') as f:
        f.write(ani_file(frames, (0, 0)))
    for name, painters, hot in (('crTreeMove.cur', (arrow, badge_tree), (0, 0)),
                                ('crStoreMove.cur', (arrow, badge_box), (0, 0)),
                                ('crStoreCopy.cur', (arrow, lambda c: badge_box(c, True)), (0, 0)),
                                ('crPicker.cur', (picker,), (1, 30))):
        with open(os.path.join(out, name), 'wb') as f:
            f.write(cur_file(make(*painters), hot))
    print('cursors written to', out)


if __name__ == '__main__':
    main()
