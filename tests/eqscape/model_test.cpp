// The editor's model on its own: band curves against an independent
// evaluation of the biquad response, the vertex lists, the totals and their
// wrapping, and the analyser's decoding of spectrum blobs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "analyser.h"
#include "eq_model_band.h"
#include "reference.h"
#include "response.h"
#include "totals.h"

namespace {

// The plot width in columns used for every band curve and total in these tests, unless a test asks
// for another.
constexpr int width = 900;
constexpr float rate = 48000.0f;
const float nan = std::numeric_limits<float>::quiet_NaN();
const float inf = std::numeric_limits<float>::infinity();

using BandSpec = testing_support::ModelBand;

// The band is prepared at the fixed 48 kHz rate with n columns.
void prepare(eq::EqBand& band, const BandSpec& s, int n = width) { testing_support::prepareModelBand(band, s, rate, n); }

std::unique_ptr<eq::EqBand> makeBand(const BandSpec& s, int n = width) {
    auto band = std::make_unique<eq::EqBand>();
    prepare(*band, s, n);
    return band;
}

// Columns of a NOTCH spike (the curve there is the spike, not the response).
bool inSpike(const eq::EqBand& band, int j) {
    // Only a notch has a spike.
    if (band.type != eq::Notch) return false;
    // The centre is the band frequency's column, truncated.
    const int centre = int(reference::frequencyColumn(band.frequency, band.plotWidth));
    // The spike covers three columns around the centre, the same three that
    // NotchSpikeIsCutToThePointsThatExist checks for 60, 120, 60.
    return j >= centre - 1 && j <= centre + 1;
}

// How far rounding may move the curve formula's dB value at w: its sums of
// squares cancel where the response is deep, losing about their terms'
// size over the result (relative), 4 rounding steps each.
double conditioningDecibels(const eq::EqBand& b, double w) {
    // The numerator of |H|^2 is b0² + b1² + b2² + 2(b0 + b2)b1 cos w + 2 b0 b2 cos 2w.
    const double c1 = std::cos(w), c2 = std::cos(2 * w);
    // Adding the absolute values of the terms measures how much cancellation the signed sum goes
    // through.
    const double terms = b.b0 * b.b0 + b.b1 * b.b1 + b.b2 * b.b2 + std::fabs(2 * (b.b0 + b.b2) * b.b1 * c1) +
                         std::fabs(2 * b.b0 * b.b2 * c2);
    const double num = b.b0 * b.b0 + b.b1 * b.b1 + b.b2 * b.b2 + 2 * (b.b0 + b.b2) * b.b1 * c1 + 2 * b.b0 * b.b2 * c2;
    // The relative error is 4 rounding steps of about 2.2e-16, scaled by terms / |num|. The factor
    // 10 / ln 10 turns a relative error in a power ratio into dB. For example, terms = 1 and num =
    // 1e-6 give about 4.34 × 8.8e-16 × 1e6 ≈ 3.8e-9 dB.
    return 10.0 / std::log(10.0) * 4.0 * 2.2e-16 * terms / std::fabs(num);
}

// The parameters are the filter type, the order and the oversampling factor.
class BandCurve : public ::testing::TestWithParam<std::tuple<int32_t, int32_t, double>> {};

TEST_P(BandCurve, MatchesTheComplexResponseAtEveryColumn) {
    const auto [type, order, oversampling] = GetParam();
    // One band per parameter set, at 1500 Hz with bandwidth 1.3 and gain 7.5 dB.
    const auto band = makeBand({type, 1500.0f, 1.3f, 7.5f, order, oversampling});
    ASSERT_EQ(band->pointCount, width);
    EXPECT_NEAR(band->nodeX, reference::frequencyColumn(1500.0, width), 1e-4);
    for (int j = 0; j < width; ++j) {
        SCOPED_TRACE(j);
        const double f = reference::columnFrequency(j, width);
        // The grid frequency is the column's frequency times the oversampling. With 4× at a column
        // of 1000 Hz, it holds 4000.
        ASSERT_NEAR(band->gridFrequency[size_t(j)], f * oversampling, f * oversampling * 1e-6);
        ASSERT_EQ(band->curve[size_t(j)].x, float(j));
        // The filter runs at oversampling x the rate; the point's own frequency is evaluated.
        const double w = 2.0 * reference::pi * f / (rate * oversampling);
        const std::complex<double> h = reference::response(*band, w);
        const double magnitude = std::abs(h);
        if (inSpike(*band, j) || magnitude < 1e-4) continue;  // deep in a notch the response is ill-conditioned
        // The curve holds minus the response in dB, multiplied by the order, as the peak test's -6
        // at its node also shows.
        const double expected = -order * 20.0 * std::log10(magnitude);
        // The tolerance is 2e-3 dB, plus a relative 1e-4, plus the rounding that cancellation
        // allows, once for each order.
        ASSERT_NEAR(band->curve[size_t(j)].y, expected,
                    2e-3 + 1e-4 * std::fabs(expected) + order * conditioningDecibels(*band, w));
        // Phase: -arg H in units of pi/2 times the order, equal up to whole turns.
        const double turn = band->phase[size_t(j)] / (order * -2.0 / reference::pi) + std::arg(h);
        // std::remainder folds the difference into [-π, π], so phases that differ by whole turns
        // count as equal.
        ASSERT_NEAR(std::remainder(turn, 2.0 * reference::pi), 0.0, 1e-5);
    }
}

// Types 0 to 6, orders 1 to 3, and oversampling 1 or 4 make 42 combinations.
INSTANTIATE_TEST_SUITE_P(EveryTypeOrderAndOversampling, BandCurve,
                         ::testing::Combine(::testing::Range(0, 7), ::testing::Values(1, 2, 3),
                                            ::testing::Values(1.0, 4.0)));

// The response at the points the filter types are defined by.
TEST(BandCurve, EachTypeHasItsDefiningGainWhereItShould) {
    struct Case {
        int32_t type;
        double hertz;  // where the response is known (0: DC, rate / 2: Nyquist)
        double decibels;
    };
    // Every band here is at 1000 Hz with bandwidth 1 and a gain of 9 dB. Only peaks and shelves
    // are expected to show that gain.
    const float gain = 9.0f;
    for (const Case c : {Case{eq::LowPass, 0.0, 0.0}, Case{eq::HighPass, rate / 2.0, 0.0},
                         Case{eq::BandPass, 1000.0, 0.0}, Case{eq::Peak, 1000.0, gain},
                         Case{eq::LowShelf, 0.0, gain}, Case{eq::LowShelf, rate / 2.0, 0.0},
                         Case{eq::HighShelf, rate / 2.0, gain}, Case{eq::HighShelf, 0.0, 0.0}}) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " at " << c.hertz);
        const auto band = makeBand({c.type, 1000.0f, 1.0f, gain});
        const double w = 2.0 * reference::pi * c.hertz / rate;
        // The response is checked in dB to within 1e-5 at the point that defines each type.
        EXPECT_NEAR(20.0 * std::log10(std::abs(reference::response(*band, w))), c.decibels, 1e-5);
    }
    const auto notch = makeBand({eq::Notch, 1000.0f, 1.0f, 0.0f});
    // A notch's magnitude at its own frequency must be essentially zero.
    EXPECT_NEAR(std::abs(reference::response(*notch, 2.0 * reference::pi * 1000.0 / rate)), 0.0, 1e-6);
}

