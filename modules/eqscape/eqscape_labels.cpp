// Around and over the plot: decibel and frequency scales, the node-info
// callouts, the option bar, the zoom, range and corner buttons, the version
// label and the readout line. Texts are stroke texts through smallFont, one
// unit per pixel of the coordinates drawFrame has set.
//
// Host values reach these texts and boxes through checks: a value that is
// not a number prints as the C library prints it, an integer field of one
// prints 0, and every text is formatted into a fixed buffer it cannot
// overrun.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "eqscape.h"
#include "controls_layout.h"
#include "gain_axis.h"
#include "plot_axis.h"

using namespace eq::scene;
namespace layout = eq::controls;

namespace {

// The integer part of a value as "%i" prints it: 0 for a value that is not a
// number, the nearest representable one beyond the range of int.
int32_t integerPart(double value) {
    // A NaN gives 0. Any other value is truncated toward zero and held to ±2147483647, so the cast
    // never sees a value outside int32_t.
    if (std::isnan(value)) return 0;
    return int32_t(std::clamp(std::trunc(value), -2147483647.0, 2147483647.0));
}

// A text buffer long enough for every text here; snprintf cuts what is longer.
struct Text {
    // snprintf bounded by sizeof cuts any longer text at 127 characters and still ends it with a
    // null.
    char c[128];
};

// The point of a total curve at a column, the nearest point for a column
// outside the curve, and 0 for a curve without points.
float valueAt(const std::array<eq::CurvePoint, eq::totalCapacity>& curve, int32_t floatCount, int32_t column) {
    // Each point takes two floats, so a count of 1600 gives 800 points; the count is capped at
    // totalCapacity and is never negative. Column 900 then reads point 799, and column -1 reads
    // point 0.
    const int32_t points = std::clamp(floatCount / 2, 0, eq::totalCapacity);
    if (points == 0) return 0.0f;
    return curve[size_t(std::clamp(column, 0, points - 1))].y;
}

}  // namespace

void eqscape::drawDbScale() {
    const float W = viewWidth(), H = viewHeight();
    const float range = labelRange();
    setDrawType(TotalMagnitude);
    smallFont_.alignRight();
    const bool fine = range <= 12.0f;
    // Up to 12 dB every decibel is labelled from 0 to 11, whatever the range. Above 12 dB every
    // third decibel below the range is labelled, so a range of 24 gives 0, 3, ..., 21.
    const int32_t step = fine ? 1 : 3;
    const int32_t last = fine ? 11 : int32_t(std::ceil(range)) - 1;
    Text text;
    for (int32_t v = 0; v <= last && float(v) < (fine ? 12.0f : range); v += step) {
        // y is the label's distance from the centre line. Positive values are drawn at -y and
        // negative ones at +y, at both the left and the right edge, lifted by dbLabelRaise.
        const float y = eq::gainAxis::rowsBelow(float(v), range, H);
        std::snprintf(text.c, sizeof text.c, "%i", v);
        const float left = layout::dbLabelLeftX, right = W - layout::dbLabelRightInset, raise = layout::dbLabelRaise;
        sketch_.text(smallFont_, left, -y - raise, text.c);
        sketch_.text(smallFont_, right, -y - raise, text.c);
        std::snprintf(text.c, sizeof text.c, "%i", -v);
        sketch_.text(smallFont_, left, y - raise, text.c);
        sketch_.text(smallFont_, right, y - raise, text.c);
    }
}

namespace {

// A centre x moved so that `half` on either side lies inside 0..W, for an
// item whose centre is inside the view (items beyond it stay where they are).
float keptInside(float x, float half, float W) {
    // An item whose centre lies off the view, or a view narrower than the item, is left alone.
    // With W 800 and half 20, x 5 moves to 20 and x 790 moves to 780.
    if (!(x >= 0.0f && x <= W) || W < 2.0f * half) return x;
    return std::clamp(x, half, W - half);
}

}  // namespace

