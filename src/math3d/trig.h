#pragma once
// The sine and cosine tables of the whole system (2048 steps per turn) and the
// degree-to-entry rule that every rotation and camera movement uses.

#include <cstdint>

constexpr int TRIG_STEPS = 2048;

extern float sin_table[TRIG_STEPS];
extern float cos_table[TRIG_STEPS];
extern int32_t sin_table_fixed[TRIG_STEPS];  // x 16384, truncated
extern int32_t cos_table_fixed[TRIG_STEPS];  // x 16384, truncated from the full-precision cosine

void trig_tables_init();
// The table entry of an angle in degrees (see trig.cpp for why K is not 1.0 / 360.0).
int32_t angle_index(float angle);
