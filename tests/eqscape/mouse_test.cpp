// Editing with the mouse and the display settings panel, through the host:
// window messages with the stand-in's key state, the virtual clock for the
// timer, the editor's pin writes read back as the host receives them, and
// frames of the panel kept under the test artifacts in eqscape/.
#include <cmath>
#include <map>
#include <vector>

#include "view_support.h"

namespace eqview {
namespace {

using host::MouseAction;
constexpr host::Modifiers none{}, shift{true, false, false}, ctrl{false, true, false}, alt{false, false, true},
    ctrlShift{true, true, false}, altShift{true, false, true};

// Each test begins with every band parked and muted, selected-band values in range, one frame
// drawn and the records cleared. The sent-value helpers below therefore see only what the test
// body caused.
class Mouse : public EditorView {
protected:
    // The base SetUp must run first, because it supplies the view and gui that every later step
    // uses.
    void SetUp() override {
        EditorView::SetUp();
        quietBands();
        set(pins::selBandwidth, 1.0f);  // selected-band values in range: no repairs pending
        set(pins::selFrequency, 1000.0f);
        // The frame is drawn before the records are cleared, so anything the editor writes while
        // drawing this starting state is dropped rather than counted against a test.
        frame("mouse_start");
        gui->clearRecords();
    }
    // Every band out of the way at 25 Hz, muted and flat.
    void quietBands() {
        // Every index below eq::bandCount gets a Peak at 25 Hz, bandwidth 1, gain 0 and active 0,
        // so no parked node lies on the 100 Hz and higher columns that the tests click.
        for (int k = 0; k < eq::bandCount; ++k) setBand(k, BandValues{eq::Peak, 25.0f, 1.0f, 0.0f, 0});
    }
    // How many pixels of a box differ between two frames.
    static int changedIn(const platform::Frame& a, const platform::Frame& b, int x0, int y0, int x1, int y1) {
        // The box is inclusive at both ends, so (x, y, x + 30, y + 6) covers 31 by 7 pixels. A
        // pixel counts only when its colour distance exceeds 10.
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) n += distance(a.at(x, y), b.at(x, y)) > 10;
        return n;
    }
    // band() reads the editor's own band array rather than the pins, so a test can compare what
    // the editor holds with what it sent.
    const eqscape& editor() const { return *static_cast<const eqscape*>(gui->userInterface()); }
    const eq::EqBand& band(int k) const { return editor().bands()[size_t(k)]; }

