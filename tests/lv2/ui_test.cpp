// The bridge's UI as an LV2 host drives it: loaded by its descriptor from a
// bundle, given a parent window on the X display, fed port events, asked to
// idle, and watched through what it writes to the ports and what its window
// shows. No DSP side runs: the UI must stand on its own.
#include <gtest/gtest.h>
#include <lv2/atom/util.h>

#include <cmath>
#include <functional>
#include <map>
#include <tuple>
#include <cstdlib>
#include <dirent.h>

#include "frames.h"
#include "host/gui_instance.h"
#include "host/library.h"
#include "host/pin_range.h"
#include "host/view.h"
#include "lv2bridge/bundle_layout.h"
#include "lv2bridge/messages.h"
#include "lv2bridge/port_table.h"
#include "platform/control.h"
#include "read_file.h"
#include "ui_test_host.h"
#include "x_windows.h"

namespace {

namespace fs = std::filesystem;
namespace layout = lv2bridge::layout;
using lv2test::UiTestHost;

const std::string meridianUri = "https://quenby.example.org/suite/lv2/meridian-eq";

// The editor's pins the tests use.
constexpr int32_t dbRangePin = 122, selFrequencyPin = 135, selGainPin = 137;

struct Written {
    std::vector<lv2test::PortWrite> controls;  // floats
    std::vector<std::pair<std::string, int32_t>> pinValues;  // block, pin
    std::vector<std::vector<uint8_t>> pinValueBytes;
    int gets = 0;
};

class Lv2Ui : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        bundle_ = fs::path(SUITE_LV2_DIR) / "meridian-eq.lv2";
        patch_ = std::make_unique<host::PatchFile>(host::PatchFile::load(bundle_ / layout::patch));
        ports_ = std::make_unique<lv2bridge::PortTable>(lv2bridge::PortTable::build(*patch_, bundle_ / layout::modules));
        library_ = std::make_unique<lv2test::UiLibrary>(bundle_ / layout::uiBinary);
    }
    static void TearDownTestSuite() {
        library_.reset();
        ports_.reset();
        patch_.reset();
    }

    const LV2UI_Descriptor& descriptor() const { return *library_->descriptor(0); }
    static uint32_t port(const std::string& symbol) { return ports_->find(symbol)->index; }

    Written written() {
        Written w;
        const lv2bridge::Urids urids(host_.uridMap());
        for (const auto& write : host_.writes()) {
            if (write.protocol == 0) {
                w.controls.push_back(write);
                continue;
            }
            EXPECT_EQ(write.port, ports_->controlAtomsIndex());
            EXPECT_EQ(write.protocol, urids.atomEventTransfer);
            const auto* atom = reinterpret_cast<const LV2_Atom*>(write.bytes.data());
            if (lv2_atom_total_size(atom) != write.bytes.size()) {
                ADD_FAILURE() << "an atom of " << lv2_atom_total_size(atom) << " bytes in a write of " << write.bytes.size();
                continue;
            }
            if (lv2bridge::isGet(urids, *atom)) {
                ++w.gets;
            } else if (const auto value = lv2bridge::readPinValue(urids, *atom)) {
                w.pinValues.emplace_back(std::string(value->block), value->pin);
                w.pinValueBytes.emplace_back(value->value.begin(), value->value.end());
            } else {
                ADD_FAILURE() << "an atom that is neither PinValue nor patch:Get";
            }
        }
        return w;
    }

    // Band 2 as a PEAK of one stage at 3 kHz, +6 dB, one octave wide, through its control ports.
    void placeBandTwo() {
        for (const auto& [symbol, value] : std::vector<std::pair<std::string, float>>{
                 {"band2Type", 4}, {"band2Order", 1}, {"band2Frequency", 3000}, {"band2Gain", 6},
                 {"band2Bandwidth", 1}, {"band2Active", 1}})
            host_.control(port(symbol), value);
    }

    // Drags band 2's node (the view at 900x440, zoom 1: 3 kHz at x 654, +6 dB at y 147 of an 18 dB range)
    // to (714, 111), in six moves.
    void dragBandTwo() {
        std::vector<std::pair<int, int>> path;
        for (int step = 1; step <= 6; ++step) path.emplace_back(654 + 60 * step / 6, 147 - 36 * step / 6);
        host_.drag(654, 147, path);
        ASSERT_TRUE(host_.idleUntil([&] { return host_.lastControl(port("band2Frequency")).has_value(); }));
        host_.idle();
    }

    static fs::path bundle_;
    static std::unique_ptr<host::PatchFile> patch_;
    static std::unique_ptr<lv2bridge::PortTable> ports_;
    static std::unique_ptr<lv2test::UiLibrary> library_;
    UiTestHost host_;
};

