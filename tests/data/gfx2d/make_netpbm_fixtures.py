#!/usr/bin/env python3
"""Makes the PCX fixtures that an independent encoder wrote: netpbm's ppmtopcx.

Run in this folder; needs the Debian package netpbm. The colour formulas are repeated in
tests/gfx2d/pcx_test.cpp, which checks every decoded pixel against them.
"""
import subprocess


def bands(x, y):
    xb, yb = x // 20, y * 16 // 200
    return (xb * 17, yb * 17, (xb * 7 + yb * 3) % 16 * 17)


def small(x, y):
    if y % 4 == 0:
        return (200, 10, 10)
    return ((x * x + y * 3) % 5 * 60, (x + 2 * y) % 3 * 100, 0)


def write(name, width, height, colour):
    pixels = bytes(c for y in range(height) for x in range(width) for c in colour(x, y))
    ppm = b"P6 %d %d 255\n" % (width, height) + pixels
    pcx = subprocess.run(["ppmtopcx", "-8bit"], input=ppm, capture_output=True, check=True).stdout
    with open(name, "wb") as f:
        f.write(pcx)


write("netpbm_bands.pcx", 320, 200, bands)
write("netpbm_small.pcx", 37, 23, small)
