// The real-to-integer rule of the pass arithmetic.
#ifndef WORKBENCH_ROUNDING_H_
#define WORKBENCH_ROUNDING_H_

#include <cmath>
#include <cstdint>
#include <limits>

namespace workbench {

// To the nearest integer, ties to the even neighbour (the default rounding
// mode). Values outside 32 bits saturate, NaN gives the lowest value.
inline std::int32_t RoundToInt(float value) {
  float r = std::nearbyint(value);
  if (!(r > -2147483648.0f)) return std::numeric_limits<std::int32_t>::min();
  if (r >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(r);
}

}  // namespace workbench

#endif  // WORKBENCH_ROUNDING_H_
