// What one frame of the editor hands to the scene program, caught on its way
// to GL: the uniforms the set-up looks up, and the element codes ("DRAWTYPE")
// of a frame in painter's order with the values the frame starts from. The
// frame allocates nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "allocation_counter.h"
#include "gl_recorder.h"
#include "view_support.h"

namespace eqview {
namespace {

using testing_support::GlCall;
using testing_support::GlRecorder;

// Writes of one uniform in the latest frame.
std::vector<std::string> frameWrites(const GlRecorder& recorder, const std::string& name) {
    std::vector<std::string> writes;
    GLuint program = 0;
    for (const GlCall& c : recorder.calls()) {
        if (c.kind == GlCall::Kind::Clear) writes.clear();
        if (c.kind == GlCall::Kind::UseProgram) program = c.program;
        if ((c.kind == GlCall::Kind::Uniform1i || c.kind == GlCall::Kind::Uniform1f) &&
            recorder.uniformName(program, c.location) == name)
            writes.push_back(c.kind == GlCall::Kind::Uniform1i ? std::to_string(c.intValue)
                                                               : std::to_string(c.floatValue));
    }
    return writes;
}

std::vector<std::string> repeated(int times, std::vector<std::string> items) {
    std::vector<std::string> out;
    for (int i = 0; i < times; ++i) out.insert(out.end(), items.begin(), items.end());
    return out;
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(EditorView, AFrameSetsTheElementCodesInPaintersOrder) {
    set(pins::showPhase, int32_t(1));
    set(pins::hue, 0.25f);
    setBand(0, {eq::Peak, 1000, 1, 6});
    frame("protocol_opening");  // the first view of the process initialises GLEW
    GlRecorder recorder;
    view->close();
    view->reopen();  // the set-up's look-ups, recorded
    std::vector<std::string> lookups;
    for (const GlCall& c : recorder.calls())
        if (c.kind == GlCall::Kind::GetUniformLocation) lookups.push_back(c.name.data());
    const std::vector<std::string> nine{"NODE",      "DRAWTYPE",  "HUE",        "SATURATION", "LIGHTNESS",
                                        "FORCEALPHA", "FILLALPHA", "MONOCHROME", "BLEND"};
    ASSERT_GE(lookups.size(), nine.size());
    EXPECT_EQ(std::vector<std::string>(lookups.begin(), lookups.begin() + 9), nine);

    view->mouse(host::MouseAction::Move, 450, 300);  // paints: the readout changes, the whole frame is drawn
    const std::vector<std::string> plot{"12", "50", "30"};
    const auto bands = repeated(10, {"0", "1"});
    const std::vector<std::string> totals{"11", "2", "12", "2"};  // phase, magnitude, border, decibel labels
    const auto nodes = repeated(10, {"0", "10", "12", "20"});
    const std::vector<std::string> readout{"2000", "2", "12"};
    const std::vector<std::string> options{"2000", "2", "2000", "2", "2001", "12", "2000", "2", "2000", "2"};
    const std::vector<std::string> buttons{"2000", "2", "2000", "2", "2000", "2"};
    EXPECT_EQ(frameWrites(recorder, "DRAWTYPE"), plot + bands + totals + nodes + readout + options + buttons);
    const auto fill = frameWrites(recorder, "FILLALPHA");
    ASSERT_EQ(fill.size(), 11u);
    EXPECT_EQ(fill.front(), std::to_string(0.1f)) << "each frame starts from 0.1";
    EXPECT_EQ(frameWrites(recorder, "BLEND"), (std::vector<std::string>{"1", "0"}))
        << "the theme's, then 0 for the nodes";
    EXPECT_EQ(frameWrites(recorder, "HUE"), (std::vector<std::string>{std::to_string(0.25f)}));
    const auto node = frameWrites(recorder, "NODE");
    ASSERT_FALSE(node.empty());
    EXPECT_EQ(node.front(), "99") << "the background belongs to no band";
}

TEST_F(EditorView, AFrameAllocatesNothing) {
    set(pins::nodeInfo, int32_t(1));
    set(pins::readout, int32_t(1));
    set(pins::showPhase, int32_t(1));
    set(pins::stereoMode, int32_t(1));
    setBand(0, {eq::Peak, 1000, 1, 6, 1, eq::FirstChannel});
    setBand(1, {eq::LowShelf, 100, 1.5f, 3});
    frame("allocation_opening");
    // The module's own (C++) allocations: the GL driver mallocs for its own work.
    testing_support::AllocationCounter counter(host::CountedRoutes::OperatorNew);
    GlRecorder recorder(&counter);
    view->mouse(host::MouseAction::Move, 450, 300);  // paints: the readout changes, the whole frame is drawn
    const auto& calls = recorder.calls();
    const GlCall* clear = nullptr;
    const GlCall* last = nullptr;
    for (const GlCall& c : calls) {
        if (c.kind == GlCall::Kind::Clear) clear = &c;
        if (c.kind == GlCall::Kind::DrawArrays) last = &c;
    }
    ASSERT_NE(clear, nullptr);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->allocations - clear->allocations, 0);
}

}  // namespace
}  // namespace eqview
