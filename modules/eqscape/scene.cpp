#include "scene.h"

#include <algorithm>
#include <cmath>

namespace eq::scene {

void Uniforms::lookUp(GLuint program) {
    node = glGetUniformLocation(program, "NODE");
    drawType = glGetUniformLocation(program, "DRAWTYPE");
    hue = glGetUniformLocation(program, "HUE");
    saturation = glGetUniformLocation(program, "SATURATION");
    lightness = glGetUniformLocation(program, "LIGHTNESS");
    forceAlpha = glGetUniformLocation(program, "FORCEALPHA");
    fillAlpha = glGetUniformLocation(program, "FILLALPHA");
    monochrome = glGetUniformLocation(program, "MONOCHROME");
    blend = glGetUniformLocation(program, "BLEND");
}

void Sketch::box(float x0, float y0, float x1, float y1) {
    shape(GL_TRIANGLES, {x0, y0, x1, y0, x1, y1, x0, y0, x1, y1, x0, y1});
}

void Sketch::shape(GLenum mode, std::initializer_list<float> floats) {
    const auto count = int32_t(std::min<size_t>(floats.size(), capacity));
    std::copy_n(floats.begin(), count, vertices_.begin());
    drawList(mode, vertices_.data(), count);
}

void drawList(GLenum mode, const float* vertices, int32_t floatCount) {
    if (floatCount < 2) return;
    glVertexPointer(2, GL_FLOAT, 0, vertices);
    glDrawArrays(mode, 0, floatCount / 2);
}

void drawStripBrokenAtJumps(const float* vertices, int32_t floatCount, float jump) {
    const int32_t n = floatCount / 2;
    if (n < 2) return;
    glVertexPointer(2, GL_FLOAT, 0, vertices);
    int32_t start = 0;
    for (int32_t i = 1; i <= n; ++i) {
        if (i < n && !(std::fabs(vertices[2 * i + 1] - vertices[2 * i - 1]) > jump)) continue;
        if (i - start >= 2) glDrawArrays(GL_LINE_STRIP, start, i - start);
        start = i;
    }
}

void drawPolygon(GLenum mode, int32_t n, float r, float x, float y) {
    // Each vertex is the last one turned by theta: x' = (x - y tan theta) cos
    // theta, y' = (y + x tan theta) cos theta.
    const float theta = 2.0f * 3.14159265f / float(n);
    const float t = std::tan(theta);
    const float c = std::cos(theta);
    float dx = r, dy = 0.0f;
    glBegin(mode);
    for (int32_t i = 0; i < n; ++i) {
        glVertex2f(x + dx, y + dy);
        const float nx = (dx - dy * t) * c;
        dy = (dy + dx * t) * c;
        dx = nx;
    }
    glEnd();
}

}  // namespace eq::scene