fs::path Lv2Ui::bundle_;
std::unique_ptr<host::PatchFile> Lv2Ui::patch_;
std::unique_ptr<lv2bridge::PortTable> Lv2Ui::ports_;
std::unique_ptr<lv2test::UiLibrary> Lv2Ui::library_;

TEST_F(Lv2Ui, DescribesTheUiOfThePluginWhoseBundleHoldsIt) {
    EXPECT_EQ(std::string(descriptor().URI), meridianUri + layout::uiSuffix);
    EXPECT_EQ(library_->descriptor(1), nullptr);
    EXPECT_NE(descriptor().extension_data(LV2_UI__idleInterface), nullptr);
    EXPECT_NE(descriptor().extension_data(LV2_UI__resize), nullptr);
    EXPECT_EQ(descriptor().extension_data(LV2_UI__showInterface), nullptr);
    // Calls without an instance (jalv.gtk3 sends a port event after closing the UI) do nothing.
    const float value = 1.0f;
    descriptor().port_event(nullptr, 0, sizeof value, 0, &value);
    descriptor().cleanup(nullptr);
    EXPECT_EQ(static_cast<const LV2UI_Idle_Interface*>(descriptor().extension_data(LV2_UI__idleInterface))->idle(nullptr), 1);
    // The same binary in the meter's bundle describes the meter's UI.
    const lv2test::UiLibrary meter(fs::path(SUITE_LV2_DIR) / "dual-meter.lv2" / layout::uiBinary);
    ASSERT_NE(meter.descriptor(0), nullptr);
    EXPECT_EQ(std::string(meter.descriptor(0)->URI), "https://quenby.example.org/suite/lv2/dual-meter#ui");
}

// A host showing the UIs of both bundles at once: two copies of the binary,
// each with its own host library, in one process.
TEST_F(Lv2Ui, TheUisOfTwoBundlesOpenSideBySide) {
    const lv2test::UiLibrary meterLibrary(fs::path(SUITE_LV2_DIR) / "dual-meter.lv2" / layout::uiBinary);
    UiTestHost meter(720);  // below the other: a window must be seen to be read back
    ASSERT_TRUE(host_.open(descriptor(), bundle_));
    ASSERT_TRUE(meter.open(*meterLibrary.descriptor(0), fs::path(SUITE_LV2_DIR) / "dual-meter.lv2"));
    host_.idle(), meter.idle();
    EXPECT_TRUE(lv2test::showsTheEditor(host_.windowImage()));
    const platform::Frame shown = meter.windowImage();
    EXPECT_EQ(shown.width, 100);
    EXPECT_EQ(shown.height, 200);
    meter.close();
    host_.close();
    EXPECT_EQ(platform::liveCounts(), platform::LiveCounts{});
}

