// The dual level meter through the host: its view opened in an editor window,
// pins delivered as a host delivers them, real frames read back, and the GL
// calls of a frame caught on their way to GL.
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "allocation_counter.h"
#include "frames.h"
#include "gl_recorder.h"
#include "host/gui_instance.h"
#include "host/png.h"
#include "host/view.h"
#include "needlepair.h"
#include "pin_table_check.h"
#include "platform/control.h"
#include "plugins.h"

namespace {

using testing_support::GlCall;
using testing_support::GlRecorder;
using Pixel = platform::Frame::Pixel;

// Pin indices as the tests deliver to them: floats to the two levels, hue, saturation and
// lightness, and int32 values to mode, monochrome and blend.
constexpr int32_t leftLevelPin = 0, rightLevelPin = 1, huePin = 2, saturationPin = 3, lightnessPin = 4, modePin = 5,
                  monochromePin = 6, blendPin = 7;

// What a pixel of the meter shows. The clear colour is black and lies where
// nothing is drawn (the gap between the halves); the background is dark but
// never black; the bars are bright.
enum class Element { Cleared, Background, Bar, Other };

// Names used in the failure messages that shows builds.
const char* toString(Element e) {
    switch (e) {
    case Element::Cleared: return "cleared";
    case Element::Background: return "background";
    case Element::Bar: return "bar";
    default: return "other";
    }
}

// The largest of the three colour channels, alpha ignored; elementAt classifies a pixel by this
// value alone.
int brightest(Pixel p) { return std::max({int(p.r), int(p.g), int(p.b)}); }

// Brightest channel 0 is Cleared, 1 to 70 Background, 150 to 255 Bar, and 71 to 149 or any alpha
// other than 255 is Other. For example (200, 40, 10) is a Bar and (30, 60, 20) is Background.
Element elementAt(const platform::Frame& frame, int x, int y) {
    const Pixel p = frame.at(x, y);
    if (p.a != 255) return Element::Other;  // the view's pixel format has no alpha
    if (brightest(p) == 0) return Element::Cleared;
    if (brightest(p) <= 70) return Element::Background;
    if (brightest(p) >= 150) return Element::Bar;
    return Element::Other;
}

::testing::AssertionResult shows(const platform::Frame& frame, int x, int y, Element expected) {
    // Returned as a gtest assertion result so that a failing probe reports the coordinates, what
    // was seen with its RGBA values, and what was expected.
    const Element actual = elementAt(frame, x, y);
    if (actual == expected) return ::testing::AssertionSuccess();
    const Pixel p = frame.at(x, y);
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") shows " << toString(actual) << " ("
                                         << int(p.r) << ", " << int(p.g) << ", " << int(p.b) << ", " << int(p.a)
                                         << "), expected " << toString(expected);
}

struct Probe {
    int x, y;
    Element element;
};

// Each probe is its own EXPECT, so one wrong pixel does not hide the others.
void expectProbes(const platform::Frame& frame, std::initializer_list<Probe> probes) {
    for (const Probe& p : probes) EXPECT_TRUE(shows(frame, p.x, p.y, p.element));
}

// Frames of a few states, kept for people to look at.
void keepForPeople(const platform::Frame& frame, const std::string& name) {
    // Written under SUITE_PEOPLE_DIR as name plus ".png": "fresh" gives fresh.png.
    host::savePng(frame, std::filesystem::path(SUITE_PEOPLE_DIR) / (name + ".png"));
}

// Each test starts with no recorded message boxes or failures and notes the live window count;
// TearDown then requires that count again and no message box, so a test that leaves a window open
// or makes the module show a box fails there.
class Needlepair : public ::testing::Test {
protected:
    void SetUp() override {
        platform::clearMessageBoxes();
        platform::clearFailures();
        baseline_ = platform::liveWindowCount();
    }
    void TearDown() override {
        EXPECT_EQ(platform::liveWindowCount(), baseline_) << "windows left behind";
        EXPECT_TRUE(platform::messageBoxes().empty()) << "a message box was shown";
    }