void eqscape::drawFrequencyScale() {
    const float W = viewWidth(), H = viewHeight();
    const float zoom = plotZoom();
    smallFont_.alignCentre();
    Text text;
    for (int32_t i = 0; i < 27; ++i) {
        const float f = gridLineFrequencies_[size_t(i)];
        // The frequency's column is taken on the width less both margins, then zoom and pan move
        // it into view coordinates.
        const float x = float(eq::axis::zoomedX(eq::axis::columnOf(f, W - 2 * marginX_), zoom, plotPan(), W));
        // Above 900 Hz the label is in kHz with no decimals, so both 950 and 1000 print "1k".
        if (f > 900.0f) std::snprintf(text.c, sizeof text.c, "%.0fk", double(f * 0.001f));
        else std::snprintf(text.c, sizeof text.c, "%.0f", double(f));
        // Half the stroke width plus one pixel keeps the whole label inside the view; the same x
        // serves the top and bottom labels.
        const float shownX = keptInside(x, 0.5f * float(smallFont_.strokeLineWidth(text.c)) + 1.0f, W);
        sketch_.text(smallFont_, shownX, layout::frequencyLabelTop - H / 2, text.c);
        sketch_.text(smallFont_, shownX, H / 2 - layout::frequencyLabelBottom, text.c);
    }
}