    // The Move before Down puts the pointer over the target first. Fractional positions such as
    // width / 2.0f + 29 are truncated by the int casts.
    void click(double x, double y, host::Modifiers m = none) {
        view->mouse(MouseAction::Move, int(x), int(y), m);
        view->mouse(MouseAction::Down, int(x), int(y), m);
        view->mouse(MouseAction::Up, int(x), int(y), m);
    }
    // A drag has a single Move while the button is down, so it reaches its end in one step.
    void drag(double x0, double y0, double x1, double y1, host::Modifiers m = none) {
        view->mouse(MouseAction::Move, int(x0), int(y0), m);
        view->mouse(MouseAction::Down, int(x0), int(y0), m);
        view->mouse(MouseAction::Move, int(x1), int(y1), m);
        view->mouse(MouseAction::Up, int(x1), int(y1), m);
    }
    // The pins written since the records were cleared, in order.
    std::vector<int32_t> written() const {
        // A pin appears once per write, so comparing against an exact list, such as the six theme
        // pins, also catches a double write.
        std::vector<int32_t> out;
        for (const auto& s : gui->sentValues()) out.push_back(s.pinIndex);
        return out;
    }
    // The last write wins. The optional is empty when the pin was not written since the records
    // were cleared, which is what EXPECT_FALSE on lastInt relies on.
    std::optional<float> lastFloat(int32_t pin) const {
        std::optional<float> last;
        for (const auto& s : gui->sentValues())
            if (s.pinIndex == pin) last = host::floatOf(s.bytes);
        return last;
    }
    std::optional<int32_t> lastInt(int32_t pin) const {
        std::optional<int32_t> last;
        for (const auto& s : gui->sentValues())
            if (s.pinIndex == pin) last = host::intOf(s.bytes);
        return last;
    }
    // Every four-byte write is read as a float, whatever the pin's type, and all records since the
    // last clear are searched.
    bool anyNaNWritten() const {
        for (const auto& s : gui->sentValues())
            if (s.bytes.size() == 4 && std::isnan(host::floatOf(s.bytes))) return true;
        return false;
    }
    // The window timer fires once per period that passes.
    void ticks(int n) {
        // Each call moves the virtual clock on by 40, so ticks(30) advances it by 1200.
        for (int i = 0; i < n; ++i) view->advance(40);
    }
    // The settings button sits 32 pixels in from the right at row 17. The records are cleared last
    // so that the opening's writes do not reach the test.
    void openPanel() {
        click(width - 32, 17);
        ticks(30);
        frame("panel_opened");
        frame("panel_contents");  // the contents appear from the fourth draw
        frame("panel_contents");
        ASSERT_TRUE(editor().panel().open);
        ASSERT_EQ(editor().panel().openness, 1.0f);
        gui->clearRecords();
    }
};

// ---- Nodes --------------------------------------------------------------------

TEST_F(Mouse, ANodeDraggedWritesItsBandAndClampsAtTheTop) {
    setBand(3, {eq::Peak, 1000, 1, 0});
    set(pins::gainLimit, 9.0f);
    // The node moves 50 pixels up, from row 200 to row 150, and from 1000 Hz to 2000 Hz, which
    // gives 3 dB at about 2000 Hz. The selected band is sent as 4 for index 3.
    drag(columnOf(1000), 200, columnOf(2000), 150);
    EXPECT_NEAR(*lastFloat(pins::band(3, pins::frequency)), 2000.0f, 20.0f);
    EXPECT_FLOAT_EQ(*lastFloat(pins::band(3, pins::gain)), 3.0f);
    EXPECT_EQ(lastInt(pins::selBand), 4);
    gui->clearRecords();
    // A release above the top of the view still writes a gain, held at the limit of 9.
    drag(columnOf(2000), 150, columnOf(2000), -80);
    EXPECT_FLOAT_EQ(*lastFloat(pins::band(3, pins::gain)), 9.0f);  // gainLimit
    set(pins::gainLimit, 60.0f);
    // With the limit raised to 60, the gain still stops at 30.
    drag(columnOf(2000), 50, columnOf(2000), -500);
    EXPECT_FLOAT_EQ(*lastFloat(pins::band(3, pins::gain)), 30.0f);
    frame("mouse_node_dragged");
}

// With the phase shown, the band restored by the second ctrl-click must again have a non-zero
// phase at its node's column, and the totals must have a non-zero magnitude count.
TEST_F(Mouse, CtrlClickMutesAndRestoresWithThePhaseShown) {
    set(pins::showPhase, int32_t(1));
    setBand(2, {eq::Peak, 500, 1, 6});
    click(columnOf(500), 100, ctrl);
    EXPECT_EQ(lastInt(pins::band(2, pins::active)), 0);
    frame("mouse_muted");
    click(columnOf(500), 100, ctrl);
    EXPECT_EQ(lastInt(pins::band(2, pins::active)), 1);
    EXPECT_NE(band(2).phase[size_t(columnOf(500))], 0.0);
    EXPECT_EQ(editor().totals().magnitudeCountA > 0, true);
}

TEST_F(Mouse, AltClickCyclesTheRoutingOnlyOutsideTrueStereo) {
    setBand(1, {eq::Peak, 300, 1, 6, 1, eq::BothChannels});
    // Before the stereo mode is changed, the alt-click sends no routing, so the optional stays
    // empty.
    click(columnOf(300), 100, alt);
    EXPECT_FALSE(lastInt(pins::band(1, pins::routing)));
    set(pins::stereoMode, int32_t(eq::SplitStereo));
    // In split stereo, starting from BothChannels, four clicks give 1, 2, 3 and then wrap to 1.
    for (int32_t expected : {1, 2, 3, 1}) {
        click(columnOf(300), 100, alt);
        EXPECT_EQ(lastInt(pins::band(1, pins::routing)), expected);
    }
}

// Each ctrl-shift click is one step of the table. A pass filter's order rises to 3 before the type
// changes, and the eleventh step returns to a first-order low pass.
TEST_F(Mouse, CtrlShiftClicksWalkTheElevenTypes) {
    setBand(5, {eq::LowPass, 2000, 1, 0});
    struct Step {
        int32_t type, order;
    };
    const Step walk[11] = {{eq::LowPass, 2},  {eq::LowPass, 3},  {eq::HighPass, 1}, {eq::HighPass, 2},
                           {eq::HighPass, 3}, {eq::BandPass, 1}, {eq::Notch, 1},    {eq::Peak, 1},
                           {eq::LowShelf, 1}, {eq::HighShelf, 1}, {eq::LowPass, 1}};
    for (const Step& s : walk) {
        click(columnOf(2000), 100, ctrlShift);  // gain 0.5 x range draws every type at h/4
        EXPECT_EQ(band(5).type, s.type);
        EXPECT_EQ(band(5).order, s.order);
        // After every step, the host's type pin must agree with the type the editor holds.
        EXPECT_EQ(host::intOf(gui->pinValue(pins::band(5, pins::type))), s.type);
    }
    // The band started at bandwidth 1, so the 1.5 was set during the walk.
    EXPECT_EQ(band(5).bandwidth, 1.5);  // a shelf's bandwidth, kept by the low pass after it
}

TEST_F(Mouse, ShiftDragChangesTheBandwidthOfAPeakButNotOfAShelf) {
    const struct {
        BandValues band;
        float expected;
    } cases[] = {{{eq::Peak, 1000, 1.0f, 6}, 1.3f}, {{eq::Peak, 1000, 2.9f, 6}, 3.0f}, {{eq::LowShelf, 1000, 1.5f, 6}, 1.5f}};
    for (const auto& c : cases) {
        setBand(0, c.band);
        drag(columnOf(1000), 100, columnOf(1000), 90, shift);
        EXPECT_NEAR(band(0).bandwidth, c.expected, 1e-5);
    }
}

// ---- Range, zoom and pan ------------------------------------------------------------

TEST_F(Mouse, ShiftDragOnThePlotAddsARangePerHalfHeightAndZooms) {
    // The drag starts on empty plot and goes 200 pixels down and a quarter of the width across. In
    // one gesture it sets the range to 24, the limit to 21 (three below it) and the zoom to 5.5.
    drag(100, 50, 100 + width / 4, 250, shift);
    EXPECT_FLOAT_EQ(*lastFloat(pins::dbRange), 24.0f);
    EXPECT_FLOAT_EQ(*lastFloat(pins::gainLimit), 21.0f);
    EXPECT_FLOAT_EQ(*lastFloat(pins::zoom), 5.5f);
    EXPECT_FLOAT_EQ(editor().currentRange(), 24.0f);
    drag(100, 0, 100, 399, shift);
    EXPECT_FLOAT_EQ(*lastFloat(pins::dbRange), 60.0f);
}

TEST_F(Mouse, AnAltRangeDragKeepsTheNodesAtTheirHeights) {
    setBand(0, {eq::Peak, 100, 1, 6});
    setBand(1, {eq::Peak, 5000, 1, -3});
    set(pins::showPhase, int32_t(1));
    // The events are sent one at a time, so the state can be checked in the middle of the drag,
    // before the release.
    view->mouse(MouseAction::Move, 450, 300, altShift);
    view->mouse(MouseAction::Down, 450, 300, altShift);
    view->mouse(MouseAction::Move, 450, 400, altShift);
    // Moving 100 pixels down sets the range to 18. The gains scale by the same factor of 1.5, 6 to
    // 9 and -3 to -4.5, so each node keeps its height on screen.
    EXPECT_FLOAT_EQ(*lastFloat(pins::dbRange), 18.0f);
    EXPECT_FLOAT_EQ(*lastFloat(pins::band(0, pins::gain)), 9.0f);
    EXPECT_FLOAT_EQ(*lastFloat(pins::band(1, pins::gain)), -4.5f);
    EXPECT_EQ(lastInt(pins::showPhase), 0);  // suspended during the drag
    // The release carries no modifiers, and it brings the phase display back.
    view->mouse(MouseAction::Up, 450, 400);
    EXPECT_EQ(lastInt(pins::showPhase), 1);
}

// At zoom 4, a ctrl-drag of 225 pixels moves the pan to 0.5. An 800-pixel drag runs past the end
// and stops at (width - 2) / width, not at 1.
TEST_F(Mouse, CtrlDragPansWithinTheAxis) {
    set(pins::zoom, 4.0f);
    drag(100, 50, 325, 50, ctrl);
    EXPECT_FLOAT_EQ(*lastFloat(pins::pan), 0.5f);
    drag(100, 50, 900, 50, ctrl);
    EXPECT_FLOAT_EQ(*lastFloat(pins::pan), float(width - 2) / width);
}

// ---- Buttons by their hit areas -------------------------------------------------------

TEST_F(Mouse, PresetRowsOptionLabelsAndReadoutAnswerInsideTheirAreasOnly) {
    // Pairs of cases one pixel apart pin the hit-area borders: 25 against 24, width - 25 against
    // width - 24, m + 29 against m + 30, and m - 159 against m - 160.
    const float m = width / 2.0f;
    const struct {
        const char* name;
        double x, y;
        int32_t pin;  // -1: nothing written
    } cases[] = {
        {"zoom preset 0", 25, 382, pins::zoom},     {"left of zoom preset 0", 24, 382, -1},
        {"zoom preset 7", 179, 382, pins::zoom},    {"zoom 5.1", 216, 382, pins::zoom},
        {"whole axis", 223, 382, pins::pan},        {"below the bottom bar", 30, 386, -1},
        {"range preset 0", width - 25, 382, pins::dbRange}, {"right of range preset 0", width - 24, 382, -1},
        {"range preset 9", width - 24 - 198 - 16, 382, pins::dbRange},
        {"stereo mode", m + 29, 17, pins::stereoMode},     {"right of stereo mode", m + 30, 17, -1},
        {"node info", m + 36, 17, pins::nodeInfo},         {"show phase", m - 94, 17, pins::showPhase},
        {"analyser", m - 159, 17, pins::analyser},         {"left of analyser", m - 160, 17, -1},
        {"above the option bar", m, 13, -1},               {"hold", width - 50, 20, pins::analyserHold},
        {"readout", m - 159, 378, pins::readout},          {"left of readout", m - 160, 378, -1},
    };
    // Each case restores zoom 2 and pan 0.2 and clears the records, so one click cannot change
    // what the next one hits.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        set(pins::zoom, 2.0f);
        set(pins::pan, 0.2f);
        gui->clearRecords();
        click(c.x, c.y);
        const std::vector<int32_t> w = written();
        if (c.pin < 0) EXPECT_TRUE(w.empty());
        else EXPECT_NE(std::find(w.begin(), w.end(), c.pin), w.end()) << "pin " << c.pin << " not written";
    }
}

