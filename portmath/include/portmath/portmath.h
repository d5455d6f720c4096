// Elementary functions that give the same bits on every build.
//
// The system math libraries differ between builds in their last bits (the
// 32-bit MinGW runtime works on the x87 unit, the others each have their own
// polynomials), so curves and filter coefficients computed with them differ
// too. These functions use only operations that IEEE 754 rounds exactly
// (+ - * / and square root in double precision, integer arithmetic), compiled
// without contraction into fused multiply-adds, so every build rounds every
// step the same way.
//
// Each result lies within 1 ulp of the true value for every argument
// (the tests check this against the system's long double functions over dense
// and edge-case tables). Special values follow the C library: NaN in gives
// NaN out, a result too large is infinity with the right sign, a result too
// small is 0 or a subnormal, and a domain error (log of a negative number,
// sine of infinity) is NaN.
#pragma once

namespace portmath {

// Square root, correctly rounded (the hardware's own instruction).
double sqrt(double x);

// 2^x and 10^x. Exact where the power is a representable double
// (exp2(-3) = 0.125, exp10(5) = 100000).
double exp2(double x);
double exp10(double x);

// Natural, binary and decimal logarithms; the logarithm of 1 is 0, and log2
// of a power of two and log10 of an exact power of ten is that power.
double log(double x);
double log2(double x);
double log10(double x);

// Sine and cosine, with an exact reduction of the argument by pi/2 for every
// finite double (sin(1e300) is as accurate as sin(1)).
double sin(double x);
double cos(double x);

// Hyperbolic sine.
double sinh(double x);

// The angle of the point (x, y), in -pi..pi, with the signs of zeros and
// infinities handled as the C library does.
double atan2(double y, double x);

}  // namespace portmath
