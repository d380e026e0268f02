#!/usr/bin/env python3
"""Makes the import fixtures that carry pictures or binary data: run in this folder.

- checker_cube.gltf: a unit cube, each face the whole of a 4 x 4 black and white checkerboard
  (texel (0, 0), at the top left of the picture, white), everything in data URIs.
- compass.png, compass.obj, compass.mtl, compass.gltf: a square facing +z showing a
  2 x 2 picture upright (red top left, green top right, blue bottom left, white bottom right):
  once as an OBJ with an external PNG (texture coordinates counted from the picture's
  bottom), once as glTF with the PNG embedded (counted from its top).
- colours.ply: a cube whose faces have their own corners, each face's corners one colour.
- inward.stl: a tetrahedron whose faces all face inward.
- z_up.3mf: the up-axis test's marker (a long arm along +Z, a shorter one along +X, a short one
  along +Y) as a 3MF package, a format whose files are always +Z up.
"""
import base64
import json
import struct
import zipfile
import zlib


def png(width, height, pixel):
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    rows = b"".join(b"\0" + bytes(c for x in range(width) for c in pixel(x, y))
                    for y in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def data_uri(kind, data):
    return "data:%s;base64,%s" % (kind, base64.b64encode(data).decode())


WHITE, BLACK = (255, 255, 255), (0, 0, 0)
RED, GREEN, BLUE = (255, 0, 0), (0, 255, 0), (0, 0, 255)
COMPASS = [[RED, GREEN], [BLUE, WHITE]]  # rows from the top

# The cube's faces: an outward normal and two in-plane directions u (across the picture) and
# v (up the picture), with u x v = normal, so the corners run counter-clockwise from outside.
CUBE_FACES = [((1, 0, 0), (0, 0, -1), (0, 1, 0)), ((-1, 0, 0), (0, 0, 1), (0, 1, 0)),
              ((0, 1, 0), (1, 0, 0), (0, 0, -1)), ((0, -1, 0), (1, 0, 0), (0, 0, 1)),
              ((0, 0, 1), (1, 0, 0), (0, 1, 0)), ((0, 0, -1), (-1, 0, 0), (0, 1, 0))]


def face_corners(normal, u, v):
    """Corners (position, picture coordinates from the top left) counter-clockwise from outside:
    bottom left, bottom right, top right, top left."""
    out = []
    for su, sv in ((-1, -1), (1, -1), (1, 1), (-1, 1)):
        p = tuple(0.5 * (n + su * a + sv * b) for n, a, b in zip(normal, u, v))
        out.append((p, ((su + 1) / 2, (1 - sv) / 2)))
    return out


def gltf(corners_per_face, picture):
    positions, uvs, indices = b"", b"", b""
    count = 0
    for corners in corners_per_face:
        for p, t in corners:
            positions += struct.pack("<3f", *p)
            uvs += struct.pack("<2f", *t)
        indices += struct.pack("<6H", count, count + 1, count + 2, count, count + 2, count + 3)
        count += 4
    while len(indices) % 4:
        indices += b"\0"
    data = positions + uvs + indices
    lo = [min(p[i] for c in corners_per_face for p, _ in c) for i in range(3)]
    hi = [max(p[i] for c in corners_per_face for p, _ in c) for i in range(3)]
    return json.dumps({
        "asset": {"version": "2.0", "generator": "ZOLT test fixtures"},
        "scene": 0, "scenes": [{"nodes": [0]}], "nodes": [{"mesh": 0}],
        "meshes": [{"primitives": [{"attributes": {"POSITION": 0, "TEXCOORD_0": 1},
                                    "indices": 2, "material": 0}]}],
        "materials": [{"pbrMetallicRoughness": {"baseColorTexture": {"index": 0},
                                                "metallicFactor": 0}}],
        "samplers": [{"magFilter": 9728, "minFilter": 9728}],
        "textures": [{"source": 0, "sampler": 0}],
        "images": [{"uri": data_uri("image/png", picture)}],
        "buffers": [{"byteLength": len(data), "uri": data_uri("application/octet-stream", data)}],
        "bufferViews": [
            {"buffer": 0, "byteOffset": 0, "byteLength": len(positions), "target": 34962},
            {"buffer": 0, "byteOffset": len(positions), "byteLength": len(uvs), "target": 34962},
            {"buffer": 0, "byteOffset": len(positions) + len(uvs), "byteLength": 12 * len(corners_per_face),
             "target": 34963}],
        "accessors": [
            {"bufferView": 0, "componentType": 5126, "count": count, "type": "VEC3", "min": lo, "max": hi},
            {"bufferView": 1, "componentType": 5126, "count": count, "type": "VEC2"},
            {"bufferView": 2, "componentType": 5123, "count": 6 * len(corners_per_face), "type": "SCALAR"}],
    }, indent=1) + "\n"


checker = png(4, 4, lambda x, y: WHITE if (x + y) % 2 == 0 else BLACK)
with open("checker_cube.gltf", "w") as f:
    f.write(gltf([face_corners(*face) for face in CUBE_FACES], checker))

compass = png(2, 2, lambda x, y: COMPASS[y][x])
with open("compass.png", "wb") as f:
    f.write(compass)
square = face_corners((0, 0, 1), (1, 0, 0), (0, 1, 0))
with open("compass.gltf", "w") as f:
    f.write(gltf([square], compass))
with open("compass.mtl", "w") as f:
    f.write("# The compass picture, lying beside the model.\nnewmtl compass\nKd 0.5 0.5 0.5\n"
            "map_Kd compass.png\n")
with open("compass.obj", "w") as f:
    f.write("# A square showing compass.png upright; texture coordinates count from the bottom.\n"
            "mtllib compass.mtl\n")
    for p, _ in square:
        f.write("v %g %g %g\n" % p)
    for _, (s, t) in square:
        f.write("vt %g %g\n" % (s, 1 - t))
    f.write("usemtl compass\nf 1/1 2/2 3/3 4/4\n")

FACE_COLOURS = [RED, GREEN, BLUE, (255, 255, 0), WHITE, (0, 255, 255)]
with open("colours.ply", "w") as f:
    f.write("ply\nformat ascii 1.0\ncomment a cube, each face's own corners in one colour\n"
            "element vertex 24\nproperty float x\nproperty float y\nproperty float z\n"
            "property uchar red\nproperty uchar green\nproperty uchar blue\n"
            "element face 6\nproperty list uchar int vertex_indices\nend_header\n")
    for face, colour in zip(CUBE_FACES, FACE_COLOURS):
        for p, _ in face_corners(*face):
            f.write("%g %g %g %d %d %d\n" % (p + colour))
    for i in range(6):
        f.write("4 %d %d %d %d\n" % (4 * i, 4 * i + 1, 4 * i + 2, 4 * i + 3))

TETRA = [(0, 0, 0), (1, 0, 0), (0, 1, 0), (0, 0, 1)]
OUTWARD = [(0, 2, 1), (0, 1, 3), (0, 3, 2), (1, 2, 3)]
with open("inward.stl", "w") as f:
    f.write("solid inward\n")
    for a, b, c in OUTWARD:
        f.write(" facet normal 0 0 0\n  outer loop\n")
        for i in (a, c, b):  # each face wound the other way
            f.write("   vertex %g %g %g\n" % TETRA[i])
        f.write("  endloop\n endfacet\n")
    f.write("endsolid inward\n")

MARKER = [(0, 0, 0), (0, 0, 3), (2, 0, 0), (0, 1, 0)]
MARKER_FACES = [(0, 1, 2), (0, 2, 3), (0, 3, 1), (1, 3, 2)]
MODEL_3MF = ('<?xml version="1.0" encoding="UTF-8"?>\n'
             '<model unit="millimeter" xmlns="http://schemas.microsoft.com/3dmanufacturing/core/2015/02">'
             '<resources><object id="1" type="model"><mesh><vertices>'
             + "".join('<vertex x="%g" y="%g" z="%g"/>' % p for p in MARKER)
             + '</vertices><triangles>'
             + "".join('<triangle v1="%d" v2="%d" v3="%d"/>' % t for t in MARKER_FACES)
             + '</triangles></mesh></object></resources><build><item objectid="1"/></build></model>\n')
TYPES_3MF = ('<?xml version="1.0" encoding="UTF-8"?>\n'
             '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
             '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
             '<Default Extension="model" ContentType="application/vnd.ms-package.3dmanufacturing-3dmodel+xml"/>'
             '</Types>\n')
RELS_3MF = ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Target="/3D/3dmodel.model" Id="rel0" '
            'Type="http://schemas.microsoft.com/3dmanufacturing/2013/01/3dmodel"/></Relationships>\n')
with zipfile.ZipFile("z_up.3mf", "w", zipfile.ZIP_DEFLATED) as package:
    for name, text in (("[Content_Types].xml", TYPES_3MF), ("_rels/.rels", RELS_3MF),
                       ("3D/3dmodel.model", MODEL_3MF)):
        member = zipfile.ZipInfo(name, date_time=(1980, 1, 1, 0, 0, 0))  # the same bytes every run
        member.compress_type = zipfile.ZIP_DEFLATED
        package.writestr(member, text)
