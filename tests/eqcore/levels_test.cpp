// eqcore at the edges of its ranges: bands at or above 0.49 of the running
// rate act as the analogue band would below half the rate; SAMPLING 4x is
// flat to 20 kHz and delays by whole samples; the output gain and the bypass;
// every setting within the ranges gives finite samples for full-scale noise;
// and activating again plays as a new instance.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "equaliser_bands.h"
#include "formats/band_design.h"
#include "host/values.h"
#include "test_signals.h"

namespace {

using testing_support::BandSetting;
using testing_support::bandPin;
namespace eqpins = eqcore::pins;
constexpr double pi = 3.141592653589793;

// The impulse response of a fresh eqcore with `bands` (the first `length`
// samples), at `rate`.
std::vector<float> impulseResponse(const std::vector<BandSetting>& bands, float rate, int32_t sampling,
                                   size_t length = 4096) {
    std::vector<float> in(length, 0.0f);
    in[0] = 1.0f;
    return testing_support::equalise(bands, 0, in, in, rate, sampling, 512).first;
}

// |H| in dB at `hertz` of an impulse response, by direct summation.
double levelOf(const std::vector<float>& response, double hertz, float rate) {
    std::complex<double> sum;
    for (size_t n = 0; n < response.size(); ++n) sum += double(response[n]) * std::polar(1.0, -2.0 * pi * hertz * double(n) / rate);
    return 20.0 * std::log10(std::abs(sum));
}

// A band at or above 0.49 of the rate, up to 0.45 of the rate (where its
// lower part is heard): within 1.6 dB of the analogue band's level (a
// first-order fit of it: the shelves' overshoot is what it misses most),
// within 0.3 dB at the bottom: nothing broadband.
TEST(EqcoreLevels, BandsNearHalfTheRateActAsTheAnalogueBand) {
    struct Case {
        const char* what;
        float rate;
        BandSetting band;
    };
    const Case cases[] = {
        {"PEAK +12 dB 1 oct at 16 kHz, 32 kHz", 32000.0f, {4, 16000.0f, 1.0f, 12.0f}},
        {"PEAK +12 dB 1 oct at 12 kHz, 22.05 kHz", 22050.0f, {4, 12000.0f, 1.0f, 12.0f}},
        {"PEAK +12 dB 1 oct at 6 kHz, 11.025 kHz", 11025.0f, {4, 6000.0f, 1.0f, 12.0f}},
        {"PEAK -18 dB 0.5 oct at 20 kHz, 32 kHz", 32000.0f, {4, 20000.0f, 0.5f, -18.0f}},
        {"PEAK +12 dB 2 oct at 4 kHz, 8 kHz", 8000.0f, {4, 4000.0f, 2.0f, 12.0f}},
        {"LOW PASS at 20 kHz, 32 kHz", 32000.0f, {0, 20000.0f, 1.0f, 0.0f, 2}},
        {"LOW PASS at 5 kHz, 8 kHz", 8000.0f, {0, 5000.0f, 2.0f, 0.0f}},
        {"HIGH SHELF -12 dB at 18 kHz, 22.05 kHz", 22050.0f, {6, 18000.0f, 1.5f, -12.0f}},
        {"LOW SHELF +6 dB at 12 kHz, 22.05 kHz", 22050.0f, {5, 12000.0f, 1.5f, 6.0f}},
        {"NOTCH at 4 kHz, 8 kHz", 8000.0f, {3, 4000.0f, 1.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto response = impulseResponse({c.band}, c.rate, 0);
        for (const double fraction : {0.01, 0.1, 0.2, 0.3, 0.4, 0.45}) {
            const double hertz = fraction * c.rate;
            const double analogue =
                double(c.band.order) * 10.0 *
                std::log10(band_design::analogueMagnitudeSquared(band_design::FilterType(c.band.type),
                                                                 std::pow(10.0, c.band.gain / 40.0), c.band.bandwidth,
                                                                 hertz / c.band.frequency));
            EXPECT_NEAR(levelOf(response, hertz, c.rate), analogue, fraction <= 0.1 ? 0.3 : 1.6) << hertz << " Hz";
        }
    }
    // The same band at 44.1 kHz lies below 0.49 of the rate: the cookbook's.
    const auto terms = band_design::termsFor(band_design::Peak, 44100.0, 16000.0, 1.0, 12.0);
    const auto raw = band_design::rawBiquad(band_design::Peak, terms);
    EXPECT_EQ(raw.b1, -2.0 * std::cos(terms.w0));
}

// With no band on, 4x is the input delayed by the latency it reports, a
// whole number of samples, within 0.1 dB to 20 kHz at 44.1 kHz.
TEST(EqcoreLevels, FourTimesSamplingIsFlatAndWholeSamplesLate) {
    constexpr float rate = 44100.0f;
    host::DspOptions options;
    options.sampleRate = rate;
    options.maxBlockSize = 512;
    auto eq = host::DspInstance::create(testing_support::openDeliverable("eqcore"), "eqcore", options);
    eq->activate();
    host::EventList events;
    events.start(0).value(0, eqpins::sampling, int32_t(1));
    for (int32_t b = 0; b < eqpins::bandCount; ++b) events.value(0, bandPin(b, eqpins::active), int32_t(0));
    std::vector<float> in(4096, 0.0f);
    in[0] = 1.0f;
    const auto [out, right] = testing_support::runThrough(*eq, events, in, in, 512);
    float latency = NAN;
    for (const auto& v : eq->sentValues())
        if (v.pinIndex == eqpins::latency) latency = host::floatOf(v.bytes);
    EXPECT_EQ(latency, std::round(latency));
    double moment = 0.0, mass = 0.0;
    for (size_t n = 0; n < out.size(); ++n) moment += double(n) * out[n], mass += out[n];
    EXPECT_NEAR(moment / mass, latency, 0.01);
    for (double hertz = 20.0; hertz <= 20000.0; hertz *= 1.05) EXPECT_NEAR(levelOf(out, hertz, rate), 0.0, 0.1) << hertz;
    EXPECT_NEAR(levelOf(out, 20000.0, rate), 0.0, 0.1);
}

// The level over the last `span` samples of a tone of amplitude 0.25, dB.
double toneLevel(const std::vector<float>& out, size_t end, size_t span) {
    double power = 0.0;
    for (size_t i = end - span; i < end; ++i) power += double(out[i]) * out[i];
    return 10.0 * std::log10(2.0 * power / double(span) / 0.0625);
}

// The largest step between neighbouring samples in [from, to).
double steepestStep(const std::vector<float>& out, size_t from, size_t to) {
    double most = 0.0;
    for (size_t i = from; i < to; ++i) most = std::max(most, double(std::abs(out[i] - out[i - 1])));
    return most;
}

std::vector<float> sine(double hertz, size_t length, float rate = 48000.0f) {
    std::vector<float> samples(length);
    for (size_t i = 0; i < length; ++i) samples[i] = float(0.25 * std::sin(2.0 * pi * hertz * double(i) / rate));
    return samples;
}

// Runs `in` through `eq` in blocks of 256 with `edit(block, events)` adding
// values; the left output.
std::vector<float> playBlocks(host::DspInstance& eq, const std::vector<float>& in,
                              const std::function<void(size_t, host::EventList&)>& edit) {
    std::vector<float> out(in.size());
    host::EventList events;
    for (size_t b = 0; (b + 1) * 256 <= in.size(); ++b) {
        edit(b, events);
        std::copy_n(in.begin() + ptrdiff_t(b * 256), 256, eq.audioBuffer(eqpins::leftIn).begin());
        std::copy_n(in.begin() + ptrdiff_t(b * 256), 256, eq.audioBuffer(eqpins::rightIn).begin());
        eq.processBlock(256, events);
        events.clear();
        std::copy_n(eq.audioBuffer(eqpins::leftOut).begin(), 256, out.begin() + ptrdiff_t(b * 256));
    }
    return out;
}

// The output gain: each value as the nearest in -24..+24 dB (NaN: 0 dB),
// exact once settled; a change heard within 10 ms, without a click.
TEST(EqcoreLevels, TheOutputGainGlides) {
    const auto in = sine(1000.0, 256 * 200);
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float value;
        double heard;  // dB
    };
    for (const Case c : {Case{-6.0f, -6.0}, Case{12.0f, 12.0}, Case{inf, 24.0}, Case{-inf, -24.0}, Case{NAN, 0.0},
                         Case{30.0f, 24.0}}) {
        SCOPED_TRACE(c.value);
        auto eq = testing_support::openEqcore(48000.0f, 256);
        const auto out = playBlocks(*eq, in, [&](size_t b, host::EventList& events) {
            if (b == 0)
                for (int32_t k = 0; k < eqpins::bandCount; ++k) events.value(0, bandPin(k, eqpins::active), int32_t(0));
            if (b == 100) events.value(0, eqpins::outputGain, c.value);
        });
        EXPECT_NEAR(toneLevel(out, 100 * 256, 4800), 0.0, 1e-4);
        EXPECT_NEAR(toneLevel(out, out.size(), 4800), c.heard, 1e-4);
        // Within 1 dB 10 ms after the change (the period of 1 ms that ends there).
        EXPECT_NEAR(toneLevel(out, 100 * 256 + 480, 48), c.heard, 1.0);
        const double louder = std::pow(10.0, std::max(c.heard, 0.0) / 20.0);
        EXPECT_LT(steepestStep(out, 100 * 256, 110 * 256), 1.1 * louder * steepestStep(out, 1000, 100 * 256));
    }
}

// Bypassed, a 4x instance gives its input delayed by the latency it reports
// (74 samples), bit for bit; switching the bypass either way fades without a
// click.
TEST(EqcoreLevels, TheBypassIsTheDelayedInputAndFades) {
    const auto in = sine(700.0, 256 * 120);
    auto eq = testing_support::openEqcore(48000.0f, 256);
    const auto out = playBlocks(*eq, in, [&](size_t b, host::EventList& events) {
        if (b == 0) {
            events.value(0, eqpins::sampling, int32_t(1));
            testing_support::setBand(events, 0, {4, 700.0f, 1.0f, 9.0f});
        }
        if (b == 40) events.value(0, eqpins::bypass, host::bytesOf(true));
        if (b == 80) events.value(0, eqpins::bypass, host::bytesOf(false));
    });
    for (size_t i = 60 * 256; i < 80 * 256; ++i) ASSERT_EQ(out[i], in[i - 74]) << i;
    const double loud = std::pow(10.0, 9.0 / 20.0);
    const double steady = steepestStep(out, 20 * 256, 40 * 256);
    EXPECT_NEAR(steady, loud * steepestStep(in, 1, in.size()), 0.01 * steady);
    EXPECT_LT(steepestStep(out, 40 * 256, 50 * 256), 1.01 * steady);
    EXPECT_LT(steepestStep(out, 80 * 256, 90 * 256), 1.01 * steady);
}

// Full-scale noise through every setting at its extremes: finite samples at
// 8, 44.1 and 192 kHz, 1x and 4x; once the bands are off again, the input.
TEST(EqcoreLevels, ExtremeSettingsGiveFiniteSamples) {
    std::vector<float> loud = testing_support::noise(256 * 60, 17);
    for (float& s : loud) s = std::clamp(2.0f * s, -1.0f, 1.0f);
    struct Case {
        const char* what;
        std::vector<BandSetting> bands;
        int32_t stereoMode;
    };
    std::vector<BandSetting> maximal, shelves;
    for (int32_t k = 0; k < eqpins::bandCount; ++k) {
        maximal.push_back({6, 20000.0f, 5.0f, 30.0f, 3, 3, 1});
        shelves.push_back({k % 2 == 0 ? 5 : 6, k % 2 == 0 ? 20.0f : 20000.0f, 0.1f, 30.0f, 3, 3, 1});
    }
    std::vector<BandSetting> crossed = shelves;
    for (BandSetting& b : crossed) b.frequency = b.frequency == 20.0f ? 20000.0f : 20.0f;
    const Case cases[] = {{"every control at its maximum", maximal, 2},
                          {"ten shelves +30 dB, order 3, at 20 Hz and 20 kHz", shelves, 0},
                          {"the same, crossed", crossed, 1}};
    for (const Case& c : cases)
        for (const float rate : {8000.0f, 44100.0f, 192000.0f})
            for (const int32_t sampling : {0, 1}) {
                SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(rate) + (sampling ? " 4x" : " 1x"));
                auto eq = testing_support::openEqcore(rate, 256);
                const auto out = playBlocks(*eq, loud, [&](size_t b, host::EventList& events) {
                    if (b == 0) {
                        events.value(0, eqpins::sampling, sampling).value(0, eqpins::stereoMode, c.stereoMode);
                        events.value(0, eqpins::outputGain, 24.0f);
                        for (size_t k = 0; k < c.bands.size(); ++k) testing_support::setBand(events, int32_t(k), c.bands[k]);
                    }
                    if (b == 30) {
                        events.value(0, eqpins::outputGain, 0.0f).value(0, eqpins::sampling, int32_t(0));
                        for (int32_t k = 0; k < eqpins::bandCount; ++k) events.value(0, bandPin(k, eqpins::active), int32_t(0));
                    }
                });
                for (size_t i = 0; i < out.size(); ++i) ASSERT_TRUE(std::isfinite(out[i])) << i;
                for (size_t i = 50 * 256; i < out.size(); ++i) ASSERT_EQ(out[i], loud[i]) << i;
            }
}

// An instance activated again (as a host does after deactivating it) plays
// as a fresh one given the same values: its filters, glides, fades,
// oversampler, output gain, bypass and the latency it tells start afresh.
TEST(EqcoreLevels, ActivatingAgainStartsAfresh) {
    const auto in = testing_support::noise(256 * 80, 23);
    const auto setFinal = [](host::EventList& events) {
        events.value(0, eqpins::sampling, int32_t(1)).value(0, eqpins::stereoMode, int32_t(2));
        events.value(0, eqpins::outputGain, -3.0f).value(0, eqpins::bypass, host::bytesOf(false));
        testing_support::setBand(events, 0, {4, 60.0f, 0.25f, 12.0f, 1, 1});
        testing_support::setBand(events, 1, {1, 40.0f, 1.0f, 0.0f, 3, 3});
        testing_support::setBand(events, 2, {6, 8000.0f, 1.5f, -6.0f, 1, 2});
    };
    host::DspOptions options;
    options.sampleRate = 48000.0f;
    options.maxBlockSize = 256;
    auto used = host::DspInstance::create(testing_support::openDeliverable("eqcore"), "eqcore", options);
    used->activate();
    playBlocks(*used, in, [&](size_t b, host::EventList& events) {
        if (b == 0) events.start(0).value(0, eqpins::outputGain, 6.0f).value(0, eqpins::bypass, host::bytesOf(true));
        if (b == 20) setFinal(events);               // glides, fades, a switch of sampling
        if (b == 78) events.value(0, bandPin(0, eqpins::gain), 3.0f).value(0, bandPin(0, eqpins::gain), 12.0f);
    });
    used->activate();
    used->clearRecords();
    const auto again = playBlocks(*used, in, [](size_t b, host::EventList& events) {
        if (b == 0) events.start(0);
    });
    auto fresh = host::DspInstance::create(testing_support::openDeliverable("eqcore"), "eqcore", options);
    fresh->activate();
    const auto first = playBlocks(*fresh, in, [&](size_t b, host::EventList& events) {
        if (b == 0) setFinal(events.start(0));
    });
    EXPECT_EQ(again, first);
    // Both tell the 4x latency, the used one again after its new start.
    const auto lastLatency = [](const host::DspInstance& eq) {
        float samples = NAN;
        for (const host::SentPinValue& v : eq.sentValues())
            if (v.pinIndex == eqpins::latency) samples = host::floatOf(v.bytes);
        return samples;
    };
    EXPECT_EQ(lastLatency(*used), 74.0f);
    EXPECT_EQ(lastLatency(*fresh), 74.0f);
}

}  // namespace
