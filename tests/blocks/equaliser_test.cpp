// The host's equaliser against the editor's drawing: noise through the block,
// its measured transfer (averaged cross spectrum over input spectrum, with
// FFTW) within 0.1 dB of eqscape's total magnitude curve wherever the curve
// lies above -40 dB, for every filter type and order; its stereo routing;
// a muted band's bit-exact pass.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <random>
#include <vector>

#include "host/blocks/equaliser.h"
#include "editor_curve.h"
#include "transfer.h"

namespace {

// Shared by every test below: each equaliser runs at 48 kHz in blocks of at most 512 samples.
constexpr float rate = 48000.0f;
constexpr int32_t blockSize = 512;

using testing_support::BandSetting;
using testing_support::bandPin;
using testing_support::setBand;

// Runs a stereo signal through a fresh equaliser with the settings.
std::pair<std::vector<float>, std::vector<float>> process(const std::vector<BandSetting>& bands, int32_t stereoMode,
                                                          const std::vector<float>& left,
                                                          const std::vector<float>& right) {
    // A fresh, activated equaliser per call, so no filter state carries over from one case to the
    // next.
    host::Equaliser eq(rate, blockSize);
    eq.activate();
    host::EventList events;
    events.value(0, host::Equaliser::stereoModePin, stereoMode);
    // All settings are queued at sample 0 of the first block.
    for (size_t b = 0; b < bands.size(); ++b) setBand(events, int32_t(b), bands[b]);
    std::vector<float> outLeft(left.size()), outRight(right.size());
    for (size_t at = 0; at < left.size(); at += blockSize) {
        // The last block may be short. For example, 20000 samples give 39 full blocks (19968
        // samples) and a final block of 32.
        const auto n = int32_t(std::min<size_t>(blockSize, left.size() - at));
        std::copy_n(left.begin() + ptrdiff_t(at), n, eq.audioBuffer(host::Equaliser::leftIn).begin());
        std::copy_n(right.begin() + ptrdiff_t(at), n, eq.audioBuffer(host::Equaliser::rightIn).begin());
        eq.runBlock(n, events);
        // Cleared after the first block so the settings are not resent at the start of each later
        // block.
        events.clear();
        std::copy_n(eq.audioBuffer(host::Equaliser::leftOut).begin(), n, outLeft.begin() + ptrdiff_t(at));
        std::copy_n(eq.audioBuffer(host::Equaliser::rightOut).begin(), n, outRight.begin() + ptrdiff_t(at));
    }
    return {outLeft, outRight};
}

// The fixed seed makes each run's noise identical; samples are uniform in [-0.5, 0.5).
std::vector<float> noise(size_t length, unsigned seed) {
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
    std::vector<float> samples(length);
    for (float& s : samples) s = uniform(generator);
    return samples;
}

TEST(Equaliser, MeasuredResponseMatchesTheEditorsCurveForEveryTypeAndOrder) {
    constexpr int fftSize = 1 << 16;
    // Twelve FFT lengths of 65536 samples give the measured transfer several frames to average
    // over.
    const std::vector<float> in = noise(size_t(fftSize) * 12, 7);
    const char* names[] = {"LOW PASS", "HIGH PASS", "BAND PASS", "NOTCH", "PEAK", "LOW SHELF", "HIGH SHELF"};
    // Types 0..6 index names[], and orders 1..3 make 21 cases.
    for (int32_t type = 0; type <= 6; ++type)
        for (int32_t order = 1; order <= 3; ++order) {
            SCOPED_TRACE(std::string(names[type]) + " order " + std::to_string(order));
            // Shelves (types 5 and 6) get a bandwidth of 1.5 and every other type gets 1.0.
            const float bandwidth = type >= 5 ? 1.5f : 1.0f;
            // A fixed second band, a -5 dB peak at 6 kHz, makes every case a sum of two bands, as
            // the editor draws it.
            const std::vector<BandSetting> bands = {{type, 1000.0f, bandwidth, 9.0f, order},
                                                    {4, 6000.0f, 0.5f, -5.0f, 1}};
            // The same noise feeds both channels in mode 0; only the left output is measured.
            const auto [out, unused] = process(bands, 0, in, in);
            const auto measured = testing_support::measuredTransfer(in, out, fftSize);
            const auto editor = testing_support::editorTotal(bands, rate, 0, 900);
            int compared = 0;
            double worst = 0.0;
            for (size_t j = 0; j < editor.hertz.size(); ++j) {
                // Points where the curve is below -40 dB are not compared at all.
                if (editor.decibels[j] < -40.0) continue;
                const double difference =
                    testing_support::levelAt(measured, editor.hertz[j], rate, fftSize) - editor.decibels[j];
                worst = std::max(worst, std::abs(difference));
                ++compared;
                // Each point beyond 0.1 dB adds its own failure and the loop continues, so every
                // bad frequency is listed.
                if (std::abs(difference) > 0.1)
                    ADD_FAILURE() << editor.hertz[j] << " Hz: measured "
                                  << testing_support::levelAt(measured, editor.hertz[j], rate, fftSize)
                                  << " dB, editor " << editor.decibels[j] << " dB";
            }
            // Requiring more than 300 compared points stops a mostly-below-40-dB curve from
            // passing with almost nothing checked.
            EXPECT_GT(compared, 300);
            // The worst deviation per type and order is recorded as a test property.
            RecordProperty(std::string(names[type]) + std::to_string(order), std::to_string(worst));
        }
}

// The level of a 1 kHz tone after the block, in dB against its input.
double toneGain(const std::vector<float>& in, const std::vector<float>& out) {
    double inPower = 0.0, outPower = 0.0;
    // Only the second half is summed, which leaves out the filter's onset. For example, 48000
    // samples give indices 24000..47999. A +12 dB result means roughly 15.8 times the power.
    for (size_t i = in.size() / 2; i < in.size(); ++i)
        inPower += double(in[i]) * in[i], outPower += double(out[i]) * out[i];
    return 10.0 * std::log10(outPower / inPower);
}

TEST(Equaliser, RoutingPutsEachBandOnItsChannel) {
    std::vector<float> tone(48000), negative(48000);
    for (size_t i = 0; i < tone.size(); ++i) {
        // One second of a 1 kHz sine at amplitude 0.25.
        tone[i] = float(0.25 * std::sin(2 * 3.141592653589793 * 1000.0 * double(i) / rate));
        negative[i] = -tone[i];
    }
    // A +12 dB peak at the tone; the right input is the tone (a centred,
    // mid-only signal) or its negative (a side-only one).
    struct Case {
        const char* what;
        int32_t stereoMode, routing;
        bool sideOnly;
        double leftGain, rightGain;  // dB
    };
    const Case cases[] = {
        {"TRUE STEREO ignores the routing", 0, 1, false, 12.0, 12.0},
        {"SPLIT STEREO, left", 1, 1, false, 12.0, 0.0},
        {"SPLIT STEREO, right", 1, 2, false, 0.0, 12.0},
        {"SPLIT STEREO, both", 1, 3, false, 12.0, 12.0},
        {"MID-SIDE, mid: a centred signal is filtered", 2, 1, false, 12.0, 12.0},
        {"MID-SIDE, mid: a side signal is not", 2, 1, true, 0.0, 0.0},
        {"MID-SIDE, side: a side signal is filtered", 2, 2, true, 12.0, 12.0},
        {"MID-SIDE, side: a centred signal is not", 2, 2, false, 0.0, 0.0},
        {"SPLIT STEREO, routing 0 acts nowhere", 1, 0, false, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto& right = c.sideOnly ? negative : tone;
        // One band at the tone: type 4 (PEAK), 1000 Hz, bandwidth 1, +12 dB, order 1, with the
        // case's routing.
        const auto [outLeft, outRight] = process({{4, 1000.0f, 1.0f, 12.0f, 1, c.routing}}, c.stereoMode, tone, right);
        // An unfiltered channel must match to within 1e-4 dB and a filtered one to within 0.05 dB.
        EXPECT_NEAR(toneGain(tone, outLeft), c.leftGain, c.leftGain == 0.0 ? 1e-4 : 0.05);
        EXPECT_NEAR(toneGain(right, outRight), c.rightGain, c.rightGain == 0.0 ? 1e-4 : 0.05);
        // Only split-stereo cases demand a bit-exact, untouched channel.
        if (c.stereoMode == 1 && c.leftGain == 0.0) {
            EXPECT_EQ(outLeft, tone);  // untouched, bit for bit
        }
        if (c.stereoMode == 1 && c.rightGain == 0.0) {
            EXPECT_EQ(outRight, right);
        }
    }
}

TEST(Equaliser, MutedBandsAndBrokenSettingsPassAudioUntouched) {
    const std::vector<float> in = noise(20000, 3);
    // The seventh field is the band's active value; each case differs from a working peak band in
    // one field only.
    const std::vector<std::vector<BandSetting>> cases = {
        {{4, 1000.0f, 1.0f, 12.0f, 1, 3, 0}},        // muted
        {{4, 1000.0f, 1.0f, 12.0f, 1, 3, 2}},        // "active" other than 1
        {{4, 1000.0f, 1.0f, 12.0f, 0, 3, 1}},        // order 0
        {{4, std::nanf(""), 1.0f, 12.0f, 1, 3, 1}},  // NaN frequency: never a filter
        {{9, 1000.0f, 1.0f, 12.0f, 1, 3, 1}},        // no such type
    };
    for (size_t c = 0; c < cases.size(); ++c) {
        SCOPED_TRACE(c);
        // Every case must pass audio unchanged in all three stereo modes.
        for (int32_t mode : {0, 1, 2}) {
            const auto [left, right] = process(cases[c], mode, in, in);
            EXPECT_EQ(left, in);
            EXPECT_EQ(right, in);
        }
    }
}

TEST(Equaliser, ChangesBandsAtTheEventsSample) {
    host::Equaliser eq(rate, blockSize);
    eq.activate();
    auto in = eq.audioBuffer(host::Equaliser::leftIn);
    std::fill(in.begin(), in.end(), 0.0f);
    in[10] = 1.0f;   // an impulse before the band is switched on
    in[100] = 1.0f;  // and one after
    host::EventList events;
    setBand(events, 0, {4, 1000.0f, 1.0f, 12.0f, 1, 3, 0});
    // The band starts inactive at sample 0 and is switched on by an event at sample 50, inside the
    // same block.
    events.value(50, bandPin(0, host::Equaliser::Active), int32_t(1));
    eq.runBlock(blockSize, events);
    const auto out = eq.audioBuffer(host::Equaliser::leftOut);
    // The impulse at 10 comes out unchanged and sample 49 is still silent, so nothing filtered
    // before sample 50. The altered impulse at 100 shows the band acting from the event's sample
    // onward.
    EXPECT_EQ(out[10], 1.0f);
    EXPECT_EQ(out[49], 0.0f);
    EXPECT_NE(out[100], 1.0f);
}

}  // namespace