TEST(BandCurve, PeakShowsMinusItsGainAtTheNodeColumn) {
    // The node frequency is chosen to sit exactly on column 450, so the curve point and the node
    // coincide.
    const double hertz = reference::columnFrequency(450, width);  // on a grid point
    const auto band = makeBand({eq::Peak, float(hertz), 1.0f, 6.0f});
    // A 6 dB peak shows -6 at its node, because the curve stores minus the gain.
    EXPECT_NEAR(band->curve[450].y, -6.0f, 1e-3);
    EXPECT_NEAR(band->nodeX, 450.0, 1e-3);
}

TEST(BandCurve, HigherOrdersMultiplyCurveAndPhase) {
    for (const int32_t type : {eq::LowPass, eq::HighPass}) {
        const auto first = makeBand({type, 800.0f, 0.7f, 0.0f, 1});
        const auto third = makeBand({type, 800.0f, 0.7f, 0.0f, 3});
        for (int j = 0; j < width; ++j) {
            // The third-order curve is three times the first-order one, to a relative 1e-5 plus
            // 1e-6 where the curve is near zero.
            ASSERT_NEAR(third->curve[size_t(j)].y, 3.0f * first->curve[size_t(j)].y,
                        1e-5f * std::fabs(first->curve[size_t(j)].y) + 1e-6f);
            ASSERT_NEAR(third->phase[size_t(j)], 3.0 * first->phase[size_t(j)], 1e-12);
        }
    }
}

