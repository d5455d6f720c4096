// The editor's labels and controls through the host: node-info callouts,
// the option bar, the readout line, frames of broken host values and of the
// nine colour themes, each kept under the test artifacts in eqscape/.
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "fontel/font.h"
#include "view_support.h"

namespace eqview {
namespace {

// A quiet NaN, delivered below as a broken host value to ranges, zoom, pan, rate, band values,
// fill alpha and title fade.
const float nan = std::numeric_limits<float>::quiet_NaN();

// ---- Callouts ----------------------------------------------------------------

// The ink columns of a stroke text in rows [top, top + 5) between x0 and x1:
// pixels unlike the ground at (groundX, top + 6).
int inkWidth(const platform::Frame& f, int top, int x0, int x1, Pixel ground) {
    // Starting left at x1 and right at x0 - 1 makes a row with no ink return x0 - x1, zero or
    // less, so an empty word never matches a positive stroke width. For example, x0 = 0 and x1 =
    // 12 give -12.
    int left = x1, right = x0 - 1;
    // Every column of the span is scanned over five rows. A pixel counts as ink when its distance
    // from the ground colour exceeds 60.
    for (int x = x0; x <= x1; ++x)
        for (int y = top; y < top + 5; ++y)
            if (distance(f.at(x, y), ground) > 60) left = std::min(left, x), right = std::max(right, x);
    // The width spans from the leftmost to the rightmost ink column, both included, with gaps
    // inside counted. Ink found at columns 10 and 14 gives 5.
    return right - left + 1;
}

// Gives the figure that inkWidth is compared with: the sum of each character's stroke advance,
// less one.
int strokeWidth(std::string_view text) {
    static const FontelFont font;  // the stroke glyphs need no GL
    int sum = 0;
    // The glyph table is indexed by the character's code, so only plain ASCII labels are passed
    // here.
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

    // Where one band's callout is expected to be drawn relative to its node, and which routing
    // word it carries.
    struct Callout {
        double x;
        int up;  // the node's height above the centre line
        bool above;
        const char* routing;
    };
    // Each x is the node's column for its frequency. An `up` of 100 or -100 puts the node 100
    // pixels above or below the centre line, as a gain of +6 or -6 dB does.
    const Callout callouts[] = {{columnOf(1000), 100, true, "LEFT"},
                                {columnOf(3000), -100, false, "RIGHT"},
                                {columnOf(200), 100, true, "STEREO"},
                                {columnOf(6000), 100, false, "MUTED"}};
    for (const Callout& c : callouts) {
        SCOPED_TRACE(c.routing);
        const int x = int(c.x);
        // With up = 100 the node sits at height / 2 - 100. With up = -100 it sits 100 pixels below
        // the centre.
        const int nodeY = height / 2 - c.up;
        EXPECT_TRUE(dotAt(f, c.x, nodeY));
        // Rows of the band-coloured strip, the dark box and the routing word.
        const int stripY = c.above ? nodeY - 65 : nodeY + 65;
        // The offsets are not symmetric: the box is 40 rows above the node or 39 below it, and the
        // word's top is 67 rows above or 62 below.
        const int boxY = c.above ? nodeY - 40 : nodeY + 39;
        const int wordTop = c.above ? nodeY - 67 : nodeY + 62;
        // The strip is sampled 20 columns left of the node. Its colour is the ground for inkWidth,
        // so the word's ink is whatever differs from the strip.
        const Pixel strip = f.at(x - 20, stripY);
        EXPECT_GE(chroma(strip), 80) << "a band-coloured strip";
        EXPECT_LE(brightness(f.at(x - 20, boxY)), 70) << "a dark box";
        // The word is searched within 22 columns either side of the node and must match the
        // routing word's stroke width to within one column.
        EXPECT_NEAR(inkWidth(f, wordTop, x - 22, x + 22, strip), strokeWidth(c.routing), 1);
    }
}

TEST_F(EditorView, CalloutsAndScaleLabelsStayInsideTheView) {
    set(pins::nodeInfo, int32_t(1));
    setBand(0, {eq::Peak, 18000, 1, 6});  // at the right edge, above
    setBand(1, {eq::Peak, 20, 1, -6});    // at the left edge, below
    setBand(2, {eq::Peak, 600, 1, 8.2f});  // above by the rule, but 70 pixels above it is the top edge
    const platform::Frame f = frame("callouts_at_edges");
    // Half a callout is taken as 22 columns. These asserts make sure the two edge nodes sit close
    // enough to the edges that an unmoved callout would cross them.
    const int right = int(columnOf(18000)), left = int(columnOf(20));
    ASSERT_GT(right + 22, width);
    ASSERT_LT(left - 22, 0);
    // Bands 0 and 1 carry +6 and -6 dB, which puts their nodes 100 pixels above and below the
    // centre.
    const int upRight = height / 2 - 100, downLeft = height / 2 + 100;
    const Pixel rightStrip = f.at(width - 3, upRight - 65), leftStrip = f.at(2, downLeft + 65);
    // Sampling the outermost columns and also 42 columns in shows that the strip is whole after
    // being pushed inside the view.
    for (const Pixel p : {rightStrip, f.at(width - 42, upRight - 65), leftStrip, f.at(41, downLeft + 65)})
        EXPECT_GE(chroma(p), 80) << "the band-coloured strip reaches across the whole callout";
    // The ink is measured over the last 44 columns and must equal the width of STEREO exactly. The
    // band is not routed, so its word is STEREO.
    EXPECT_EQ(inkWidth(f, upRight - 67, width - 44, width - 1, rightStrip), strokeWidth("STEREO"));
    EXPECT_EQ(inkWidth(f, downLeft + 62, 0, 43, leftStrip), strokeWidth("STEREO"));
    // At 200 pixels per 12 dB, the 8.2 dB node sits int(136.67) = 136 pixels above the centre. The
    // strip is then looked for 65 rows below the node, not above it.
    const int nodeY = height / 2 - int(200 * 8.2 / 12);
    EXPECT_GE(chroma(f.at(int(columnOf(600)), nodeY + 65)), 80) << "the callout turned below its node";
    // The "20" of the frequency scale, whole at the left edge, top and bottom.
    EXPECT_EQ(inkWidth(f, 2, 0, 12, f.at(14, 4)), strokeWidth("20"));
    // The lower "20" is checked from row height - 8. Its ground is sampled at column 14, just
    // right of the label.
    EXPECT_EQ(inkWidth(f, height - 8, 0, 12, f.at(14, height - 6)), strokeWidth("20"));
}

// ---- Option bar and readout -------------------------------------------------

TEST_F(EditorView, OptionButtonsShowTheirStates) {
    // The centre column and row 21 lie in the option bar. The pixel there belongs to the
    // stereo-mode button.
    const int m = width / 2, row = 21;
    set(pins::stereoMode, int32_t(0));
    const Pixel off = frame("options_true_stereo").at(m, row);
    set(pins::stereoMode, int32_t(1));
    const Pixel on = frame("options_split_stereo").at(m, row);
    set(pins::stereoMode, int32_t(2));
    const Pixel third = frame("options_mid_side").at(m, row);
    // Split stereo lights the button: at least 80 levels brighter than true stereo, and strongly
    // coloured.
    EXPECT_GE(brightness(on), brightness(off) + 80);
    EXPECT_GE(chroma(on), 100);
    // Mid-side is a third look, coloured but clearly unlike split stereo.
    EXPECT_GE(chroma(third), 60);
    EXPECT_GE(distance(third, on), 60);

    set(pins::analyser, int32_t(0));
    const platform::Frame shown = frame("options_analyser_off");
    set(pins::analyser, int32_t(4));
    const platform::Frame hidden = frame("options_analyser_4");
    // With the analyser at 0, the columns 130 and 163 left of the centre differ by at least 10.
    // With the analyser at 4 they are nearly alike, so something drawn between them is gone.
    EXPECT_GE(distance(shown.at(m - 130, row), shown.at(m - 163, row)), 10);
    EXPECT_LE(distance(hidden.at(m - 130, row), hidden.at(m - 163, row)), 6);
    // The pixel 65 right of the centre is the same in both frames, whatever the analyser setting.
    EXPECT_LE(distance(hidden.at(m + 65, row), shown.at(m + 65, row)), 2) << "the other options still appear";
}

// Every readout test runs with the readout and the phase turned on.
class Readout : public EditorView {
protected:
    void SetUp() override {
        // The base set-up runs first, so the values below are set on a view that already exists.
        EditorView::SetUp();
        set(pins::readout, int32_t(1));
        set(pins::showPhase, int32_t(1));
    }
    // The dark ink of the left and right texts, compared column by column.
    static bool sameTexts(const platform::Frame& f) {
        // Taken from the centre column q: the readout's two boxes are sampled 158 columns either
        // side of it on row 385, and their colours serve as grounds.
        const int q = width / 2;
        const Pixel left = f.at(q - 158, 385), right = f.at(q + 158, 385);
        // Columns q - 98 + dx and q + 98 + dx are compared over 121 columns and rows 379 to 384.
        // Ink must appear in the same places on both sides, so the texts match in shape even when
        // the boxes differ in colour.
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
    // Both outer boxes are within 6 levels of a pixel near the centre, so all the boxes share one
    // colour.
    EXPECT_LE(distance(f.at(width / 2 - 158, 385), f.at(width / 2 - 28, 385)), 6);
    EXPECT_LE(distance(f.at(width / 2 + 158, 385), f.at(width / 2 - 28, 385)), 6);
}

TEST_F(Readout, SplitStereoShowsOneTotalTwiceOrTwoTotals) {
    set(pins::stereoMode, int32_t(1));
    setBand(0, {eq::LowShelf, 200, 1.5f, 6, 1, eq::BothChannels});
    const platform::Frame one = frame("readout_split_one_total");
    // The boxes differ by at least 40 levels while their texts are identical: one total shown once
    // for each channel.
    EXPECT_GE(distance(one.at(width / 2 - 158, 385), one.at(width / 2 + 158, 385)), 40) << "boxes of A and B";
    EXPECT_TRUE(sameTexts(one));
    // Routing the only band to the first channel alone gives the two channels different totals, so
    // their texts must differ.
    setBand(0, {eq::LowShelf, 200, 1.5f, 6, 1, eq::FirstChannel});
    const platform::Frame two = frame("readout_split_two_totals");
    EXPECT_FALSE(sameTexts(two));
}

// ---- Broken host values --------------------------------------------------------

struct BrokenCase {
    const char* name;
    // The pin that receives the broken value.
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
        // The pin's current value is remembered, with a pin that has no value yet read as 0.0f,
        // and restored after the frame. Each case is then drawn with only its own broken value.
        const float before = host::floatOf(gui->pinValue(c.pin).empty() ? host::bytesOf(0.0f) : gui->pinValue(c.pin));
        set(c.pin, c.value);
        const platform::Frame f = frame(std::string("broken_") + c.name);
        // The frame reached its end: the option bar's NODE INFO button is on.
        EXPECT_GE(chroma(f.at(width / 2 + 65, 21)), 100);
        set(c.pin, before);
    }
    // These integers are not restored, so each later frame is drawn with every earlier broken
    // integer still in place.
    const std::pair<int32_t, int32_t> integers[] = {{pins::stereoMode, 1 << 30},
                                                    {pins::band(0, pins::routing), std::numeric_limits<int32_t>::max()},
                                                    {pins::band(0, pins::type), -7},
                                                    {pins::analyser, -7},
                                                    {pins::analyserHold, 99}};
    for (const auto& [pin, value] : integers) {
        SCOPED_TRACE(pin);
        set(pin, value);
        // The frame is named after the pin's number, because a pin has no name here.
        const platform::Frame f = frame("broken_pin_" + std::to_string(pin));
        EXPECT_GE(chroma(f.at(width / 2 + 65, 21)), 100);
    }
}

// ---- Themes ------------------------------------------------------------------

TEST_F(EditorView, TheNineThemesLookDistinct) {
    set(pins::nodeInfo, int32_t(1));
    set(pins::showPhase, int32_t(1));
    // Six bands of different types, so each theme colours several kinds of curve and node.
    const BandValues bands[] = {{eq::HighPass, 40, 1, 0, 1, 3, 2}, {eq::LowShelf, 120, 1.5f, 4},
                                {eq::Peak, 400, 1, -5},            {eq::Peak, 1500, 0.7f, 6},
                                {eq::Notch, 4000, 1, 0},           {eq::HighShelf, 9000, 1.5f, 3}};
    for (int k = 0; k < 6; ++k) setBand(k, bands[k]);
    std::vector<platform::Frame> frames;
    for (const Theme& t : themes) {
        setTheme(t);
        frames.push_back(frame(std::string("theme_") + t.name));
    }
    // Every pair of themes is compared, each pair once.
    for (size_t a = 0; a < frames.size(); ++a)
        for (size_t b = a + 1; b < frames.size(); ++b) {
            int differing = 0;
            // Only every fourth column of every fourth row is sampled, and a sample counts when
            // its two pixels differ by more than 8 levels.
            for (int y = 0; y < height; y += 4)
                for (int x = 0; x < width; x += 4) differing += distance(frames[a].at(x, y), frames[b].at(x, y)) > 8;
            // More than 500 differing samples are required, so two themes cannot pass by differing
            // only in a few details.
            EXPECT_GT(differing, 500) << themes[a].name << " and " << themes[b].name;
        }
}

}  // namespace
}  // namespace eqview
