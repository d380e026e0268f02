#pragma once
// The palette a VGA loads when mode 0x13 is set: 16 CGA colours, 16 grey levels, 216
// colours in 24 hues at three values and three saturations, and 8 black entries.

#include <cstdint>

constexpr int VGA_PALETTE_BYTES = 768;

// Writes the 256 default entries as RGB triples of 6-bit components.
void vga_default_palette(uint8_t rgb[VGA_PALETTE_BYTES]);