TEST(BandCurve, VertexListsFillAndOutlineEverySegment) {
    const auto band = makeBand({eq::Peak, 2000.0f, 1.0f, -4.0f});
    // Each of the 899 segments has two triangles of three points, (x0,0),(x0,y0),(x1,y1) and
    // (x0,0),(x1,y1),(x1,0), which gives 12 floats and 10788 in all.
    ASSERT_EQ(band->fillCount, 12 * (width - 1));
    // The outline has two floats for each segment: 1798.
    ASSERT_EQ(band->outlineCount, 2 * (width - 1));
    for (int j = 0; j + 1 < width; ++j) {
        const float x0 = float(j), y0 = band->curve[size_t(j)].y, x1 = float(j + 1), y1 = band->curve[size_t(j + 1)].y;
        const float expected[12] = {x0, 0, x0, y0, x1, y1, x0, 0, x1, y1, x1, 0};
        for (int i = 0; i < 12; ++i) ASSERT_EQ(band->fillList[size_t(12 * j + i)], expected[i]) << j << " " << i;
        ASSERT_EQ(band->outlineList[size_t(2 * j)], x0);
        // Only each segment's start point is checked in the outline.
        ASSERT_EQ(band->outlineList[size_t(2 * j + 1)], y0);
    }
}

TEST(BandCurve, NotchSpikeIsCutToThePointsThatExist) {
    struct Case {
        float hertz;
        std::vector<int> spike;  // columns holding 60, 120, 60 in turn (-1: outside)
    };
    const int last = width - 1;
    // 19990 Hz falls on the last column, so a spike there loses its right point.
    const int nearTop = int(reference::frequencyColumn(19990.0, width));
    ASSERT_EQ(nearTop, last);
    // The cases are a spike in the middle, one at the top edge, and one whose centre is column 0
    // and so loses its left point.
    for (const Case& c : {Case{1000.0f, {}}, Case{19990.0f, {last - 1, last, -1}},
                          Case{10000.0f / 512.0f * 0.999f, {-1, 0, 1}}}) {
        SCOPED_TRACE(c.hertz);
        auto band = std::make_unique<eq::EqBand>();
        // The point just past the 900 is set as a marker. It must keep -7, which shows the spike
        // never writes beyond the points.
        band->curve[size_t(width)].y = -7.0f;  // beyond the points: must stay
        prepare(*band, {eq::Notch, c.hertz, 1.0f, 0.0f});
        const int centre = int(reference::frequencyColumn(c.hertz, width));
        // An empty list means all three spike columns lie inside the curve.
        const std::vector<int> spike = c.spike.empty() ? std::vector<int>{centre - 1, centre, centre + 1} : c.spike;
        const float values[3] = {60.0f, 120.0f, 60.0f};
        for (int i = 0; i < 3; ++i)
            if (spike[size_t(i)] >= 0) {
                EXPECT_EQ(band->curve[size_t(spike[size_t(i)])].y, values[i]) << i;
            }
        EXPECT_EQ(band->curve[size_t(width)].y, -7.0f);
    }
}

TEST(BandCurve, HostValuesThatBreakTheMathsReachNoIndex) {
    // Curves may turn NaN or infinite; the spike column and the vertex lists
    // stay within the band.
    for (const float hertz : {0.0f, -100.0f, nan, inf, -inf, 1e30f, 1e-30f}) {
        for (const int32_t type : {eq::Notch, eq::Peak}) {
            SCOPED_TRACE(testing::Message() << hertz << " type " << type);
            auto band = std::make_unique<eq::EqBand>();
            band->curve[size_t(width)].y = -7.0f;
            // Every value is broken at once: the frequency, a NaN bandwidth, a gain of 1e30, and
            // the lowest int32 as the order.
            prepare(*band, {type, hertz, nan, 1e30f, std::numeric_limits<int32_t>::min()});
            // The vertex count stays at 12 per segment whatever the maths gives.
            EXPECT_EQ(band->fillCount, 12 * (width - 1));
            EXPECT_EQ(band->curve[size_t(width)].y, -7.0f);
        }
    }
    auto band = makeBand({eq::Peak, 1000.0f, 1.0f, 3.0f});
    const double before = band->b0;
    // No type 99 exists, so computeCoefficients must leave the coefficients as they were.
    band->type = 99;  // outside the types: no formula
    eq::computeCoefficients(*band, rate, 500.0f, 1.0f, 3.0f);
    EXPECT_EQ(band->b0, before);
}

