#!/usr/bin/env python3
"""Draws the sign-in window's picture (520 x 500): a paper-white sheet under a
soft blue wash, three round paint dabs and a brush stroke across them. Pure
Python (zlib only); writes the PNG given as the argument, by default
rc/imgs/login.png of the checkout."""
import math, os, struct, sys, zlib

W, H = 520, 500


def lerp(a, b, t):
    return a + (b - a) * t


def mix(dst, src, alpha):
    return tuple(int(round(lerp(d, s, alpha))) for d, s in zip(dst, src))


def draw():
    px = []
    top, bottom = (226, 238, 255), (250, 252, 255)
    for y in range(H):
        t = y / (H - 1)
        px.append([tuple(int(round(lerp(a, b, t))) for a, b in zip(top, bottom))] * W)
    px = [list(row) for row in px]

    # Round dabs with soft edges: (centre x, centre y, radius, colour, strength).
    dabs = [(170, 190, 95, (42, 124, 255), 0.55),
            (300, 260, 80, (0, 145, 255), 0.45),
            (215, 330, 60, (255, 180, 64), 0.6)]
    for cx, cy, r, colour, strength in dabs:
        for y in range(max(0, cy - r - 2), min(H, cy + r + 2)):
            for x in range(max(0, cx - r - 2), min(W, cx + r + 2)):
                d = math.hypot(x - cx, y - cy)
                a = max(0.0, min(1.0, (r - d) / 12.0)) * strength
                if a > 0:
                    px[y][x] = mix(px[y][x], colour, a)

    # A brush stroke: a sine curve whose width swells and fades like pressure.
    for i in range(900):
        t = i / 899
        x = lerp(70, 450, t)
        y = 390 - 150 * t + 28 * math.sin(t * math.pi * 2.2)
        w = 3 + 11 * math.sin(t * math.pi)
        for yy in range(int(y - w - 2), int(y + w + 3)):
            for xx in range(int(x - w - 2), int(x + w + 3)):
                if 0 <= xx < W and 0 <= yy < H:
                    d = math.hypot(xx - x, yy - y)
                    a = max(0.0, min(1.0, (w - d) / 1.5)) * 0.35
                    if a > 0:
                        px[yy][xx] = mix(px[yy][xx], (40, 52, 80), a)
    return px


def write_png(path, px):
    raw = b"".join(b"\x00" + bytes(c for p in row for c in p) for row in px)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "rc", "imgs", "login.png")
    write_png(out, draw())
