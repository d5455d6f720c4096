/*
 * Draws the two-bar meter each frame from the pins' current values, with a shader program built
 * when the view opens. The constructor binds every pin to a repaint request. viewOpened must run
 * first with the context current: it compiles and links the program, looks up the uniform
 * locations and fills the background quads at the opening's size. paintView then reads the levels,
 * sets the uniforms and draws the background and both bars. Both bar draws share the one
 * segmentQuads array, so each bar's quads are filled just before its draw call.
 */
#include "needlepair.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "mp/factory.h"
#include "vitrel/shader.h"
#include "vitrel/window.h"

namespace {

// Levels are drawn as they are, above 1 past the top edge and below 0 past the
// bottom edge. Beyond a thousand view heights nothing more can be seen, so
// larger values are held there, and a NaN level draws an empty bar: the
// rasteriser only ever gets finite coordinates.
constexpr float furthestLevel = 1000.0f;

// A NaN maps to 0, so that bar has no height; anything else is held to plus or minus 1000, e.g.
// 5.0 passes as it is and 1e30 becomes 1000.
float drawableLevel(float level) {
    if (std::isnan(level)) return 0.0f;
    return std::clamp(level, -furthestLevel, furthestLevel);
}

// A bar is ten quads of four vertices.
constexpr GLsizei barVertexCount = 40;

}  // namespace

// Each pin's handler only asks for a repaint; the values themselves are read in paintView.
needlepair::needlepair(mp::IMpUnknown* host) : VitrelView(host) {
    leftLevel.registerPin(this, leftLevelPin, &needlepair::onPinChanged);
    rightLevel.registerPin(this, rightLevelPin, &needlepair::onPinChanged);
    hue.registerPin(this, huePin, &needlepair::onPinChanged);
    saturation.registerPin(this, saturationPin, &needlepair::onPinChanged);
    lightness.registerPin(this, lightnessPin, &needlepair::onPinChanged);
    mode.registerPin(this, modePin, &needlepair::onPinChanged);
    monochrome.registerPin(this, monochromePin, &needlepair::onPinChanged);
    blend.registerPin(this, blendPin, &needlepair::onPinChanged);
}

void needlepair::viewOpened(int width, int height) {
    // A height of 0 is passed as 1, so vitrelPerspective never gets a zero height.
    vitrelPerspective(width, height == 0 ? 1 : height);
    vitrelDefaultState();

    const std::wstring fragmentPath = vitrelModuleFilePath("needlepair.frag");
    const std::wstring vertexPath = vitrelModuleFilePath("needlepair.vert");
    meterVertexShader = vitrelCompileVertexShader(vertexPath.c_str(), viewSlot());
    meterFragmentShader = vitrelCompileFragmentShader(fragmentPath.c_str(), viewSlot());
    meterProgram = vitrelLinkProgram(viewSlot());
    glUseProgram(meterProgram);

    // A name the linked program does not use gives -1, and GL ignores glUniform calls made with
    // location -1.
    uniforms.height = glGetUniformLocation(meterProgram, "height");
    uniforms.stage = glGetUniformLocation(meterProgram, "stage");
    uniforms.level = glGetUniformLocation(meterProgram, "level");
    uniforms.hue = glGetUniformLocation(meterProgram, "HUE");
    uniforms.saturation = glGetUniformLocation(meterProgram, "SATURATION");
    uniforms.lightness = glGetUniformLocation(meterProgram, "LIGHTNESS");
    uniforms.mode = glGetUniformLocation(meterProgram, "MODE");
    uniforms.channel = glGetUniformLocation(meterProgram, "CHANNEL");
    uniforms.monochrome = glGetUniformLocation(meterProgram, "MONOCHROME");
    uniforms.blend = glGetUniformLocation(meterProgram, "BLEND");

    glEnableClientState(GL_VERTEX_ARRAY);
    glUseProgram(meterProgram);

    // Two halves with a gap of 2 pixels at the centre.
    const float w = viewWidth(), h = viewHeight();
    // The left half runs from x = 0 to w/2 - 1 and the right half from w/2 + 1 to w; e.g. w = 200
    // gives 0..99 and 101..200.
    const float quads[16] = {0,         0, w / 2 - 1, 0, w / 2 - 1, h, 0,         h,
                             w / 2 + 1, 0, w,         0, w,         h, w / 2 + 1, h};
    std::copy(std::begin(quads), std::end(quads), backgroundQuads);
    // This counts floats, not vertices; paintView halves it to 8 vertices for the two quads.
    backgroundFloatCount = 16;
}

void needlepair::fillSegmentQuads(float x0, float x1, float level) {
    // Each quad spans a tenth of level times the height. For example, h = 200 and level 0.5 give a
    // step of 10, so the quads run 200 to 190, then on down to 110 to 100, a bar 100 pixels tall.
    // A negative level moves y the other way.
    const float step = viewHeight() * level * 0.1f;
    float y = viewHeight();
    for (int i = 0; i < 10; ++i) {
        const float next = y - step;
        float* quad = segmentQuads + 8 * i;
        quad[0] = x0, quad[1] = y;
        quad[2] = x0, quad[3] = next;
        quad[4] = x1, quad[5] = next;
        quad[6] = x1, quad[7] = y;
        y = next;
    }
}

void needlepair::paintView() {
    const float w = viewWidth(), h = viewHeight();
    const float left = drawableLevel(leftLevel.value());
    const float right = drawableLevel(rightLevel.value());

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    vitrelPixelProjection(static_cast<int>(w), static_cast<int>(h));

    glUseProgram(meterProgram);
    glUniform1f(uniforms.height, h);
    // Only the left level reaches the shader's level uniform, converted to pixels.
    glUniform1f(uniforms.level, h * left);
    glUniform1f(uniforms.hue, hue.value());
    glUniform1f(uniforms.saturation, saturation.value());
    glUniform1f(uniforms.lightness, lightness.value());
    glUniform1i(uniforms.mode, mode.value());
    glUniform1i(uniforms.monochrome, monochrome.value());
    glUniform1i(uniforms.blend, blend.value());

    // The background sees whatever "CHANNEL" the previous frame left.
    glUniform1i(uniforms.stage, 1);
    glVertexPointer(2, GL_FLOAT, 0, backgroundQuads);
    glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(backgroundFloatCount / 2));
    glUniform1i(uniforms.stage, 0);

    fillSegmentQuads(0, w / 2 - 1, left);
    glUniform1i(uniforms.channel, 1);
    // The pointer is set once for both bars; the right bar's draw reads the same array after
    // fillSegmentQuads has rewritten it.
    glVertexPointer(2, GL_FLOAT, 0, segmentQuads);
    glDrawArrays(GL_QUADS, 0, barVertexCount);

    glUniform1i(uniforms.channel, 2);
    fillSegmentQuads(w / 2 + 1, w, right);
    glDrawArrays(GL_QUADS, 0, barVertexCount);
}

namespace {
// Registered as a GUI-only module under this id when the library loads.
const int32_t registered = mp::registerPlugin<needlepair>(u"MY_needlepair", mp::MP_KIND_GUI);
}
