// eqcore's channels: each band on the channels its stereo mode and routing
// give it, muted bands passing the audio bit for bit, values taking effect
// at their event's sample; the latency it reports; and its description
// listing its pin table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "equaliser_bands.h"
#include "test_signals.h"
#include "host/description.h"
#include "band_setting.h"
#include "host/values.h"

namespace {

using testing_support::BandSetting;
namespace eqpins = eqcore::pins;
constexpr float rate = 48000.0f;

using testing_support::noise;

// The level of a tone after the equaliser, in dB against its input.
double toneGain(const std::vector<float>& in, const std::vector<float>& out) {
    double inPower = 0.0, outPower = 0.0;
    for (size_t i = in.size() / 2; i < in.size(); ++i)
        inPower += double(in[i]) * in[i], outPower += double(out[i]) * out[i];
    return 10.0 * std::log10(outPower / inPower);
}

TEST(EqcoreChannels, RoutingPutsEachBandOnItsChannel) {
    std::vector<float> tone(48000), negative(48000);
    for (size_t i = 0; i < tone.size(); ++i) {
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
        {"SPLIT STEREO, routing 0 is the nearest, left", 1, 0, false, 12.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto& right = c.sideOnly ? negative : tone;
        const auto [outLeft, outRight] =
            testing_support::equalise({{4, 1000.0f, 1.0f, 12.0f, 1, c.routing}}, c.stereoMode, tone, right);
        EXPECT_NEAR(toneGain(tone, outLeft), c.leftGain, c.leftGain == 0.0 ? 1e-4 : 0.05);
        EXPECT_NEAR(toneGain(right, outRight), c.rightGain, c.rightGain == 0.0 ? 1e-4 : 0.05);
        if (c.stereoMode == 1 && c.leftGain == 0.0) {
            EXPECT_EQ(outLeft, tone);  // untouched, bit for bit
        }
        if (c.stereoMode == 1 && c.rightGain == 0.0) {
            EXPECT_EQ(outRight, right);
        }
    }
}

TEST(EqcoreChannels, MutedBandsPassAudioBitForBit) {
    const std::vector<float> left = noise(20000, 3), right = noise(20000, 4);
    const std::vector<std::vector<BandSetting>> cases = {
        {{4, 1000.0f, 1.0f, 12.0f, 1, 3, 0}},                                        // muted
        {{4, 1000.0f, 1.0f, 12.0f, 1, 3, 2}},                                        // "active" other than 1
        {{1, 100.0f, 1.0f, 0.0f, 3, 1, 0}, {6, 9000.0f, 1.5f, 6.0f, 2, 2, -1}},      // all muted
    };
    for (size_t c = 0; c < cases.size(); ++c) {
        SCOPED_TRACE(c);
        for (int32_t mode : {0, 1, 2}) {
            const auto [outLeft, outRight] = testing_support::equalise(cases[c], mode, left, right);
            EXPECT_EQ(outLeft, left);
            EXPECT_EQ(outRight, right);
        }
    }
}

TEST(EqcoreChannels, ValuesTakeEffectAtTheirEventsSample) {
    auto eq = testing_support::openEqcore(rate, 2048);
    host::EventList events;
    testing_support::setBand(events, 0, {4, 1000.0f, 1.0f, 12.0f, 1, 3, 0});
    const auto in = eq->audioBuffer(eqpins::leftIn);
    std::fill(in.begin(), in.end(), 0.0f);
    in[10] = 1.0f;  // an impulse before the band is switched on
    // and one as the band fades in (after its warm-up of about 10 ms, over 10 ms)
    in[1000] = 1.0f;
    events.value(200, testing_support::bandPin(0, eqpins::active), int32_t(1));
    eq->processBlock(2048, events);
    const auto out = eq->audioBuffer(eqpins::leftOut);
    EXPECT_EQ(out[10], 1.0f);
    EXPECT_EQ(out[199], 0.0f);
    EXPECT_EQ(out[999], 0.0f);
    EXPECT_NE(out[1000], 1.0f);
}

// The latency pin says the delay heard: an impulse's centre of mass (the
// group delay at low frequencies) with every band off, at both samplings;
// a change of sampling is told when it takes effect, after its fade.
TEST(EqcoreChannels, TheLatencyPinSaysTheDelayHeard) {
    constexpr int32_t block = 512;
    host::DspOptions options;
    options.sampleRate = rate;
    options.maxBlockSize = block;
    auto eq = host::DspInstance::create(testing_support::openDeliverable("eqcore"), "eqcore", options);
    eq->activate();
    // The last latency sent since the records were cleared, NaN when none.
    const auto sentLatency = [&] {
        float samples = NAN;
        for (const host::SentPinValue& v : eq->sentValues())
            if (v.pinIndex == eqpins::latency) samples = host::floatOf(v.bytes);
        return samples;
    };
    // The centre of mass of an impulse sent through from the next block on.
    const auto heardDelay = [&] {
        double moment = 0.0, mass = 0.0;
        host::EventList none;
        for (int32_t b = 0; b < 4; ++b) {
            auto in = eq->audioBuffer(eqpins::leftIn);
            std::fill(in.begin(), in.end(), 0.0f);
            if (b == 0) in[0] = 1.0f;
            eq->processBlock(block, none);
            const auto out = eq->audioBuffer(eqpins::leftOut);
            for (int32_t i = 0; i < block; ++i) moment += double(b * block + i) * out[size_t(i)], mass += out[size_t(i)];
        }
        return moment / mass;
    };
    host::EventList events;
    events.start(0).value(0, eqpins::sampling, int32_t(1));
    eq->processBlock(block, events);
    const float quadruple = sentLatency();
    EXPECT_NEAR(quadruple, heardDelay(), 0.01);
    EXPECT_GT(quadruple, 30.0f);
    events.clear();
    events.value(0, eqpins::sampling, int32_t(0));
    eq->clearRecords();
    eq->processBlock(block, events);  // fades out: the switch comes after the fade
    EXPECT_TRUE(std::isnan(sentLatency()));
    eq->processBlock(block, events);
    EXPECT_EQ(sentLatency(), 0.0f);
    EXPECT_NEAR(heardDelay(), 0.0, 1e-9);
    // The same value again sends nothing.
    events.clear();
    events.value(0, eqpins::sampling, int32_t(0));
    eq->clearRecords();
    eq->processBlock(block, events);
    EXPECT_TRUE(std::isnan(sentLatency()));
}

TEST(EqcoreChannels, TheDescriptionListsThePinTable) {
    const auto description = host::LibraryDescription::load(std::filesystem::path(SUITE_PLUGIN_DIR) / "eqcore.json");
    const host::PluginDescription* plugin = description.findPlugin("eqcore");
    ASSERT_NE(plugin, nullptr);
    ASSERT_TRUE(plugin->dsp.has_value());
    std::vector<std::pair<mp::PinDeclaration, std::string>> table;
    for (const auto& pin : eqpins::firstPinTable) table.emplace_back(pin, std::string(pin.name));
    for (int32_t k = 0; k < eqpins::bandCount; ++k)
        for (const auto& pin : eqpins::bandPinTable)
            table.emplace_back(mp::PinDeclaration{eqpins::band(k, eqpins::BandPin(pin.index)), pin.name, pin.type,
                                                  pin.flow},
                               "band" + std::to_string(k + 1) + std::string(pin.name));
    table.emplace_back(eqpins::samplingPin, std::string(eqpins::samplingPin.name));
    for (const auto& pin : {eqpins::latencyPin, eqpins::outputGainPin, eqpins::bypassPin})
        table.emplace_back(pin, std::string(pin.name));
    const auto& pins = plugin->dsp->pins;
    ASSERT_EQ(pins.size(), table.size());
    for (size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(table[i].second);
        EXPECT_EQ(pins[i].index, table[i].first.index);
        EXPECT_EQ(pins[i].name, table[i].second);
        EXPECT_EQ(int32_t(pins[i].type), int32_t(table[i].first.type));
        EXPECT_EQ(pins[i].direction, table[i].first.flow == mp::PinFlow::In ? host::PinDirection::In
                                                                             : host::PinDirection::Out);
    }
}

// The description's defaults and ranges are the ones eqcore falls back on
// and clamps to: each band's defaults, the editor's ranges (the bandwidth's
// widest, over all types), the output gain's.
TEST(EqcoreChannels, TheDescriptionsDefaultsAndRangesAreTheCodes) {
    const auto description = host::LibraryDescription::load(std::filesystem::path(SUITE_PLUGIN_DIR) / "eqcore.json");
    const auto& pins = description.findPlugin("eqcore")->dsp->pins;
    ASSERT_EQ(pins.size(), size_t(eqpins::count));
    struct Expected {
        double defaultValue, min, max;
    };
    const auto check = [&](int32_t index, Expected e) {
        SCOPED_TRACE(pins[size_t(index)].name);
        EXPECT_EQ(pins[size_t(index)].defaultValue, e.defaultValue);
        EXPECT_EQ(pins[size_t(index)].min, e.min);
        EXPECT_EQ(pins[size_t(index)].max, e.max);
    };
    double widest = 0.0, narrowest = 1e9;
    for (const auto& limits : band_design::typeLimits)
        widest = std::max(widest, limits.bandwidthMax), narrowest = std::min(narrowest, limits.bandwidthMin);
    for (int32_t k = 0; k < eqpins::bandCount; ++k) {
        const eqcore::BandPins& d = eqcore::defaultBands[k];
        check(eqpins::band(k, eqpins::frequency), {d.frequency, band_design::frequencyMin, band_design::frequencyMax});
        check(eqpins::band(k, eqpins::bandwidth), {d.bandwidth, narrowest, widest});
        check(eqpins::band(k, eqpins::gain), {d.gain, band_design::gainMin, band_design::gainMax});
        check(eqpins::band(k, eqpins::type), {double(d.type), 0.0, double(band_design::filterTypeCount - 1)});
        check(eqpins::band(k, eqpins::routing), {double(d.routing), 1.0, 3.0});
        check(eqpins::band(k, eqpins::order), {double(d.order), band_design::orderMin, band_design::orderMax});
        check(eqpins::band(k, eqpins::active), {double(d.active), 0.0, 1.0});
    }
    check(eqpins::outputGain, {eqcore::defaultOutputGain, eqcore::outputGainMin, eqcore::outputGainMax});
    EXPECT_EQ(pins[eqpins::outputGain].unit, "dB");
    EXPECT_EQ(pins[eqpins::bypass].defaultValue, 0.0);
    EXPECT_EQ(pins[eqpins::latency].unit, "samples");
}

}  // namespace