TEST(BandCurve, TheGridIsClampedToTheBandsCapacity) {
    auto band = std::make_unique<eq::EqBand>();
    // 2500 columns clamp to maxPlotColumns, -3 clamps to 0, and 1667 is kept as asked.
    for (const auto& [asked, kept] : {std::pair{2500, eq::maxPlotColumns}, std::pair{-3, 0}, std::pair{1667, 1667}}) {
        eq::buildFrequencyGrid(*band, asked);
        EXPECT_EQ(band->pointCount, kept);
    }
    band->plotWidth = 2500;
    eq::buildFrequencyGrid(*band, 2500);
    band->type = eq::Notch;
    // At 19000 Hz on a 2500-column plot, the notch's column is beyond the maxPlotColumns points
    // that were kept.
    eq::computeCoefficients(*band, rate, 19000.0f, 1.0f, 0.0f);  // its column lies beyond the points
    eq::computeMagnitudeCurve(*band);
    // The fill list still covers only the kept points.
    EXPECT_EQ(band->fillCount, 12 * (eq::maxPlotColumns - 1));
}

TEST(TypeLimits, ClampBandwidthAndFrequencyByType) {
    struct Case {
        int32_t type;
        double bandwidth, frequency;
        double keptBandwidth, keptFrequency;
    };
    // The peak's bandwidth 4.5 drops to 3 and its 5 Hz rises to 20 Hz. The notch keeps 4.5, but
    // 30000 Hz falls to 20000 Hz. Both shelves end at 1.5 whether asked below or above it, and the
    // low-pass's 0.01 rises to 0.1.
    for (const Case c : {Case{eq::Peak, 4.5, 5.0, 3.0, 20.0}, Case{eq::Notch, 4.5, 30000.0, 4.5, 20000.0},
                         Case{eq::LowShelf, 0.2, 100.0, 1.5, 100.0}, Case{eq::HighShelf, 3.0, 100.0, 1.5, 100.0},
                         Case{eq::LowPass, 0.01, 100.0, 0.1, 100.0}}) {
        SCOPED_TRACE(c.type);
        auto band = std::make_unique<eq::EqBand>();
        band->type = c.type;
        band->bandwidth = c.bandwidth;
        band->frequency = c.frequency;
        eq::applyTypeLimits(*band);
        // Labels are taken from the filterTypes table entry for the band's type.
        eq::setTypeLabels(*band);
        EXPECT_EQ(band->bandwidth, c.keptBandwidth);
        EXPECT_EQ(band->frequency, c.keptFrequency);
        EXPECT_EQ(band->longLabel, eq::filterTypes[size_t(c.type)].longLabel);
    }
}

// Totals ---------------------------------------------------------------------

struct TotalsFixture : ::testing::Test {
    // Band k is a peak at 50(k+1)² Hz with gain k - 4.5 dB: 50 Hz at -4.5 dB up to 5000 Hz at +4.5
    // dB for the tenth band.
    TotalsFixture() : bands(std::make_unique<eq::Bands>()), totals(std::make_unique<eq::TotalCurves>()) {
        for (int k = 0; k < eq::bandCount; ++k)
            prepare((*bands)[size_t(k)], {eq::Peak, 50.0f * float(k + 1) * float(k + 1), 0.8f, float(k) - 4.5f});
    }
    eq::EqBand& band(int k) { return (*bands)[size_t(k)]; }
    std::unique_ptr<eq::Bands> bands;
    std::unique_ptr<eq::TotalCurves> totals;
};

