// The editor through the host's GUI pins: the host delivers values and
// notices, the editor's writes come back as sendGuiPinValue. Its model is
// read in place (as its view reads it) where no pin shows it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "eqscape.h"
#include "host/gui_instance.h"
#include "host/view.h"
#include "platform/control.h"
#include "pin_table_check.h"
#include "plugins.h"

namespace {

namespace pins = eq::pins;
// Quiet NaN is used as a host value that fails every range comparison, so the tests expect it to
// be rejected or repaired like any out-of-range number.
const float nan = std::numeric_limits<float>::quiet_NaN();

// The defaults describe an active first-order Peak band on both channels at 1000 Hz, bandwidth 1
// and +6 gain. Brace lists in the tests follow field order: frequency, bandwidth, gain, type,
// routing, order, active. setBand(k, {}) takes every default.
struct BandValues {
    float frequency = 1000.0f, bandwidth = 1.0f, gain = 6.0f;
    int32_t type = eq::Peak, routing = eq::BothChannels, order = 1, active = 1;
};

// Each test gets a fresh GuiInstance with all keys released and a sample rate of 48000 already
// delivered. The fixture reaches the model through the user-interface pointer and reaches the
// editor's output through the host's records of sent values.
class Editor : public ::testing::Test {
protected:
    void SetUp() override {
        // Keys are released first because a key held by an earlier test would carry over. The Alt
        // test below depends on the key state.
        platform::releaseAllKeys();
        gui = host::GuiInstance::create(testing_support::openDeliverable("eqscape"), "MY_eqscape");
        // The sample rate is delivered before any band value, so the coefficient checks see a
        // design rate of 48000.
        gui->deliver(pins::sampleRate, 48000.0f);
    }

    const eqscape& editor() const { return *static_cast<const eqscape*>(gui->userInterface()); }
    const eq::EqBand& band(int k) const { return editor().bands()[size_t(k)]; }

    // Type, order, routing and active are delivered before frequency, bandwidth and gain. A type
    // delivery clamps frequency and bandwidth, so sending the values after it leaves them as
    // given.
    void setBand(int k, const BandValues& v) {
        gui->deliver(pins::band(k, pins::type), v.type);
        gui->deliver(pins::band(k, pins::order), v.order);
        gui->deliver(pins::band(k, pins::routing), v.routing);
        gui->deliver(pins::band(k, pins::active), v.active);
        gui->deliver(pins::band(k, pins::frequency), v.frequency);
        gui->deliver(pins::band(k, pins::bandwidth), v.bandwidth);
        gui->deliver(pins::band(k, pins::gain), v.gain);
    }

    // The last value sent on a pin since the records were cleared.
    std::optional<host::Bytes> sentBytes(int32_t pin) const {
        // The whole record list is scanned and the last match is kept, so repeated sends on one
        // pin report the final value. A pin that was never sent yields nullopt, which the tests
        // check with EXPECT_FALSE.
        std::optional<host::Bytes> last;
        for (const auto& s : gui->sentValues())
            if (s.pinIndex == pin) last = s.bytes;
        return last;
    }
    std::optional<float> sentFloat(int32_t pin) const {
        const auto b = sentBytes(pin);
        return b ? std::optional<float>(host::floatOf(*b)) : std::nullopt;
    }
    std::optional<int32_t> sentInt(int32_t pin) const {
        const auto b = sentBytes(pin);
        return b ? std::optional<int32_t>(host::intOf(*b)) : std::nullopt;
    }
    std::optional<bool> sentBool(int32_t pin) const {
        const auto b = sentBytes(pin);
        return b ? std::optional<bool>(host::boolOf(*b)) : std::nullopt;
    }
    // A pin's value as the host keeps it (0 before either side set it).
    int32_t pinInt(int32_t pin) const {
        // This reads the host's stored value, which either a delivery or an editor write can set.
        // Checks through it do not depend on when the records were cleared.
        const host::Bytes& b = gui->pinValue(pin);
        return b.empty() ? 0 : host::intOf(b);
    }
    bool pinBool(int32_t pin) const {
        const host::Bytes& b = gui->pinValue(pin);
        return !b.empty() && host::boolOf(b);
    }
    // This counts every record on every pin since the last clearRecords.
    size_t sends() const { return gui->sentValues().size(); }

