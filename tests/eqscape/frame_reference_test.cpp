// Whole frames of the editor against frames kept in the repository
// (tests/eqscape/reference_frames/<row>.png): a table of states (the
// showcase in each of the nine themes, the settings panel open, the analyser
// in its modes, phase, node info and readout on and off, other stereo modes,
// ranges and zooms, other view sizes), each frame compared with its kept one
// within the tolerance of reference_frames.h, so that a change in how the
// editor hands its geometry to GL (layers, batching, fewer triangles) is
// shown to leave every frame as it was to the eye. The kept frames are those
// of Debian 12's Mesa software rasteriser held to SSE4.1
// (tests/support/same_rasteriser.cpp) and its fonts. A frame out of
// tolerance is saved as build/test-artifacts/reference_<row>.png with a
// picture of where it differs (reference_<row>_difference.png).
//
// SUITE_RECORD_REFERENCE_FRAMES=1 writes the frames as the new kept ones
// instead: only for a change of what a frame shows, looked at first.
// SUITE_SIDE_BY_SIDE=DIR writes each kept frame beside today's as
// DIR/<row>.png, to look at.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "frames.h"
#include "gl_recorder.h"
#include "host/png.h"
#include "reference_frames.h"
#include "showcase.h"
#include "view_support.h"

namespace eqview {
namespace {

uint64_t digestOf(const platform::Frame& f) {
    uint64_t value = 0xcbf29ce484222325ull;
    for (const uint8_t byte : f.rgba) value = (value ^ byte) * 0x100000001b3ull;
    return value;
}

struct Row {
    const char* name;
    int width, height;
    std::function<void(host::GuiInstance&)> state;
    bool panelOpen;
};

void theme(host::GuiInstance& gui, const Theme& t) {
    gui.deliver(pins::hue, t.hue);
    gui.deliver(pins::saturation, t.saturation);
    gui.deliver(pins::lightness, t.lightness);
    gui.deliver(pins::fillAlpha, t.fillAlpha);
    gui.deliver(pins::multi, t.multi);
    gui.deliver(pins::blend, t.blend);
}

// The showcase with its spectra, then `more`.
std::function<void(host::GuiInstance&)> showcaseAnd(std::function<void(host::GuiInstance&)> more = {}) {
    return [more](host::GuiInstance& gui) {
        showcase::apply(gui);
        showcase::deliverSpectra(gui);
        if (more) more(gui);
    };
}

std::function<void(host::GuiInstance&)> showcaseIn(int n) {
    return showcaseAnd([n](host::GuiInstance& gui) { theme(gui, themes[n]); });
}

template <typename T>
std::function<void(host::GuiInstance&)> showcaseWith(std::initializer_list<std::pair<int32_t, T>> values) {
    std::vector<std::pair<int32_t, T>> list(values);
    return showcaseAnd([list](host::GuiInstance& gui) {
        for (const auto& [pin, value] : list) gui.deliver(pin, value);
    });
}

const std::vector<Row>& rows() {
    static const std::vector<Row> table = {
        {"bright", 900, 400, showcaseIn(0), false},
        {"dark", 900, 400, showcaseIn(1), false},
        {"light", 900, 400, showcaseIn(2), false},
        {"vibrant", 900, 400, showcaseIn(3), false},
        {"grey", 900, 400, showcaseIn(4), false},
        {"pastel", 900, 400, showcaseIn(5), false},
        {"hot", 900, 400, showcaseIn(6), false},
        {"cold", 900, 400, showcaseIn(7), false},
        {"flat", 900, 400, showcaseIn(8), false},
        {"panel_bright", 900, 400, showcaseIn(0), true},
        {"panel_light", 900, 400, showcaseIn(2), true},
        {"panel_hot", 900, 400, showcaseIn(6), true},
        {"panel_900x440", 900, 440, showcaseIn(1), true},
        {"analyser_output", 900, 400, showcaseWith<int32_t>({{pins::analyser, 2}}), false},
        {"analyser_in_v_out", 900, 400, showcaseWith<int32_t>({{pins::analyser, 3}}), false},
        {"analyser_difference", 900, 400, showcaseWith<int32_t>({{pins::analyserHold, 2}}), false},
        {"no_phase_no_info", 900, 400,
         showcaseWith<int32_t>({{pins::showPhase, 0}, {pins::nodeInfo, 0}, {pins::readout, 0}}), false},
        {"true_stereo", 900, 400, showcaseWith<int32_t>({{pins::stereoMode, 0}}), false},
        {"mid_side", 900, 400, showcaseWith<int32_t>({{pins::stereoMode, 2}}), false},
        {"range_30", 900, 400, showcaseWith<float>({{pins::dbRange, 30.0f}}), false},
        {"zoom_2_pan", 900, 400, showcaseWith<float>({{pins::zoom, 2.0f}, {pins::pan, 0.3f}}), false},
        {"bands_moved", 900, 400,
         showcaseWith<float>({{pins::band(2, pins::gain), 11.0f},
                              {pins::band(5, pins::frequency), 60.0f},
                              {pins::band(7, pins::bandwidth), 3.5f},
                              {pins::band(8, pins::gain), -11.5f}}),
         false},
        {"showcase_900x440", 900, 440, showcaseAnd(), false},
        {"showcase_1200x600", 1200, 600, showcaseAnd(), false},
        {"showcase_1600x800", 1600, 800, showcaseAnd(), false},
    };
    return table;
}

class FrameReference : public EditorView {
protected:
    // The row's frame, drawn in a view opened afresh.
    std::optional<platform::Frame> drawRow(const Row& row) {
        view.reset();
        gui = host::GuiInstance::create(testing_support::openDeliverable("eqscape"), "MY_eqscape");
        row.state(*gui);
        view = std::make_unique<host::View>(*gui, row.width, row.height);
        view->mouse(host::MouseAction::Move, row.width * 5 / 8, row.height * 9 / 20);  // the readout's column
        if (row.panelOpen) {
            view->mouse(host::MouseAction::Move, row.width - 32, 17);  // the settings button
            view->mouse(host::MouseAction::Down, row.width - 32, 17);
            view->mouse(host::MouseAction::Up, row.width - 32, 17);
            for (int i = 0; i < 30; ++i) view->advance(40);
        }
        view->paint();
        return view->frame();
    }
};

std::filesystem::path referencePath(const Row& row) {
    return std::filesystem::path(SUITE_EQSCAPE_REFERENCE_DIR) / (std::string(row.name) + ".png");
}

TEST_F(FrameReference, EveryFrameOfTheTableIsItsKeptFrameWithinTolerance) {
    const bool record = std::getenv("SUITE_RECORD_REFERENCE_FRAMES") != nullptr;
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.name);
        const auto made = drawRow(row);
        ASSERT_TRUE(made.has_value()) << "the view drew no frame";
        if (record) {
            EXPECT_TRUE(saveReferencePng(*made, referencePath(row)));
            continue;
        }
        const auto kept = loadReferencePng(referencePath(row));
        ASSERT_TRUE(kept.has_value()) << "no kept frame " << referencePath(row);
        if (const char* dir = std::getenv("SUITE_SIDE_BY_SIDE"))
            host::savePng(sideBySide(*kept, *made), std::filesystem::path(dir) / (std::string(row.name) + ".png"));
        const FrameDifference difference = compareFrames(*made, *kept);
        std::printf("%-20s %s\n", row.name, difference.describe().c_str());
        if (difference.withinTolerance()) continue;
        ADD_FAILURE() << difference.describe();
        host::savePng(*made, testing_support::artifact(std::string("reference_") + row.name));
        host::savePng(differencePicture(*made, *kept),
                      testing_support::artifact(std::string("reference_") + row.name + "_difference"));
    }
}

