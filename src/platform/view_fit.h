#pragma once
// Where the 4:3 picture sits in a window, and how the pointer maps onto it.
// The 320x200 picture is shown as a VGA monitor showed it, 320x240 in shape (each
// pixel 1.2 times as tall as wide), centred and letter-boxed in black.

struct ViewRect {
  int x, y, w, h;
};

// The largest 4:3 rectangle centred in a window of width x height.
ViewRect view_fit(int width, int height);
// Whole-number scale factors of 320x200 that fit into the rectangle (at least 1 each).
void view_sharp_factors(const ViewRect& rect, int* fx, int* fy);
// A window position to driver units: x 0..639 and y 0..199 over the picture, below 0 or
// beyond over the bars (the caller clamps).
void view_map_pointer(const ViewRect& rect, int wx, int wy, int* x, int* y);
