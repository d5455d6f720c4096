/*
 * Looks up the scene program's uniforms and mirrors the values last written to them. Small
 * triangles and stroke-text translations are gathered so they draw in one call. Vertex lists are
 * drawn from client memory. A line strip is drawn as separate segments, leaving out breaks and
 * off-view pieces and merging flat runs. Sketch holds gathered triangles until flush, and every
 * shape drawn at once flushes first, so shapes layer in call order.
 */
#include "scene.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace eq::scene {

// glGetUniformLocation gives -1 for a name that is not an active uniform of the linked program, so
// any of the nine may stay -1.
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

// A negative location returns -1 at once, so an absent uniform, whose member is also -1, never
// matches an index.
int32_t Uniforms::indexOf(GLint location) const {
    if (location < 0) return -1;
    const GLint all[9] = {node, drawType, hue, saturation, lightness, forceAlpha, fillAlpha, monochrome, blend};
    for (int32_t i = 0; i < 9; ++i)
        if (all[i] == location) return i;
    return -1;
}

GLint Uniforms::at(int32_t index) const {
    const GLint all[9] = {node, drawType, hue, saturation, lightness, forceAlpha, fillAlpha, monochrome, blend};
    return index >= 0 && index < 9 ? all[index] : -1;
}

// glUniform writes to the program in use, so the scene program must be bound. The stored bits are
// reinterpreted as an int for indexes 0, 1, 7 and 8, and as a float for the rest.
void UniformMirror::bringTo(const UniformMirror& other, const Uniforms& uniforms) {
    for (int32_t i = 0; i < 9; ++i) {
        if (!other.known(i) || (known(i) && bits(i) == other.bits(i))) continue;
        const uint32_t value = other.bits(i);
        if (Uniforms::isInt(i)) glUniform1i(uniforms.at(i), std::bit_cast<int32_t>(value));
        else glUniform1f(uniforms.at(i), std::bit_cast<float>(value));
        write(i, value);
    }
}

bool UniformMirror::write(int32_t index, uint32_t bits) {
    // An index outside 0..8 counts as a change but is not stored.
    if (index < 0 || index >= 9) return true;
    const auto i = size_t(index);
    const bool changes = !known_[i] || bits_[i] != bits;
    bits_[i] = bits;
    known_[i] = true;
    return changes;
}

void Sketch::box(float x0, float y0, float x1, float y1) {
    const float floats[12] = {x0, y0, x1, y0, x1, y1, x0, y0, x1, y1, x0, y1};
    gather(floats, 12);
}

void Sketch::shape(GLenum mode, std::initializer_list<float> floats) {
    const auto count = int32_t(std::min<size_t>(floats.size(), capacity));
    // A triangle list draws whole triangles only.
    if (mode == GL_TRIANGLES) return gather(floats.begin(), count - count % 6);
    // Flushing first puts the gathered triangles beneath this shape, as in call order.
    flush();
    std::copy_n(floats.begin(), count, vertices_.begin());
    drawList(mode, vertices_.data(), count);
}

void Sketch::polygon(GLenum mode, int32_t n, float r, float x, float y) {
    flush();
    // n is clamped so that 2n floats fit the 36-float array: n = 30 draws an 18-gon.
    n = std::clamp(n, 3, capacity / 2);
    // Each vertex is the last one turned by theta: x' = (x - y tan theta) cos
    // theta, y' = (y + x tan theta) cos theta.
    const float theta = 2.0f * 3.14159265f / float(n);
    const float t = std::tan(theta);
    const float c = std::cos(theta);
    float dx = r, dy = 0.0f;
    for (int32_t i = 0; i < n; ++i) {
        vertices_[size_t(2 * i)] = x + dx;
        vertices_[size_t(2 * i + 1)] = y + dy;
        // For n = 6 (t = 1.732, c = 0.5), the first step takes (r, 0) to (0.5r, 0.866r).
        const float nx = (dx - dy * t) * c;
        dy = (dy + dx * t) * c;
        dx = nx;
    }
    drawList(mode, vertices_.data(), 2 * n);
}

void Sketch::text(const FontelFont& font, float x, float y, const char* text) {
    // Appends the text's vertices and then its translations. If either does not fit, both counts
    // go back, so no partial text stays gathered.
    const auto fits = [&] {
        const int32_t vertices = gatheredCount_, moves = movesCount_;
        if (font.strokeTextVertices(x, y, text, gathered_.data(), gatheredCount_, gatheredCapacity) &&
            font.strokeTextMoves(x, y, text, moves_.data(), movesCount_, movesCapacity))
            return true;
        gatheredCount_ = vertices, movesCount_ = moves;
        return false;
    };
    if (fits()) return;
    // A flush empties both arrays, so the second try fails only for a text too long for them.
    flush();
    if (fits()) return;
    font.drawStrokeText(x, y, text);  // longer than the whole array
}