// The tolerance itself: a frame passes with small steps in few pixels and
// fails with a larger share of them, or with one step beyond the largest.
TEST(FrameTolerance, HoldsSmallStepsInFewPixelsOnly) {
    platform::Frame reference;
    reference.width = 100, reference.height = 100;
    reference.rgba.assign(100 * 100 * 4, 100);
    const auto changed = [&](int count, int step) {
        platform::Frame f = reference;
        for (int i = 0; i < count; ++i) f.rgba[size_t(4 * i + 1)] = uint8_t(100 + step);
        return compareFrames(f, reference).withinTolerance();
    };
    EXPECT_TRUE(changed(10000, 3));
    EXPECT_TRUE(changed(50, 24));
    EXPECT_FALSE(changed(51, 4)) << "more than 0.5 % of the pixels beyond 3 levels";
    EXPECT_FALSE(changed(1, 25)) << "one pixel beyond 24 levels";
}

// A new spectrum changes only the analyser's traces: the frame after it puts
// back the kept backdrop, draws the two traces and lays the kept overlay
// (bands, curves, nodes, labels, controls) over them, and is the frame a
// view drawing everything afresh makes in that state, bit for bit.
TEST_F(FrameReference, ANewSpectrumDrawsOnlyTheAnalyserTraces) {
    using testing_support::GlCall;
    gui = host::GuiInstance::create(testing_support::openDeliverable("eqscape"), "MY_eqscape");
    showcase::apply(*gui);
    gui->deliver(pins::analyser, int32_t(3));
    gui->deliver(pins::analyserHold, int32_t(0));  // the traces show the last spectrum alone
    showcase::deliverSpectra(*gui);
    view = std::make_unique<host::View>(*gui, width, height);
    view->paint();
    view->paint();  // keeps the backdrop
    testing_support::GlRecorder recorder;
    for (int offset = 1; offset <= 3; ++offset) {
        SCOPED_TRACE(offset);
        recorder.clear();
        gui->deliver(pins::spectrum, showcase::spectrumBlob(0, 4 * offset));
        gui->deliver(pins::spectrum, showcase::spectrumBlob(1, 12 + 4 * offset));
        view->pump();
        int draws = 0, traceVertices = 0;
        for (const GlCall& c : recorder.calls()) {
            if (c.kind == GlCall::Kind::Clear) draws = traceVertices = 0;
            if (c.kind == GlCall::Kind::DrawArrays || c.kind == GlCall::Kind::DrawElements) ++draws;
            if (c.kind == GlCall::Kind::DrawArrays && c.intValue == GL_LINES) traceVertices += c.count;
        }
        EXPECT_EQ(draws, 3) << "the two traces and the overlay laid over them";
        // The quiet top octaves lie below the view's bottom edge (-32 dB):
        // their segments are left out.
        EXPECT_LT(traceVertices, 2 * 2 * (eq::spectrumDrawCount / 4 - 1) * 9 / 10);

        auto freshGui = host::GuiInstance::create(testing_support::openDeliverable("eqscape"), "MY_eqscape");
        showcase::apply(*freshGui);
        freshGui->deliver(pins::analyser, int32_t(3));
        freshGui->deliver(pins::analyserHold, int32_t(0));
        host::View fresh(*freshGui, width, height);  // opening sets the analyser's axis afresh: spectra after it
        freshGui->deliver(pins::spectrum, showcase::spectrumBlob(0, 4 * offset));
        freshGui->deliver(pins::spectrum, showcase::spectrumBlob(1, 12 + 4 * offset));
        fresh.paint();
        const auto reused = view->frame();
        const auto afresh = fresh.frame();
        ASSERT_TRUE(reused && afresh);
        EXPECT_EQ(digestOf(*reused), digestOf(*afresh)) << compareFrames(*reused, *afresh).describe();
        if (digestOf(*reused) != digestOf(*afresh)) {
            host::savePng(differencePicture(*reused, *afresh), testing_support::artifact("overlay_difference"));
            host::savePng(*reused, testing_support::artifact("overlay_reused"));
            host::savePng(*afresh, testing_support::artifact("overlay_afresh"));
        }
    }
}