    // A new GUI instance of the MY_needlepair module from the fixture's library, owned by the
    // caller.
    std::unique_ptr<host::GuiInstance> makeGui() { return host::GuiInstance::create(library_, "MY_needlepair"); }

    // Both levels go as floats and each delivery must answer MP_OK.
    static void setLevels(host::GuiInstance& gui, float left, float right) {
        EXPECT_EQ(gui.deliver(leftLevelPin, left), mp::MP_OK);
        EXPECT_EQ(gui.deliver(rightLevelPin, right), mp::MP_OK);
    }

    // Paints once and returns the frame the view then holds; without one it adds a non-fatal
    // failure and returns a default frame, so the test carries on to its own checks.
    static platform::Frame paintedFrame(host::View& view) {
        view.paint();
        auto frame = view.frame();
        if (!frame) {
            ADD_FAILURE() << "the view drew no frame";
            return {};
        }
        return *frame;
    }

    // Shared with the GUI instances; TheWindowClassIsGivenBackWhenTheLibraryUnloads resets it to
    // unload the library and then opens it again.
    std::shared_ptr<host::Library> library_ = testing_support::openDeliverable("needlepair");
    int baseline_ = 0;
};

// ---- What a frame hands to GL ----------------------------------------------

// The calls of the latest frame (from its clear on) as text: uniform writes by
// name, program changes and draws.
std::vector<std::string> lastFrameTrace(const GlRecorder& recorder) {
    // start ends as the index of the last Clear recorded; with no Clear at all it stays
    // calls.size() and the trace is empty.
    const auto& calls = recorder.calls();
    std::size_t start = calls.size();
    for (std::size_t i = 0; i < calls.size(); ++i)
        if (calls[i].kind == GlCall::Kind::Clear) start = i;
    std::vector<std::string> trace;
    // Uniform locations only mean something within a program, so the program of the latest
    // UseProgram is kept to turn each location into its name.
    GLuint program = 0;
    for (std::size_t i = start; i < calls.size(); ++i) {
        const GlCall& c = calls[i];
        std::ostringstream line;
        switch (c.kind) {
        case GlCall::Kind::Clear: line << "clear"; break;
        case GlCall::Kind::UseProgram:
            program = c.program;
            line << "use program";
            break;
        // Floats print with ostream defaults: 0.125 reads "0.125" and 200.0 reads "200".
        case GlCall::Kind::Uniform1f: line << recorder.uniformName(program, c.location) << "=" << c.floatValue; break;
        case GlCall::Kind::Uniform1i: line << recorder.uniformName(program, c.location) << "=" << c.intValue; break;
        case GlCall::Kind::DrawArrays:
            // For a draw, intValue holds the primitive mode, so a line reads as mode, first vertex
            // and vertex count, e.g. "quads 0+40" for ten quads.
            line << (c.intValue == GL_QUADS ? "quads " : "other ") << c.first << "+" << c.count;
            break;
        // Any other kind of call is left out of the trace.
        default: continue;
        }
        trace.push_back(line.str());
    }
    return trace;
}

// The list is emptied at every Clear, so what remains are the draws after the last Clear.
std::vector<const GlCall*> lastFrameDraws(const GlRecorder& recorder) {
    std::vector<const GlCall*> draws;
    for (const GlCall& c : recorder.calls()) {
        if (c.kind == GlCall::Kind::Clear) draws.clear();
        if (c.kind == GlCall::Kind::DrawArrays) draws.push_back(&c);
    }
    return draws;
}

TEST_F(Needlepair, AFrameSetsEveryUniformThenDrawsTheBackgroundAndBothBars) {
    auto gui = makeGui();
    host::View view(*gui, 100, 200);  // the first view of the process initialises GLEW
    // Made after the first view has opened, so what it sees starts with the reopening below.
    GlRecorder recorder;
    view.reopen();  // the set-up's look-ups, recorded

    // Names are compared in order, so a change in the order of the look-ups fails as well as a
    // missing name.
    std::vector<std::string> lookups;
    for (const GlCall& c : recorder.calls())
        if (c.kind == GlCall::Kind::GetUniformLocation) lookups.push_back(c.name.data());
    EXPECT_EQ(lookups, (std::vector<std::string>{"height", "stage", "level", "HUE", "SATURATION", "LIGHTNESS", "MODE",
                                                 "CHANNEL", "MONOCHROME", "BLEND"}));

    // Every pin gets a distinct value so each uniform in the trace can be matched to its pin; left
    // level 0.5 of a 200-high view shows up as level=100.
    setLevels(*gui, 0.5f, 0.25f);
    gui->deliver(huePin, 0.125f);
    gui->deliver(saturationPin, -0.25f);
    gui->deliver(lightnessPin, 0.0625f);
    gui->deliver(modePin, int32_t{1});
    gui->deliver(monochromePin, int32_t{3});
    gui->deliver(blendPin, int32_t{-1});
    // Both frames must give the same trace, so every uniform is written on each frame, not only
    // after a pin changes.
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame == 0 ? "first frame" : "second frame");
        view.paint();
        // "level" carries the left bar's height in pixels; the background is
        // drawn before any "CHANNEL" of this frame is set.
        EXPECT_EQ(lastFrameTrace(recorder),
                  (std::vector<std::string>{"clear", "use program", "height=200", "level=100", "HUE=0.125",
                                            "SATURATION=-0.25", "LIGHTNESS=0.0625", "MODE=1", "MONOCHROME=3",
                                            "BLEND=-1", "stage=1", "quads 0+8", "stage=0", "CHANNEL=1", "quads 0+40",
                                            "CHANNEL=2", "quads 0+40"}));
    }
}