TEST_F(Mouse, RangePresetsClampTheGainsAndSamplingReturnsTo1x) {
    setBand(0, {eq::Peak, 100, 1, 20});
    gui->clearRecords();
    click(width - 25, 382);
    // A range preset sends the gain limit before the range, and nothing else.
    EXPECT_EQ(written(), (std::vector<int32_t>{pins::gainLimit, pins::dbRange}));
    set(pins::gainLimit, 0.0f);
    click(width - 24 - 22 * 4 - 8, 382);  // range 15, limit 12
    // The band's gain of 20 is brought down to the new limit of 12.
    EXPECT_EQ(band(0).gain, 12.0);
    set(pins::sampling, int32_t(1));
    // This click writes sampling 1 back to 0, and the band's oversampling reads 1 afterwards.
    click(width / 2 + 130, 17);
    EXPECT_EQ(lastInt(pins::sampling), 0);
    EXPECT_EQ(band(0).oversampling, 1.0);
}

// ---- Host values that the pointer maths must survive ------------------------------------

// An option pin the host set anywhere, INT_MAX included, moves to its first
// option when its label is clicked (no arithmetic on the host's number), and
// from the last option back to the first.
TEST_F(Mouse, OptionLabelsWrapHostValuesAtTheExtremesToTheFirstOption) {
    const float m = width / 2.0f;
    const struct {
        const char* name;
        int32_t pin;
        double x, y;
        int32_t last;
        bool inPanel;
    } labels[] = {
        {"stereo mode", pins::stereoMode, m + 29, 17, 2, false},
        {"analyser", pins::analyser, m - 159, 17, 3, false},
        {"hold", pins::analyserHold, width - 50, 20, 2, false},
        {"blend", pins::blend, 396, 300, 3, true},
    };
    for (const auto& label : labels) {
        // Only blend is in the panel, so the panel opens once, after the three option-bar labels
        // are done.
        if (label.inPanel) openPanel();
        // Only last - 1 steps forward to last. Every other value gives 0, including last itself
        // and both ends of int32_t. For the stereo mode, where last is 2, a value of 1 becomes 2,
        // while 2, 3, -1 and INT32_MAX all become 0.
        for (const int32_t value : {INT32_MAX, INT32_MIN, -1, label.last + 1, label.last, label.last - 1}) {
            SCOPED_TRACE(std::string(label.name) + " at " + std::to_string(value));
            set(label.pin, value);
            gui->clearRecords();
            click(label.x, label.y);
            EXPECT_EQ(lastInt(label.pin), value == label.last - 1 ? label.last : 0);
        }
    }
}