TEST_F(TotalsFixture, CombineModeFollowsStereoModeAndRouting) {
    // Split stereo with every band routed to both channels needs one total. Routing any band to
    // one channel needs two, in mid-side as well, while true stereo keeps one.
    EXPECT_EQ(eq::combineModeOf(*bands, eq::SplitStereo), 1);  // all routed to both channels
    band(4).routing = eq::FirstChannel;
    EXPECT_EQ(eq::combineModeOf(*bands, eq::SplitStereo), 2);
    EXPECT_EQ(eq::combineModeOf(*bands, eq::MidSide), 2);
    EXPECT_EQ(eq::combineModeOf(*bands, eq::TrueStereo), 1);
}

TEST_F(TotalsFixture, MagnitudesAreSumsOfTheActiveBandsPerChannel) {
    band(1).routing = eq::FirstChannel;
    band(2).routing = eq::SecondChannel;
    band(3).active = 0;  // muted: in neither total
    // For each band, whether it counts in the single total of true stereo, in the first channel's
    // total, or in the second's.
    const bool all[10] = {1, 1, 1, 0, 1, 1, 1, 1, 1, 1};
    const bool first[10] = {1, 1, 0, 0, 1, 1, 1, 1, 1, 1};
    const bool second[10] = {1, 0, 1, 0, 1, 1, 1, 1, 1, 1};
    for (const int32_t mode : {eq::TrueStereo, eq::SplitStereo}) {
        SCOPED_TRACE(mode);
        eq::recomputeTotals(*bands, mode, 0, float(width), *totals);
        const bool* inA = mode == eq::TrueStereo ? all : first;
        // The last point, width - 1, is not among the points checked.
        for (int j = 0; j < width - 1; ++j) {
            float a = 0.0f, b = 0.0f;
            for (int k = 0; k < eq::bandCount; ++k) {
                if (inA[k]) a += band(k).curve[size_t(j)].y;
                if (second[k]) b += band(k).curve[size_t(j)].y;
            }
            ASSERT_EQ(totals->magnitudeA[size_t(j)].x, float(j));
            ASSERT_NEAR(totals->magnitudeA[size_t(j)].y, a, 1e-4f) << j;
            if (mode == eq::SplitStereo) {
                ASSERT_NEAR(totals->magnitudeB[size_t(j)].y, b, 1e-4f) << j;
            }
        }
        EXPECT_EQ(totals->combineMode, mode == eq::TrueStereo ? 1 : 2);
        // Each total is drawn as two floats for each of the 899 segments.
        EXPECT_EQ(totals->magnitudeCountA, 2 * (width - 1));
        EXPECT_EQ(totals->magnitudeCountB, 2 * (width - 1));
    }
}

TEST_F(TotalsFixture, PhasesWrapIntoPlusMinusOne) {
    // Third order gives phases large enough that their sums leave the range -1 to 1.
    for (int k = 0; k < eq::bandCount; ++k) band(k).order = 3;  // large phases, so that sums leave -1..1
    for (eq::EqBand& b : *bands) eq::computePhaseCurve(b);
    band(5).active = 0;
    eq::computePhaseCurve(band(5));
    // A muted band's phase is zero at every column, so it adds nothing to the total.
    for (int j = 0; j < width; ++j) ASSERT_EQ(band(5).phase[size_t(j)], 0.0);
    eq::recomputeTotals(*bands, eq::TrueStereo, 1, float(width), *totals);
    for (int j = 0; j < width - 1; ++j) {
        double sum = 0.0;
        for (const eq::EqBand& b : *bands) sum += b.phase[size_t(j)];
        const float y = totals->phaseA[size_t(j)].y;
        ASSERT_GE(y, -1.0f);
        ASSERT_LE(y, 1.0f);
        // The total may differ from the raw sum only by whole multiples of 2, the period of the
        // wrap.
        ASSERT_NEAR(std::remainder(double(y) - sum, 2.0), 0.0, 1e-4) << j;
    }
    EXPECT_EQ(totals->phaseCountA, 2 * (width - 1));
}