// Expected vertices of a bar: ten quads from the bottom edge, each a tenth of
// the bar's own height.
std::vector<float> barQuads(float x0, float x1, float height, float level) {
    // Ten quads of four (x, y) corners going up from y = height in steps of height * level / 10.
    // For height 200 and level 0.5 each piece is 10 high and the last ends at y 100; level 0 gives
    // pieces of zero height, and a negative level makes the steps run down past the bottom edge.
    std::vector<float> v;
    const float step = height * level * 0.1f;
    float y = height;
    for (int i = 0; i < 10; ++i) {
        const float next = y - step;
        // Corners per quad: (x0, lower y), (x0, next), (x1, next), (x1, lower y), with y growing
        // downward as in the window.
        for (float f : {x0, y, x0, next, x1, next, x1, y}) v.push_back(f);
        y = next;
    }
    return v;
}

// Only the first vertexFloats values of the recorded vertices belong to this draw.
std::vector<float> drawnVertices(const GlCall& draw) {
    return std::vector<float>(draw.vertices.begin(), draw.vertices.begin() + draw.vertexFloats);
}

TEST_F(Needlepair, EachBarIsTenEqualPiecesOfItsOwnHeightAndTheBackgroundTwoHalves) {
    struct Case {
        int width, height;
        float left, right;
    };
    const Case cases[] = {
        {100, 200, 1.0f, 0.5f},   // 20-pixel pieces up to y 0; 10-pixel pieces up to y 100
        {100, 200, 0.0f, 1.5f},   // pieces of zero height; a bar past the top edge
        {100, 200, -0.5f, 0.25f}, // pieces running down from the bottom edge
        {61, 37, 0.3f, 0.9f},     // odd sizes: the halves meet at W/2 - 1 and W/2 + 1
    };
    auto gui = makeGui();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " levels " << c.left << ", " << c.right);
        host::View view(*gui, c.width, c.height);
        GlRecorder recorder;
        setLevels(*gui, c.left, c.right);
        view.paint();
        const auto draws = lastFrameDraws(recorder);
        // One draw for the background and one per bar; ASSERT ends the test here because the
        // indexing below needs all three.
        ASSERT_EQ(draws.size(), 3u);
        const float w = float(c.width), h = float(c.height);
        // The background is two rectangles in one draw, x 0 to W/2 - 1 and W/2 + 1 to W over the
        // full height. Comparison is exact: 61 wide must give 29.5 and 31.5, 100 wide gives 49 and
        // 51.
        EXPECT_EQ(drawnVertices(*draws[0]), (std::vector<float>{0, 0, w / 2 - 1, 0, w / 2 - 1, h, 0, h,  //
                                                                w / 2 + 1, 0, w, 0, w, h, w / 2 + 1, h}));
        EXPECT_EQ(drawnVertices(*draws[1]), barQuads(0, w / 2 - 1, h, c.left));
        EXPECT_EQ(drawnVertices(*draws[2]), barQuads(w / 2 + 1, w, h, c.right));
    }
}