TEST_F(Lv2Ui, ShowsTheEditorInTheHostsWindowWithoutAnyDsp) {
    ASSERT_TRUE(host_.open(descriptor(), bundle_));
    host_.idle();
    // The window sits in the host's, at the view's natural size, and the host is told that size.
    EXPECT_EQ(host_.parentOf(host_.widget()), host_.parent());
    EXPECT_EQ(host_.resizes(), (std::vector<std::pair<int, int>>{{900, 440}}));
    // It asks the DSP side for its kept values, and writes nothing else of itself.
    const Written w = written();
    EXPECT_EQ(w.gets, 1);
    EXPECT_TRUE(w.controls.empty()) << "the host's controls are the host's to give";
    EXPECT_TRUE(w.pinValues.empty());

    // What the window shows is the frame the editor draws with the patch's
    // values and the host's sample rate, drawn here through the host library.
    const platform::Frame shown = host_.windowImage();
    auto gui = host::GuiInstance::create(host::Library::open(bundle_ / layout::modules / "eqscape.so"), "MY_eqscape");
    for (const auto& [index, bytes] : host::defaultValues(gui->pins())) gui->deliver(index, bytes);
    gui->deliver(0, 48000.0f);  // sampleRate: the host's, from its options
    platform::Frame drawn;
    {
        host::View view(*gui, 900, 440);
        view.paint();
        drawn = *view.frame();
    }
    ASSERT_EQ(shown.width, 900);
    ASSERT_EQ(shown.height, 440);
    int differing = 0;
    for (size_t i = 0; i < shown.rgba.size(); i += 4)
        differing += shown.rgba[i] != drawn.rgba[i] || shown.rgba[i + 1] != drawn.rgba[i + 1] ||
                     shown.rgba[i + 2] != drawn.rgba[i + 2];
    EXPECT_EQ(differing, 0) << "pixels of the window unlike the editor's frame";
    testing_support::keepFrameOnFailure(shown, "lv2-ui/shown");
    testing_support::keepFrameOnFailure(drawn, "lv2-ui/drawn");
}

TEST_F(Lv2Ui, ADragWritesTheBandsControlsAndTheEditorsOwnPinsAsMessages) {
    ASSERT_TRUE(host_.open(descriptor(), bundle_));
    placeBandTwo();
    host_.idle();
    EXPECT_TRUE(written().controls.empty()) << "values the host gave are not written back";
    host_.writes().clear();

    ASSERT_NO_FATAL_FAILURE(dragBandTwo());
    // Right and up: a higher frequency, more gain, as far as the pointer went.
    EXPECT_NEAR(host_.lastControl(port("band2Frequency")).value_or(0), 10000.0 * std::exp2(714 / 90.0 - 9.0), 1.0);
    EXPECT_NEAR(host_.lastControl(port("band2Gain")).value_or(0), (220.0 - 111) / 220.0 * 18.0, 0.01);
    const Written w = written();
    for (const auto& control : w.controls) {
        const std::string& symbol = ports_->ports()[control.port].symbol;
        EXPECT_TRUE(symbol.starts_with("band2")) << symbol << " changed: only band 2 moved";
    }
    // The selected band's readout is the editor's own: messages, not controls, with the drag's values.
    std::map<int32_t, float> messages;
    for (size_t i = 0; i < w.pinValues.size(); ++i) {
        EXPECT_EQ(w.pinValues[i].first, "editor");
        messages[w.pinValues[i].second] = host::floatOf(w.pinValueBytes[i]);
    }
    EXPECT_EQ(messages[selFrequencyPin], host_.lastControl(port("band2Frequency")));
    EXPECT_EQ(messages[selGainPin], host_.lastControl(port("band2Gain")));
}

TEST_F(Lv2Ui, KeptValuesFromTheDspSideAreAppliedAndNotSentBack) {
    ASSERT_TRUE(host_.open(descriptor(), bundle_));
    placeBandTwo();
    // The answer to patch:Get: a range of 12 dB instead of 18 (the node of +6 dB now sits at y 110).
    host_.pinValue(ports_->notifyIndex(), "editor", dbRangePin, host::bytesOf(12.0f));
    host_.idle();
    host_.writes().clear();
    host_.drag(654, 110, {{654, 128}});
    ASSERT_TRUE(host_.idleUntil([&] { return host_.lastControl(port("band2Gain")).has_value(); }));
    EXPECT_NEAR(host_.lastControl(port("band2Gain")).value_or(0), (220.0 - 128) / 220.0 * 12.0, 0.01);
    for (const auto& [block, pin] : written().pinValues) EXPECT_NE(pin, dbRangePin) << "the kept value echoed";
}


