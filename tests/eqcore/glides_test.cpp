// What a listener hears while eqcore's bands change: tones through the built
// library, their level as the RMS over windows of one period of the tone
// (exactly constant for a steady tone), in dB against the tone's input.
// An edit of frequency, gain or bandwidth is heard within 10 ms (within 1 dB
// of the new steady level) and never dips (0.5 dB below the lower of the old
// and new steady levels, which are the editor's maths); automation every
// block is followed (within 1 dB 20 ms after its end); a steady band is the
// editor's filter, sample for sample.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <string>
#include <vector>

#include "equaliser_bands.h"
#include "formats/band_design.h"
#include "test_signals.h"

namespace {

using testing_support::BandSetting;
using testing_support::bandPin;
namespace eqpins = eqcore::pins;
constexpr double pi = 3.141592653589793;
constexpr float rate = 48000.0f;
constexpr int32_t blockSize = 256;

std::vector<float> tone(double hertz, size_t length, double amplitude = 0.25) {
    std::vector<float> samples(length);
    for (size_t i = 0; i < length; ++i) samples[i] = float(amplitude * std::sin(2.0 * pi * hertz * double(i) / rate));
    return samples;
}

// The level of the editor's design of a band at `hertz`, dB (its order
// times one stage's), from H(z) evaluated directly: the expanded |H|^2 loses
// its digits for narrow bands far below the rate.
double drawnLevel(const BandSetting& s, double hertz, int32_t sampling) {
    const double designRate = double(rate) * (sampling == 1 ? 4.0 : 1.0);
    const auto terms = band_design::termsFor(s.type, designRate, s.frequency, s.bandwidth, s.gain);
    const auto f = band_design::normalised(band_design::rawBiquad(band_design::FilterType(s.type), terms));
    const std::complex<double> z1 = std::polar(1.0, -2.0 * pi * hertz / designRate), z2 = z1 * z1;
    const std::complex<double> h = (f.b0 + f.b1 * z1 + f.b2 * z2) / (1.0 + f.a1 * z1 + f.a2 * z2);
    return double(s.order) * 20.0 * std::log10(std::abs(h));
}

// Runs `in` through a fresh eqcore with band 1 set to `before`; `edit(block,
// events)` may add values to each block.
std::vector<float> play(const std::vector<float>& in, const BandSetting& before, int32_t sampling,
                        const std::function<void(size_t, host::EventList&)>& edit) {
    auto eq = testing_support::openEqcore(rate, blockSize);
    host::EventList events;
    events.value(0, eqpins::sampling, sampling);
    testing_support::setBand(events, 0, before);
    std::vector<float> out(in.size() / blockSize * blockSize);
    for (size_t b = 0; (b + 1) * blockSize <= in.size(); ++b) {
        edit(b, events);
        const size_t at = b * blockSize;
        std::copy_n(in.begin() + ptrdiff_t(at), blockSize, eq->audioBuffer(eqpins::leftIn).begin());
        std::copy_n(in.begin() + ptrdiff_t(at), blockSize, eq->audioBuffer(eqpins::rightIn).begin());
        eq->processBlock(blockSize, events);
        events.clear();
        std::copy_n(eq->audioBuffer(eqpins::leftOut).begin(), blockSize, out.begin() + ptrdiff_t(at));
    }
    return out;
}

// The level of `out` (a tone of `amplitude` at `hertz` through eqcore) over
// the period that starts at sample `from`, dB.
double levelFrom(const std::vector<float>& out, size_t from, double hertz, double amplitude = 0.25) {
    const auto period = size_t(std::lround(double(rate) / hertz));
    double power = 0.0;
    for (size_t i = from; i < from + period; ++i) power += double(out[i]) * out[i];
    return 10.0 * std::log10(2.0 * power / double(period) / (amplitude * amplitude));
}

struct Edit {
    const char* what;
    BandSetting before, after;
    double toneHertz;
};

TEST(EqcoreGlides, EditsAreHeardAtOnceWithoutDips) {
    constexpr size_t changeBlock = 750;  // 4 s in: the narrowest bands have settled
    const Edit edits[] = {
        {"PEAK 60 Hz 0.25 oct, +12 -> +11 dB", {4, 60.0f, 0.25f, 12.0f}, {4, 60.0f, 0.25f, 11.0f}, 60.0},
        {"PEAK 60 Hz 1 oct, +12 -> +11 dB", {4, 60.0f, 1.0f, 12.0f}, {4, 60.0f, 1.0f, 11.0f}, 60.0},
        {"PEAK 60 Hz 0.25 oct, 0 -> +12 dB", {4, 60.0f, 0.25f, 0.0f}, {4, 60.0f, 0.25f, 12.0f}, 60.0},
        {"PEAK 20 Hz 0.1 oct, +12 -> -12 dB", {4, 20.0f, 0.1f, 12.0f}, {4, 20.0f, 0.1f, -12.0f}, 20.0},
        {"PEAK 20 Hz 0.1 oct, +12 dB, 0.1 -> 0.5 oct", {4, 20.0f, 0.1f, 12.0f}, {4, 20.0f, 0.5f, 12.0f}, 20.0},
        {"PEAK 60 Hz, 0.25 -> 2 oct at +12 dB", {4, 60.0f, 0.25f, 12.0f}, {4, 60.0f, 2.0f, 12.0f}, 60.0},
        {"PEAK 200 Hz 1 oct +12 dB, 200 -> 250 Hz", {4, 200.0f, 1.0f, 12.0f}, {4, 250.0f, 1.0f, 12.0f}, 200.0},
        {"HIGH PASS order 3, 30 -> 32 Hz", {1, 30.0f, 1.0f, 0.0f, 3}, {1, 32.0f, 1.0f, 0.0f, 3}, 45.0},
        {"LOW SHELF 100 Hz, +6 -> -6 dB", {5, 100.0f, 1.5f, 6.0f}, {5, 100.0f, 1.5f, -6.0f}, 60.0},
    };
    for (const int32_t sampling : {0, 1})
        for (const Edit& e : edits) {
            SCOPED_TRACE(std::string(e.what) + (sampling == 1 ? " at 4x" : " at 1x"));
            const size_t change = changeBlock * blockSize;
            const auto in = tone(e.toneHertz, change + size_t(rate));
            const BandSetting after = e.after;
            const auto out = play(in, e.before, sampling, [&](size_t b, host::EventList& events) {
                if (b == changeBlock) testing_support::setBand(events, 0, after);
            });
            const double before = drawnLevel(e.before, e.toneHertz, sampling);
            const double now = drawnLevel(e.after, e.toneHertz, sampling);
            const auto period = size_t(std::lround(double(rate) / e.toneHertz));
            EXPECT_NEAR(levelFrom(out, change - period, e.toneHertz), before, 0.05);
            EXPECT_NEAR(levelFrom(out, out.size() - period, e.toneHertz), now, 0.05);
            // At 4x the change reaches the output 74 samples later.
            const size_t heard = change + (sampling == 1 ? 74 : 0);
            double lowest = 1e9;
            for (size_t at = heard; at + period <= out.size(); at += 48) lowest = std::min(lowest, levelFrom(out, at, e.toneHertz));
            EXPECT_GE(lowest, std::min(before, now) - 0.5);
            EXPECT_NEAR(levelFrom(out, heard + size_t(0.010 * rate), e.toneHertz), now, 1.0);
        }
}

// Gain automated in every block from 0 to +12 dB over one second.
TEST(EqcoreGlides, AutomationIsFollowed) {
    struct Case {
        const char* what;
        float hertz, bandwidth;
    };
    const Case cases[] = {{"60 Hz, 0.25 oct", 60.0f, 0.25f}, {"60 Hz, 1 oct", 60.0f, 1.0f}, {"200 Hz, 0.25 oct", 200.0f, 0.25f}};
    constexpr size_t first = 200, blocks = size_t(48000 / blockSize);  // 1 s of blocks from 1.07 s on
    for (const int32_t sampling : {0, 1})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (sampling == 1 ? " at 4x" : " at 1x"));
            const auto in = tone(c.hertz, (first + blocks) * blockSize + size_t(rate) / 2);
            const auto out = play(in, {4, c.hertz, c.bandwidth, 0.0f}, sampling, [&](size_t b, host::EventList& events) {
                if (b > first && b <= first + blocks)
                    events.value(0, bandPin(0, eqpins::gain), float(12.0 * double(b - first) / double(blocks)));
            });
            const size_t last = (first + blocks) * blockSize + (sampling == 1 ? 74 : 0);
            EXPECT_NEAR(levelFrom(out, last + size_t(0.020 * rate), c.hertz), 12.0, 1.0);
        }
}