TEST_F(Needlepair, AFrameAllocatesNothingAndMakesThreeDrawCalls) {
    auto gui = makeGui();
    host::View view(*gui, 200, 400);
    setLevels(*gui, 0.7f, 0.4f);
    // Only the second paint is counted, from its clear to its last draw.
    view.paint();  // GL builds what it needs for these draws once
    // The module's own (C++) allocations: the GL driver mallocs for its own work.
    testing_support::AllocationCounter counter(host::CountedRoutes::OperatorNew);
    // Each recorded call carries the counter's running total in allocations, so the difference
    // between two calls is what the module allocated between them.
    GlRecorder recorder(&counter);
    view.paint();
    const auto& calls = recorder.calls();
    // The first Clear recorded belongs to the second paint, since the recorder exists only from
    // that paint on.
    const auto clear = std::find_if(calls.begin(), calls.end(), [](const GlCall& c) { return c.kind == GlCall::Kind::Clear; });
    ASSERT_NE(clear, calls.end());
    const auto draws = lastFrameDraws(recorder);
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws.back()->allocations - clear->allocations, 0) << "allocations between the clear and the last draw";
}

// ---- What a frame shows ------------------------------------------------------

TEST_F(Needlepair, LevelsRiseFromTheBottomEdgeOfAView200High) {
    struct Case {
        const char* name;
        float level;
        std::optional<int> topRow;  // the first row the bar covers; none: no bar inside the view
    };
    // In a 200-high view the bar's top row is 200 * (1 - level), never above row 0: 0.25 gives
    // 150, and 1.5 still gives 0 because the bar runs past the top edge.
    const Case cases[] = {
        {"full", 1.0f, 0},       {"half", 0.5f, 100},     {"quarter", 0.25f, 150},
        {"zero", 0.0f, std::nullopt}, {"above_one", 1.5f, 0}, {"negative", -0.5f, std::nullopt},
    };
    auto gui = makeGui();
    host::View view(*gui, 100, 200);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same level on the left and, on its own, on the right.
        for (const bool leftSide : {true, false}) {
            // The level goes to one side and 0 to the other, so each side is checked alone.
            setLevels(*gui, leftSide ? c.level : 0.0f, leftSide ? 0.0f : c.level);
            const platform::Frame frame = paintedFrame(view);
            ASSERT_EQ(frame.width, 100);
            ASSERT_EQ(frame.height, 200);
            // x 20 lies in the left half and 75 in the right half of the 100-wide view, clear of
            // the gap at 49 and 50.
            const int x = leftSide ? 20 : 75, other = leftSide ? 75 : 20;
            if (c.topRow) {
                expectProbes(frame, {{x, *c.topRow, Element::Bar}, {x, 199, Element::Bar}});
                // The row just above must be background, which fixes the top edge to this exact
                // row; at row 0 there is no row above to check.
                if (*c.topRow > 0) {
                    EXPECT_TRUE(shows(frame, x, *c.topRow - 1, Element::Background));
                }
            } else {
                expectProbes(frame, {{x, 0, Element::Background}, {x, 199, Element::Background}});
            }
            EXPECT_TRUE(shows(frame, other, 199, Element::Background)) << "the other bar stays at 0";
            if (leftSide) keepForPeople(frame, std::string("level_") + c.name);
            testing_support::keepFrameOnFailure(frame, std::string("needlepair_level_") + c.name);
        }
    }
}

