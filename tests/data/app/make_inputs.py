#!/usr/bin/env python3
"""Writes the scripted inputs of the frame-log tests (run from this folder)."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "../../../assets/demo"))
from make_demo_input import Script, catalogue, choose  # noqa: E402

# Usage: make_inputs.py RUN_DIR (the built data directory, for the Open menu's order).
OBJECTS = catalogue(sys.argv[1])


def write(name, script, keys=()):
    lines = script.lines + [f"{frame} key {key}" for frame, key in keys]
    lines.sort(key=lambda line: int(line.split()[0]))
    with open(f"{name}.input", "w") as out:
        out.write("\n".join(lines) + "\n")


s = Script()
s.mouse(0, 190, 120)
s.wait(30)
choose(s, 2, 1, 3)  # Gouraud
s.wait(30)
choose(s, 2, 2, 3)  # Phong
s.wait(30)
choose(s, 2, 0, 3)  # Lambert
write("shading", s)

s = Script()
s.mouse(0, 170, 90)
s.wait(20)
choose(s, 0, OBJECTS.index("DIE.GEO"), len(OBJECTS))
s.wait(20)
write("open", s, keys=[(s.frame + 5, "x"), (s.frame + 10, "x"), (s.frame + 15, "z"),
                       (s.frame + 20, "z"), (s.frame + 25, "z")])

s = Script()
s.mouse(0, 160, 100)
s.wait(10)
choose(s, 0, OBJECTS.index("VALLEY.GEO"), len(OBJECTS))
choose(s, 1, 2, 3)  # Cockpit
s.glide(150, 60, 40)
s.glide(175, 70, 40)
write("cockpit", s)

s = Script()
s.mouse(0, 180, 100)
s.wait(10)
choose(s, 4)  # About
s.glide(200, 120, 30)
write("about", s)
