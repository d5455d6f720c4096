// The editor's view through the host: states set on its pins, frames read
// back at 900 x 400 and checked where the layout fixes positions (colours are
// the scene program's, so elements are compared with their surroundings).
// Every frame is kept under the test artifacts in eqscape/.
#include <limits>
#include <string_view>
#include <vector>

#include "fontel/font.h"
#include "host/dsp_instance.h"
#include "host/patch.h"
#include "view_support.h"

namespace eqview {
namespace {

const float nan = std::numeric_limits<float>::quiet_NaN();

// A node's centre dot: alike within 3 pixels of (x, y), brighter than the
// plot, and unlike the ring around it.
::testing::AssertionResult dotAt(const platform::Frame& f, double x, double y) {
    const int cx = int(std::floor(x)), cy = std::max(0, int(std::floor(y)));
    const Pixel c = f.at(cx, cy);
    if (brightness(c) < 150) return ::testing::AssertionFailure() << "no bright dot at (" << cx << ", " << cy << ")";
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx) {
            if (dx * dx + dy * dy > 9 || cy + dy < 0 || cy + dy >= height) continue;
            if (distance(f.at(cx + dx, cy + dy), c) > 12)
                return ::testing::AssertionFailure() << "the dot at (" << cx << ", " << cy << ") is not whole at ("
                                                     << cx + dx << ", " << cy + dy << ")";
        }
    int ringLike = 0;
    for (const auto& [dx, dy] : {std::pair{6, 0}, {-6, 0}, {0, 6}, {0, -6}})
        if (cy + dy >= 0 && distance(f.at(cx + dx, cy + dy), c) > 20) ++ringLike;
    if (ringLike < 2) return ::testing::AssertionFailure() << "no ring around (" << cx << ", " << cy << ")";
    return ::testing::AssertionSuccess();
}

// A faint line through row y (or column x) stands out from the rows (or
// columns) `gap` away on both sides.
bool rowLine(const platform::Frame& f, int x, double y, int gap) {
    const int r = int(std::floor(y));
    int line = 0;
    for (int d = -1; d <= 1; ++d) line = std::max(line, brightness(f.at(x, r + d)));
    return line >= brightness(f.at(x, r - gap)) + 3 && line >= brightness(f.at(x, r + gap)) + 3;
}
bool columnLine(const platform::Frame& f, double x, int y, int gap) {
    const int c = int(std::floor(x));
    int line = 0;
    for (int d = -1; d <= 1; ++d) line = std::max(line, brightness(f.at(c + d, y)));
    return line >= brightness(f.at(c - gap, y)) + 3 && line >= brightness(f.at(c + gap, y)) + 3;
}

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

// ---- Callouts ----------------------------------------------------------------

// The ink columns of a stroke text in rows [top, top + 5) between x0 and x1:
// pixels unlike the ground at (groundX, top + 6).
int inkWidth(const platform::Frame& f, int top, int x0, int x1, Pixel ground) {
    int left = x1, right = x0 - 1;
    for (int x = x0; x <= x1; ++x)
        for (int y = top; y < top + 5; ++y)
            if (distance(f.at(x, y), ground) > 60) left = std::min(left, x), right = std::max(right, x);
    return right - left + 1;
}

int strokeWidth(std::string_view text) {
    static const FontelFont font;  // the stroke glyphs need no GL
    int sum = 0;
    for (char c : text) sum += font.strokeGlyphs[size_t(c)].strokeAdvance;
    return sum - 1;
}

TEST_F(EditorView, CalloutsGoAboveOrBelowTheirNodesWithRoutingOrMuted) {
    set(pins::nodeInfo, int32_t(1));
    set(pins::stereoMode, int32_t(1));
    setBand(0, {eq::Peak, 1000, 1, 6, 1, eq::FirstChannel});    // above: gain above 0
    setBand(1, {eq::Peak, 3000, 1, -6, 1, eq::SecondChannel});  // below
    setBand(2, {eq::LowPass, 200, 1, 0, 1, eq::BothChannels, 2});  // above: a pass type
    setBand(3, {eq::Notch, 6000, 1, 0, 0});                      // below, muted
    const platform::Frame f = frame("callouts");

    struct Callout {
        double x;
        int up;  // the node's height above the centre line
        bool above;
        const char* routing;
    };
    const Callout callouts[] = {{columnOf(1000), 100, true, "LEFT"},
                                {columnOf(3000), -100, false, "RIGHT"},
                                {columnOf(200), 100, true, "STEREO"},
                                {columnOf(6000), 100, false, "MUTED"}};
    for (const Callout& c : callouts) {
        SCOPED_TRACE(c.routing);
        const int x = int(c.x);
        const int nodeY = height / 2 - c.up;
        EXPECT_TRUE(dotAt(f, c.x, nodeY));
        // Rows of the band-coloured strip, the dark box and the routing word.
        const int stripY = c.above ? nodeY - 65 : nodeY + 65;
        const int boxY = c.above ? nodeY - 40 : nodeY + 39;
        const int wordTop = c.above ? nodeY - 67 : nodeY + 62;
        const Pixel strip = f.at(x - 20, stripY);
        EXPECT_GE(chroma(strip), 80) << "a band-coloured strip";
        EXPECT_LE(brightness(f.at(x - 20, boxY)), 70) << "a dark box";
        EXPECT_NEAR(inkWidth(f, wordTop, x - 22, x + 22, strip), strokeWidth(c.routing), 1);
    }
}

// ---- Option bar and readout -------------------------------------------------

TEST_F(EditorView, OptionButtonsShowTheirStates) {
    const int m = width / 2, row = 21;
    set(pins::stereoMode, int32_t(0));
    const Pixel off = frame("options_true_stereo").at(m, row);
    set(pins::stereoMode, int32_t(1));
    const Pixel on = frame("options_split_stereo").at(m, row);
    set(pins::stereoMode, int32_t(2));
    const Pixel third = frame("options_mid_side").at(m, row);
    EXPECT_GE(brightness(on), brightness(off) + 80);
    EXPECT_GE(chroma(on), 100);
    EXPECT_GE(chroma(third), 60);
    EXPECT_GE(distance(third, on), 60);

    set(pins::analyser, int32_t(0));
    const platform::Frame shown = frame("options_analyser_off");
    set(pins::analyser, int32_t(4));
    const platform::Frame hidden = frame("options_analyser_4");
    EXPECT_GE(distance(shown.at(m - 130, row), shown.at(m - 163, row)), 10);
    EXPECT_LE(distance(hidden.at(m - 130, row), hidden.at(m - 163, row)), 6);
    EXPECT_LE(distance(hidden.at(m + 65, row), shown.at(m + 65, row)), 2) << "the other options still appear";
}

class Readout : public EditorView {
protected:
    void SetUp() override {
        EditorView::SetUp();
        set(pins::readout, int32_t(1));
        set(pins::showPhase, int32_t(1));
    }
    // The dark ink of the left and right texts, compared column by column.
    static bool sameTexts(const platform::Frame& f) {
        const int q = width / 2;
        const Pixel left = f.at(q - 158, 385), right = f.at(q + 158, 385);
        for (int dx = -60; dx <= 60; ++dx)
            for (int y = 379; y < 385; ++y)
                if ((distance(f.at(q - 98 + dx, y), left) > 60) != (distance(f.at(q + 98 + dx, y), right) > 60))
                    return false;
        return true;
    }
};

TEST_F(Readout, TrueStereoShowsOneTotalInLikeBoxes) {
    setBand(0, {eq::LowShelf, 200, 1.5f, 6});
    const platform::Frame f = frame("readout_true_stereo");
    EXPECT_LE(distance(f.at(width / 2 - 158, 385), f.at(width / 2 - 28, 385)), 6);
    EXPECT_LE(distance(f.at(width / 2 + 158, 385), f.at(width / 2 - 28, 385)), 6);
}

TEST_F(Readout, SplitStereoShowsOneTotalTwiceOrTwoTotals) {
    set(pins::stereoMode, int32_t(1));
    setBand(0, {eq::LowShelf, 200, 1.5f, 6, 1, eq::BothChannels});
    const platform::Frame one = frame("readout_split_one_total");
    EXPECT_GE(distance(one.at(width / 2 - 158, 385), one.at(width / 2 + 158, 385)), 40) << "boxes of A and B";
    EXPECT_TRUE(sameTexts(one));
    setBand(0, {eq::LowShelf, 200, 1.5f, 6, 1, eq::FirstChannel});
    const platform::Frame two = frame("readout_split_two_totals");
    EXPECT_FALSE(sameTexts(two));
}

// ---- The analyser ------------------------------------------------------------

TEST_F(EditorView, FftfeedsToneTopsTheInputTraceAtItsColumn) {
    constexpr float rate = 48000.0f;
    constexpr double tone = 3000.0;
    constexpr int32_t feedFirstIn = 3, feedSecondIn = 4, feedSpectrum = 8;
    host::DspOptions options;
    options.sampleRate = rate;
    auto feed = host::DspInstance::create(testing_support::openDeliverable("fftfeed"), "fftfeed", options);
    host::Patch patch;
    patch.addDsp(*feed);
    patch.connect(*feed, feedSpectrum, *gui, pins::spectrum);
    set(pins::analyser, int32_t(1));
    patch.scheduleStart(*feed, 0);
    int64_t position = 0;
    const auto run = [&](double amplitude) {
        for (int b = 0; b < 40; ++b) {  // two hops of 1200 samples: one blob per channel
            auto first = feed->audioBuffer(feedFirstIn);
            auto second = feed->audioBuffer(feedSecondIn);
            for (int32_t i = 0; i < 64; ++i) {
                first[size_t(i)] =
                    float(amplitude * std::sin(2.0 * 3.141592653589793 * tone * double(position + i) / rate));
                second[size_t(i)] = 0.0f;
            }
            patch.runBlock(64);
            position += 64;
        }
    };
    run(0.0);
    const platform::Frame silent = frame("analyser_silence");
    run(0.5);
    const platform::Frame toned = frame("analyser_tone");
    int topY = height, topX = -1;
    for (int y = 30; y < 370 && topX < 0; ++y)
        for (int x = 25; x < width - 25; ++x)
            if (distance(silent.at(x, y), toned.at(x, y)) > 12) {
                topY = y, topX = x;
                break;
            }
    EXPECT_NEAR(topX, columnOf(tone), 4.0) << "the trace tops at row " << topY;
}

// ---- Broken host values --------------------------------------------------------

struct BrokenCase {
    const char* name;
    int32_t pin;
    float value;
};

TEST_F(EditorView, BrokenHostValuesDrawASaneFrame) {
    set(pins::nodeInfo, int32_t(1));
    set(pins::readout, int32_t(1));
    set(pins::showPhase, int32_t(1));
    set(pins::analyser, int32_t(1));
    setBand(0, {eq::Peak, 1000, 1, 6});
    const BrokenCase cases[] = {
        {"range_0", pins::dbRange, 0.0f},
        {"range_nan", pins::dbRange, nan},
        {"range_negative", pins::dbRange, -5.0f},
        {"range_huge", pins::dbRange, 1e30f},
        {"zoom_0", pins::zoom, 0.0f},
        {"zoom_nan", pins::zoom, nan},
        {"zoom_huge", pins::zoom, 1e30f},
        {"pan_nan", pins::pan, nan},
        {"pan_huge", pins::pan, 1e30f},
        {"rate_nan", pins::sampleRate, nan},
        {"rate_huge", pins::sampleRate, 1e30f},
        {"gain_nan", pins::band(0, pins::gain), nan},
        {"gain_huge", pins::band(0, pins::gain), 1e30f},
        {"gain_infinite", pins::band(0, pins::gain), std::numeric_limits<float>::infinity()},
        {"frequency_huge", pins::band(0, pins::frequency), 1e30f},
        {"frequency_nan", pins::band(0, pins::frequency), nan},
        {"frequency_0", pins::band(0, pins::frequency), 0.0f},
        {"bandwidth_nan", pins::band(0, pins::bandwidth), nan},
        {"fill_alpha_nan", pins::fillAlpha, nan},
        {"title_fade_nan", pins::titleFade, nan},
    };
    for (const BrokenCase& c : cases) {
        SCOPED_TRACE(c.name);
        const float before = host::floatOf(gui->pinValue(c.pin).empty() ? host::bytesOf(0.0f) : gui->pinValue(c.pin));
        set(c.pin, c.value);
        const platform::Frame f = frame(std::string("broken_") + c.name);
        // The frame reached its end: the option bar's NODE INFO button is on.
        EXPECT_GE(chroma(f.at(width / 2 + 65, 21)), 100);
        set(c.pin, before);
    }
    const std::pair<int32_t, int32_t> integers[] = {{pins::stereoMode, 1 << 30},
                                                    {pins::band(0, pins::routing), std::numeric_limits<int32_t>::max()},
                                                    {pins::band(0, pins::type), -7},
                                                    {pins::analyser, -7},
                                                    {pins::analyserHold, 99}};
    for (const auto& [pin, value] : integers) {
        SCOPED_TRACE(pin);
        set(pin, value);
        const platform::Frame f = frame("broken_pin_" + std::to_string(pin));
        EXPECT_GE(chroma(f.at(width / 2 + 65, 21)), 100);
    }
}

// ---- Themes ------------------------------------------------------------------

TEST_F(EditorView, TheNineThemesLookDistinct) {
    set(pins::nodeInfo, int32_t(1));
    set(pins::showPhase, int32_t(1));
    const BandValues bands[] = {{eq::HighPass, 40, 1, 0, 1, 3, 2}, {eq::LowShelf, 120, 1.5f, 4},
                                {eq::Peak, 400, 1, -5},            {eq::Peak, 1500, 0.7f, 6},
                                {eq::Notch, 4000, 1, 0},           {eq::HighShelf, 9000, 1.5f, 3}};
    for (int k = 0; k < 6; ++k) setBand(k, bands[k]);
    std::vector<platform::Frame> frames;
    for (const Theme& t : themes) {
        setTheme(t);
        frames.push_back(frame(std::string("theme_") + t.name));
    }
    for (size_t a = 0; a < frames.size(); ++a)
        for (size_t b = a + 1; b < frames.size(); ++b) {
            int differing = 0;
            for (int y = 0; y < height; y += 4)
                for (int x = 0; x < width; x += 4) differing += distance(frames[a].at(x, y), frames[b].at(x, y)) > 8;
            EXPECT_GT(differing, 500) << themes[a].name << " and " << themes[b].name;
        }
}

}  // namespace
}  // namespace eqview
