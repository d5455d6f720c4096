// The bridge's DSP side hosted through lilv as an LV2 host loads it: audio,
// controls, the messages on its atom ports, state, allocations and what
// instances leave behind.
#include <dirent.h>
#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <lv2/state/state.h>
#include <malloc.h>

#include <cmath>
#include <cstring>
#include <random>

#include "host/allocation_counter.h"
#include "host/description.h"
#include "host/values.h"
#include "lilv_host.h"
#include "platform/control.h"

namespace {

constexpr char meridianUri[] = "https://quenby.example.org/suite/lv2/meridian-eq";
constexpr char meterUri[] = "https://quenby.example.org/suite/lv2/dual-meter";

const lv2test::Lv2World& world() {
    static const lv2test::Lv2World w;
    return w;
}

const host::KindDescription& editorPins() {
    static const auto description =
        host::LibraryDescription::load(std::string(SUITE_LV2_DIR) + "/meridian-eq.lv2/modules/eqscape.json");
    return *description.findPlugin("MY_eqscape")->gui;
}
int32_t editorPin(const char* name) { return editorPins().findPin(name)->index; }

void fillNoise(lv2test::Instance& instance, uint32_t frames, unsigned seed, float scale = 0.5f) {
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> uniform(-scale, scale);
    for (size_t channel = 0; channel < 2; ++channel)
        for (uint32_t i = 0; i < frames; ++i) instance.in(channel)[i] = uniform(generator) * (channel == 1 ? 0.25f : 1.0f);
}

const lv2test::Notified* find(const std::vector<lv2test::Notified>& list, const char* block, int32_t pin) {
    for (const auto& n : list)
        if (n.block == block && n.pin == pin) return &n;
    return nullptr;
}

TEST(BridgeRun, AllocatesNothingOnceRunning) {
    for (const char* uri : {meridianUri, meterUri}) {
        SCOPED_TRACE(uri);
        auto instance = lv2test::Instance::make(world(), uri, 48000.0, 4096);
        ASSERT_TRUE(instance);
        fillNoise(*instance, 4096, 1);
        for (int i = 0; i < 8; ++i) instance->run(256);
        const bool eq = std::string(uri) == meridianUri;
        const auto dbRange = host::bytesOf(24.0f);
        const int32_t dbRangePin = eq ? editorPin("dbRange") : 0;
        int64_t allocations = 0;
        {
            const host::AllocationCounter counter;
            for (int i = 0; i < 120; ++i) {
                if (eq) {
                    instance->set("band2Gain", float(i % 13) - 6.0f);
                    instance->set("band3Type", float(i % 7));
                    instance->set("sampling", float((i / 40) % 2));
                }
                if (eq && i % 30 == 15)  // a preset load: every control changes in one run
                    for (const std::string& symbol : instance->controlInputs())
                        instance->set(symbol, instance->control(symbol) + (i % 60 == 15 ? 1.0f : -1.0f));
                if (i % 10 == 0) instance->sendGet();
                if (i % 7 == 0 && eq) instance->sendPinValue("editor", dbRangePin, dbRange);
                instance->run(i % 3 == 0 ? 4096 : (i % 3 == 1 ? 1 : 300));  // 4096 runs as four blocks
            }
            allocations = counter.allocations();
        }
        EXPECT_EQ(allocations, 0);
        for (size_t channel = 0; channel < 2; ++channel)
            for (float s : instance->out(channel)) ASSERT_TRUE(std::isfinite(s));
    }
}

// What a host's instance leaves behind once freed: nothing, however often.
TEST(BridgeInstances, CreatedAndDestroyed100TimesLeaveNothingBehind) {
    const auto count = [](const char* folder) {
        int entries = 0;
        if (DIR* dir = opendir(folder)) {
            while (readdir(dir) != nullptr) ++entries;
            closedir(dir);
        }
        return entries;
    };
    const auto cycle = [] {
        auto instance = lv2test::Instance::make(world(), meridianUri, 44100.0, 512);
        ASSERT_TRUE(instance);
        fillNoise(*instance, 512, 3);
        instance->sendGet();
        for (int i = 0; i < 4; ++i) instance->run(512);
    };
    cycle();  // what the first instance sets up once for good (the libraries' own first-use state)
    const int threads = count("/proc/self/task"), files = count("/proc/self/fd");
    const auto live = platform::liveCounts();
    const size_t heap = mallinfo2().uordblks;
    for (int i = 0; i < 100; ++i) cycle();
    EXPECT_EQ(count("/proc/self/task"), threads);
    EXPECT_EQ(count("/proc/self/fd"), files);
    EXPECT_EQ(platform::liveCounts(), live);  // no window, GL context, class or timer
    // The heap in use grows by less than one instance takes per cycle would leave.
    EXPECT_LT(mallinfo2().uordblks, heap + 64 * 1024);
}

TEST(BridgeNotify, SpectrumBlobsReachTheEditorsPinInTimeOrder) {
    auto instance = lv2test::Instance::make(world(), meridianUri, 48000.0, 1024);
    ASSERT_TRUE(instance);
    size_t blobs = 0;
    const int32_t spectrum = editorPin("spectrum");
    // About one second in runs of 1024 samples: fftfeed sends one blob a hop
    // (25 ms, input and output in turn), at the end of a block, so under any
    // host about one every other block of this size (`suitehost dsp` gives 23).
    for (int i = 0; i < 47; ++i) {
        fillNoise(*instance, 1024, unsigned(i));
        instance->run(1024);
        int64_t last = 0;
        for (const auto& n : instance->notified()) {
            EXPECT_GE(n.frame, last);
            last = n.frame;
            ASSERT_EQ(n.block, "editor");
            ASSERT_EQ(n.pin, spectrum);
            if (n.value.size() == 2060u) ++blobs;  // (fftfeed's first send is an empty blob: nothing to show yet)
            else EXPECT_EQ(n.value.size(), 0u);
        }
    }
    EXPECT_EQ(blobs, 23u);
}

TEST(BridgeState, KeptEditorValuesSurviveASavedSession) {
    auto first = lv2test::Instance::make(world(), meridianUri, 48000.0, 256);
    ASSERT_TRUE(first);
    first->sendPinValue("editor", editorPin("dbRange"), host::bytesOf(24.0f));
    first->sendPinValue("editor", editorPin("zoom"), host::bytesOf(3.0f));
    first->sendPinValue("editor", editorPin("band1Gain"), host::bytesOf(5.0f));  // a control's pin: the port keeps it
    first->sendPinValue("nobody", editorPin("dbRange"), host::bytesOf(1.0f));
    const uint8_t wrongSize[] = {1, 2};
    first->sendPinValue("editor", editorPin("zoom"), wrongSize);
    first->run(256);
    first->sendGet();
    first->run(256);
    const auto answered = first->notified();
    ASSERT_NE(find(answered, "editor", editorPin("dbRange")), nullptr);
    EXPECT_EQ(find(answered, "editor", editorPin("dbRange"))->value, host::bytesOf(24.0f));
    EXPECT_EQ(find(answered, "editor", editorPin("zoom"))->value, host::bytesOf(3.0f));  // the malformed one was dropped
    EXPECT_EQ(find(answered, "editor", editorPin("band1Gain")), nullptr);

    auto& urids = first->urids();
    LilvState* saved = lilv_state_new_from_instance(first->plugin(), first->lilv(), urids.map(), nullptr, nullptr, nullptr,
                                                    nullptr, nullptr, nullptr, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE,
                                                    nullptr);
    ASSERT_NE(saved, nullptr);
    char* text = lilv_state_to_string(world().get(), urids.map(), urids.unmap(), saved, "urn:suite:session", nullptr);
    const std::string turtle = text;
    lilv_free(text);
    lilv_state_free(saved);
    EXPECT_NE(turtle.find("state.editor.dbRange"), std::string::npos) << turtle;

    auto second = lv2test::Instance::make(world(), meridianUri, 48000.0, 256);
    ASSERT_TRUE(second);
    LilvState* loaded = lilv_state_new_from_string(world().get(), urids.map(), turtle.c_str());
    ASSERT_NE(loaded, nullptr);
    lilv_state_restore(loaded, second->lilv(), nullptr, nullptr, 0, nullptr);
    lilv_state_free(loaded);
    second->run(64);  // a restore is sent to the UI unasked
    const auto restored = second->notified();
    ASSERT_NE(find(restored, "editor", editorPin("dbRange")), nullptr);
    EXPECT_EQ(find(restored, "editor", editorPin("dbRange"))->value, host::bytesOf(24.0f));
    EXPECT_EQ(find(restored, "editor", editorPin("zoom"))->value, host::bytesOf(3.0f));
}

// The latency port carries what eqcore's latency pin says (eqcore's tests
// hear that delay), from the first run and after each change of sampling
// (which takes effect after a fade of 5 ms).
TEST(BridgeLatency, ThePortFollowsTheSampling) {
    auto instance = lv2test::Instance::make(world(), meridianUri, 48000.0, 1024);
    ASSERT_TRUE(instance);
    const struct {
        float sampling, latency;
    } steps[] = {{0.0f, 0.0f}, {1.0f, 74.0f}, {0.0f, 0.0f}, {1.0f, 74.0f}};
    for (const auto& step : steps) {
        instance->set("sampling", step.sampling);
        instance->run(1024);
        EXPECT_EQ(instance->control("latency"), step.latency) << "sampling " << step.sampling;
    }
}

TEST(DualMeter, PassesTheAudioAndSendsBothLevelsToTheMeter) {
    auto instance = lv2test::Instance::make(world(), meterUri, 44100.0, 512);
    ASSERT_TRUE(instance);
    const auto needlepair = host::LibraryDescription::load(std::string(SUITE_LV2_DIR) + "/dual-meter.lv2/modules/needlepair.json");
    const auto& meter = *needlepair.findPlugin("MY_needlepair")->gui;
    float left = -1.0f, right = -1.0f;
    for (int i = 0; i < 40; ++i) {
        fillNoise(*instance, 512, unsigned(i));
        const std::vector<float> in(instance->in(0).begin(), instance->in(0).end());
        instance->run(512);
        ASSERT_TRUE(std::equal(in.begin(), in.end(), instance->out(0).begin()));
        for (const auto& n : instance->notified()) {
            ASSERT_EQ(n.block, "meter");
            if (n.pin == meter.findPin("Left Level")->index) left = host::floatOf(n.value);
            if (n.pin == meter.findPin("Right Level")->index) right = host::floatOf(n.value);
        }
    }
    // Noise at 0.5 and 0.125 peak on the followers' 60 dB scale (RMS).
    EXPECT_GT(left, right);
    EXPECT_GT(right, 0.5f);
    EXPECT_LT(left, 1.0f);
    // The same levels on the output ports a host shows, in dB: uniform noise
    // of peak a has an RMS of a / sqrt(3).
    EXPECT_NEAR(instance->control("level_left"), 20.0 * std::log10(0.5 / std::sqrt(3.0)), 1.0);
    EXPECT_NEAR(instance->control("level_right"), 20.0 * std::log10(0.125 / std::sqrt(3.0)), 1.0);
}

// Ardour's inline display, as Ardour declares it (a host's own copy of the
// extension's structures): the picture of Meridian EQ's response, asked for
// at two sizes, has its curve where the response is.
struct InlineSurface {
    unsigned char* data;
    int width, height, stride;
};
struct InlineInterface {
    InlineSurface* (*render)(LV2_Handle instance, uint32_t width, uint32_t maxHeight);
};

TEST(BridgeInlineDisplay, DrawsTheResponseWhereItIs) {
    auto instance = lv2test::Instance::make(world(), meridianUri, 48000.0, 256);
    ASSERT_TRUE(instance);
    instance->set("band1Active", 0.0f);  // no high pass: flat but for the bell
    instance->set("band6Gain", 12.0f);   // a bell at 1 kHz, one octave wide
    instance->run(256);
    const auto* display = static_cast<const InlineInterface*>(
        lilv_instance_get_extension_data(instance->lilv(), "http://harrisonconsoles.com/lv2/inlinedisplay#interface"));
    ASSERT_NE(display, nullptr);
    for (const auto& [width, maxHeight] : {std::pair{160u, 60u}, std::pair{400u, 200u}}) {
        SCOPED_TRACE(width);
        const InlineSurface* surface = display->render(lilv_instance_get_handle(instance->lilv()), width, maxHeight);
        ASSERT_NE(surface, nullptr);
        EXPECT_EQ(surface->width, int(width));
        ASSERT_LE(surface->height, int(maxHeight));
        const int h = surface->height;
        // The curve's row in a column: its topmost pixel in the curve's orange.
        const auto curveRow = [&](double frequency) {
            const int x = int(std::log(frequency / 20.0) / std::log(1000.0) * width);
            for (int y = 0; y < h; ++y) {
                uint32_t argb;
                std::memcpy(&argb, surface->data + y * surface->stride + x * 4, 4);
                const int r = int(argb >> 16 & 255), g = int(argb >> 8 & 255), b = int(argb & 255);
                if (r > 200 && g > 120 && g < 210 && b < 120) return y;
            }
            return -1;
        };
        const double middle = h / 2.0, perDb = (h / 2.0 - 1.0) / 18.0;
        EXPECT_NEAR(curveRow(1000.0), middle - 12.0 * perDb, 2.0);  // the bell's top
        EXPECT_NEAR(curveRow(60.0), middle, 2.0);                   // flat far below it
        EXPECT_NEAR(curveRow(15000.0), middle, 2.0);                // and far above
    }
}

// Each control alone at values no host should send (the others at their
// defaults): the equaliser takes the nearest sane value, the audio stays finite.
TEST(BridgeControls, HostileValuesOnAnyControlKeepTheAudioFinite) {
    auto instance = lv2test::Instance::make(world(), meridianUri, 48000.0, 256);
    ASSERT_TRUE(instance);
    const LilvPlugin* plugin = instance->plugin();
    std::vector<std::pair<std::string, float>> controls;
    for (uint32_t i = 0; i < lilv_plugin_get_num_ports(plugin); ++i) {
        const std::string symbol =
            lilv_node_as_string(lilv_port_get_symbol(plugin, lilv_plugin_get_port_by_index(plugin, i)));
        if (symbol.find("band") == 0 || symbol == "stereoMode" || symbol == "sampling")
            controls.emplace_back(symbol, instance->control(symbol));
    }
    ASSERT_EQ(controls.size(), 72u);
    const uint8_t junk[] = {1, 2, 3};
    instance->sendRaw(sizeof junk, instance->bridgeUrids().atomChunk, junk);  // not an object: ignored
    for (const auto& [symbol, fresh] : controls)
        for (const float value : {std::nanf(""), INFINITY, -INFINITY, 1e30f, -1e30f}) {
            SCOPED_TRACE(symbol + " = " + std::to_string(value));
            instance->set(symbol, value);
            for (int i = 0; i < 2; ++i) {
                fillNoise(*instance, 256, unsigned(i));
                instance->run(256);
                for (size_t channel = 0; channel < 2; ++channel)
                    for (float s : instance->out(channel)) ASSERT_TRUE(std::isfinite(s));
            }
            instance->set(symbol, fresh);
        }
}

}  // namespace
