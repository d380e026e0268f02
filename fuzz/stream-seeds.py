#!/usr/bin/env python3
# Writes the stream fuzz target's seeds into fuzz/seeds/stream/: a few meshes in the reader's
# stream format (docs/mesh-stream.md) that reach each part of the shaping, and a refusal.
import math
import os
import struct

GREY = 0xFFFFFFFF


def stream(kind, body):
    return b"ZMSH" + struct.pack("<HHQ", 1, kind, len(body)) + body


def mesh(vertices, faces, colours=(), up=0, subdivision=1, unread=0):
    body = struct.pack("<IIII", up, subdivision, unread, len(colours))
    body += b"".join(struct.pack("<fff", *c) for c in colours)
    body += struct.pack("<I", len(vertices))
    body += b"".join(struct.pack("<ddd", *v) for v in vertices)
    body += struct.pack("<I", len(faces))
    for colour, corners in faces:
        body += struct.pack("<II", colour, len(corners))
        body += struct.pack("<%dI" % len(corners), *corners)
    return stream(1, body)


def refusal(result, error, text):
    data = text.encode()
    return stream(2, struct.pack("<iiI", result, error, len(data)) + data)


cube_vertices = [(x, y, z) for x in (-1, 1) for y in (-1, 1) for z in (-1, 1)]
cube_faces = [(0, [0, 1, 3, 2]), (1, [4, 6, 7, 5]), (0, [0, 4, 5, 1]),
              (1, [2, 3, 7, 6]), (0, [0, 2, 6, 4]), (1, [1, 5, 7, 3])]

# A square with a square hole, the two outlines joined by a bridge edge walked both ways.
holed_vertices = [(0, 0, 0), (4, 0, 0), (4, 4, 0), (0, 4, 0),
                  (1, 1, 0), (1, 3, 0), (3, 3, 0), (3, 1, 0)]
holed_faces = [(GREY, [0, 1, 2, 3, 0, 4, 5, 6, 7, 4])]

tetra_vertices = [(0, 0, 0), (1, 0, 0), (0, 1, 0), (0, 0, 1)]
inward_faces = [(0, [0, 1, 2]), (0, [0, 3, 1]), (0, [0, 2, 3]), (0, [1, 3, 2])]

ring = [(math.cos(a * math.pi / 6), math.sin(a * math.pi / 6), 0) for a in range(12)]
mixed_faces = [(GREY, list(range(12))), (GREY, [0]), (GREY, [1, 2]), (GREY, [3, 3, 4, 5])]

pyramid_vertices = [(-1, -1, 0), (1, -1, 0), (1, 1, 0), (-1, 1, 0), (0, 0, 2)]
pyramid_faces = [(GREY, [3, 2, 1, 0]), (GREY, [0, 1, 4]), (GREY, [1, 2, 4]),
                 (GREY, [2, 3, 4]), (GREY, [3, 0, 4])]

seeds = {
    "cube.zmsh": mesh(cube_vertices, cube_faces, [(0.8, 0.1, 0.1), (0.1, 0.2, 0.9)]),
    "holed_square.zmsh": mesh(holed_vertices, holed_faces),
    "inward_tetra.zmsh": mesh(tetra_vertices, inward_faces, [(0.5, 0.5, 0.1)]),
    "fan_point_line.zmsh": mesh(ring, mixed_faces, subdivision=2, unread=1),
    "z_up_pyramid.zmsh": mesh(pyramid_vertices, pyramid_faces, up=5),
    "refusal.zmsh": refusal(-6, 0, "not a model format ZOLT reads"),
}
folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "seeds", "stream")
os.makedirs(folder, exist_ok=True)
for name, data in seeds.items():
    with open(os.path.join(folder, name), "wb") as out:
        out.write(data)