TEST_F(Needlepair, TheHalvesAreTwoPixelsApartAtTheCentre) {
    auto gui = makeGui();
    host::View view(*gui, 100, 200);
    setLevels(*gui, 0.5f, 0.5f);
    // Both bars at level 0.5 start at row 100, so row 150 crosses the bars and row 50 only the
    // background.
    const platform::Frame frame = paintedFrame(view);
    // Left bar x 0..49, right bar x 51..100: pixels 49 and 50 stay clear.
    for (const int y : {150, 50}) {
        const Element drawn = y == 150 ? Element::Bar : Element::Background;
        expectProbes(frame, {{0, y, drawn}, {48, y, drawn}, {49, y, Element::Cleared}, {50, y, Element::Cleared},
                             {51, y, drawn}, {99, y, drawn}});
    }
    testing_support::keepFrameOnFailure(frame, "needlepair_gap");
}

TEST_F(Needlepair, TheScaleRunsFromGreenAtTheBottomToRedAtTheTop) {
    auto gui = makeGui();
    host::View view(*gui, 100, 200);
    setLevels(*gui, 1.0f, 1.0f);
    const platform::Frame frame = paintedFrame(view);
    for (const int x : {20, 75}) {
        // Rows 195 and 4 lie near the foot and the top of the full bars; a channel more than twice
        // another counts as that colour.
        const Pixel bottom = frame.at(x, 195), top = frame.at(x, 4);
        EXPECT_GT(bottom.g, 2 * bottom.r) << "green at the bottom";
        EXPECT_GT(top.r, 2 * top.g) << "red at the top";
    }
    // At equal levels, row 100 of the left bar (x 20) and of the right bar (x 75) must be the same
    // pixel.
    EXPECT_EQ(frame.at(20, 100), frame.at(75, 100)) << "both channels look alike at one height";
    keepForPeople(frame, "full_scale");
    testing_support::keepFrameOnFailure(frame, "needlepair_scale");
}

TEST_F(Needlepair, ModeMonochromeBlendAndTheColourPinsEachChangeTheLook) {
    struct Case {
        const char* name;
        int32_t pin;
        host::Bytes value;
    };
    const Case cases[] = {
        {"mode_segments", modePin, host::bytesOf(int32_t{1})},
        {"mode_single_colour", modePin, host::bytesOf(int32_t{2})},
        {"monochrome", monochromePin, host::bytesOf(int32_t{1})},
        {"blend", blendPin, host::bytesOf(int32_t{1})},
        {"hue", huePin, host::bytesOf(0.5f)},
        {"saturation", saturationPin, host::bytesOf(-0.6f)},
        {"lightness", lightnessPin, host::bytesOf(0.2f)},
    };
    auto gui = makeGui();
    host::View view(*gui, 100, 200);
    // Unequal levels make the bars start at different rows, 20 on the left and 80 on the right,
    // which the background probes below rely on.
    setLevels(*gui, 0.9f, 0.6f);
    const platform::Frame standard = paintedFrame(view);
    keepForPeople(standard, "look_standard");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One pin is changed per case, starting from the look painted after the levels above.
        gui->deliver(c.pin, c.value);
        const platform::Frame frame = paintedFrame(view);
        int changed = 0;
        for (std::size_t i = 0; i < frame.rgba.size(); ++i) changed += frame.rgba[i] != standard.rgba[i];
        // More than 8000 of the 80000 bytes of a 100x200 frame, a tenth, must differ.
        EXPECT_GT(changed, 4 * 100 * 20) << "bytes that differ from the standard look";
        // The bars stay on the background where they were.
        expectProbes(frame, {{20, 10, Element::Background}, {75, 70, Element::Background}, {49, 150, Element::Cleared}});
        // Monochrome must turn both a bar pixel and a background pixel grey, with three equal
        // channels.
        if (c.pin == monochromePin) {
            for (const Probe p : {Probe{20, 150, Element::Bar}, Probe{20, 40, Element::Background}}) {
                const Pixel grey = frame.at(p.x, p.y);
                EXPECT_TRUE(grey.r == grey.g && grey.g == grey.b) << "grey at (" << p.x << ", " << p.y << ")";
            }
        }
        if (c.pin == blendPin) {
            EXPECT_LT(brightest(frame.at(20, 195)), brightest(standard.at(20, 195)))
                << "the bar's foot lets the background through";
        }
        keepForPeople(frame, std::string("look_") + c.name);
        testing_support::keepFrameOnFailure(frame, std::string("needlepair_look_") + c.name);
        // Four zero bytes read as 0 whether the pin holds a float or an int32, and go back to the
        // pin before the next case.
        gui->deliver(c.pin, host::Bytes(4, 0));
    }
}

