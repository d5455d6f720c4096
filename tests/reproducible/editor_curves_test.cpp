// The same curves on every build: the EQ editor's model (the library built
// into the editor, with the editor's toolchain and flags) over a table of
// band settings (every type, the edge frequencies, bandwidths and gains, each
// order, both oversampling choices, three sample rates), digested: grid
// frequencies, coefficients, node columns, magnitude and phase curves, the
// totals in both stereo combinations, and the analyser's axis.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <span>
#include <vector>

#include "analyser.h"
#include "eq_model_band.h"
#include "exact_results.h"
#include "response.h"
#include "totals.h"

namespace {

// The pixel width the editor draws into. Only this many points of each total are digested.
constexpr int32_t width = 900;
// Rates are taken in turn with the order, so order 1 always uses 44100, order 2 uses 48000 and
// order 3 uses 96000.
constexpr float rates[] = {44100.0f, 48000.0f, 96000.0f};

struct Setting {
    int32_t type;
    float frequency, bandwidth, gain;
    int32_t order;
    double oversampling;
    float rate;
};

// Each type gets 3 frequencies * 2 bandwidths * 3 gains * 2 oversampling choices = 36 settings.
// The expected total of 252 is therefore seven types. n is the setting's position before it is
// appended; for example, n = 4 gives order 2 at 48000.
std::vector<Setting> settings() {
    std::vector<Setting> all;
    for (int32_t type = eq::LowPass; type <= eq::HighShelf; ++type) {
        const auto& limits = band_design::typeLimits[size_t(type)];
        for (const float frequency : {20.0f, 440.5f, 20000.0f})
            for (const double bandwidth : {limits.bandwidthMin, limits.bandwidthMax})
                for (const float gain : {-30.0f, 0.0f, 30.0f})
                    for (const double oversampling : {1.0, 4.0}) {
                        const auto n = int32_t(all.size());
                        all.push_back({type, frequency, float(bandwidth), gain, 1 + n % 3, oversampling, rates[n % 3]});
                    }
    }
    return all;
}

void computeBand(eq::EqBand& band, const Setting& s, int32_t index) {
    // Fixed so that the node column is the same on every run.
    band.originX = 40.0;
    // Routing cycles 1, 2, 3 with the table index, independently of the band's position in its
    // group.
    testing_support::prepareModelBand(band,
                                      {.type = s.type, .frequency = s.frequency, .bandwidth = s.bandwidth,
                                       .gain = s.gain, .order = s.order, .oversampling = s.oversampling,
                                       .routing = 1 + index % 3},
                                      s.rate, width);
}

void addBand(reproducible::Digest& digest, const eq::EqBand& band) {
    // Every per-point array is digested over pointCount entries only. The order of additions is
    // part of the digest.
    const auto points = size_t(band.pointCount);
    digest.addValues(std::span<const double>(band.gridFrequency.data(), points));
    for (const double c : {band.b0, band.b1, band.b2, band.a1, band.a2, band.A, band.alpha, band.nodeX})
        digest.addValue(c);
    for (size_t j = 0; j < points; ++j) digest.addValue(band.curve[j].y);
    digest.addValues(std::span<const double>(band.phase.data(), points));
}

// total has eq::totalCapacity entries, but only the first width are digested.
void addTotal(reproducible::Digest& digest, const std::array<eq::CurvePoint, eq::totalCapacity>& total) {
    for (int32_t i = 0; i < width; ++i) digest.addValue(total[size_t(i)].y);
}

TEST(SameResults, EditorDrawsTheSameCurves) {
    const std::vector<Setting> table = settings();
    reproducible::Digest digest;
    auto bands = std::make_unique<eq::Bands>();
    auto totals = std::make_unique<eq::TotalCurves>();
    // Settings are taken eq::bandCount at a time. The modulo wraps the last group to the start of
    // the table when 252 is not a multiple of the band count.
    for (size_t first = 0; first < table.size(); first += eq::bandCount) {
        for (size_t k = 0; k < size_t(eq::bandCount); ++k) {
            const size_t index = (first + k) % table.size();
            computeBand((*bands)[k], table[index], int32_t(index));
            addBand(digest, (*bands)[k]);
        }
        for (const int32_t stereoMode : {eq::TrueStereo, eq::SplitStereo}) {
            // Totals are recomputed from the same bands in both stereo modes, and all four curves
            // of each are digested.
            eq::recomputeTotals(*bands, stereoMode, 1, float(width), *totals);
            for (const auto* total : {&totals->magnitudeA, &totals->magnitudeB, &totals->phaseA, &totals->phaseB})
                addTotal(digest, *total);
        }
    }
    auto spectra = std::make_unique<eq::SpectrumCurves>();
    for (const float rate : rates) {
        eq::rebuildAnalyserAxis(*spectra, rate);
        // The axis has spectrumAxisPoints + 1 points, both ends included, and is rebuilt for each
        // rate.
        for (int32_t p = 0; p <= eq::spectrumAxisPoints; ++p) digest.addValue(spectra->input[size_t(p)].x);
    }
    EXPECT_EQ(table.size(), 252u);
    // The message prints the computed digest in hex, so a differing build shows its value.
    EXPECT_EQ(digest.value, 0x759e9699af4b869bu) << "digest 0x" << std::hex << digest.value;
}

}  // namespace