void Sketch::gather(const float* floats, int32_t count) {
    if (gatheredCount_ + count > gatheredCapacity) flush();
    std::copy_n(floats, count, gathered_.begin() + gatheredCount_);
    gatheredCount_ += count;
}

void Sketch::flush() {
    if (gatheredCount_ > 0) drawList(GL_TRIANGLES, gathered_.data(), gatheredCount_);
    gatheredCount_ = 0;
    // Translations are applied after the draw, in gathered order, as x, y pairs; a trailing odd
    // float is ignored.
    for (int32_t i = 0; i + 1 < movesCount_; i += 2) glTranslatef(moves_[size_t(i)], moves_[size_t(i + 1)], 0.0f);
    movesCount_ = 0;
}

void drawList(GLenum mode, const float* vertices, int32_t floatCount) {
    if (floatCount < 2) return;
    glVertexPointer(2, GL_FLOAT, 0, vertices);
    glDrawArrays(mode, 0, floatCount / 2);
}

// A segment is dropped only when both ends lie past the same edge by more than reach. With width
// 800, ends at x 805 and 900 are dropped; ends at 803 and 900 are kept.
bool ViewPlacement::outside(const float* a, const float* b) const {
    const float ax = scaleX * a[0] + shiftX, bx = scaleX * b[0] + shiftX;
    const float ay = scaleY * a[1] + shiftY, by = scaleY * b[1] + shiftY;
    // Comparisons with a value that is not a number are false: such a
    // segment is kept.
    return (ax < -reach && bx < -reach) || (ax > width + reach && bx > width + reach) ||
           (ay < -reach && by < -reach) || (ay > height + reach && by > height + reach);
}

int32_t BrokenStrip::flatRunEnd(const float* vertices, int32_t points, int32_t first, const StripDrawing& how) const {
    const ViewPlacement& v = *how.view;
    const auto x = [&](int32_t i) { return v.scaleX * vertices[2 * i] + v.shiftX; };
    const auto y = [&](int32_t i) { return v.scaleY * vertices[2 * i + 1] + v.shiftY; };
    // The slopes (in view pixels) of the lines from the first point that
    // pass within `flatness` of every point taken so far.
    float low = -how.maxFlatSlope, high = how.maxFlatSlope;
    // The result is at least first + 1, even when that point fails the tests, so draw always
    // advances.
    int32_t end = first + 1;
    const float x0 = x(first), y0 = y(first);
    for (int32_t k = first + 1; k < points; ++k) {
        if (std::fabs(vertices[2 * k + 1] - vertices[2 * k - 1]) > how.jump) break;
        const float dx = x(k) - x0;
        // x must grow strictly in the view; a repeated or backward column ends the run.
        if (!(dx > 0.0f)) break;
        const float slope = (y(k) - y0) / dx;
        if (!(slope >= low && slope <= high)) break;  // not a number: no run
        end = k;
        // Each point taken narrows the allowed slopes to those passing within flatness of it. With
        // y0 = 0 and a point at dx = 1, y = 0.005, low becomes -0.0028 and high 0.0128.
        low = std::max(low, (y(k) - how.flatness - y0) / dx);
        high = std::min(high, (y(k) + how.flatness - y0) / dx);
    }
    return end;
}

void BrokenStrip::draw(const float* vertices, int32_t floatCount, const StripDrawing& how) {
    const int32_t points = floatCount / 2;
    const bool merge = how.mergeFlatRuns && how.view != nullptr;
    int32_t n = 0;
    for (int32_t i = 0; i + 1 < points;) {
        // A run never spans a break; a segment alone may be one.
        const int32_t next = merge ? flatRunEnd(vertices, points, i, how) : i + 1;
        const float* a = vertices + 2 * i;
        const float* b = vertices + 2 * next;
        i = next;
        if (std::fabs(b[1] - a[1]) > how.jump) continue;
        if (how.view != nullptr && how.view->outside(a, b)) continue;
        // When the array is full, it is drawn and refilled from its start.
        if (n + 4 > capacity) drawList(GL_LINES, segments_.data(), n), n = 0;
        segments_[size_t(n)] = a[0], segments_[size_t(n + 1)] = a[1];
        segments_[size_t(n + 2)] = b[0], segments_[size_t(n + 3)] = b[1];
        n += 4;
    }
    // If nothing was kept, n is 0 and drawList draws nothing.
    drawList(GL_LINES, segments_.data(), n);
}

}  // namespace eq::scene