TEST_F(Needlepair, ARectangleChangeMovesBarsAndProjectionWhileTheBackgroundKeepsItsOpeningSize) {
    auto gui = makeGui();
    host::View view(*gui, 100, 200);
    setLevels(*gui, 0.5f, 0.5f);
    view.place(mp::MpRect{0, 100, 0, 200});  // 200 wide and 100 high, without reopening
    // At level 0.5 in a 100-high rectangle the bars start at row 50, so row 60 is bar and row 40
    // background wherever the new bars reach.
    const platform::Frame frame = paintedFrame(view);
    ASSERT_EQ(frame.width, 200);
    ASSERT_EQ(frame.height, 100);
    // Bars of the new size: left x 0..99, right x 101..200, rows 50..99. The
    // background of the opening: x 0..49 and 51..100, every row.
    expectProbes(frame, {{20, 60, Element::Bar},        {20, 40, Element::Background}, {75, 60, Element::Bar},
                         {75, 40, Element::Background}, {49, 40, Element::Cleared},    {49, 60, Element::Bar},
                         {99, 40, Element::Background}, {99, 60, Element::Background}, {100, 60, Element::Cleared},
                         {150, 60, Element::Bar},       {150, 40, Element::Cleared},   {199, 99, Element::Bar}});
    keepForPeople(frame, "rectangle_changed");
    testing_support::keepFrameOnFailure(frame, "needlepair_rectangle_changed");
}

// ---- Life of the view ---------------------------------------------------------

TEST_F(Needlepair, PinNoticesWhileTheViewIsClosedDoNothingVisible) {
    auto gui = makeGui();
    // Windows created so far; pins delivered to a GUI that was never opened must not create any.
    const auto created = platform::windowsCreated();
    auto deliverAll = [&](float left, float right) {
        setLevels(*gui, left, right);
        for (const int32_t pin : {huePin, saturationPin, lightnessPin}) EXPECT_EQ(gui->deliver(pin, 0.0f), mp::MP_OK);
        for (const int32_t pin : {modePin, monochromePin, blendPin}) EXPECT_EQ(gui->deliver(pin, int32_t{0}), mp::MP_OK);
    };
    deliverAll(0.5f, 1.0f);  // never opened
    EXPECT_EQ(platform::windowsCreated(), created);
    {
        host::View view(*gui, 100, 200);
        // The first opening shows the levels delivered while there was no view: left 0.5 starts at
        // row 100, right 1.0 at row 0.
        expectProbes(paintedFrame(view), {{20, 100, Element::Bar}, {20, 99, Element::Background}, {75, 0, Element::Bar}});
        view.close();
        // Delivered between close and reopen, so the reopened frame must show left 1.0 from row 0
        // and right 0.25 from row 150.
        deliverAll(1.0f, 0.25f);  // closed again
        view.reopen();
        expectProbes(*view.frame(), {{20, 0, Element::Bar}, {75, 150, Element::Bar}, {75, 149, Element::Background}});
    }
    EXPECT_TRUE(gui->sentValues().empty()) << "the module never writes a pin";
}

