// The editor's plot through the host: states set on its pins, frames read
// back at 900 x 400 and checked where the layout fixes positions (colours are
// the scene program's, so elements are compared with their surroundings).
// Every frame is kept under the test artifacts in eqscape/.
#include <vector>

#include "host/dsp_instance.h"
#include "host/patch.h"
#include "view_support.h"

namespace eqview {
namespace {

// ---- Nodes -----------------------------------------------------------------

struct NodeCase {
    const char* name;
    BandValues band;
    float dbRange, zoom, pan;
    double x, y;  // expected centre in view pixels
};

TEST_F(EditorView, NodesSitWhereTheirTypeGainRangeZoomAndPanPutThem) {
    const NodeCase cases[] = {
        {"node_peak", {eq::Peak, 1000, 1, 6}, 12, 1, 0, columnOf(1000), 100},
        {"node_peak_at_range", {eq::Peak, 1000, 1, 12}, 12, 1, 0, columnOf(1000), 0},
        {"node_low_shelf", {eq::LowShelf, 200, 1.5f, -9}, 18, 1, 0, columnOf(200), 300},
        {"node_high_shelf", {eq::HighShelf, 5000, 1.5f, 3}, 30, 1, 0, columnOf(5000), 180},
        {"node_notch", {eq::Notch, 2000, 1, 10}, 12, 1, 0, columnOf(2000), 100},
        {"node_band_pass", {eq::BandPass, 100, 1, -20}, 6, 1, 0, columnOf(100), 100},
        {"node_high_pass", {eq::HighPass, 15000, 1, 0, 1, 3, 2}, 12, 1, 0, columnOf(15000), 100},
        {"node_zoom2_pan_half", {eq::Peak, 1000, 1, -3}, 12, 2, 0.5f, 2 * columnOf(1000) - width * 0.5, 250},
        {"node_zoom1_pan_ignored", {eq::Peak, 700, 1, -6}, 12, 1, 0.7f, columnOf(700), 300},
    };
    for (const NodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (int k = 0; k < eq::bandCount; ++k) setBand(k, BandValues{eq::Peak, 25.0f, 1.0f, 0.0f, 0});
        setBand(4, c.band);
        set(pins::dbRange, c.dbRange);
        set(pins::zoom, c.zoom);
        set(pins::pan, c.pan);
        EXPECT_TRUE(dotAt(frame(c.name), c.x, c.y));
    }
}

TEST_F(EditorView, AReopenedViewIsSetUpAgain) {
    setBand(0, {eq::Peak, 1000, 1, 6});
    EXPECT_TRUE(dotAt(frame("reopen_first"), columnOf(1000), 100));
    EXPECT_EQ(gui->pinValue(pins::viewOpen), host::bytesOf(int32_t(1)));
    EXPECT_EQ(gui->pinValue(pins::viewWidthOut), host::bytesOf(int32_t(width)));
    view->close();
    view->reopen();
    EXPECT_TRUE(dotAt(frame("reopen_second"), columnOf(1000), 100));
}

// ---- Decibel and grid lines ---------------------------------------------------

TEST_F(EditorView, DecibelLinesLieEveryDecibelUpToRange12AndEveryThreeAbove) {
    constexpr int x = 42;  // between the 20 Hz and 30 Hz grid lines
    set(pins::dbRange, 12.0f);
    const platform::Frame fine = frame("db_lines_range_12");
    for (int v = 1; v <= 10; ++v) {
        SCOPED_TRACE(v);
        EXPECT_TRUE(rowLine(fine, x, 200.0 - v * 200.0 / 12.0, 7));
        EXPECT_TRUE(rowLine(fine, x, 200.0 + v * 200.0 / 12.0, 7));
    }
    set(pins::dbRange, 12.5f);
    const platform::Frame coarse = frame("db_lines_range_12_5");
    for (int v = 3; v <= 9; v += 3) {
        SCOPED_TRACE(v);
        EXPECT_TRUE(rowLine(coarse, x, 200.0 - v * 16.0, 7));
        EXPECT_TRUE(rowLine(coarse, x, 200.0 + v * 16.0, 7));
        EXPECT_FALSE(rowLine(coarse, x, 200.0 - (v - 2) * 16.0, 7));
    }
}

TEST_F(EditorView, GridLinesStandAtTheirFrequencies) {
    const platform::Frame f = frame("grid_lines");
    for (float hertz : {30.f, 50.f, 70.f, 90.f, 100.f, 200.f, 400.f, 700.f, 1000.f, 2000.f, 5000.f, 9000.f, 10000.f,
                        14000.f}) {
        SCOPED_TRACE(hertz);
        EXPECT_TRUE(columnLine(f, columnOf(hertz), 325, 4));
    }
    EXPECT_FALSE(columnLine(f, columnOf(150), 325, 4));
}

// ---- Band curves, hold mode 2, muted bands -----------------------------------

host::Bytes spectrumBlob(int32_t channel, uint8_t level) {
    host::Bytes blob(spectrum_blob::size, level);
    spectrum_blob::writeWord(blob.data() + spectrum_blob::magicOffset, spectrum_blob::magic);
    spectrum_blob::writeWord(blob.data() + spectrum_blob::channelOffset, channel);
    spectrum_blob::writeWord(blob.data() + spectrum_blob::wordCountOffset, spectrum_blob::levelWords);
    return blob;
}

// Whitish and bright: the single total curve in the first theme.
bool totalIn(const platform::Frame& f, int x, int fromY, int toY) {
    for (int y = fromY; y <= toY; ++y)
        if (brightness(f.at(x, y)) >= 200 && chroma(f.at(x, y)) <= 40) return true;
    return false;
}

TEST_F(EditorView, HoldMode2DrawsBandsAndTheDifferenceButNoNodesOrTotals) {
    setBand(0, {eq::Peak, 1000, 1, 6});
    setBand(1, {eq::Peak, 2000, 1, 6});
    set(pins::analyser, int32_t(1));
    set(pins::analyserHold, int32_t(2));
    frame("hold_2_opening");  // the opening builds the analyser's axis afresh
    gui->deliver(pins::spectrum, spectrumBlob(0, 80));  // input -20 dB
    gui->deliver(pins::spectrum, spectrumBlob(1, 88));  // output -22 dB: difference 4 dB
    const platform::Frame held = frame("hold_2");
    set(pins::analyserHold, int32_t(0));
    const platform::Frame live = frame("hold_0");

    EXPECT_TRUE(dotAt(live, columnOf(1000), 100));
    EXPECT_FALSE(dotAt(held, columnOf(1000), 100));
    const int between = int(columnOf(1414));
    EXPECT_TRUE(totalIn(live, between, 40, 195));
    EXPECT_FALSE(totalIn(held, between, 40, 195));
    // The fill under band 1's peak, the same in both.
    EXPECT_LE(distance(live.at(int(columnOf(2000)), 150), held.at(int(columnOf(2000)), 150)), 4);
    // The difference curve, 4 dB below the centre line, only in hold mode 2.
    const auto differenceIn = [](const platform::Frame& f) {
        for (int y = 263; y <= 270; ++y)
            if (f.at(300, y).r >= 150 && f.at(300, y).g >= 100 && chroma(f.at(300, y)) >= 60) return true;
        return false;
    };
    EXPECT_TRUE(differenceIn(held));
    EXPECT_FALSE(differenceIn(live));
}

TEST_F(EditorView, AMutedBandKeepsItsOutlineButLosesItsFill) {
    set(pins::fillAlpha, 1.0f);
    setBand(1, {eq::Peak, 300, 2, 4});  // so that the total curve does not lie on band 1's
    setBand(0, {eq::Peak, 1000, 2, 9});
    const platform::Frame active = frame("band_active");
    setBand(0, {eq::Peak, 1000, 2, 9, 0});
    const platform::Frame muted = frame("band_muted");
    const int x = int(columnOf(1000)) - 40;
    // The fill between the curve and the centre line.
    EXPECT_GT(distance(active.at(x, 170), muted.at(x, 170)), 10);
    // The outline: a saturated band colour in the column in both frames.
    const auto outlineIn = [x](const platform::Frame& f) {
        for (int y = 60; y < 195; ++y)
            if (chroma(f.at(x, y)) >= 60 && brightness(f.at(x, y)) >= 120) return true;
        return false;
    };
    EXPECT_TRUE(outlineIn(active));
    EXPECT_TRUE(outlineIn(muted));
}

// ---- Phase -------------------------------------------------------------------

// Pixels per column that differ between two frames, the most of any column.
int tallestChange(const platform::Frame& a, const platform::Frame& b) {
    int tallest = 0;
    for (int x = 0; x < width; ++x) {
        int n = 0;
        for (int y = 30; y < 370; ++y) n += distance(a.at(x, y), b.at(x, y)) > 12;
        tallest = std::max(tallest, n);
    }
    return tallest;
}

TEST_F(EditorView, PhaseCurvesBreakWhereTheyWrap) {
    setBand(0, {eq::HighPass, 300, 1, 0, 1, eq::BothChannels, 3});
    setBand(1, {eq::LowPass, 3000, 1, 0, 1, eq::BothChannels, 3});
    const platform::Frame flat = frame("phase_wrap_off");
    set(pins::showPhase, int32_t(1));
    const platform::Frame phase = frame("phase_wrap_on");
    const auto& total = static_cast<const eqscape*>(gui->userInterface())->totals();
    int wraps = 0;
    for (size_t i = 1; i < size_t(total.phaseCountA / 2); ++i)  // the count is of floats: two per point
        wraps += std::fabs(total.phaseA[i].y - total.phaseA[i - 1].y) > 1.0f;
    ASSERT_GE(wraps, 2) << "a state whose total phase wraps";
    EXPECT_LT(tallestChange(flat, phase), 60) << "a column crossed by a wrapped phase";
}

TEST_F(EditorView, ShowPhaseFromTheHostDrawsTheTotalPhase) {
    setBand(0, {eq::Peak, 1000, 1, 6});
    set(pins::readout, int32_t(1));
    const platform::Frame hidden = frame("show_phase_off");
    set(pins::showPhase, int32_t(1));
    const platform::Frame shown = frame("show_phase_from_host");
    set(pins::band(0, pins::gain), 5.0f);
    set(pins::band(0, pins::gain), 6.0f);
    const platform::Frame edited = frame("show_phase_after_edit");
    EXPECT_EQ(tallestChange(shown, edited), 0) << "the phase drawn before an edit differs from the one after it";
    EXPECT_GT(tallestChange(hidden, shown), 0) << "no phase curve";
}

// ---- The analyser ------------------------------------------------------------

// fftfeed analysing a tone in the host, its blobs carried to the editor's
// spectrum pin (the editor's analyser shows its input).
class AnalysedTone {
public:
    AnalysedTone(host::GuiInstance& gui, float rate) : rate_(rate) {
        host::DspOptions options;
        options.sampleRate = rate;
        feed_ = host::DspInstance::create(testing_support::openDeliverable("fftfeed"), "fftfeed", options);
        patch_.addDsp(*feed_);
        patch_.connect(*feed_, feedSpectrum, gui, pins::spectrum);
        patch_.deliver(gui, pins::sampleRate, host::bytesOf(rate));
        patch_.deliver(gui, pins::analyser, host::bytesOf(int32_t(1)));
        patch_.scheduleStart(*feed_, 0);
    }
    // Two hops of the tone (at most 1200 samples each): one blob per channel.
    void run(double hertz, double amplitude) {
        for (int b = 0; b < 40; ++b) {
            auto first = feed_->audioBuffer(feedFirstIn);
            auto second = feed_->audioBuffer(feedSecondIn);
            for (int32_t i = 0; i < 64; ++i) {
                const double t = double(position_ + i) / rate_;
                first[size_t(i)] = float(amplitude * std::sin(2.0 * 3.141592653589793 * hertz * t));
                second[size_t(i)] = 0.0f;
            }
            patch_.runBlock(64);
            position_ += 64;
        }
    }

private:
    static constexpr int32_t feedFirstIn = 3, feedSecondIn = 4, feedSpectrum = 8;
    double rate_;
    std::unique_ptr<host::DspInstance> feed_;
    host::Patch patch_;
    int64_t position_ = 0;
};

// The topmost pixel where two frames differ, searched in columns [x0, x1).
struct Top {
    int x = -1, y = height;
};
Top topmostChange(const platform::Frame& a, const platform::Frame& b, int x0, int x1) {
    for (int y = 30; y < 370; ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, width); ++x)
            if (distance(a.at(x, y), b.at(x, y)) > 12) return {x, y};
    return {};
}

TEST_F(EditorView, FftfeedsToneTopsTheInputTraceAtItsColumn) {
    constexpr double tone = 3000.0;
    AnalysedTone feed(*gui, 48000.0f);
    feed.run(tone, 0.0);
    const platform::Frame silent = frame("analyser_silence");
    feed.run(tone, 0.5);
    const platform::Frame toned = frame("analyser_tone");
    const Top top = topmostChange(silent, toned, 25, width - 25);
    EXPECT_NEAR(top.x, columnOf(tone), 4.0) << "the trace tops at row " << top.y;
}

TEST_F(EditorView, AFullScaleToneShowsAsAPeakNotANotch) {
    // Zoom 10 with 1 kHz in the middle of the view: one FFT bin is about 14
    // pixels wide, so a loud bin read as a quiet one would show as a notch.
    constexpr double tone = 1000.0;
    constexpr float zoom = 10.0f;
    const double middle = width / 2.0;
    for (int k = 0; k < eq::bandCount; ++k) setBand(k, BandValues{eq::Peak, 20000.0f, 1.0f, 0.0f, 0});  // out of view
    set(pins::zoom, zoom);
    set(pins::pan, float((zoom * columnOf(tone) - middle) / ((zoom - 1.0f) * width)));
    AnalysedTone feed(*gui, 44100.0f);
    feed.run(tone, 0.0);
    const platform::Frame silent = frame("analyser_full_scale_silence");
    feed.run(tone, 1.0);
    const platform::Frame toned = frame("analyser_full_scale_tone");
    const Top top = topmostChange(silent, toned, 25, width - 25);
    const Top atTone = topmostChange(silent, toned, int(middle) - 3, int(middle) + 4);
    EXPECT_NEAR(top.x, middle, 20.0) << "the trace tops at row " << top.y;  // the loudest bins read 0 dB alike
    EXPECT_LE(atTone.y, top.y + 4) << "the trace at the tone's column lies far below its top: a notch";
    EXPECT_LE(top.y, 205) << "a full-scale tone reads 0 dB, at the centre line (under the total curve)";
}

}  // namespace
}  // namespace eqview