TEST(PhaseWrap, RepeatedAndOnce) {
    struct Case {
        float value, repeated, once;
    };
    // wrapPhaseRepeated folds any value into [-1, 1]: 3.5 gives -0.5 and 5.5 gives -0.5.
    // wrapPhaseOnce subtracts 2 only once: 3.5 gives 1.5 and 5.5 gives 3.5. The endpoints 1 and -1
    // are kept. At 1e30, subtracting 2 changes nothing, so once keeps 1e30 while repeated gives 0.
    for (const Case c : {Case{0.5f, 0.5f, 0.5f}, Case{1.0f, 1.0f, 1.0f}, Case{-1.0f, -1.0f, -1.0f},
                         Case{3.0f, 1.0f, 1.0f}, Case{3.5f, -0.5f, 1.5f}, Case{-3.5f, 0.5f, -1.5f},
                         Case{5.5f, -0.5f, 3.5f}, Case{1e30f, 0.0f, 1e30f}}) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(eq::wrapPhaseRepeated(c.value), c.repeated);
        EXPECT_EQ(eq::wrapPhaseOnce(c.value), c.once);
    }
    // Infinity yields NaN rather than a value in range.
    EXPECT_TRUE(std::isnan(eq::wrapPhaseRepeated(inf)));  // ends, with no finite answer
    EXPECT_TRUE(std::isnan(eq::wrapPhaseRepeated(nan)));
}

TEST_F(TotalsFixture, AViewWiderThanTheCurvesSumsOnlyThePointsTheyHave) {
    eq::recomputeTotals(*bands, eq::TrueStereo, 1, 5000.0f, *totals);
    // Past the 900 points the bands have, the magnitude is 0. The x coordinates are still laid for
    // every column up to 5000.
    for (int j = width; j < 5000; ++j) {
        ASSERT_EQ(totals->magnitudeA[size_t(j)].y, 0.0f) << j;
        ASSERT_EQ(totals->phaseA[size_t(j)].x, float(j));
    }
    // A NaN, a negative or a huge width only has to return.
    for (const float bad : {nan, -5.0f, 1e9f}) eq::recomputeTotals(*bands, eq::SplitStereo, 1, bad, *totals);
}

// Analyser -------------------------------------------------------------------

std::vector<uint8_t> blob(int32_t channel, const std::vector<uint8_t>& levels, int32_t words = 512,
                          int32_t magic = spectrum_blob::magic) {
    // The blob is a 12-byte header of three int32 values in host byte order (magic, channel, word
    // count), followed by the level bytes.
    std::vector<uint8_t> bytes(12 + levels.size());
    const int32_t header[3] = {magic, channel, words};
    std::memcpy(bytes.data(), header, 12);
    std::copy(levels.begin(), levels.end(), bytes.begin() + 12);
    return bytes;
}

// 2048 level bytes fill the default 512 words of four bytes each.
std::vector<uint8_t> levels(uint8_t fill) { return std::vector<uint8_t>(2048, fill); }

struct Analyser : ::testing::Test {
    // Each test starts with the axis built for 44100 Hz.
    Analyser() : curves(std::make_unique<eq::SpectrumCurves>()) { eq::rebuildAnalyserAxis(*curves, 44100.0f); }
    bool apply(const std::vector<uint8_t>& bytes, int32_t hold) {
        return eq::applySpectrumBlob(*curves, bytes.data(), int32_t(bytes.size()), hold);
    }
    std::unique_ptr<eq::SpectrumCurves> curves;
};

TEST_F(Analyser, AxisPlacesEachBinAtItsFrequency) {
    EXPECT_EQ(curves->input[0].x, 0.0f);
    EXPECT_EQ(curves->input[0].y, -120.0f);
    for (int n = 1; n <= 2046; ++n) {
        // Point n sits at ((n + 1) × 44100) / 4096 Hz, divided as integers. For n = 1 that is
        // 88200 / 4096 = 21 Hz.
        const double hertz = double(((n + 1) * 44100) / 4096);
        ASSERT_NEAR(curves->input[size_t(n)].x, reference::frequencyColumn(hertz, 900), 1e-3) << n;
        // Before any blob arrives, the output points start at -200 and the difference at 0.
        ASSERT_EQ(curves->output[size_t(n)].y, -200.0f);
        ASSERT_EQ(curves->difference[size_t(n)].y, 0.0f);
    }
}

TEST_F(Analyser, AHigherRateMovesThePointsRightAndKeepsTheirLevels) {
    apply(blob(0, levels(40)), eq::LiveSpectrum);
    const auto before = std::make_unique<eq::SpectrumCurves>(*curves);
    eq::rebuildAnalyserAxis(*curves, 96000.0f);
    for (int n = 1; n <= 2046; ++n) ASSERT_GT(curves->input[size_t(n)].x, before->input[size_t(n)].x) << n;
    // A NaN, an infinite, a negative or an enormous rate only has to return.
    for (const float bad : {nan, inf, -44100.0f, 3e9f}) eq::rebuildAnalyserAxis(*curves, bad);
}