TEST_F(Needlepair, OpensAndClosesAHundredTimes) {
    auto gui = makeGui();
    setLevels(*gui, 1.0f, 0.5f);
    host::View view(*gui, 100, 200);
    for (int i = 0; i < 100; ++i) {
        SCOPED_TRACE(i);
        view.reopen();
        ASSERT_NE(view.child(), nullptr);
        // Two windows above the baseline while the view is open; TearDown checks the count falls
        // back to the baseline after close.
        ASSERT_EQ(platform::liveWindowCount(), baseline_ + 2) << "the editor's window and the view";
        const auto frame = view.frame();
        ASSERT_TRUE(frame.has_value()) << "each opening paints";
        // The levels set once before the loop must survive every reopening: left 1.0 reaches row
        // 0, and right 0.5 leaves row 99 as background.
        ASSERT_TRUE(shows(*frame, 20, 0, Element::Bar));
        ASSERT_TRUE(shows(*frame, 75, 99, Element::Background));
    }
    view.close();
    EXPECT_TRUE(platform::isClassRegistered(L"DefaultMpWClass")) << "registered once, kept while the library is loaded";
}

TEST_F(Needlepair, TheWindowClassIsGivenBackWhenTheLibraryUnloads) {
    {
        auto gui = makeGui();
        host::View view(*gui, 40, 100);
    }
    // The GUI and view are gone, yet the class stays registered while the fixture still holds the
    // library.
    EXPECT_TRUE(platform::isClassRegistered(L"DefaultMpWClass"));
    library_.reset();  // the last reference: the library unloads
    EXPECT_FALSE(platform::isClassRegistered(L"DefaultMpWClass"));
    library_ = testing_support::openDeliverable("needlepair");  // loaded again, it registers again
    auto gui = makeGui();
    host::View view(*gui, 40, 100);
    setLevels(*gui, 1.0f, 1.0f);
    // At level 1.0 in a 40x100 view, (10, 50) lies inside the left bar.
    EXPECT_TRUE(shows(paintedFrame(view), 10, 50, Element::Bar));
}

TEST_F(Needlepair, AFreshMeterShowsTwoEmptyBars) {
    auto gui = makeGui();
    host::View view(*gui, 100, 200);
    const auto frame = view.frame();  // the opening paints at once
    ASSERT_TRUE(frame.has_value());
    // With no level delivered, both bars show background at their foot, and the left one at the
    // top too.
    expectProbes(*frame, {{20, 199, Element::Background}, {75, 199, Element::Background}, {20, 0, Element::Background}});
    keepForPeople(*frame, "fresh");
    testing_support::keepFrameOnFailure(*frame, "needlepair_fresh");
}

TEST_F(Needlepair, WithoutItsShaderFilesTheViewSaysWhichAreMissingAndStillPaints) {
    // A copy of the library in a folder of its own, without the shader pair.
    const std::filesystem::path folder = std::filesystem::path(SUITE_ARTIFACT_DIR) / "needlepair_without_shaders";
    // Only the library and its JSON are copied, leaving the shader files out; overwrite_existing
    // lets the copy succeed when the files are already there.
    std::filesystem::create_directories(folder);
    for (const char* file : {"needlepair.so", "needlepair.json"})
        std::filesystem::copy_file(std::filesystem::path(SUITE_PLUGIN_DIR) / file, folder / file,
                                   std::filesystem::copy_options::overwrite_existing);
    {
        // Opened from the copy, so the shader files are looked for in that folder.
        auto gui = host::GuiInstance::create(host::Library::open(folder / "needlepair.so"), "MY_needlepair");
        host::View view(*gui, 100, 200);
        ASSERT_NE(view.child(), nullptr);
        setLevels(*gui, 1.0f, 0.5f);
        view.paint();
        EXPECT_TRUE(view.frame().has_value());
    }
    // The expected path is the folder's canonical path in Windows form with a trailing backslash;
    // the boxes are read only after the view and GUI are gone.
    const std::wstring where = platform::windowsPath(std::filesystem::canonical(folder).string()) + L"\\";
    std::vector<std::wstring> boxes;
    for (const auto& box : platform::messageBoxes()) boxes.push_back(box.caption + L": " + box.text);
    EXPECT_EQ(boxes, (std::vector<std::wstring>{L"ERROR: Can't open file '" + where + L"needlepair.vert' for reading\n",
                                                 L"ERROR: Can't open file '" + where + L"needlepair.frag' for reading\n"}));
    // Cleared so TearDown's no-message-box check does not count the two expected boxes.
    platform::clearMessageBoxes();
    std::filesystem::remove_all(folder);
}