TEST_F(Mouse, ZeroAndNaNViewValuesWriteNoNaN) {
    setBand(0, {eq::Peak, 1000, 1, 0});
    // The records are not cleared inside the loop, so each check also covers the writes made under
    // the earlier bad values.
    for (float bad : {0.0f, NAN, INFINITY}) {
        set(pins::zoom, bad);
        set(pins::dbRange, bad);
        set(pins::pan, bad);
        set(pins::gainLimit, bad);
        drag(columnOf(1000), 200, 500, 120);
        drag(100, 50, 300, 250, shift);
        drag(100, 50, 300, 250, ctrl);
        drag(100, 50, 300, 250, altShift);
        EXPECT_FALSE(anyNaNWritten()) << bad;
    }
    // The view is then placed at {0, 1, 0, 1} and painted, and ctrl input at its origin must still
    // send no NaN.
    view->place({0, 1, 0, 1});
    view->paint();
    click(0, 0, ctrl);
    drag(0, 0, 1, 1, ctrl);
    EXPECT_FALSE(anyNaNWritten());
}

// ---- An echoing host ----------------------------------------------------------------------

TEST_F(Mouse, AnEchoingHostGetsTheSameResult) {
    // Each run rebuilds the view and repeats the base SetUp, so both runs start from the same
    // state.
    const auto run = [this](bool echo) {
        view.reset();
        EditorView::SetUp();
        quietBands();
        frame("mouse_echo");
        int depth = 0;
        // The listener sends each write straight back to the editor. The depth counter ends the
        // chain after 63 nested deliveries, and the copy holds pin and bytes fixed while the
        // nested delivery records more values.
        if (echo)
            gui->setListener([this, &depth](const host::SentGuiValue& sent) {
                const host::SentGuiValue copy = sent;
                if (++depth < 64) gui->deliver(copy.pinIndex, copy.bytes);
                --depth;
            });
        setBand(0, {eq::Peak, 1000, 1, 6});
        set(pins::stereoMode, int32_t(eq::SplitStereo));
        gui->clearRecords();
        drag(columnOf(1000), 100, columnOf(3000), 150);
        click(columnOf(3000), 150, ctrl);
        click(columnOf(3000), 150, alt);
        click(columnOf(3000), 150, ctrlShift);
        drag(100, 50, 300, 150, shift);
        drag(100, 50, 300, 150, altShift);
        // The state taken here includes the band's frequency, gain, bandwidth, type, active flag
        // and routing, plus the editor's range.
        const eq::EqBand& b = band(0);
        std::vector<double> state{b.frequency, b.gain, b.bandwidth, double(b.type), double(b.active),
                                  double(b.routing), double(editor().currentRange())};
        // The listener is removed before run returns, because it refers to depth, whose lifetime
        // ends with the call.
        gui->setListener(nullptr);
        std::map<int32_t, host::Bytes> last;  // an echo may reorder writes, not change them
        for (const auto& sent : gui->sentValues()) last[sent.pinIndex] = sent.bytes;
        return std::pair{state, last};
    };
    const auto quiet = run(false);
    const auto echoed = run(true);
    EXPECT_EQ(quiet.first, echoed.first);
    EXPECT_EQ(quiet.second, echoed.second);
}