// A band that has settled plays the editor's filter: the output against the
// cookbook biquad run in double precision over the same input (transposed
// direct form II, `order` times), the difference at most -110 dB against
// the output's RMS.
TEST(EqcoreGlides, SteadyBandsAreTheEditorsFilter) {
    const std::vector<float> in = testing_support::noise(48000, 11);
    const BandSetting settings[] = {
        {4, 20.0f, 0.1f, 30.0f},     {4, 1000.0f, 1.0f, -12.0f},    {1, 20.0f, 3.0f, 0.0f, 3},
        {0, 18000.0f, 0.1f, 0.0f, 2}, {3, 3000.0f, 5.0f, 0.0f},     {5, 80.0f, 1.5f, 12.0f},
        {6, 12000.0f, 1.5f, -18.0f},  {2, 700.0f, 0.1f, 0.0f},      {4, 20000.0f, 1.0f, 6.0f},
    };
    for (const BandSetting& s : settings) {
        SCOPED_TRACE(std::to_string(s.type) + " at " + std::to_string(s.frequency) + " Hz");
        const auto [out, unused] = testing_support::equalise({s}, 0, in, in, rate, 0, blockSize);
        const auto terms = band_design::termsFor(s.type, rate, s.frequency, s.bandwidth, s.gain);
        const auto f = band_design::normalised(band_design::rawBiquad(band_design::FilterType(s.type), terms));
        std::vector<double> expected(in.begin(), in.end());
        for (int32_t stage = 0; stage < s.order; ++stage) {
            double s0 = 0.0, s1 = 0.0;
            for (double& v : expected) {
                const double y = f.b0 * v + s0;
                s0 = f.b1 * v - f.a1 * y + s1;
                s1 = f.b2 * v - f.a2 * y;
                v = y;
            }
        }
        double error = 0.0, power = 0.0;
        for (size_t i = 0; i < in.size(); ++i) {
            error += (double(out[i]) - expected[i]) * (double(out[i]) - expected[i]);
            power += expected[i] * expected[i];
        }
        EXPECT_LT(10.0 * std::log10(error / power), -110.0);
    }
}

}  // namespace