void eqscape::drawNodeInfo(int32_t k, float X, int32_t Y) {
    const eq::EqBand& band = bands_[size_t(k)];
    setDrawType(Shade);
    const bool passType = band.type == eq::LowPass || band.type == eq::HighPass;
    // The callout starts above when Y is below calloutAboveUnder and the band boosts, is a low or
    // high pass, or Y is also below calloutAboveNear.
    bool above = Y < layout::calloutAboveUnder && (band.gain > 0.0 || passType || Y < layout::calloutAboveNear);
    // A callout that would leave the view on its side goes to the other side
    // where it fits there.
    const float halfH = viewHeight() / 2, reach = layout::calloutReach;
    // The callout flips only when it would overrun halfH on its own side and the reach from Y fits
    // on the other side.
    if (above && float(Y) + reach > halfH && reach - float(Y) <= halfH) above = false;
    else if (!above && reach - float(Y) > halfH && float(Y) + reach <= halfH) above = true;

    // The parameter text; below the node only the shelves keep their own.
    const bool kilo = band.frequency > 1000.0;
    // Above 1000 Hz the frequency prints in kHz with two decimals (2500 prints "2.50k"); otherwise
    // it prints in whole hertz.
    const double shown = kilo ? band.frequency * 0.001 : band.frequency;
    const int32_t order = band.order;
    Text parameters;
    // The values pass through unchanged, so each format must match its arguments: an int for the
    // order and doubles for the rest.
    const auto print = [&](const char* withKilo, const char* withHertz, auto... values) {
        std::snprintf(parameters.c, sizeof parameters.c, kilo ? withKilo : withHertz, values...);
    };
    // Below the node, every non-shelf type uses the peak text of frequency, gain and bandwidth.
    const int32_t type = !above && !eq::isShelf(band.type) ? eq::Peak : band.type;
    switch (type) {
    case eq::LowPass: print("LP %i\n%.2fk\n%.2f", "LP %i\n%.0fhz\n%.2f", order, shown, band.bandwidth); break;
    case eq::HighPass: print("HP %i\n%.2fk\n%.2f", "HP %i\n%.0fhz\n%.2f", order, shown, band.bandwidth); break;
    case eq::BandPass: print("PASS\n%.2fk\n%.2f", "PASS\n%.0fhz\n%.2f", shown, band.bandwidth); break;
    case eq::Notch: print("NOTCH\n%.2fk\n%.2f", "NOTCH\n%.0fhz\n%.2f", shown, band.bandwidth); break;
    case eq::LowShelf:
    case eq::HighShelf: print("SHELF\n%.2fk\n%.2fdB", "SHELF\n%.0fhz\n%.2fdB", shown, band.gain); break;
    default: print("%.2fk\n%.1fdB\n%.2f", "%.0fhz\n%.1fdB\n%.2f", shown, band.gain, band.bandwidth); break;
    }

    const char* routing = "";
    // An inactive band reads MUTED whatever the mode. Any mode other than the three shown, or a
    // routing that matches none of the three, leaves the text empty.
    if (band.active != 1) {
        routing = "MUTED";
    } else if (stereoMode_.value() == eq::TrueStereo) {
        routing = "STEREO";
    } else if (stereoMode_.value() == eq::SplitStereo || stereoMode_.value() == eq::MidSide) {
        const bool split = stereoMode_.value() == eq::SplitStereo;
        if (band.routing == eq::FirstChannel) routing = split ? "LEFT" : "MID";
        else if (band.routing == eq::SecondChannel) routing = split ? "RIGHT" : "SIDE";
        else if (band.routing == eq::BothChannels) routing = "STEREO";
    }
    Text label;
    // The precision bounds the read to longLabel's size, so the label needs no terminating null;
    // anything past 127 characters is cut.
    std::snprintf(label.c, sizeof label.c, "%.*s", int(band.longLabel.size()), band.longLabel.data());

    const layout::CalloutShape& at = above ? layout::calloutAbove : layout::calloutBelow;
    // The box moves inside the view; its pointer still ends at the node.
    const float boxX = keptInside(X, layout::calloutHalfWidth, viewWidth());
    const float xl = boxX - layout::calloutHalfWidth, xr = boxX + layout::calloutHalfWidth, w = layout::calloutWidth;
    const float y = float(Y);
    setNode(noBand);
    setDrawType(Shade);
    sketch_.box(xl, at.boxFar - y, xr, at.boxNear - y);
    sketch_.shape(GL_TRIANGLES, {xl + w / 3, at.tipBase - y, xr - w / 3, at.tipBase - y, X, at.tip - y});
    setDrawType(BandOutline);
    setNode(k);
    sketch_.box(xl, at.stripFar - y, xr, at.boxFar - y);
    sketch_.shape(GL_LINE_STRIP, {xl, at.stripFar - y, xr, at.stripFar - y, xr, at.outlineBase - y, xr - w / 3,
                                  at.outlineBase - y, X, at.outlineTip - y, xl + w / 3, at.outlineBase - y, xl,
                                  at.outlineBase - y, xl, at.stripFar - y});
    smallFont_.alignCentre();
    // Text rows fall on whole pixels: each row offset is added to Y, truncated toward zero, then
    // negated.
    const float parameterY = -float(integerPart(y + double(at.parameterRow)));
    const float labelY = -float(integerPart(y + double(at.labelRow)));
    const float routingY = -float(integerPart(y + double(at.routingRow)));
    sketch_.text(smallFont_, boxX, parameterY, parameters.c);
    sketch_.text(smallFont_, boxX, labelY, label.c);
    // The routing line is drawn in Shade when lightness is above 0, and in TotalMagnitude
    // otherwise.
    setDrawType(lightness_.value() > 0.0f ? Shade : TotalMagnitude);
    sketch_.text(smallFont_, boxX, routingY, routing);
}

namespace {

// Holds the draw type for an option's box and the draw type for its label.
struct OptionLook {
    int32_t box;
    int32_t label;
};
// Off pairs ButtonOff with TotalMagnitude text; on and third pair their own button type with Shade
// text.
constexpr OptionLook optionOff{ButtonOff, TotalMagnitude};
constexpr OptionLook optionOn{ButtonOn, Shade};
constexpr OptionLook optionThird{ButtonThird, Shade};

}  // namespace