// ---- Bad input ------------------------------------------------------------------

TEST_F(Needlepair, NonNumbersHugeValuesAndShortValuesDrawSafely) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        int32_t pin;
        host::Bytes value;
        Element top, bottom;  // left bar at rows 0 and 199
    };
    // Each case starts from levels 1.0 and 0.5, so the left bar's rows 0 and 199 tell whether the
    // bad value left a full bar, no bar, or the bar as it was.
    const Case cases[] = {
        {"nan_level", leftLevelPin, host::bytesOf(nan), Element::Background, Element::Background},
        {"infinite_level", leftLevelPin, host::bytesOf(inf), Element::Bar, Element::Bar},
        {"minus_infinite_level", leftLevelPin, host::bytesOf(-inf), Element::Background, Element::Background},
        {"huge_level", leftLevelPin, host::bytesOf(3.0e38f), Element::Bar, Element::Bar},
        {"two_byte_level", leftLevelPin, host::Bytes{0x12, 0x34}, Element::Background, Element::Background},
        {"nan_hue", huePin, host::bytesOf(nan), Element::Bar, Element::Bar},
        {"huge_lightness", lightnessPin, host::bytesOf(-3.0e38f), Element::Bar, Element::Bar},
        {"huge_mode", modePin, host::bytesOf(std::numeric_limits<int32_t>::min()), Element::Bar, Element::Bar},
    };
    auto gui = makeGui();
    host::View view(*gui, 100, 200);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setLevels(*gui, 1.0f, 0.5f);
        EXPECT_EQ(gui->deliver(c.pin, c.value), mp::MP_OK);
        const platform::Frame frame = paintedFrame(view);
        // For a value shorter than four bytes only a recognised element at (20, 100) is required,
        // not a given height.
        if (c.pin == leftLevelPin && c.value.size() != 4) {
            EXPECT_NE(elementAt(frame, 20, 100), Element::Other);  // whatever the two bytes make of the level
        } else {
            expectProbes(frame, {{20, 0, c.top}, {20, 199, c.bottom}});
        }
        // The right bar, at 0.5, must be untouched whatever the left or colour pin received: bar
        // at row 150, background at row 99.
        expectProbes(frame, {{75, 150, Element::Bar}, {75, 99, Element::Background}});
        testing_support::keepFrameOnFailure(frame, std::string("needlepair_bad_") + c.name);
    }
}

TEST_F(Needlepair, InvertedAndOverflowingRectanglesAreSafe) {
    const struct {
        const char* name;
        mp::MpRect rect;  // top, bottom, left, right
    } cases[] = {
        {"inverted", {100, 0, 50, 10}},  // bottom above top, right left of left
        {"sides beyond 32 bits", {INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own GUI and view.
        auto gui = makeGui();
        setLevels(*gui, 1.0f, 1.0f);
        host::View view(*gui, 40, 100);
        view.place(c.rect);
        // The rectangle is painted with, the view reopened and painted again; afterwards only a
        // child window and a frame are required.
        view.paint();
        view.reopen();
        view.paint();
        EXPECT_NE(view.child(), nullptr);
        EXPECT_TRUE(view.frame().has_value());
    }
}

TEST(NeedlepairPins, TheDescriptionListsThePinTable) {
    // The module's compiled pin table and the names taken from it are passed to the shared check
    // against the GUI's declared pins.
    const std::vector<mp::PinDeclaration> table(needlepair::pinTable.begin(), needlepair::pinTable.end());
    std::vector<std::string> names;
    for (const auto& pin : table) names.emplace_back(pin.name);
    testing_support::expectGuiPinsAre("needlepair", "MY_needlepair", table, names);
}

}  // namespace