// One paint for each new spectrum (the input's and the output's halves of
// one analysis) or input, none while nothing changes: spectra the analyser
// does not show (it is off) paint nothing.
TEST_F(FrameReference, PaintsOnlyWhenSomethingChanged) {
    gui = host::GuiInstance::create(testing_support::openDeliverable("eqscape"), "MY_eqscape");
    showcase::apply(*gui);
    view = std::make_unique<host::View>(*gui, width, height);
    view->paint();
    const auto swaps = [&] { return platform::framesSwapped(view->child()); };
    const uint64_t opened = swaps();
    view->pump();
    EXPECT_EQ(swaps(), opened) << "nothing changed";
    gui->deliver(pins::spectrum, showcase::spectrumBlob(0, 0));
    view->pump();
    EXPECT_EQ(swaps(), opened) << "the input's half of a spectrum: its output's half follows";
    gui->deliver(pins::spectrum, showcase::spectrumBlob(1, 12));
    view->pump();
    EXPECT_EQ(swaps(), opened + 1) << "a new spectrum, both halves";
    gui->deliver(pins::spectrum, showcase::spectrumBlob(0, 4));
    gui->deliver(pins::spectrum, showcase::spectrumBlob(0, 8));
    view->pump();
    EXPECT_EQ(swaps(), opened + 2) << "a source sending its first channel alone is painted at each";
    gui->deliver(pins::analyser, int32_t(0));
    view->pump();
    const uint64_t off = swaps();
    showcase::deliverSpectra(*gui);
    view->pump();
    EXPECT_EQ(swaps(), off) << "spectra while the analyser is off";
    view->mouse(host::MouseAction::Move, 300, 200);
    EXPECT_EQ(swaps(), off + 1) << "a pointer move";
}