void eqscape::drawOptionBar() {
    const float W = viewWidth(), m = W / 2;
    const float q = float(integerPart(W / 2));
    smallFont_.alignCentre();
    // The stereo mode's label centres on half the view's whole width, the
    // others on the whole half width.
    const float half = float(integerPart(W)) / 2;
    const auto option = [&](layout::Option which, OptionLook look, const char* text) {
        const float c = layout::optionCentre(which), boxX = m + c;
        const float labelX = which == layout::Option::StereoMode ? half : q + c;
        setDrawType(look.box);
        sketch_.box(boxX - layout::optionHalfWidth, layout::topRowTop, boxX + layout::optionHalfWidth,
                    layout::topRowBottom);
        setDrawType(look.label);
        sketch_.text(smallFont_, labelX, layout::topLabelY, text);
    };
    using enum layout::Option;
    // A stereo mode outside the three known values draws no stereo option at all.
    switch (stereoMode_.value()) {
    case eq::TrueStereo: option(StereoMode, optionOff, "TRUE STEREO"); break;
    case eq::SplitStereo: option(StereoMode, optionOn, "SPLIT STEREO"); break;
    case eq::MidSide: option(StereoMode, optionThird, "MID-SIDE"); break;
    default: break;
    }
    option(NodeInfo, nodeInfo_.value() == 1 ? optionOn : optionOff, "NODE INFO");
    option(ShowPhase, showPhase_.value() == 1 ? optionOn : optionOff, "SHOW PHASE");
    // An analyser value outside 0..3 draws no analyser option.
    switch (analyser_.value()) {
    case 0: option(Analyser, optionOff, "ANALYSER"); break;
    case 1: option(Analyser, optionOn, "INPUT"); break;
    case 2: option(Analyser, optionOn, "OUTPUT"); break;
    case 3: option(Analyser, optionOn, "IN V OUT"); break;
    default: break;
    }
    // Any non-zero sampling value reads as 4x.
    if (sampling_.value() != 0) option(Sampling, optionOn, "SAMPLING 4x");
    else option(Sampling, optionOff, "SAMPLING 1x");
}

void eqscape::drawZoomButtons() {
    // The bottom rows are measured up from the truncated view height.
    const float T = float(integerPart(viewHeight()));
    using namespace layout;
    setDrawType(ButtonOff);
    for (int32_t k = 0; k < presetCount; ++k) {
        const float left = presetLeft + presetPitch * float(k);
        sketch_.box(left, T - bottomRowTop, left + presetWidth, T - bottomRowBottom);
    }
    setDrawType(TotalMagnitude);
    // The labels follow clickBottomBar's zoom presets from the left: k 0..7 zoom to 4.5 at their
    // pans, k 8 is the 10 kHz zoom and k 9 shows the whole plot.
    static constexpr const char* labels[presetCount] = {"50", "100", "200", "400", "1k", "2k", "4k", "8k", "10k", "ALL"};
    for (int32_t k = 0; k < presetCount; ++k) sketch_.text(smallFont_, presetLabelX[k], T - bottomLabelRow, labels[k]);
}

void eqscape::drawRangeButtons() {
    const float W = viewWidth();
    const float T = float(integerPart(viewHeight()));
    using namespace layout;
    setDrawType(ButtonOff);
    // The boxes mirror the zoom row from the right edge, with k = 0 rightmost, just as
    // clickBottomBar tests them.
    for (int32_t k = 0; k < presetCount; ++k)
        sketch_.box(W - (presetLeft + presetWidth) - presetPitch * float(k), T - bottomRowTop,
                    W - presetLeft - presetPitch * float(k), T - bottomRowBottom);
    setDrawType(TotalMagnitude);
    // Each label is the gain limit of range preset k in clickBottomBar's table.
    static constexpr const char* labels[presetCount] = {"30", "24", "21", "18", "12", "9", "6", "3", "2", "1"};
    for (int32_t k = 0; k < presetCount; ++k) sketch_.text(smallFont_, W - presetLabelX[k], T - bottomLabelRow, labels[k]);
}

