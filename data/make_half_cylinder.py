#!/usr/bin/env python3
"""Writes the sample of the main job into this folder:

half_cylinder.stl   binary STL of a half cylinder, radius 10, length 30 along z, over 0..180
                    degrees in 64 segments (sagitta 0.003) and 30 rings: 3840 facets.
half_cylinder.grid  its version-2 ".grid": three lines along the axis at 15, 90 and 165 degrees
                    and three arcs at z = 2, 15 and 28, crossing in nine shared nodes; every
                    point lies on the cylinder and carries its outward normal.

Run:  python3 data/make_half_cylinder.py
"""
import math
import os
import struct

RADIUS = 10.0
LENGTH = 30.0
SEGMENTS = 64
RINGS = 30


def point(angle, z):
    return (RADIUS * math.cos(angle), RADIUS * math.sin(angle), z)


def normal(angle):
    return (math.cos(angle), math.sin(angle), 0.0)


def write_stl(path):
    facets = []
    for j in range(RINGS):
        z0, z1 = LENGTH * j / RINGS, LENGTH * (j + 1) / RINGS
        for i in range(SEGMENTS):
            a0, a1 = math.pi * i / SEGMENTS, math.pi * (i + 1) / SEGMENTS
            n = normal(0.5 * (a0 + a1))
            p00, p10, p11, p01 = point(a0, z0), point(a1, z0), point(a1, z1), point(a0, z1)
            # Counter-clockwise seen from outside.
            facets.append((n, p00, p10, p11))
            facets.append((n, p00, p11, p01))
    with open(path, "wb") as out:
        out.write(b"velmora sample".ljust(80, b"\0"))
        out.write(struct.pack("<I", len(facets)))
        for n, a, b, c in facets:
            out.write(struct.pack("<12fH", *n, *a, *b, *c, 0))


def write_grid(path):
    angles = [math.radians(d) for d in (15.0, 90.0, 165.0)]
    heights = [2.0, 15.0, 28.0]
    steps_angle, steps_z = 15, 13  # points every 5 degrees along arcs, every 1.0 along lines
    numbers, params = {}, []

    def number(i, j):
        if (i, j) not in numbers:
            numbers[(i, j)] = len(params)
            ni, nj = min(i // steps_angle, 2), min(j // steps_z, 2)
            a = angles[ni] if ni == 2 else angles[ni] + (angles[ni + 1] - angles[ni]) * (i % steps_angle) / steps_angle
            z = heights[nj] if nj == 2 else heights[nj] + (heights[nj + 1] - heights[nj]) * (j % steps_z) / steps_z
            params.append((a, z))
        return numbers[(i, j)]

    lines = [[number(k * steps_angle, j) for j in range(2 * steps_z + 1)] for k in range(3)]
    lines += [[number(i, k * steps_z) for i in range(2 * steps_angle + 1)] for k in range(3)]
    with open(path, "w") as out:
        out.write("Version 2\nNodes %d\n" % len(params))
        for n, (a, z) in enumerate(params):
            p, d = point(a, z), normal(a)
            out.write("%d %s\n" % (n, " ".join("%.9g" % v for v in p + d)))
            out.write("0\t0\t0 0 0\n0\t0\t0 0 0\n")
        out.write("Polylines %d\n" % len(lines))
        for line in lines:
            out.write("%d 1\n%s\n" % (len(line), " ".join(str(n) for n in line)))


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    write_stl(os.path.join(here, "half_cylinder.stl"))
    write_grid(os.path.join(here, "half_cylinder.grid"))
