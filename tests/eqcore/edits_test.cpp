// eqcore while it is edited and fed badly: a band that jumps far changes without
// clicks, bands switched or reshaped fade, hostile pin values act as the
// nearest sane ones, broken audio does not stick, tails end in exact zeros,
// and nothing allocates once it runs.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "allocation_counter.h"
#include "equaliser_bands.h"
#include "test_signals.h"
#include "transfer.h"

namespace {

using testing_support::BandSetting;
using testing_support::bandPin;
namespace eqpins = eqcore::pins;
constexpr float rate = 48000.0f;
constexpr int32_t blockSize = 256;
constexpr double pi = 3.141592653589793;

std::vector<float> sine(double hertz, double amplitude, size_t length) {
    std::vector<float> samples(length);
    for (size_t i = 0; i < length; ++i) samples[i] = float(amplitude * std::sin(2.0 * pi * hertz * double(i) / rate));
    return samples;
}

using testing_support::noise;

// Runs `in` (both channels) through a fresh eqcore: `setup` before the first
// sample, `change` in the block that starts at sample `at`.
std::vector<float> runWithChange(const std::vector<float>& in, const std::vector<BandSetting>& setup,
                                 const std::function<void(host::EventList&)>& change, size_t at,
                                 int32_t sampling = 0) {
    auto eq = testing_support::openEqcore(rate, blockSize);
    host::EventList events;
    events.value(0, eqpins::sampling, sampling);
    for (size_t b = 0; b < setup.size(); ++b) testing_support::setBand(events, int32_t(b), setup[b]);
    std::vector<float> out(in.size());
    for (size_t start = 0; start < in.size(); start += blockSize) {
        if (start == at) change(events);
        std::copy_n(in.begin() + ptrdiff_t(start), blockSize, eq->audioBuffer(eqpins::leftIn).begin());
        std::copy_n(in.begin() + ptrdiff_t(start), blockSize, eq->audioBuffer(eqpins::rightIn).begin());
        eq->processBlock(blockSize, events);
        events.clear();
        std::copy_n(eq->audioBuffer(eqpins::leftOut).begin(), blockSize, out.begin() + ptrdiff_t(start));
    }
    return out;
}

// The measure: the 8192 output samples centred on the block of the change,
// under a Blackman-Harris window; the power of every bin above 5 kHz summed,
// against the power of the sine's bins (440 Hz +- 6 bins).
TEST(EqcoreEdits, AJumpingPeakChangesWithoutClicks) {
    constexpr size_t at = 256 * 200, half = 4096;
    const auto in = sine(440.0, 0.5, at + 256 * 100);
    for (const int32_t sampling : {0, 1}) {
        SCOPED_TRACE(sampling == 1 ? "4x" : "1x");
        const auto out = runWithChange(
            in, {{4, 100.0f, 1.0f, -30.0f}},
            [](host::EventList& events) {
                events.value(0, bandPin(0, eqpins::gain), 30.0f).value(0, bandPin(0, eqpins::frequency), 10000.0f);
            },
            at, sampling);
        const std::vector<float> settling(out.begin() + ptrdiff_t(at - half), out.begin() + ptrdiff_t(at + half));
        const auto power = testing_support::windowedPower(settling);
        const double binHertz = rate / double(settling.size());
        double sinePower = 0.0, artefacts = 0.0;
        for (size_t k = 0; k < power.size(); ++k) {
            const double hertz = double(k) * binHertz;
            if (std::abs(hertz - 440.0) <= 6.0 * binHertz) sinePower += power[k];
            if (hertz > 5000.0) artefacts += power[k];
        }
        const double below = 10.0 * std::log10(artefacts / sinePower);
        EXPECT_LT(below, -90.0);
        RecordProperty(sampling == 1 ? "artefacts4x" : "artefacts1x", std::to_string(below));
        // And it got there: +30 dB at 10 kHz leaves 440 Hz almost untouched.
        const std::vector<float> settled(out.end() - 4800, out.end());
        double peak = 0.0;
        for (float s : settled) peak = std::max(peak, double(std::abs(s)));
        EXPECT_NEAR(peak, 0.5, 0.02);
    }
}

// Switching a band, or changing its type or order, fades: no step between
// samples larger than the steepest step of the steady output before or after
// the change (plus 10 %), where a hard switch would jump by several times
// that.
TEST(EqcoreEdits, SwitchesAndShapeChangesFade) {
    constexpr size_t at = 256 * 40;
    const auto in = sine(1000.0, 0.5, at + 256 * 40);
    const BandSetting cut{1, 4000.0f, 1.0f, 0.0f, 3};
    struct Case {
        const char* what;
        BandSetting before, after;
    };
    const Case cases[] = {
        {"switched on", {1, 4000.0f, 1.0f, 0.0f, 3, 3, 0}, cut},
        {"switched off", cut, {1, 4000.0f, 1.0f, 0.0f, 3, 3, 0}},
        {"type changed", cut, {0, 4000.0f, 1.0f, 0.0f, 3}},
        {"order changed", {1, 1500.0f, 1.0f, 0.0f, 1}, {1, 1500.0f, 1.0f, 0.0f, 3}},
        {"a deep cut jumping away", {3, 1000.0f, 0.1f, 0.0f, 3}, {3, 8000.0f, 0.1f, 0.0f, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const BandSetting after = c.after;
        const auto out = runWithChange(
            in, {c.before}, [&](host::EventList& events) { testing_support::setBand(events, 0, after); }, at);
        const auto steepestStep = [&](size_t from, size_t to) {
            double most = 0.0;
            for (size_t i = from; i < to; ++i) most = std::max(most, double(std::abs(out[i] - out[i - 1])));
            return most;
        };
        const double steady = std::max(steepestStep(at - 2048, at), steepestStep(out.size() - 2048, out.size()));
        EXPECT_LT(steepestStep(at, out.size()), 1.1 * steady);
    }
}

// Each hostile value plays exactly as the sane value named beside it.
TEST(EqcoreEdits, HostileValuesActAsTheNearestSaneOnes) {
    const auto in = noise(256 * 20, 9);
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        eqpins::BandPin pin;
        float hostile, sane;  // float pins; int pins below
        int32_t hostileInt, saneInt;
    };
    const Case cases[] = {
        {"frequency NaN: band 1's default", eqpins::frequency, nan, 40.0f, 0, 0},
        {"frequency infinite", eqpins::frequency, inf, 20000.0f, 0, 0},
        {"frequency minus infinite", eqpins::frequency, -inf, 20.0f, 0, 0},
        {"frequency 0", eqpins::frequency, 0.0f, 20.0f, 0, 0},
        {"bandwidth huge", eqpins::bandwidth, 1e30f, 3.0f, 0, 0},
        {"bandwidth negative", eqpins::bandwidth, -2.0f, 0.1f, 0, 0},
        {"bandwidth NaN: band 1's default", eqpins::bandwidth, nan, 2.0f, 0, 0},
        {"gain infinite", eqpins::gain, inf, 30.0f, 0, 0},
        {"gain -1e9", eqpins::gain, -1e9f, -30.0f, 0, 0},
        {"type 99", eqpins::type, 0, 0, 99, 6},
        {"type -5", eqpins::type, 0, 0, -5, 0},
        {"order 7", eqpins::order, 0, 0, 7, 3},
        {"order 0", eqpins::order, 0, 0, 0, 1},
        {"routing 9", eqpins::routing, 0, 0, 9, 3},
    };
    const auto play = [&](eqpins::BandPin pin, bool isFloat, float f, int32_t i) {
        host::EventList events;
        events.value(0, eqpins::stereoMode, 1);
        testing_support::setBand(events, 0, {4, 2000.0f, 1.0f, 6.0f, 2, 1});
        if (isFloat)
            events.value(0, bandPin(0, pin), f);
        else
            events.value(0, bandPin(0, pin), i);
        auto eq = testing_support::openEqcore(rate, blockSize);
        return testing_support::runThrough(*eq, events, in, in, blockSize);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool isFloat = c.pin <= eqpins::gain;
        const auto hostile = play(c.pin, isFloat, c.hostile, c.hostileInt);
        const auto sane = play(c.pin, isFloat, c.sane, c.saneInt);
        EXPECT_EQ(hostile.first, sane.first);
        EXPECT_EQ(hostile.second, sane.second);
        for (float s : hostile.first) ASSERT_TRUE(std::isfinite(s));
    }
}

// Rates no host should give: one that is not a positive number passes the
// audio untouched; any other runs bands that stay finite.
TEST(EqcoreEdits, AnySampleRateIsSafe) {
    const auto in = noise(256 * 8, 2);
    const float inf = std::numeric_limits<float>::infinity();
    for (const float hostRate : {0.0f, -48000.0f, std::numeric_limits<float>::quiet_NaN(), inf, 1.0f, 8000.0f, 1e9f}) {
        SCOPED_TRACE(hostRate);
        for (const int32_t sampling : {0, 1}) {
            const auto [left, right] = testing_support::equalise(
                {{4, 3000.0f, 1.0f, 12.0f, 3}, {1, 20000.0f, 0.1f, 0.0f, 2}}, 2, in, in, hostRate, sampling);
            for (float s : left) ASSERT_TRUE(std::isfinite(s));
            if (!(hostRate > 0.0f && hostRate < inf) && sampling == 0) {
                EXPECT_EQ(left, in);
            }
        }
    }
}

// A NaN or infinite sample ruins at most the block it arrives in; audio at
// rest decays to exact zeros (no denormal tail).
TEST(EqcoreEdits, BrokenAudioDoesNotStickAndTailsEndInZeros) {
    for (const int32_t sampling : {0, 1})
        for (const float broken : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
            SCOPED_TRACE(std::to_string(sampling) + " " + std::to_string(broken));
            std::vector<float> in = noise(256 * 400, 5);
            in[256 * 10 + 17] = broken;
            std::fill(in.begin() + 256 * 20, in.end(), 0.0f);  // then two seconds of silence
            host::EventList events;
            events.value(0, eqpins::sampling, sampling);
            testing_support::setBand(events, 0, {5, 100.0f, 1.5f, 12.0f, 3});
            testing_support::setBand(events, 1, {3, 3000.0f, 0.1f, 0.0f, 2});
            auto eq = testing_support::openEqcore(rate, blockSize);
            const auto [left, right] = testing_support::runThrough(*eq, events, in, in, blockSize);
            // At 4x the oversampler's history holds the sample a little longer.
            const size_t clean = 256 * (sampling == 1 ? 12 : 11);
            for (size_t i = clean; i < left.size(); ++i) ASSERT_TRUE(std::isfinite(left[i])) << i;
            EXPECT_EQ(left.back(), 0.0f);
            EXPECT_EQ(right.back(), 0.0f);
        }
}

TEST(EqcoreEdits, NothingAllocatesOnceActive) {
    auto eq = testing_support::openEqcore(rate, blockSize);
    // The host builds its event lists before the blocks run: every band on,
    // all changed in every block, stereo mode and sampling switched now and
    // then.
    std::vector<host::EventList> blocks(40);
    for (size_t b = 0; b < blocks.size(); ++b) {
        for (int32_t band = 0; band < eqpins::bandCount; ++band)
            testing_support::setBand(blocks[b], band,
                                     {band % 7, 100.0f * float(band + 1) + float(b), 1.0f, float(b % 7), 1 + band % 3,
                                      1 + int32_t(b + size_t(band)) % 3, int32_t(b % 5 != 0)},
                                     band * 7);
        blocks[b].value(100, eqpins::stereoMode, int32_t(b / 10 % 3));
        blocks[b].value(120, eqpins::sampling, int32_t(b / 7 % 2));
        blocks[b].head();
    }
    const auto in = noise(blockSize, 1);
    std::copy(in.begin(), in.end(), eq->audioBuffer(eqpins::leftIn).begin());
    std::copy(in.begin(), in.end(), eq->audioBuffer(eqpins::rightIn).begin());
    eq->processBlock(blockSize, blocks[0]);
    testing_support::AllocationCounter counter;
    for (size_t b = 1; b < blocks.size(); ++b) eq->processBlock(blockSize, blocks[b]);
    EXPECT_EQ(counter.allocations(), 0);
}

}  // namespace
