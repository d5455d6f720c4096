/*
 * Builds the plotted response of one band: a log-spaced frequency per plot column, biquad
 * coefficients from the band's settings, the magnitude curve in decibels with its fill and outline
 * vertex lists, and the phase curve. buildFrequencyGrid sets gridFrequency and pointCount, and
 * computeCoefficients sets the coefficients and designRate; the two curve functions read all of
 * these, so they must run after both. Any change to the magnitude curve goes through
 * computeMagnitudeCurve, which rebuilds the vertex lists last. applyTypeLimits and setTypeLabels
 * bring a band's ranges and labels in line with its type.
 */
#include "response.h"

#include <algorithm>

#include "portmath/portmath.h"

namespace eq {

// Column j of n gets 10000 * 2^(10j/n - 9) Hz times the oversampling factor: with n = 1000, j = 0
// gives about 19.5 Hz and j = 900 gives 10 kHz, before oversampling. Clamping n keeps the fixed
// arrays from being overrun.
void buildFrequencyGrid(EqBand& band, int32_t n) {
    n = std::clamp(n, 0, maxPlotColumns);
    band.pointCount = n;
    for (int32_t j = 0; j < n; ++j) {
        const float e = (1.0f / float(n)) * float(j) * 10.0f - 9.0f;
        band.gridFrequency[size_t(j)] = portmath::exp2(double(e)) * 10000.0 * band.oversampling;
        band.curve[size_t(j)].x = float(j);
    }
}

// log(f * 0.0001) / ln2 is log2(f / 10000), so 10 kHz lands at nine tenths of plotWidth; unlike
// notchColumn, this adds originX.
double nodeColumn(const EqBand& band) {
    return (portmath::log(band.frequency * 0.0001) / band.ln2 + 9.0) * 0.1 * band.plotWidth + band.originX;
}

namespace {

// The notch spike's centre column, when it lies near enough to the curve for
// one of its three points to land on it; checked before it becomes an index.
bool notchColumn(const EqBand& band, int32_t& column) {
    const double at = (portmath::log(band.frequency * 0.0001) / band.ln2 + 9.0) * 0.1 * band.plotWidth;
    if (!(at > -2.0 && at < double(band.pointCount) + 2.0)) return false;  // NaN fails too
    column = int32_t(at);
    return true;
}

// Each adjacent pair of points adds two triangles down to y = 0 (12 floats). The outline takes
// only the first point of each pair, so it holds pointCount - 1 vertices. With fewer than two
// points, all three counts end at 0.
void rebuildVertexLists(EqBand& band) {
    int32_t fill = 0;
    int32_t outline = 0;
    for (int32_t j = 0; j + 1 < band.pointCount; ++j) {
        const CurvePoint p0 = band.curve[size_t(j)];
        const CurvePoint p1 = band.curve[size_t(j + 1)];
        const float segment[floatsPerSegment] = {p0.x, 0.0f, p0.x, p0.y, p1.x, p1.y, p0.x, 0.0f, p1.x, p1.y, p1.x, 0.0f};
        std::copy(std::begin(segment), std::end(segment), band.fillList.begin() + fill);
        fill += floatsPerSegment;
        band.outlineList[size_t(outline++)] = p0.x;
        band.outlineList[size_t(outline++)] = p0.y;
    }
    band.fillCount = fill;
    int32_t strip = 0;
    if (band.pointCount >= 2)
        for (int32_t j = 0; j < band.pointCount; ++j) {
            const CurvePoint p = band.curve[size_t(j)];
            const float vertices[4] = {p.x, p.y, p.x, 0.0f};
            for (float f : vertices) band.fillPoints[size_t(strip++)] = f;
        }
    band.fillPointCount = strip;
    band.outlineCount = outline;
}

}  // namespace

// Every type stores its settings and designRate (oversampling times sampleRate). Only the seven
// filter types replace the coefficients; any other type keeps the ones it had. The normalised set
// has a0 = 1, which computePhaseCurve's denominator assumes.
void computeCoefficients(EqBand& band, float sampleRate, float frequency, float bandwidth, float gain) {
    const double f = frequency, bw = bandwidth, g = gain;
    band.frequency = f;
    band.bandwidth = bw;
    band.gain = g;
    band.designRate = band.oversampling * double(sampleRate);
    const band_design::Terms terms = band_design::termsFor(band.type, band.designRate, f, bw, g);
    band.A = terms.A;
    band.w0 = terms.w0;
    band.alpha = terms.alpha;
    if (isFilterType(band.type)) {
        const band_design::RawBiquad raw = band_design::rawBiquad(FilterType(band.type), terms);
        band.rawB0 = raw.b0, band.rawB1 = raw.b1, band.rawB2 = raw.b2;
        band.rawA0 = raw.a0, band.rawA1 = raw.a1, band.rawA2 = raw.a2;
        const band_design::Biquad n = band_design::normalised(raw);
        band.b0 = n.b0, band.b1 = n.b1, band.b2 = n.b2, band.a1 = n.a1, band.a2 = n.a2;
        band.a0 = 1.0;
    }
    band.nodeX = nodeColumn(band);
}

void computeMagnitudeCurve(EqBand& band) {
    band.nodeX = nodeColumn(band);
    const double r = double(float(1.0 / (band.designRate * band.oversampling)));
    const band_design::Biquad stage{band.b0, band.b1, band.b2, band.a1, band.a2};
    const double cascade = -double(band.order);
    for (int32_t j = 0; j < band.pointCount; ++j) {
        const double w = 2.0 * band.pi * band.gridFrequency[size_t(j)] * r;
        const double power = band_design::magnitudeSquared(stage, w);
        // This is 20 log10 of the magnitude, negated and multiplied by order: power 4 (magnitude
        // 2, +6.02 dB) at order 2 gives -12.04.
        band.curve[size_t(j)].y = float(20.0 * portmath::log10(portmath::sqrt(power)) * cascade);
    }
    int32_t centre = 0;
    // For a notch, three fixed values replace the columns around its centre; any that fall outside
    // the curve are skipped.
    if (band.type == Notch && notchColumn(band, centre)) {
        const float spike[3] = {60.0f, 120.0f, 60.0f};
        for (int32_t i = 0; i < 3; ++i) {
            const int32_t j = centre - 1 + i;
            if (j >= 0 && j < band.pointCount) band.curve[size_t(j)].y = spike[i];
        }
    }
    rebuildVertexLists(band);
}

void computePhaseCurve(EqBand& band) {
    if (band.active != 1) {
        std::fill_n(band.phase.begin(), band.pointCount, 0.0);
        return;
    }
    const double k = double(float(-2.0 / band.pi));
    const double cascade = double(band.order);
    for (int32_t j = 0; j < band.pointCount; ++j) {
        const double w = 2.0 * band.pi * band.gridFrequency[size_t(j)] / (band.oversampling * band.designRate);
        const double s1 = portmath::sin(w), s2 = portmath::sin(2.0 * w);
        const double c1 = portmath::cos(w), c2 = portmath::cos(2.0 * w);
        // Each atan2 gives minus the phase of that polynomial at w, so n - d is minus the stage's
        // phase. k turns this into the phase times 2/pi, multiplied by order: a stage phase of
        // -pi/4 gives n - d = pi/4 and, at order 1, -0.5.
        const double n = portmath::atan2(band.b1 * s1 + band.b2 * s2, band.b0 + band.b1 * c1 + band.b2 * c2);
        const double d = portmath::atan2(band.a1 * s1 + band.a2 * s2, 1.0 + band.a1 * c1 + band.a2 * c2);
        band.phase[size_t(j)] = (n - d) * k * cascade;
    }
}

void applyTypeLimits(EqBand& band) {
    // A type outside the seven takes the limits of most types.
    const auto& limits = band_design::typeLimits[size_t(isFilterType(band.type) ? band.type : Peak)];
    band.bandwidthMax = limits.bandwidthMax;
    band.bandwidthMin = limits.bandwidthMin;
    // If bandwidthMin exceeds bandwidthMax, the minimum wins; std::clamp would be undefined in
    // that case.
    band.bandwidth = std::max(std::min(band.bandwidth, band.bandwidthMax), band.bandwidthMin);
    band.frequency = std::clamp(band.frequency, 20.0, 20000.0);
}

void setTypeLabels(EqBand& band) {
    // A type outside the table leaves its labels as they were.
    if (!isFilterType(band.type)) return;
    band.shortLabel = filterTypes[size_t(band.type)].shortLabel;
    band.longLabel = filterTypes[size_t(band.type)].longLabel;
}

}  // namespace eq