// Once a frame's first layers (background, title, grid, decibel lines) have
// stayed alike for two frames they are kept, and later frames put them back
// instead of drawing them. After a change of each thing those layers are
// drawn from, the frame that follows, the one that keeps them and the one
// drawn over them must each be the one a view drawing it afresh makes.
TEST_F(FrameReference, AFrameAfterAChangeIsTheFrameDrawnAfresh) {
    struct Change {
        const char* name;
        int32_t pin;
        float value;
    };
    const Change changes[] = {
        {"hue", pins::hue, 0.3f},           {"saturation", pins::saturation, 0.4f},
        {"lightness", pins::lightness, 0.25f}, {"multi", pins::multi, 1},
        {"blend", pins::blend, 2},          {"title_fade", pins::titleFade, 1.0f},
        {"analyser_input", pins::analyser, 1}, {"zoom", pins::zoom, 2.0f},
        {"range", pins::dbRange, 30.0f},    {"fill_alpha", pins::fillAlpha, 0.7f},
    };
    const auto deliver = [](host::GuiInstance& gui, const Change& c) {
        if (c.pin == pins::multi || c.pin == pins::blend || c.pin == pins::analyser) gui.deliver(c.pin, int32_t(c.value));
        else gui.deliver(c.pin, c.value);
    };
    const auto paintedFrame = [](host::View& v) {
        v.paint();
        return v.frame();
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        view.reset();
        gui = host::GuiInstance::create(testing_support::openDeliverable("eqscape"), "MY_eqscape");
        showcaseAnd()(*gui);
        view = std::make_unique<host::View>(*gui, width, height);
        ASSERT_TRUE(paintedFrame(*view).has_value());
        deliver(*gui, c);
        const auto changed = paintedFrame(*view);
        const auto again = paintedFrame(*view);  // keeps its backdrop
        const auto reused = paintedFrame(*view);  // over the backdrop kept

        auto freshGui = host::GuiInstance::create(testing_support::openDeliverable("eqscape"), "MY_eqscape");
        showcaseAnd()(*freshGui);
        deliver(*freshGui, c);
        host::View fresh(*freshGui, width, height);
        const auto afresh = paintedFrame(fresh);
        ASSERT_TRUE(changed && again && reused && afresh);
        EXPECT_EQ(digestOf(*changed), digestOf(*afresh));
        EXPECT_EQ(digestOf(*again), digestOf(*afresh));
        EXPECT_EQ(digestOf(*reused), digestOf(*afresh));
        if (digestOf(*changed) != digestOf(*afresh) || digestOf(*reused) != digestOf(*afresh)) {
            host::savePng(*reused, testing_support::artifact(std::string("backdrop_reused_") + c.name));
            host::savePng(*afresh, testing_support::artifact(std::string("backdrop_afresh_") + c.name));
        }
    }
}

}  // namespace
}  // namespace eqview