// ---- The settings panel -----------------------------------------------------------------

TEST_F(Mouse, ThePanelGrowsFromTheCentreLineAndShowsNothingElseHalfOpen) {
    // The openness grows by 0.05, 0.1, 0.15 and then 0.2, which reaches one half after four ticks.
    click(width - 32, 17);
    ticks(4);  // four ticks: 0.05, 0.15, 0.3, 0.5
    EXPECT_NEAR(editor().panel().openness, 0.5f, 1e-5f);
    const platform::Frame f = frame("panel_half_open");
    // Rows 118 and 282, 82 pixels either side of row 200, must match the inside colour. Rows 111
    // and 289, 89 pixels out, and column 285 must not match it.
    const Pixel inside = f.at(450, 200);
    EXPECT_LT(distance(f.at(450, 118), inside), 8);
    EXPECT_LT(distance(f.at(450, 282), inside), 8);
    EXPECT_GT(distance(f.at(450, 111), inside), 8);
    EXPECT_GT(distance(f.at(450, 289), inside), 8);
    EXPECT_GT(distance(f.at(285, 200), inside), 8);
}

TEST_F(Mouse, AnOpenedPanelShowsItsContentsWithoutFurtherPaints) {
    click(width - 32, 17);
    ticks(30);  // the timer's paints only
    // The panel's page counter must be past 2 from the timer's paints alone.
    EXPECT_GT(editor().panel().page, 2);
    const auto painted = view->frame();
    ASSERT_TRUE(painted);
    host::savePng(*painted, std::filesystem::path(SUITE_ARTIFACT_DIR) / "eqscape" / "panel_timer_painted.png");
    const platform::Frame more = frame("panel_painted_again");
    // No pixel in the box from (300, 60) to (600, 340) may change on the next draw.
    EXPECT_EQ(changedIn(*painted, more, 300, 60, 600, 340), 0) << "the panel's contents came with a later paint";
    EXPECT_GT(distance(more.at(450 - 126, 150), more.at(450 - 130, 150)), 8) << "no settings frame";
}

