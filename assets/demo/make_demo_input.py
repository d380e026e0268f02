#!/usr/bin/env python3
"""Writes the scripted input from which the build records DEMO.REC.

The viewer records only the mouse, so the demo is driven by the pointer alone: the menu is
opened with the right button and items are chosen with the left, at the rows where the
pop-up puts them. Positions here are in screen pixels (0..319, 0..199); the script doubles x
into the mouse driver's 0..639. Usage: make_demo_input.py RUN_DIR [OUTPUT] (RUN_DIR holds geo/ and gem/, whose objects
the Open menu lists in sorted order).
"""
import os
import sys

PITCH = 11          # menu item pitch: glyph height 7 + 4
SCREEN_H = 200
ROOT_ITEMS = 7


class Script:
    def __init__(self):
        self.frame = 0
        self.lines = []
        self.x, self.y, self.buttons = 160, 100, 0

    def mouse(self, buttons, x, y):
        self.buttons, self.x, self.y = buttons, x, y
        self.lines.append(f"{self.frame} mouse {buttons} {2 * x} {y}")

    def wait(self, frames):
        self.frame += frames

    def glide(self, x, y, frames):
        """Moves the pointer in a straight line over the given frames."""
        x0, y0 = self.x, self.y
        for i in range(1, frames + 1):
            self.mouse(self.buttons, x0 + (x - x0) * i // frames, y0 + (y - y0) * i // frames)
            self.wait(1)

    def click(self, buttons):
        self.mouse(buttons, self.x, self.y)
        self.wait(2)
        self.mouse(0, self.x, self.y)
        self.wait(2)


def popup_top(y, items):
    """Where a pop-up opened at row y lands: it is kept inside the screen."""
    height = items * PITCH + 1
    return min(y, SCREEN_H - height) if height <= SCREEN_H else SCREEN_H - height


def choose(script, item, sub=None, sub_items=0, x=157, y=30):
    """Opens the menu at (x, y), picks root item `item` and, in its sub-menu, item `sub`.

    The pointer stays within three columns of the centre, so that the flying modes, which
    turn with the pointer even while the menu is open, keep their heading.
    """
    script.glide(x, y, 20)
    script.click(2)
    script.wait(20)  # let the pop-up zoom in
    top = popup_top(y, ROOT_ITEMS)
    script.glide(x + 3, top + item * PITCH + 5, 12)
    script.wait(8)
    script.click(1)
    if sub is None:
        script.wait(6)
        script.click(2)  # close the menu (after Quit the run has ended already)
        return
    script.wait(6)
    child_top = popup_top(script.y, sub_items)
    script.glide(script.x + 3, child_top + sub * PITCH + 5, 15)
    script.wait(8)
    script.click(1)
    script.wait(10)
    script.click(2)  # close the sub-menu
    script.wait(6)
    script.click(2)  # close the menu


def catalogue(run_dir):
    """The Open menu's entries: non-empty GEO and GEM files, upper case, sorted."""
    names = []
    for folder, extension in (("geo", ".GEO"), ("gem", ".GEM")):
        for name in os.listdir(os.path.join(run_dir, folder)):
            path = os.path.join(run_dir, folder, name)
            if name.upper().endswith(extension) and os.path.getsize(path) > 0 and len(name) <= 12:
                names.append(name.upper())
    return sorted(names)


def main():
    objects = catalogue(sys.argv[1])
    s = Script()
    s.mouse(0, 200, 70)          # a gentle spin of the default torus
    s.wait(200)
    s.glide(120, 130, 100)
    s.wait(80)
    choose(s, 2, 1, 3)           # Rendering > Gouraud
    s.glide(220, 60, 100)
    s.wait(120)
    choose(s, 2, 2, 3)           # Rendering > Phong
    s.glide(100, 140, 120)
    s.wait(120)
    for name in ("DIE.GEO", "HOUSE.GEO", "KNOT.GEM"):
        if name in objects:
            choose(s, 0, objects.index(name), len(objects))
            s.glide(190 if name != "KNOT.GEM" else 130, 80, 80)
            s.wait(180)
    choose(s, 2, 0, 3)           # Rendering > Lambert
    if "VALLEY.GEO" in objects:
        choose(s, 0, objects.index("VALLEY.GEO"), len(objects))
    choose(s, 1, 1, 3)           # Control Mode > Flying Skate
    s.glide(160, 95, 30)         # drive forward over the valley, then curve left and right
    s.wait(200)
    s.glide(148, 95, 30)
    s.wait(90)
    s.glide(172, 100, 40)
    s.wait(90)
    s.glide(160, 95, 20)
    s.wait(80)
    choose(s, 1, 2, 3)           # Control Mode > Cockpit
    s.glide(160, 100, 30)
    s.wait(160)
    s.glide(150, 112, 30)
    s.wait(120)
    s.glide(160, 134, 30)        # hold still in the middle band
    choose(s, 1, 0, 3)           # Control Mode > See Object
    if "TORUS10M.GEO" in objects:
        choose(s, 0, objects.index("TORUS10M.GEO"), len(objects))
    s.glide(200, 80, 60)
    choose(s, 4, x=200, y=80)    # About
    s.glide(200, 90, 30)
    s.wait(840)                  # zoom-in, rest, spin and fly-off
    choose(s, 6)                 # Quit: played back, it starts the demo again
    s.wait(30)
    text = "# Scripted input that records the shipped DEMO.REC (made by make_demo_input.py).\n"
    text += "\n".join(s.lines) + "\n"
    if len(sys.argv) > 2:
        with open(sys.argv[2], "w") as out:
            out.write(text)
    else:
        sys.stdout.write(text)


if __name__ == "__main__":
    main()