TEST_F(Analyser, LevelBytesReadAsQuarterDecibelsBelowZero) {
    auto bytes = levels(0);
    // Point p holds byte p - 1, so byte 5 is point 6 and byte 6 is point 7.
    bytes[5] = 255;
    bytes[6] = 1;
    ASSERT_TRUE(apply(blob(0, bytes), eq::LiveSpectrum));
    EXPECT_EQ(curves->input[1].y, 0.0f);
    EXPECT_EQ(curves->input[0].y, 0.0f);  // point 0 follows point 1
    EXPECT_EQ(curves->drawCount, 7792);
    // Points 6 and 7 lie in the smoothing range of the falling-peak mode only.
    EXPECT_EQ(curves->input[6].y, -63.75f);
    EXPECT_EQ(curves->input[7].y, -0.25f);
}

TEST_F(Analyser, HoldModesOnPointsOutsideTheSmoothing) {
    // Points 1..4 are never smoothed; a peak of 0 dB, then silence (-60).
    struct Case {
        int32_t hold;
        float inputAfter[3];  // input point 1 after the 1st, 2nd, 3rd silent blob
        float output;         // output point 1 after the silent output blob
    };
    // Level 240 reads as -60 dB. In falling-peak mode the held 0 dB falls by 2 with each blob,
    // while peak hold keeps 0. The output shows -60 in falling-peak mode and 0 in peak hold.
    for (const Case c : {Case{eq::LiveSpectrum, {-60, -60, -60}, -60}, Case{eq::FallingPeak, {-2, -4, -6}, -60},
                         Case{eq::PeakHold, {0, 0, 0}, 0}}) {
        SCOPED_TRACE(c.hold);
        // The axis is rebuilt for each case, so no case inherits the held levels of the one before
        // it.
        eq::rebuildAnalyserAxis(*curves, 44100.0f);
        apply(blob(0, levels(0)), c.hold);
        apply(blob(1, levels(0)), c.hold);
        for (int i = 0; i < 3; ++i) {
            apply(blob(0, levels(240)), c.hold);
            EXPECT_EQ(curves->input[1].y, c.inputAfter[i]) << i;
        }
        apply(blob(1, levels(240)), c.hold);
        EXPECT_EQ(curves->output[1].y, c.output);
        // The difference point is the input minus the output, times 2.
        EXPECT_EQ(curves->difference[1].y, (curves->input[1].y - curves->output[1].y) * 2.0f);
    }
}

TEST_F(Analyser, DifferenceIsSmoothedAndFallingPeakSmoothsInPlace) {
    std::vector<uint8_t> in(2048), out(2048);
    // The levels are patterned and unequal, so smoothing visibly changes the values.
    for (size_t i = 0; i < 2048; ++i) in[i] = uint8_t(i * 7 % 251), out[i] = uint8_t(i * 13 % 241);
    apply(blob(0, in), eq::LiveSpectrum);
    apply(blob(1, out), eq::LiveSpectrum);
    // A 1-2-3-2-1 kernel divided by 9.
    const auto kernel = [](const std::array<eq::CurvePoint, eq::spectrumCapacity>& c, int p) {
        return (c[size_t(p - 2)].y + 2 * c[size_t(p - 1)].y + 3 * c[size_t(p)].y + 2 * c[size_t(p + 1)].y +
                c[size_t(p + 2)].y) * 0.11111111f;
    };
    // 4 × (512 - 5) + 4 = 2032, the last smoothed point. Points 5 to 2032 are smoothed.
    const int last = 4 * (512 - 5) + 4;
    for (int p = 5; p <= last; ++p)
        ASSERT_FLOAT_EQ(curves->difference[size_t(p)].y, 2 * (kernel(curves->input, p) - kernel(curves->output, p))) << p;
    // Point 2033, past the smoothing, is the plain difference times 2.
    EXPECT_EQ(curves->difference[size_t(last + 1)].y, (curves->input[size_t(last + 1)].y - curves->output[size_t(last + 1)].y) * 2);

    const auto live = std::make_unique<eq::SpectrumCurves>(*curves);
    apply(blob(0, in), eq::FallingPeak);  // held values above the live ones fall by 2 first
    auto expected = std::make_unique<eq::SpectrumCurves>(*live);
    for (int p = 1; p <= 2048; ++p)
        expected->input[size_t(p)].y = std::max(float(in[size_t(p - 1)]) * -0.25f, live->input[size_t(p)].y - 2.0f);
    // The expected points are smoothed in order and in place. Each point's two left neighbours are
    // therefore already smoothed when the kernel reads them.
    for (int p = 5; p <= last; ++p) expected->input[size_t(p)].y = kernel(expected->input, p);
    for (int p = 1; p <= 2048; ++p) ASSERT_FLOAT_EQ(curves->input[size_t(p)].y, expected->input[size_t(p)].y) << p;
}

