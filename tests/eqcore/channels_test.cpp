// eqcore's channels: each band on the channels its stereo mode and routing
// give it, muted bands passing the audio bit for bit, values taking effect
// at their event's sample; and its description listing its pin table.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "equaliser_bands.h"
#include "test_signals.h"
#include "host/description.h"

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
    auto eq = testing_support::openEqcore(rate, 512);
    host::EventList events;
    testing_support::setBand(events, 0, {4, 1000.0f, 1.0f, 12.0f, 1, 3, 0});
    const auto in = eq->audioBuffer(eqpins::leftIn);
    std::fill(in.begin(), in.end(), 0.0f);
    in[10] = 1.0f;  // an impulse before the band is switched on
    in[480] = 1.0f;  // and one as the band fades in (5 ms after the event, over 10 ms)
    events.value(200, testing_support::bandPin(0, eqpins::active), int32_t(1));
    eq->processBlock(512, events);
    const auto out = eq->audioBuffer(eqpins::leftOut);
    EXPECT_EQ(out[10], 1.0f);
    EXPECT_EQ(out[199], 0.0f);
    EXPECT_EQ(out[479], 0.0f);
    EXPECT_NE(out[480], 1.0f);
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

}  // namespace