TEST_F(Mouse, ThemesWriteTheirSixPinsInOrderAndTheHeldButtonIsHighlighted) {
    openPanel();
    const std::vector<int32_t> six{pins::hue, pins::saturation, pins::lightness, pins::fillAlpha, pins::multi, pins::blend};
    for (int n = 1; n <= 9; ++n) {
        SCOPED_TRACE(n);
        const Theme& t = themes[n - 1];
        // The buttons form three columns 52 pixels apart and three rows 11 pixels apart, starting
        // from (435, 285). For n = 5, column 1 and row 1 give (487, 296).
        const int x = 435 + 52 * ((n - 1) / 3), y = 285 + 11 * ((n - 1) % 3);
        // A theme unlike any of the nine is set first, so each press changes all six pins and
        // writes every one of them.
        setTheme({"none", 0.9f, 0.05f, 0.35f, 0.05f, 2, 2});
        gui->clearRecords();
        view->mouse(MouseAction::Move, x, y);
        view->mouse(MouseAction::Down, x, y);
        // The six pins are written on the press, before the release.
        EXPECT_EQ(written(), six);
        EXPECT_FLOAT_EQ(*lastFloat(pins::lightness), t.lightness);
        EXPECT_EQ(lastInt(pins::blend), t.blend);
        setTheme(t);
        const platform::Frame heldFrame = frame(std::string("panel_theme_") + t.name);
        EXPECT_EQ(editor().panel().lastPreset, n);
        view->mouse(MouseAction::Up, x, y);
        const platform::Frame released = frame(std::string("panel_theme_") + t.name + "_released");
        EXPECT_EQ(editor().panel().lastPreset, 0);
        // More than 60 of the box's 217 pixels must differ between the held and released frames.
        EXPECT_GT(changedIn(heldFrame, released, x, y, x + 30, y + 6), 60) << "no highlight on the held button";
    }
}

