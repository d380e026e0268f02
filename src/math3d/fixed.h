#pragma once
// Conversions from double to the program's integer formats. They truncate toward zero as a
// C cast does, but are defined for every double: a value beyond the range gives the nearest
// end of the range and a value that is not a number gives 0, so huge or broken coordinates
// in an object file can never make a conversion undefined.

#include <cstdint>

// v truncated toward zero to 32 bits, saturated at the ends of the range.
inline int32_t trunc_to_i32(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483648.0) return INT32_MAX;
  if (v <= -2147483649.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// v truncated toward zero to 16 bits, saturated at the ends of the range.
inline int16_t trunc_to_i16(double v) {
  if (!(v == v)) return 0;
  if (v >= 32768.0) return INT16_MAX;
  if (v <= -32769.0) return INT16_MIN;
  return static_cast<int16_t>(v);
}