    std::unique_ptr<host::GuiInstance> gui;
};

TEST_F(Editor, StartsWithEveryBandOnThePinsZeros) {
    // A separate instance is made so that no sample-rate delivery happens before the initial state
    // is read.
    auto fresh = host::GuiInstance::create(testing_support::openDeliverable("eqscape"), "MY_eqscape");
    EXPECT_TRUE(fresh->sentValues().empty());
    EXPECT_EQ(fresh->pins().pins.size(), size_t(pins::count));
    ASSERT_TRUE(fresh->pins().view);
    EXPECT_EQ(fresh->pins().view->width, 900);
    const eqscape& e = *static_cast<const eqscape*>(fresh->userInterface());
    for (const eq::EqBand& b : e.bands()) {
        EXPECT_EQ(b.type, eq::LowPass);
        EXPECT_EQ(b.shortLabel, "LP");
        EXPECT_EQ(b.longLabel, "LOW PASS");
        EXPECT_EQ(b.bandwidthMin, 0.1);
        EXPECT_EQ(b.bandwidthMax, 3.0);
        EXPECT_EQ(b.order, 0);
        EXPECT_EQ(b.active, 0);
        EXPECT_EQ(b.routing, 0);
        EXPECT_EQ(b.frequency, 0.0);
        EXPECT_EQ(b.bandwidth, 0.0);
        EXPECT_EQ(b.gain, 0.0);
        EXPECT_EQ(b.pointCount, 0);
        EXPECT_EQ(b.oversampling, 1.0);
        EXPECT_EQ(b.pi, double(float(3.141592653589793)));
        EXPECT_EQ(b.ln2, double(float(0.6931471805599453)));
    }
    for (int list = 0; list < 2; ++list)
        for (int k = 0; k < eq::bandCount; ++k) EXPECT_EQ(e.drawOrder(list)[size_t(k)], 9 - k);
    EXPECT_EQ(e.selectedBand(), 0);
    EXPECT_EQ(e.editLinkCount(), 0);
    EXPECT_EQ(e.spectra().input[0].y, -120.0f);
}

TEST_F(Editor, BandPinsReachOnlyTheirBandAndItsCoefficients) {
    // No view is open here, so the band's model and coefficients are updated but no pin is
    // written.
    setBand(6, {440.0f, 0.5f, -9.0f, eq::Peak, eq::FirstChannel, 1, 1});
    const eq::EqBand& b = band(6);
    EXPECT_EQ(b.frequency, 440.0);
    EXPECT_EQ(b.bandwidth, 0.5);
    EXPECT_EQ(b.gain, -9.0);
    EXPECT_EQ(b.routing, eq::FirstChannel);
    EXPECT_EQ(b.active, 1);
    EXPECT_EQ(b.designRate, 48000.0);
    // A = 10^(gain/40). For -9 that is 10^-0.225, about 0.596. w0 = 2π·440/48000, about 0.0576.
    EXPECT_NEAR(b.A, std::pow(10.0, -9.0 / 40.0), 1e-12);
    EXPECT_NEAR(b.w0, 2 * 3.141592653589793 * 440.0 / 48000.0, 1e-7);
    EXPECT_EQ(b.a0, 1.0);
    EXPECT_EQ(b.shortLabel, "P");
    EXPECT_EQ(band(5).frequency, 0.0);
    EXPECT_EQ(band(7).gain, 0.0);
    EXPECT_TRUE(gui->sentValues().empty());  // no view: nothing is mirrored

    // A spare pin copies type, routing, order and active, with no recomputation.
    const double b0 = b.b0;
    // The type and order pins are changed through sendValueOnly. The model picks them up only when
    // the spare pin is delivered, so the label stays "P" and b0 stays the same.
    gui->sendValueOnly(pins::band(6, pins::type), host::bytesOf(int32_t(eq::Notch)));
    gui->sendValueOnly(pins::band(6, pins::order), host::bytesOf(int32_t(2)));
    gui->deliver(pins::band(6, pins::spareFirst) + 3, 0.0f);
    EXPECT_EQ(b.type, eq::Notch);
    EXPECT_EQ(b.order, 2);
    EXPECT_EQ(b.shortLabel, "P");
    EXPECT_EQ(b.b0, b0);
}

TEST_F(Editor, HostValuesStayUnclampedUntilTheTypeChanges) {
    struct Case {
        int32_t type;
        float bandwidth;
        double keptBandwidth;
    };
    // Each case sends frequency 5 and a bandwidth, then the type. Peak clamps 4.5 to 3.0, Notch
    // keeps 4.5, both shelves force 1.5, and BandPass raises 0.05 to 0.1. Every type raises the
    // frequency to 20.
    for (const Case c : {Case{eq::Peak, 4.5f, 3.0}, Case{eq::Notch, 4.5f, 4.5}, Case{eq::LowShelf, 0.3f, 1.5},
                         Case{eq::HighShelf, 2.9f, 1.5}, Case{eq::BandPass, 0.05f, 0.1}}) {
        SCOPED_TRACE(c.type);
        gui->deliver(pins::band(2, pins::frequency), 5.0f);
        gui->deliver(pins::band(2, pins::bandwidth), c.bandwidth);
        EXPECT_EQ(band(2).frequency, 5.0);
        EXPECT_EQ(band(2).bandwidth, double(c.bandwidth));
        gui->deliver(pins::band(2, pins::type), c.type);
        EXPECT_EQ(band(2).frequency, 20.0);
        EXPECT_EQ(band(2).bandwidth, double(float(c.keptBandwidth)));  // coefficients take single precision
    }
    // A type outside the range keeps labels and coefficients.
    const double b1 = band(2).b1;
    // Type 7 is out of range. The long label stays "BAND PASS" from the last case, and b1 keeps
    // its value.
    gui->deliver(pins::band(2, pins::type), int32_t(7));
    EXPECT_EQ(band(2).longLabel, "BAND PASS");
    EXPECT_EQ(band(2).b1, b1);
}

TEST_F(Editor, WhileTheViewIsOpenAHostChangeSelectsItsBand) {
    setBand(3, {250.0f, 1.0f, 0.0f, eq::HighPass, eq::SecondChannel, 2, 1});
    EXPECT_TRUE(gui->sentValues().empty());
    // Opening a 900 by 400 view publishes viewOpen and the width, and gives each band 900 curve
    // points.
    host::View view(*gui, 900, 400);
    EXPECT_EQ(sentInt(pins::viewOpen), 1);
    EXPECT_EQ(sentInt(pins::viewWidthOut), 900);
    EXPECT_EQ(band(3).pointCount, 900);
    // The x position is (log2(f/10000)+9)·90: 90 pixels per octave, with 0 at about 19.5 Hz and
    // 900 at 20 kHz. For 250 Hz: log2(0.025) ≈ -5.32, plus 9 gives 3.68, times 90 gives about 331.
    EXPECT_NEAR(band(3).nodeX, (std::log2(250.0 / 10000.0) + 9.0) * 90.0, 1e-4);
    // The records are cleared so the checks below see only what the frequency change publishes.
    gui->clearRecords();

    gui->deliver(pins::band(3, pins::frequency), 1000.0f);
    // selBand is one-based, so band index 3 is published as 4.
    EXPECT_EQ(sentInt(pins::selBand), 4);
    EXPECT_EQ(sentFloat(pins::selFrequency), 1000.0f);
    EXPECT_EQ(sentFloat(pins::selBandwidth), 1.0f);
    EXPECT_EQ(sentInt(pins::selTypeCode), 4);  // HIGH PASS of order 2
    EXPECT_EQ(sentInt(pins::selRouting), eq::SecondChannel);
    EXPECT_EQ(sentInt(pins::selActive), 1);
    // HighPass takes no gain, so noGain is published true.
    EXPECT_EQ(sentBool(pins::noGain), true);
    EXPECT_EQ(sentBool(pins::trueStereo), true);
    EXPECT_EQ(editor().selectedBand(), 3);

    // Holding the left Alt key keeps the selection where it is.
    gui->clearRecords();
    platform::setKeyDown(VK_LMENU, true);
    gui->deliver(pins::band(0, pins::frequency), 700.0f);
    // The key is released before the checks so the held state cannot leak into the assertions.
    platform::setKeyDown(VK_LMENU, false);
    // Nothing is sent on selBand while Alt is held, yet band 0 still takes the new frequency.
    EXPECT_FALSE(sentInt(pins::selBand));
    EXPECT_EQ(band(0).frequency, 700.0);
}

TEST_F(Editor, TypeCodesRoundTripThroughTheSelectedBand) {
    // With a range of 24, a gainless type sets the band's gain to 12.
    gui->deliver(pins::dbRange, 24.0f);
    // selBand 3 selects band index 2.
    gui->deliver(pins::selBand, int32_t(3));
    struct Case {
        int32_t code, type, order;
    };
    // Codes 0–2 are LowPass of orders 1–3 and codes 3–5 are HighPass of orders 1–3. Codes 6–10 are
    // BandPass, Notch, Peak, LowShelf and HighShelf, each of order 1.
    for (const Case c : {Case{0, eq::LowPass, 1}, Case{1, eq::LowPass, 2}, Case{2, eq::LowPass, 3},
                         Case{3, eq::HighPass, 1}, Case{4, eq::HighPass, 2}, Case{5, eq::HighPass, 3},
                         Case{6, eq::BandPass, 1}, Case{7, eq::Notch, 1}, Case{8, eq::Peak, 1},
                         Case{9, eq::LowShelf, 1}, Case{10, eq::HighShelf, 1}}) {
        SCOPED_TRACE(c.code);
        // Gain is reset to 5 on each pass, so the check can tell whether the type change replaced
        // it.
        gui->deliver(pins::band(2, pins::gain), 5.0f);
        // The link is re-armed on each pass because the selBand delivery at the end of the
        // previous pass resets the link count to 0.
        gui->deliver(pins::editLink, true);
        gui->clearRecords();
        gui->deliver(pins::selTypeCode, c.code);
        EXPECT_EQ(band(2).type, c.type);
        EXPECT_EQ(band(2).order, c.order);
        EXPECT_EQ(pinInt(pins::band(2, pins::type)), c.type);  // written to the band's own pins
        EXPECT_EQ(pinInt(pins::band(2, pins::order)), c.order);
        const bool gainless = !eq::typeUsesGain(c.type);
        EXPECT_EQ(band(2).gain, gainless ? 12.0 : 5.0);  // half-way up a range of 24
        EXPECT_EQ(pinBool(pins::noGain), gainless);
        // Only shelves get fixedBandwidth, and for them the bandwidth is forced to 1.5.
        EXPECT_EQ(pinBool(pins::fixedBandwidth), eq::isShelf(c.type));
        if (eq::isShelf(c.type)) {
            EXPECT_EQ(band(2).bandwidth, 1.5);
        }
        EXPECT_FALSE(sentInt(pins::selBand));  // the selection is not published again

        gui->clearRecords();
        gui->deliver(pins::selBand, int32_t(3));  // publishes the selection
        // selTypeCode already holds c.code from the host's delivery, and the editor sends nothing
        // on it here.
        EXPECT_FALSE(sentInt(pins::selTypeCode));
        EXPECT_EQ(pinInt(pins::selTypeCode), c.code);
    }
    // Without the edit link the code is not applied.
    gui->deliver(pins::selTypeCode, int32_t(8));
    EXPECT_EQ(band(2).type, eq::HighShelf);
    // Codes outside 0–10 are ignored even while the link is armed.
    for (const int32_t code : {-1, 11, std::numeric_limits<int32_t>::min()}) {
        gui->deliver(pins::editLink, true);
        gui->deliver(pins::selTypeCode, code);
        EXPECT_EQ(band(2).type, eq::HighShelf) << code;
    }
}

TEST_F(Editor, SelectedBandParametersWithAndWithoutTheEditLink) {
    // Each case names the selected-band pin and the band's own pin, a valid value, a value just
    // out of range, and the model field to read.
    struct Case {
        int32_t pin;
        pins::BandPin bandPin;
        float value, outside;
        double eq::EqBand::*field;
    };
    setBand(4, {});
    // selBand 5 selects band index 4, which setBand just gave the defaults.
    gui->deliver(pins::selBand, int32_t(5));
    for (const Case c : {Case{pins::selFrequency, pins::frequency, 3000.0f, 19.0f, &eq::EqBand::frequency},
                         Case{pins::selBandwidth, pins::bandwidth, 2.0f, 5.5f, &eq::EqBand::bandwidth},
                         Case{pins::selGain, pins::gain, -12.0f, 30.5f, &eq::EqBand::gain}}) {
        SCOPED_TRACE(c.pin);
        for (const bool linked : {false, true}) {
            SCOPED_TRACE(linked);
            const double before = band(4).*c.field;
            if (linked) gui->deliver(pins::editLink, true);
            gui->clearRecords();
            // The out-of-range value and NaN both leave the field unchanged and send nothing.
            for (const float bad : {c.outside, nan}) gui->deliver(c.pin, bad);
            EXPECT_EQ(band(4).*c.field, before);
            EXPECT_EQ(sends(), 0u);  // and no timer: there is no window

            // The linked pass writes half the value, so it differs from what the unlinked pass
            // already stored. For example, 3000 becomes 1500.
            const float value = linked ? c.value * 0.5f : c.value;
            gui->deliver(c.pin, value);
            EXPECT_EQ(band(4).*c.field, double(value));
            // In both passes the write is mirrored to the band's own pin, and selBand is not
            // republished.
            EXPECT_EQ(sentFloat(pins::band(4, c.bandPin)), value);
            EXPECT_FALSE(sentInt(pins::selBand));
            // The false delivery brings the link count back down before the next case's unlinked
            // pass.
            if (linked) gui->deliver(pins::editLink, false);
        }
    }
    // A shelf's bandwidth is fixed.
    gui->deliver(pins::band(4, pins::type), int32_t(eq::LowShelf));
    gui->deliver(pins::selBandwidth, 0.7f);
    EXPECT_EQ(band(4).bandwidth, 1.5);

    // Routing only with the edit link; the active flag always.
    gui->deliver(pins::selRouting, int32_t(eq::SecondChannel));
    EXPECT_EQ(band(4).routing, eq::BothChannels);
    gui->deliver(pins::selActive, int32_t(0));
    EXPECT_EQ(band(4).active, 0);
    gui->deliver(pins::editLink, true);
    gui->clearRecords();
    gui->deliver(pins::selRouting, int32_t(eq::SecondChannel));
    EXPECT_EQ(band(4).routing, eq::SecondChannel);
    EXPECT_EQ(sentInt(pins::band(4, pins::routing)), eq::SecondChannel);
    gui->deliver(pins::selActive, int32_t(1));
    EXPECT_EQ(sentInt(pins::band(4, pins::active)), 1);
}

TEST_F(Editor, OutOfRangeSelectedValuesAreRepairedOnTheTimer) {
    setBand(0, {});
    // An open view is needed because the repair runs on its timer. selBand 1 then selects band
    // index 0.
    host::View view(*gui, 900, 400);
    gui->deliver(pins::selBand, int32_t(1));
    struct Case {
        int32_t pin;
        float value, repaired;
    };
    // The limits are gain ±30, bandwidth 0.1 to 5 and frequency 20 to 20000. A NaN frequency is
    // repaired to 20000.
    for (const Case c : {Case{pins::selGain, 31.0f, 30.0f}, Case{pins::selGain, -45.0f, -30.0f},
                         Case{pins::selBandwidth, 7.0f, 5.0f}, Case{pins::selBandwidth, 0.0f, 0.1f},
                         Case{pins::selFrequency, 5.0f, 20.0f}, Case{pins::selFrequency, nan, 20000.0f}}) {
        SCOPED_TRACE(testing::Message() << c.pin << " " << c.value);
        const eq::EqBand before = band(0);
        gui->clearRecords();
        gui->deliver(c.pin, c.value);
        EXPECT_EQ(band(0).gain, before.gain);
        EXPECT_EQ(band(0).bandwidth, before.bandwidth);
        // Nothing is sent for 19 ticks. The 20th tick sends the repaired value back on the same
        // pin.
        view.advance(19);
        EXPECT_EQ(sends(), 0u);
        view.advance(1);
        EXPECT_EQ(sentFloat(c.pin), c.repaired);
        gui->clearRecords();
        view.advance(100);  // one repair, then the timer stops
        EXPECT_EQ(sends(), 0u);
    }
}

TEST_F(Editor, SelBandOutsideOneToTenSelectsNothing) {
    setBand(0, {});
    for (const int32_t value : {0, -1, 11, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()}) {
        SCOPED_TRACE(value);
        // The link is armed before the bad selection, so the check can show that the count is
        // reset to 0 with nothing sent.
        gui->deliver(pins::editLink, true);
        gui->clearRecords();
        gui->deliver(pins::selBand, value);
        EXPECT_EQ(sends(), 0u);
        EXPECT_EQ(editor().editLinkCount(), 0);
        // With the link armed again, each selected-band write reaches no band. Frequency 5000
        // appears nowhere, code 9 (LowShelf) is applied nowhere, and band 0 stays active.
        gui->deliver(pins::editLink, true);
        gui->deliver(pins::selActive, int32_t(0));
        gui->deliver(pins::selFrequency, 5000.0f);
        gui->deliver(pins::selTypeCode, int32_t(9));
        gui->deliver(pins::selRouting, int32_t(1));
        EXPECT_EQ(sends(), 0u);
        for (const eq::EqBand& b : editor().bands()) {
            EXPECT_NE(b.frequency, 5000.0);
            EXPECT_NE(b.type, eq::LowShelf);
        }
        EXPECT_EQ(band(0).active, 1);
        gui->deliver(pins::editLink, false);
        gui->deliver(pins::editLink, false);
    }
}

TEST_F(Editor, EditLinkCountsAndASelectionMirrorsOnce) {
    // The link is a count, not a flag: true then false gives 0, and two trues give 2.
    gui->deliver(pins::editLink, true);
    gui->deliver(pins::editLink, false);
    EXPECT_EQ(editor().editLinkCount(), 0);
    gui->deliver(pins::editLink, true);
    gui->deliver(pins::editLink, true);
    EXPECT_EQ(editor().editLinkCount(), 2);

    setBand(7, {8000.0f, 0.5f, -3.0f, eq::Peak, eq::FirstChannel, 1, 1});
    gui->clearRecords();
    // selBand 8 selects band index 7 and resets the link count. It moves that band to the top of
    // draw list 1, while list 0 keeps band 0 last.
    gui->deliver(pins::selBand, int32_t(8));
    EXPECT_EQ(editor().editLinkCount(), 0);
    EXPECT_EQ(editor().selectedBand(), 7);
    EXPECT_EQ(editor().drawOrder(1)[9], 7);  // drawn on top
    EXPECT_EQ(editor().drawOrder(0)[9], 0);
    EXPECT_EQ(sentFloat(pins::selFrequency), 8000.0f);
    EXPECT_EQ(sentFloat(pins::selGain), -3.0f);
    // Code 8 is Peak of order 1.
    EXPECT_EQ(sentInt(pins::selTypeCode), 8);
    EXPECT_EQ(sentInt(pins::selRouting), eq::FirstChannel);
    EXPECT_FALSE(sentInt(pins::selBand));  // the host's own value
}

TEST_F(Editor, GlobalPinsReachTheirState) {
    // Sampling 1 gives an oversampling factor of 4, and 0, 2 and -1 give 1. Returning to 1 after 2
    // shows the factor comes back.
    for (const auto& [value, factor] : {std::pair{1, 4.0}, std::pair{0, 1.0}, std::pair{2, 1.0}, std::pair{1, 4.0},
                                       std::pair{-1, 1.0}}) {
        gui->deliver(pins::sampling, int32_t(value));
        for (const eq::EqBand& b : editor().bands()) ASSERT_EQ(b.oversampling, factor) << value;
    }
    gui->deliver(pins::dbRange, 18.0f);
    EXPECT_EQ(editor().currentRange(), 18.0f);

    host::View view(*gui, 900, 400);
    for (int k = 0; k < eq::bandCount; ++k)
        setBand(k, {100.0f * float(k + 1), 1.0f, 2.0f, eq::Peak, eq::BothChannels, 1, 1});
    // SplitStereo with every band on both channels gives combine mode 1. Routing one band to the
    // first channel gives 2, and TrueStereo gives 1 again.
    gui->deliver(pins::stereoMode, int32_t(eq::SplitStereo));
    EXPECT_EQ(editor().totals().combineMode, 1);
    gui->deliver(pins::band(2, pins::routing), int32_t(eq::FirstChannel));
    EXPECT_EQ(editor().totals().combineMode, 2);
    gui->deliver(pins::stereoMode, int32_t(eq::TrueStereo));
    EXPECT_EQ(editor().totals().combineMode, 1);
    float sum = 0.0f;
    // The total magnitude at column 300 is checked against the sum of every band's curve value at
    // that column.
    for (const eq::EqBand& b : editor().bands()) sum += b.curve[300].y;
    EXPECT_NEAR(editor().totals().magnitudeA[300].y, sum, 1e-4f);

    // Phase stays zero until showPhase is turned on.
    EXPECT_EQ(band(4).phase[300], 0.0);
    gui->deliver(pins::showPhase, int32_t(1));
    EXPECT_NE(band(4).phase[300], 0.0);
}

// The blob is a 12-byte header of three int32 values, copied in native byte order, followed by
// levelBytes bytes that all hold level. The header holds a fixed first word, the channel and a
// declared word count.
host::Bytes spectrumBlob(int32_t channel, int32_t words, size_t levelBytes, uint8_t level) {
    host::Bytes bytes(12 + levelBytes, level);
    const int32_t header[3] = {329544, channel, words};
    std::memcpy(bytes.data(), header, 12);
    return bytes;
}

TEST_F(Editor, SpectrumBlobsReachTheCurvesWhileTheAnalyserIsOn) {
    // The analyser is still off, so this blob leaves the input curve alone.
    gui->deliver(pins::spectrum, spectrumBlob(0, 512, 2048, 40));
    EXPECT_EQ(editor().spectra().input[10].y, -200.0f);  // analyser off
    gui->deliver(pins::analyser, int32_t(1));
    gui->deliver(pins::spectrum, spectrumBlob(0, 512, 2048, 40));
    // The expectations fit a level of minus the byte over four: byte 40 gives -10 here, and byte 4
    // gives -1 below.
    EXPECT_EQ(editor().spectra().input[10].y, -10.0f);
    EXPECT_EQ(editor().spectra().drawCount, 7792);
    // Short and lying blobs through the host, each in storage of its own size.
    for (const size_t size : {0u, 3u, 11u, 12u}) gui->deliver(pins::spectrum, host::Bytes(size, 0x48));
    // This blob declares 512 words but carries only 88 level bytes. input[88] takes the new level,
    // while input[89] keeps -10 from the earlier full blob.
    gui->deliver(pins::spectrum, spectrumBlob(0, 512, 88, 4));
    EXPECT_EQ(editor().spectra().input[88].y, -1.0f);
    EXPECT_EQ(editor().spectra().input[89].y, -10.0f);
}

TEST_F(Editor, BrokenHostValuesGiveSafeAnswers) {
    // An open view lets the paint call run on every bad value.
    host::View view(*gui, 900, 400);
    const float inf = std::numeric_limits<float>::infinity();
    // Each bad value is used as the sample rate and as band 1's frequency, bandwidth and gain.
    // This is repeated across valid and invalid types with the minimum order, then phase is shown,
    // an extreme stereo mode is set and the view is painted.
    for (const float bad : {nan, inf, -inf, 0.0f, -1.0f, 3e38f}) {
        SCOPED_TRACE(bad);
        gui->deliver(pins::sampleRate, bad);
        for (const int32_t type : {int32_t(eq::Notch), int32_t(eq::Peak), 99, -5}) {
            gui->deliver(pins::band(1, pins::type), type);
            gui->deliver(pins::band(1, pins::order), std::numeric_limits<int32_t>::min());
            gui->deliver(pins::band(1, pins::active), int32_t(1));
            for (const int32_t pin : {pins::frequency, pins::bandwidth, pins::gain})
                gui->deliver(pins::band(1, pins::BandPin(pin)), bad);
        }
        gui->deliver(pins::showPhase, int32_t(1));
        gui->deliver(pins::stereoMode, std::numeric_limits<int32_t>::max());
        view.paint();
    }
    // After all of this the band still holds the view's 900 points.
    EXPECT_EQ(band(1).pointCount, 900);
}

TEST_F(Editor, AViewWiderThanTheCurvesGetsCurvesForItsFirstColumns) {
    // The view is wider than eq::maxPlotColumns. The width is still published as 2400, but the
    // curves are capped.
    setBand(0, {19000.0f, 1.0f, 0.0f, eq::Notch, eq::BothChannels, 1, 1});
    host::View view(*gui, 2400, 200);
    EXPECT_EQ(sentInt(pins::viewWidthOut), 2400);
    EXPECT_EQ(band(0).pointCount, eq::maxPlotColumns);
    // The fill count is 12 per segment between adjacent columns, and the totals hold two entries
    // per column.
    EXPECT_EQ(band(0).fillCount, 12 * (eq::maxPlotColumns - 1));
    EXPECT_EQ(editor().totals().magnitudeCountA, 2 * eq::maxPlotColumns);
    EXPECT_EQ(editor().totals().magnitudeA[2000].y, 0.0f);
    view.paint();
}

// A host that delivers every value the editor writes straight back to it,
// inside the write, exercises the re-entrancy guards: the result is that of a
// quiet host.
TEST_F(Editor, AnEchoingHostChangesNothingTheGuardsProtect) {
    // Each run builds its own instance. With echo on, the listener delivers every sent value
    // straight back from inside the write, and the depth cap of 64 bounds any chain of echoes.
    const auto run = [](bool echo) {
        auto g = host::GuiInstance::create(testing_support::openDeliverable("eqscape"), "MY_eqscape");
        int depth = 0;
        if (echo) {
            g->setListener([&g, &depth](const host::SentGuiValue& sent) {
                // The sent record is copied so the nested delivery works from its own bytes.
                const host::SentGuiValue copy = sent;
                if (++depth < 64) g->deliver(copy.pinIndex, copy.bytes);
                --depth;
            });
        }
        // The sequence selects band index 1, arms the link and applies code 7 (Notch). It then
        // arms the link again and writes frequency and bandwidth.
        g->deliver(pins::sampleRate, 44100.0f);
        g->deliver(pins::dbRange, 20.0f);
        g->deliver(pins::selBand, int32_t(2));
        g->deliver(pins::editLink, true);
        g->deliver(pins::selTypeCode, int32_t(7));
        g->deliver(pins::editLink, true);
        g->deliver(pins::selFrequency, 1234.0f);
        g->deliver(pins::selBandwidth, 2.5f);
        const eq::EqBand& b = static_cast<const eqscape*>(g->userInterface())->bands()[1];
        return std::tuple{b.type, b.order, b.frequency, b.bandwidth, b.gain};
    };
    // The echoing run and the quiet run must end with the same band state.
    EXPECT_EQ(run(true), run(false));
    const auto [type, order, frequency, bandwidth, gain] = run(false);
    EXPECT_EQ(type, eq::Notch);
    EXPECT_EQ(frequency, 1234.0);
    EXPECT_EQ(bandwidth, 2.5);
    // Notch takes no gain, so the gain is half the range of 20. Its bandwidth of 2.5 is not
    // clamped.
    EXPECT_EQ(gain, 10.0);
}

TEST(EditorPins, TheDescriptionListsThePinTable) {
    // The expected pins are the global table followed by the band table repeated for each of the
    // bands, with names prefixed "band1", "band2" and so on.
    std::vector<mp::PinDeclaration> table(pins::globalPinTable.begin(), pins::globalPinTable.end());
    std::vector<std::string> names;
    for (const auto& pin : table) names.emplace_back(pin.name);
    for (int32_t k = 0; k < eq::bandCount; ++k)
        for (const mp::PinDeclaration& pin : pins::bandPinTable) {
            table.push_back({pins::band(k, pins::BandPin(pin.index)), pin.name, pin.type, pin.flow});
            names.push_back("band" + std::to_string(k + 1) + std::string(pin.name));
        }
    // A permutation of indices is sorted instead of the table itself, so each declaration stays
    // paired with its name. The sorted list is then compared with the deliverable's own
    // description.
    std::vector<size_t> order(table.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return table[a].index < table[b].index; });
    std::vector<mp::PinDeclaration> sorted;
    std::vector<std::string> sortedNames;
    for (size_t i : order) sorted.push_back(table[i]), sortedNames.push_back(names[i]);
    testing_support::expectGuiPinsAre("eqscape", "MY_eqscape", sorted, sortedNames);
}

}  // namespace
