#pragma once
// The sine and cosine tables of the whole system (2048 steps per turn) and the
// degree-to-entry rule that every rotation and camera movement uses.

#include <cstdint>

constexpr int TRIG_STEPS = 2048;

extern float sin_table[TRIG_STEPS];
extern float cos_table[TRIG_STEPS];
extern int32_t sin_table_fixed[TRIG_STEPS];  // x 16384, truncated
extern int32_t cos_table_fixed[TRIG_STEPS];  // x 16384, truncated from the full-precision cosine

// Fills the four tables; called once at start-up, before any rotation or camera movement.
void trig_tables_init();
// The table entry of an angle in degrees: angle x 2048 x K truncated, low 11 bits. K sits
// just below 1/360 (see trig.cpp), so whole table steps land one entry short: 90 gives 511.
int32_t angle_index(float angle);
