// The plot's frequency axis, the one mapping the nodes, the frequency labels
// and the mouse use: ten octaves across the plot's width, 10 kHz at nine
// tenths of it (about 9.8 Hz at the left edge, 19.5 kHz at the right),
// zoomed about the left edge and panned across the zoomed overhang. In
// double precision; the curves' grid, the response's notch column and the
// analyser's axis keep their own single-precision forms of the same line.
#pragma once

#include "portmath/portmath.h"

namespace eq::axis {

// The unzoomed column of a frequency in a plot `width` pixels wide.
inline double columnOf(double hertz, double width) { return (portmath::log2(hertz / 10000.0) + 9.0) * 0.1 * width; }

// The view x of an unzoomed column at `zoom` (1 or more) and `pan` (0..1 of
// the overhang) in a view `viewWidth` wide.
inline double zoomedX(double column, float zoom, float pan, float viewWidth) {
    return column * zoom - (zoom * viewWidth - viewWidth) * pan;
}

// The frequency at `u` pixels along an axis zoomed to `zoomedWidth` pixels:
// columnOf's inverse.
inline double frequencyAt(double u, double zoomedWidth) { return 10000.0 * portmath::exp2(u / zoomedWidth * 10.0 - 9.0); }

}  // namespace eq::axis