// Every control of the panel answers where it is drawn, at any view size:
// the panel is centred across the view and hangs from its top, so each
// control lies at the same offsets from (W / 2, 0).
TEST_F(Mouse, EveryPanelControlAnswersWhereItIsDrawnAtEveryViewSize) {
    for (const auto& [w, h] : {std::pair{900, 440}, {1200, 600}, {1600, 800}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        view.reset();  // one view of the editor at a time
        view = std::make_unique<host::View>(*gui, w, h);
        // The positions below are offsets from (m, 105), so the same offsets must hit at all three
        // sizes.
        const int m = w / 2;
        click(w - 32, 17);  // the settings button
        ticks(30);
        for (int i = 0; i < 3; ++i) view->paint();
        ASSERT_TRUE(editor().panel().open);
        for (int n = 1; n <= 9; ++n) {
            SCOPED_TRACE(n);
            // For n = 1 this is (m, 288). At width 900 that is (450, 288), inside the first button
            // of the theme test.
            const int x = m - 16 + 52 * ((n - 1) / 3) + 16, y = 105 + 179 + 11 * ((n - 1) % 3) + 4;
            view->mouse(MouseAction::Move, x, y);
            view->mouse(MouseAction::Down, x, y);
            EXPECT_EQ(editor().panel().lastPreset, n);
            EXPECT_FLOAT_EQ(host::floatOf(gui->pinValue(pins::lightness)), themes[n - 1].lightness);
            view->mouse(MouseAction::Up, x, y);
        }
        const int32_t multi = host::intOf(gui->pinValue(pins::multi));
        click(m - 106, 105 + 195);  // MULTI's box
        // MULTI toggles: 0 becomes 1, and any other value becomes 0.
        EXPECT_EQ(host::intOf(gui->pinValue(pins::multi)), multi == 0 ? 1 : 0);
        const int32_t blend = host::intOf(gui->pinValue(pins::blend));
        click(m - 53, 105 + 195);  // BLEND's box
        // BLEND steps up by one and wraps past 3 to 0.
        EXPECT_EQ(host::intOf(gui->pinValue(pins::blend)), blend + 1 > 3 ? 0 : blend + 1);
        const int32_t sliders[4] = {pins::hue, pins::saturation, pins::lightness, pins::fillAlpha};
        for (int s = 0; s < 4; ++s) {
            SCOPED_TRACE(s);
            set(sliders[s], 0.1f);
            drag(m, 105 + 45 * s + 15, m + 24, 105 + 45 * s + 15);  // a tenth of the slider's travel
            // A 24-pixel drag raises 0.1 to 0.2, which makes the full travel 240 pixels.
            EXPECT_NEAR(host::floatOf(gui->pinValue(sliders[s])), 0.2f, 1e-6f);
        }
        // The close box sits 150 pixels right of the centre, and thirty ticks let the panel close.
        click(m + 150, 40);  // the close box
        ticks(30);
        EXPECT_FALSE(editor().panel().open);
    }
}

TEST_F(Mouse, SlidersAndSwitchesShowTheirValues) {
    set(pins::selGain, 45.0f);  // a repair takes a tick; the panel still opens
    openPanel();
    // openPanel's thirty ticks give the repair its tick, so the 45 written before it reads 30.
    EXPECT_EQ(host::floatOf(gui->pinValue(pins::selGain)), 30.0f);
    set(pins::lightness, -0.4f);
    set(pins::blend, int32_t(3));
    set(pins::multi, int32_t(1));
    const platform::Frame f = frame("panel_lightness_blend");
    // Row 210 is the third slider, lightness; the slider rows start at 120 and are 45 pixels
    // apart.
    const int row = 105 + 90 + 15;
    EXPECT_GT(distance(f.at(450 - 118, row), f.at(450 + 10, row)), 10);  // bar from the centre leftwards
    EXPECT_GT(distance(f.at(450 - 120, row), f.at(450 - 123, row)), 10);  // ... for 121 pixels
    EXPECT_LT(distance(f.at(450 - 58, 105 + 195), f.at(450 - 48, 105 + 195)), 6);  // both halves filled
    set(pins::blend, int32_t(0));
    const platform::Frame g = frame("panel_blend_0");
    // With blend at 0, the same point in BLEND's box takes another colour.
    EXPECT_GT(distance(f.at(450 - 58, 105 + 195), g.at(450 - 58, 105 + 195)), 10);

    gui->clearRecords();
    set(pins::hue, 0.5f);
    drag(451, 120, 511, 120);  // 60 pixels: a quarter
    // A quarter of the travel added to 0.5 gives 0.75.
    EXPECT_FLOAT_EQ(*lastFloat(pins::hue), 0.75f);
    // At this width, (345, 300) lies in MULTI's box at m - 105, and the click switches the multi
    // of 1 off.
    click(345, 300);
    EXPECT_EQ(lastInt(pins::multi), 0);
    click(600, 40);
    ticks(30);
    EXPECT_FALSE(editor().panel().open);
}

}  // namespace
}  // namespace eqview