TEST_F(Analyser, OtherChannelsChangeNoCurveButReSmoothTheDifference) {
    apply(blob(0, levels(20)), eq::LiveSpectrum);
    apply(blob(1, levels(60)), eq::LiveSpectrum);
    auto before = std::make_unique<eq::SpectrumCurves>(*curves);
    curves->difference[100].y = 99.0f;
    // A channel-2 blob is accepted but leaves the input and output curves unchanged.
    ASSERT_TRUE(apply(blob(2, levels(0)), eq::LiveSpectrum));
    for (int p = 1; p < 2100; ++p) {
        ASSERT_EQ(curves->input[size_t(p)].y, before->input[size_t(p)].y) << p;
        ASSERT_EQ(curves->output[size_t(p)].y, before->output[size_t(p)].y) << p;
    }
    // The difference is recomputed from those curves, so the planted 99 is replaced by its earlier
    // value.
    EXPECT_EQ(curves->difference[100].y, before->difference[100].y);
}

TEST_F(Analyser, MalformedBlobsAreNeverReadOrWrittenPastTheirEnd) {
    // Each blob lives in a vector of exactly its size, so a read past it is caught.
    EXPECT_FALSE(apply({}, 0));
    const auto header = blob(0, {});
    // Any blob shorter than its 12-byte header is refused.
    for (size_t size = 1; size < 12; ++size)
        EXPECT_FALSE(apply(std::vector<uint8_t>(header.begin(), header.begin() + long(size)), 0)) << size;
    // A blob whose magic differs is refused.
    EXPECT_FALSE(apply(blob(0, levels(0), 512, 329545), 0));

    // The header claims 512 words, the blob carries 25 and a half.
    ASSERT_TRUE(apply(blob(0, std::vector<uint8_t>(102, 8)), eq::LiveSpectrum));
    // 102 bytes hold 25 whole words (100 bytes), which cover points 1 to 100. Byte 8 reads as -2
    // dB.
    EXPECT_EQ(curves->input[100].y, -2.0f);
    EXPECT_EQ(curves->input[101].y, -200.0f);  // not carried: untouched
    // More words than the curves take, and counts below zero.
    auto big = blob(0, std::vector<uint8_t>(4 * 4000, 4), 4000);
    ASSERT_TRUE(apply(big, eq::LiveSpectrum));
    EXPECT_EQ(curves->input[2048].y, -1.0f);
    EXPECT_EQ(curves->input[2049].y, 0.0f);  // beyond the level points: never written
    ASSERT_TRUE(apply(blob(0, levels(100), -7), eq::FallingPeak));
    // With a word count of -7 nothing is written, even though the blob is accepted. Point 1 keeps
    // the -1 from the blob before, where falling peak over a level of 100 would have given -3.
    EXPECT_EQ(curves->input[1].y, -1.0f);
}

TEST_F(Analyser, ResetEmptiesInputAndOutputOnly) {
    apply(blob(0, levels(8)), 0);
    apply(blob(1, levels(80)), 0);
    // The difference is recorded before the reset, to show the reset leaves it alone.
    const float difference = curves->difference[300].y;
    eq::resetSpectra(*curves);
    for (int p = 1; p <= 2048; ++p) {
        // The reset returns the input and output to -200, the same value they start from.
        ASSERT_EQ(curves->input[size_t(p)].y, -200.0f);
        ASSERT_EQ(curves->output[size_t(p)].y, -200.0f);
    }
    EXPECT_EQ(curves->difference[300].y, difference);
}

}  // namespace
