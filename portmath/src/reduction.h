// Reduction of an angle by pi/2 for the sine and cosine.
#pragma once

#include <cstdint>

#include "double_double.h"

namespace portmath::detail {

// x, reduced by a multiple n of pi/2: x = n pi/2 + (r.hi + r.lo), |r| <= pi/4
// (a little more, by rounding). Returns n modulo 4. For finite x only.
int32_t reduceByHalfPi(double x, DoubleDouble& r);

}  // namespace portmath::detail