void eqscape::drawCornerButtons() {
    const float W = viewWidth();
    using namespace layout;
    setDrawType(ButtonOff);
    sketch_.box(W - settingsButton.left, topRowTop, W - settingsButton.right, topRowBottom);
    sketch_.box(W - holdButton.left, topRowTop, W - holdButton.right, topRowBottom);
    setDrawType(TotalMagnitude);
    sketch_.text(smallFont_, W - settingsButton.label, topLabelY, "RGB");
    static constexpr const char* holdLabels[3] = {"RAW", "SM", "HO"};
    const int32_t hold = analyserHold_.value();
    // A hold value outside 0..2 leaves the button without a label.
    if (hold >= 0 && hold <= 2) sketch_.text(smallFont_, W - holdButton.label, topLabelY, holdLabels[hold]);
}

void eqscape::drawVersion() {
    smallFont_.alignLeft();
    Text text;
    std::snprintf(text.c, sizeof text.c, "MERIDIAN V%.2f", double(editorVersion));
    sketch_.text(smallFont_, layout::versionX, layout::versionY, text.c);
}

void eqscape::drawReadout() {
    const float W = viewWidth(), H = viewHeight(), m = W / 2;
    const float q = float(integerPart(W / 2));
    const bool on = readout_.value() == 1;
    const bool phase = showPhase_.value() == 1;
    const int32_t mode = stereoMode_.value();
    using namespace layout;
    const float top = H - bottomRowTop, bottom = H - bottomRowBottom, row = H - bottomLabelRow;
    const float leftText = q - readoutTextX, rightText = q + readoutTextX;
    smallFont_.alignCentre();

    const auto leftBox = [&] { sketch_.box(m - readoutSideOuter, top, m - readoutSideInner, bottom); };
    const auto rightBox = [&] { sketch_.box(m + readoutSideInner, top, m + readoutSideOuter, bottom); };
    Text text;
    const auto centreText = [&] {
        std::snprintf(text.c, sizeof text.c, "%i", integerPart(sampleRate_.value()));
        sketch_.text(smallFont_, q, row, text.c);
    };
    // The pointer frequency is truncated to whole hertz, and a NaN prints 0.
    const int32_t frequency = integerPart(mouseFrequency_);
    const auto curveText = [&](float magnitude, float phaseValue) {
        if (phase)
            std::snprintf(text.c, sizeof text.c, "%i hz %.2f db %.2f DEG", frequency, double(-magnitude),
                          double(phaseValue * -180.0f));
        else std::snprintf(text.c, sizeof text.c, "%i hertz %.2f decibels", frequency, double(-magnitude));
        return text.c;
    };
    // Markers: a 7-by-7 box (outer) or a 5-by-5 box (inner) centred on the
    // pointer at a height; none before the pointer has been over the curves
    // (the texts then read their nearest point), none at a height that is
    // not a number.
    const bool pointerOnCurves = mouseColumn_ >= 0 && mouseColumn_ < totals_.magnitudeCountA / 2;
    const auto marker = [&](float y, bool outer) {
        if (!pointerOnCurves || std::isnan(y)) return;
        const float markerReach = outer ? outerMarkerReach : innerMarkerReach;
        const float x0 = float(pointerX_) - markerReach;
        // The height is held within ±100000 before the box is placed.
        const float y0 = std::clamp(y, -100000.0f, 100000.0f) - markerReach;
        const float size = outer ? outerMarkerSize : innerMarkerSize;
        sketch_.box(x0, y0, x0 + size, y0 + size);
    };

    const int32_t buttonCode = on ? ButtonOn : ButtonOff;
    setDrawType(buttonCode);
    sketch_.box(m - readoutCentreHalfWidth, top, m + readoutCentreHalfWidth, bottom);

    const int32_t column = mouseColumn_;
    // Each value is read at the pointer's column, or at the nearest point when the column lies off
    // the curve.
    const float magA = valueAt(totals_.magnitudeA, totals_.magnitudeCountA, column);
    const float phaseA = valueAt(totals_.phaseA, totals_.phaseCountA, column);
    const float magB = valueAt(totals_.magnitudeB, totals_.magnitudeCountB, column);
    const float phaseB = valueAt(totals_.phaseB, totals_.phaseCountB, column);
    const float range = labelRange();
    // The heights are view rows from the top: the value's rows below the centre line plus half the
    // height.
    const float yA = eq::gainAxis::rowsBelow(magA, range, H) + H / 2, yB = eq::gainAxis::rowsBelow(magB, range, H) + H / 2;
    const float phaseReach = eq::gainAxis::phaseReach(H);
    const float pA = phaseReach * phaseA + H / 2, pB = phaseReach * phaseB + H / 2;
    // A combineMode of 2 reads both the A and the B totals; any other value shows only A.
    const bool one = totals_.combineMode != 2;

    if (one) {
        leftBox();
        rightBox();
        setDrawType(on ? Shade : TotalMagnitude);
        centreText();
        std::snprintf(text.c, sizeof text.c, "%i hertz %.2f decibels", frequency, double(-magA));
        sketch_.text(smallFont_, leftText, row, text.c);
        // Magnitude and phase print negated, with phase in units of 180 degrees: a phase value of
        // 0.5 prints -90.00 degrees.
        if (phase) std::snprintf(text.c, sizeof text.c, "%.2f degrees", double(phaseA * -180.0f));
        else std::snprintf(text.c, sizeof text.c, "NO PHASE DATA");
        sketch_.text(smallFont_, rightText, row, text.c);
    }
    // e picks the mid-side pair of readout draw types, ReadoutFirstA + 2 and + 3; any other mode
    // uses the first pair.
    const int32_t e = mode == eq::MidSide ? 2 : 0;
    if (mode > 0) {
        setDrawType(ReadoutFirstA + e);
        leftBox();
        setDrawType(ReadoutFirstA + 1 + e);
        rightBox();
    }
    setDrawType(Shade);

    // True stereo with one curve keeps the texts already drawn and adds markers only when the
    // readout is on.
    if (mode == eq::TrueStereo && one) {
        if (!on) return;
        marker(yA, true);
        setDrawType(TotalMagnitude);
        marker(yA, false);
        if (phase) {
            setDrawType(Shade);
            marker(pA, true);
            setDrawType(TotalMagnitude);
            marker(pA, false);
        }
        return;
    }
    // In the other modes with one curve, both side texts are drawn again with the combined
    // frequency, magnitude and, if shown, phase text.
    if (one) {
        if (on) {
            marker(yA, true);
            setDrawType(ReadoutMarker);
            marker(yA, false);
            if (phase) marker(pA, false);
            setDrawType(Shade);
        }
        curveText(magA, phaseA);
        sketch_.text(smallFont_, leftText, row, text.c);
        sketch_.text(smallFont_, rightText, row, text.c);
        return;
    }
    // With two curves, both outer markers are drawn first and the inner ones after in each
    // channel's type, so the inner boxes lie on top.
    if (on) {
        marker(yA, true);
        marker(yB, true);
        if (phase) {
            marker(pA, true);
            marker(pB, true);
            setDrawType(ReadoutFirstA + e);
            marker(pA, false);
            setDrawType(ReadoutFirstA + 1 + e);
            marker(pB, false);
        }
        setDrawType(ReadoutFirstA + e);
        marker(yA, false);
        setDrawType(ReadoutFirstA + 1 + e);
        marker(yB, false);
    }
    setDrawType(on ? Shade : TotalMagnitude);
    centreText();
    setDrawType(Shade);
    // curveText rewrites the shared buffer, and each call completes before its text is drawn, so A
    // on the left and B on the right do not overwrite each other.
    sketch_.text(smallFont_, leftText, row, curveText(magA, phaseA));
    sketch_.text(smallFont_, rightText, row, curveText(magB, phaseB));
}
