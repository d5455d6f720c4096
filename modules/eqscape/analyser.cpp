/*
 * Decodes spectrum blobs into the analyser's input, output and difference curves, whose x
 * positions rebuildAnalyserAxis lays out beforehand from the sample rate. applySpectrumBlob writes
 * each level byte into one point, applies the hold mode, then smooths with a five-point kernel.
 * resetSpectra clears the levels but keeps the axis.
 */
#include "analyser.h"

#include <algorithm>
#include <cmath>

#include "portmath/portmath.h"
#include <cstring>

namespace eq {
namespace {

// One ninth: the smoothing weights 1, 2, 3, 2, 1 sum to 9, so a flat curve stays flat.
constexpr float smoothingScale = 0.11111111f;

// The integer part of a host sample rate, 0 when it has none that fits.
int64_t wholeRate(float sampleRate) {
    // The negated comparison also fails for NaN, so NaN, infinities and rates of 2^31 or more all
    // give 0; the cast then truncates, so 44100.7 gives 44100.
    if (!(std::fabs(sampleRate) < 2147483648.0f)) return 0;  // NaN and huge rates
    return int64_t(sampleRate);
}

float smoothed(const std::array<CurvePoint, spectrumCapacity>& curve, int32_t p) {
    const auto y = [&](int32_t i) { return curve[size_t(i)].y; };
    return (y(p - 2) + 2.0f * y(p - 1) + 3.0f * y(p) + 2.0f * y(p + 1) + y(p + 2)) * smoothingScale;
}

}  // namespace

void rebuildAnalyserAxis(SpectrumCurves& curves, float sampleRate) {
    const int64_t s = wholeRate(sampleRate);
    curves.input[0] = curves.output[0] = curves.difference[0] = CurvePoint{0.0f, -120.0f};
    for (int32_t n = 1; n <= spectrumAxisPoints; ++n) {
        // Integer division gives the frequency of bin n + 1 of 4096: n = 1 at 48000 gives 96000 /
        // 4096 = 23 Hz.
        const int64_t fk = (int64_t(n + 1) * s) / 4096;
        // log2 of the frequency over 10 kHz, shifted up 9 octaves, at 90 units per octave: 10 kHz
        // lands at 810.
        const float x = float((portmath::log(double(float(fk) * 0.0001f)) / portmath::log(2.0) + 9.0) * 0.1 * 900.0);
        curves.input[size_t(n)] = CurvePoint{x, emptyLevel};
        curves.output[size_t(n)] = CurvePoint{x, emptyLevel};
        curves.difference[size_t(n)] = CurvePoint{x, 0.0f};
    }
}

bool applySpectrumBlob(SpectrumCurves& curves, const uint8_t* bytes, int32_t size, int32_t holdMode) {
    namespace blob = spectrum_blob;
    if (bytes == nullptr || size < blob::headerBytes || blob::readWord(bytes + blob::magicOffset) != blob::magic)
        return false;
    const int32_t channel = blob::readWord(bytes + blob::channelOffset);
    const int32_t claimed = blob::readWord(bytes + blob::wordCountOffset);
    const int32_t carried = (size - blob::headerBytes) / 4;
    // Clamped to the words the blob carries: a header claiming 500 words over 40 level bytes reads
    // 10, and a negative claim reads none.
    const int32_t words = std::max(0, std::min({claimed, carried, spectrumWordCapacity}));
    const uint8_t* levels = bytes + blob::headerBytes;

    for (int32_t i = 0; i < words; ++i) {
        for (int32_t j = 0; j < 4; ++j) {
            const size_t p = size_t(4 * i + j + 1);
            const float level = float(levels[4 * i + j]) * blob::decibelsPerStep;
            if (channel == 0) {
                float& y = curves.input[p].y;
                // Under falling peak the input decays 2 dB per blob until a louder level arrives;
                // the output curve holds only under PeakHold.
                if (holdMode == FallingPeak) y = std::max(level, y - 2.0f);
                else if (holdMode == PeakHold) y = std::max(level, y);
                else y = level;
            } else if (channel == 1) {
                float& y = curves.output[p].y;
                y = holdMode == PeakHold ? std::max(level, y) : level;
                // Computed only when an output blob arrives, so it pairs that output with the
                // input from the last input blob.
                curves.difference[p].y = (curves.input[p].y - y) * 2.0f;
            }
        }
    }
    curves.input[0].y = curves.input[1].y;
    curves.output[0].y = curves.output[1].y;
    curves.drawCount = spectrumDrawCount;

    // Points 5 .. 4 (words - 5) + 4: the kernel reaches two points either side.
    const int32_t last = 4 * (words - 5) + 4;
    // Reads both curves before the falling-peak smoothing below runs; with five words or fewer,
    // last is below 5 and no point is smoothed.
    for (int32_t p = 5; p <= last; ++p)
        curves.difference[size_t(p)].y = 2.0f * (smoothed(curves.input, p) - smoothed(curves.output, p));
    if (holdMode == FallingPeak) {
        // Runs in place, so each point's kernel already sees the smoothed points below it.
        for (int32_t p = 5; p <= last; ++p) curves.input[size_t(p)].y = smoothed(curves.input, p);
        for (int32_t p = 5; p <= last; ++p) curves.output[size_t(p)].y = smoothed(curves.output, p);
    }
    return true;
}

void resetSpectra(SpectrumCurves& curves) {
    for (int32_t p = 1; p <= 4 * spectrumWordCapacity; ++p) {
        curves.input[size_t(p)].y = emptyLevel;
        curves.output[size_t(p)].y = emptyLevel;
    }
}

}  // namespace eq