TEST_F(Lv2Ui, FollowsTheSizeTheHostGivesIt) {
    ASSERT_TRUE(host_.open(descriptor(), bundle_));
    const auto* resize = static_cast<const LV2UI_Resize*>(descriptor().extension_data(LV2_UI__resize));
    EXPECT_EQ(resize->ui_resize(host_.handle(), 1200, 600), 0);
    ASSERT_TRUE(host_.idleUntil([&] { return host_.windowImage().width == 1200; }));
    host_.idle();
    const platform::Frame shown = host_.windowImage();
    ASSERT_EQ(shown.height, 600);
    // The editor lays itself out anew: the total curve (white, flat at 0 dB
    // in the middle row) runs on to the new right edge.
    const auto curveAt = [&](int x) {
        for (int y = 280; y < 320; ++y)
            if (const auto p = shown.at(x, y); p.r > 200 && p.g > 200 && p.b > 200) return true;
        return false;
    };
    EXPECT_TRUE(curveAt(600));
    EXPECT_TRUE(curveAt(1150)) << "the curve ends where the old size did";
    testing_support::keepFrameOnFailure(shown, "lv2-ui/resized");
    EXPECT_EQ(resize->ui_resize(host_.handle(), 0, 600), 1) << "an empty size is refused";
}

// What a host may hand over wrongly is ignored: nothing is written, nothing changes on screen.
TEST_F(Lv2Ui, IgnoresPortEventsItCannotTake) {
    ASSERT_TRUE(host_.open(descriptor(), bundle_));
    host_.idle();
    host_.writes().clear();
    const platform::Frame before = host_.windowImage();
    const uint32_t notify = ports_->notifyIndex(), gain = port("band2Gain");
    const LV2_URID transfer = host_.map(LV2_ATOM__eventTransfer);
    const float six = 6.0f;
    const double wide = 6.0;
    // An atom that claims more body than it comes with, and a sequence whose event does the same.
    const LV2_Atom longAtom{1000, host_.map(LV2_ATOM__Object)};
    struct {
        LV2_Atom_Sequence sequence;
        LV2_Atom_Event event;
    } badSequence{{{sizeof(LV2_Atom_Sequence_Body) + sizeof(LV2_Atom_Event), host_.map(LV2_ATOM__Sequence)}, {0, 0}},
                  {{0}, {4000, host_.map(LV2_ATOM__Object)}}};
    const struct {
        const char* what;
        std::function<void()> send;
    } cases[] = {
        {"a control of 8 bytes", [&] { host_.portEvent(gain, sizeof wide, 0, &wide); }},
        {"a control as an atom", [&] { host_.portEvent(gain, sizeof six, transfer, &six); }},
        {"a port past the last", [&] { host_.portEvent(uint32_t(ports_->ports().size()), sizeof six, 0, &six); }},
        {"an audio port", [&] { host_.portEvent(0, sizeof six, 0, &six); }},
        {"no buffer", [&] { host_.portEvent(gain, sizeof six, 0, nullptr); }},
        {"a notify shorter than an atom", [&] { host_.portEvent(notify, 4, transfer, &longAtom); }},
        {"an atom longer than handed over", [&] { host_.portEvent(notify, sizeof longAtom, transfer, &longAtom); }},
        {"an event past its sequence", [&] { host_.portEvent(notify, sizeof badSequence, transfer, &badSequence); }},
        {"a float of the wrong format", [&] { host_.portEvent(notify, sizeof six, 0, &six); }},
        {"PinValue for no such block", [&] { host_.pinValue(notify, "nobody", dbRangePin, host::bytesOf(12.0f)); }},
        {"PinValue for no such pin", [&] { host_.pinValue(notify, "editor", 9999, host::bytesOf(12.0f)); }},
        {"PinValue for a negative pin", [&] { host_.pinValue(notify, "editor", -1, host::bytesOf(12.0f)); }},
        {"PinValue for an output pin", [&] { host_.pinValue(notify, "editor", 143, host::bytesOf(int32_t(40))); }},
        {"PinValue of the wrong size", [&] { host_.pinValue(notify, "editor", dbRangePin, {0, 0, 0x40}); }},
        {"PinValue of no bytes", [&] { host_.pinValue(notify, "editor", dbRangePin, {}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.send();
        host_.idle();
        EXPECT_TRUE(host_.writes().empty());
        const platform::Frame after = host_.windowImage();
        EXPECT_TRUE(after.rgba == before.rgba) << "the window changed";
    }
}

// A host that cannot show this UI gets no instance, and the reason.
TEST_F(Lv2Ui, RefusesWhatItCannotOpenAndSaysWhy) {
    // The UI binary alone in a folder: no patch beside it.
    const fs::path noPatch = fs::path(SUITE_ARTIFACT_DIR) / "lv2-ui" / "no-patch.lv2";
    fs::remove_all(noPatch);
    fs::create_directories(noPatch);
    fs::copy_file(bundle_ / layout::uiBinary, noPatch / layout::uiBinary);
    const struct {
        const char* what;
        fs::path bundle;
        lv2test::HostFeatures features;
        const char* display;
        std::string message;
    } cases[] = {
        {"no URID map", bundle_, {.map = false}, nullptr, "the host offers no URID map"},
        {"no patch in the bundle", noPatch, {}, nullptr, "patch.json"},
        {"no display", bundle_, {}, ":97", "cannot connect to the display \":97\""},
    };
    const std::string display = std::getenv("DISPLAY");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.display != nullptr) setenv("DISPLAY", c.display, 1);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(host_.open(descriptor(), c.bundle, c.features));
        const std::string said = testing::internal::GetCapturedStderr();
        setenv("DISPLAY", display.c_str(), 1);
        EXPECT_NE(said.find("suite lv2 ui: "), std::string::npos) << said;
        EXPECT_NE(said.find(c.message), std::string::npos) << said;
        EXPECT_EQ(platform::liveCounts().windows, 0);
        EXPECT_EQ(host_.childCount(host_.parent()), 0);
    }
}

int countEntries(const char* folder) {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++count;
    return count;
}

// A UI made and closed a hundred times leaves nothing behind: no window (the
// stand-in's or X's), GL context, window class, timer, thread or open file.
TEST_F(Lv2Ui, AHundredOpeningsLeaveNothingBehind) {
    const auto measure = [&] {
        return std::tuple{platform::liveCounts(), host_.childCount(host_.parent()), countEntries("/proc/self/task"),
                          countEntries("/proc/self/fd")};
    };
    // The first opening loads what stays loaded with the libraries (Mesa's threads, fonts).
    ASSERT_TRUE(host_.open(descriptor(), bundle_));
    host_.idle();
    host_.close();
    const auto before = measure();
    EXPECT_EQ(std::get<0>(before), platform::LiveCounts{}) << "the stand-in holds nothing of a closed UI";
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(host_.open(descriptor(), bundle_));
        host_.control(port("band1Gain"), float(i % 30));
        host_.idle();
        host_.close();
    }
    const auto after = measure();
    EXPECT_EQ(std::get<0>(after), std::get<0>(before));
    EXPECT_EQ(std::get<1>(after), 0) << "X windows left in the host's";
    EXPECT_EQ(std::get<2>(after), std::get<2>(before)) << "threads";
    EXPECT_EQ(std::get<3>(after), std::get<3>(before)) << "open files";
}

}  // namespace
