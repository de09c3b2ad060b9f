#!/usr/bin/env python3
"""Draws the app's icons (a car on a road under an evening sky) as PNG files.

    python3 make_icons.py OUT_DIR

Writes icon-192.png, icon-512.png and icon-maskable-512.png (the maskable one keeps the car
inside the central safe circle that launchers crop to). Only the standard library is used:
the shapes are signed distances, sampled four times a pixel for smooth edges.
"""
import math
import os
import struct
import sys
import zlib


def png(path, size, pixels):
    rows = b"".join(b"\x00" + bytes(pixels[y * size * 4:(y + 1) * size * 4]) for y in range(size))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(data)


def rounded_box(x, y, cx, cy, hw, hh, r):
    qx = abs(x - cx) - hw + r
    qy = abs(y - cy) - hh + r
    return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - r


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(len(a)))


def colour_at(u, v, scale):
    """The picture in unit coordinates (0..1, v down); scale < 1 shrinks the car and road."""
    sky = mix((255, 170, 90), (40, 60, 110), min(1.0, v / 0.62))
    c = sky
    # The road: a trapezoid narrowing to the horizon.
    horizon = 0.58
    if v > horizon:
        t = (v - horizon) / (1 - horizon)
        half = 0.04 + 0.5 * t
        c = (60, 66, 74) if abs(u - 0.5) < half else (70, 120, 60)
        if abs(u - 0.5) < 0.012 + 0.02 * t and int(t * 8) % 2 == 0:
            c = (240, 230, 200)
    # The car, from behind: body, cabin, lights and wheels.
    s = scale
    cx, cy = 0.5, 0.5 + 0.22 * s
    parts = [
        (rounded_box(u, v, cx - 0.2 * s, cy + 0.1 * s, 0.05 * s, 0.06 * s, 0.02 * s), (25, 25, 30)),
        (rounded_box(u, v, cx + 0.2 * s, cy + 0.1 * s, 0.05 * s, 0.06 * s, 0.02 * s), (25, 25, 30)),
        (rounded_box(u, v, cx, cy, 0.27 * s, 0.09 * s, 0.04 * s), (210, 40, 45)),
        (rounded_box(u, v, cx, cy - 0.12 * s, 0.17 * s, 0.07 * s, 0.05 * s), (190, 30, 38)),
        (rounded_box(u, v, cx, cy - 0.12 * s, 0.13 * s, 0.045 * s, 0.03 * s), (120, 170, 210)),
        (rounded_box(u, v, cx - 0.19 * s, cy - 0.01 * s, 0.05 * s, 0.02 * s, 0.01 * s), (255, 220, 120)),
        (rounded_box(u, v, cx + 0.19 * s, cy - 0.01 * s, 0.05 * s, 0.02 * s, 0.01 * s), (255, 220, 120)),
    ]
    for d, colour in parts:
        if d < 0:
            c = colour
    return c


def draw(size, maskable):
    pixels = bytearray(size * size * 4)
    samples = ((0.25, 0.25), (0.75, 0.25), (0.25, 0.75), (0.75, 0.75))
    scale = 0.72 if maskable else 1.0
    for y in range(size):
        for x in range(size):
            r = g = b = a = 0.0
            for sx, sy in samples:
                u = (x + sx) / size
                v = (y + sy) / size
                # A rounded tile for the plain icon; a full square for the maskable one.
                inside = maskable or rounded_box(u, v, 0.5, 0.5, 0.5, 0.5, 0.18) < 0
                if not inside:
                    continue
                c = colour_at(u, v, scale)
                r += c[0]
                g += c[1]
                b += c[2]
                a += 255
            i = (y * size + x) * 4
            n = len(samples)
            pixels[i:i + 4] = bytes((int(r / n), int(g / n), int(b / n), int(a / n)))
    return pixels


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, size, maskable in (("icon-192.png", 192, False), ("icon-512.png", 512, False),
                                 ("icon-maskable-512.png", 512, True)):
        path = os.path.join(out, name)
        png(path, size, draw(size, maskable))


if __name__ == "__main__":
    main()
