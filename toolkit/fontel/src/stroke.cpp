// The stroke font: capitals, digits and a few signs as filled rectangles on a
// grid five units high, built into every font object.
#include <initializer_list>

#include "fontel/font.h"
#include "lines.h"
#include "platform/gl.h"

namespace fontel {
namespace {

// A rectangle (x0, y0)-(x1, y1) of a glyph, y up, the baseline at 0.
struct Rect {
    // Grid units; a glyph may reach one unit below the baseline (y = -1), as Q and the comma do.
    int x0, y0, x1, y1;
};

struct GlyphSource {
    char code;
    int advance;
    std::initializer_list<Rect> rects;
};

constexpr GlyphSource capitals[] = {
    {'A', 5, {{0, 0, 1, 4}, {3, 0, 4, 4}, {1, 4, 3, 5}, {1, 2, 3, 3}}},
    {'B', 5, {{0, 0, 1, 5}, {1, 4, 3, 5}, {1, 2, 3, 3}, {1, 0, 3, 1}, {3, 1, 4, 2}, {3, 3, 4, 4}}},
    {'C', 5, {{0, 1, 1, 4}, {1, 4, 3, 5}, {1, 0, 3, 1}, {3, 1, 4, 2}, {3, 3, 4, 4}}},
    {'D', 5, {{0, 0, 1, 5}, {1, 4, 3, 5}, {1, 0, 3, 1}, {3, 1, 4, 4}}},
    {'E', 4, {{0, 0, 1, 5}, {1, 4, 3, 5}, {1, 2, 2, 3}, {1, 0, 3, 1}}},
    {'F', 4, {{0, 0, 1, 5}, {1, 4, 3, 5}, {1, 2, 2, 3}}},
    {'G', 5, {{0, 1, 1, 4}, {1, 4, 4, 5}, {1, 0, 3, 1}, {2, 2, 4, 3}, {3, 1, 4, 2}}},
    {'H', 5, {{0, 0, 1, 5}, {3, 0, 4, 5}, {1, 2, 3, 3}}},
    {'I', 2, {{0, 0, 1, 5}}},
    {'J', 5, {{3, 1, 4, 5}, {0, 1, 1, 2}, {1, 0, 3, 1}}},
    {'K', 5, {{0, 0, 1, 5}, {1, 2, 2, 3}, {2, 3, 3, 4}, {3, 4, 4, 5}, {3, 0, 4, 1}, {2, 1, 3, 2}}},
    {'L', 4, {{0, 0, 1, 5}, {1, 0, 3, 1}}},
    {'M', 6, {{0, 0, 1, 5}, {4, 0, 5, 5}, {1, 3, 2, 4}, {3, 3, 4, 4}, {2, 2, 3, 3}}},
    {'N', 6, {{0, 0, 1, 5}, {4, 0, 5, 5}, {1, 3, 2, 4}, {3, 1, 4, 2}, {2, 2, 3, 3}}},
    {'O', 5, {{0, 1, 1, 4}, {3, 1, 4, 4}, {1, 4, 3, 5}, {1, 0, 3, 1}}},
    {'P', 5, {{0, 0, 1, 5}, {3, 3, 4, 4}, {1, 4, 3, 5}, {1, 2, 3, 3}}},
    {'Q', 5, {{0, 1, 1, 4}, {3, 1, 4, 4}, {1, 4, 3, 5}, {1, 0, 3, 1}, {3, -1, 4, 0}}},
    {'R', 5, {{0, 0, 1, 5}, {3, 3, 4, 4}, {1, 4, 3, 5}, {1, 2, 3, 3}, {2, 1, 3, 2}, {3, 0, 4, 1}}},
    {'S', 5, {{0, 0, 3, 1}, {1, 4, 4, 5}, {1, 2, 3, 3}, {0, 3, 1, 4}, {3, 1, 4, 2}}},
    {'T', 4, {{1, 0, 2, 4}, {0, 4, 3, 5}}},
    {'U', 5, {{0, 1, 1, 5}, {3, 1, 4, 5}, {1, 0, 3, 1}}},
    {'V', 6, {{0, 3, 1, 5}, {4, 3, 5, 5}, {2, 0, 3, 1}, {1, 1, 2, 4}, {3, 1, 4, 4}}},
    {'W', 6, {{0, 1, 1, 5}, {4, 1, 5, 5}, {2, 1, 3, 4}, {1, 0, 2, 1}, {3, 0, 4, 1}}},
    {'X', 6, {{0, 0, 1, 1}, {0, 4, 1, 5}, {4, 0, 5, 1}, {4, 4, 5, 5}, {1, 1, 2, 2}, {1, 3, 2, 4}, {3, 1, 4, 2},
              {3, 3, 4, 4}, {2, 2, 3, 3}}},
    {'Y', 6, {{0, 4, 1, 5}, {4, 4, 5, 5}, {1, 3, 2, 4}, {3, 3, 4, 4}, {2, 0, 3, 3}}},
    {'Z', 5, {{0, 0, 4, 1}, {0, 4, 4, 5}, {1, 1, 2, 2}, {2, 2, 3, 3}, {3, 3, 4, 4}}},
};

// Built after those copies, so an entry here replaces any copy at its code.
constexpr GlyphSource digitsAndSigns[] = {
    {'2', 5, {{0, 0, 4, 1}, {1, 4, 3, 5}, {0, 3, 1, 4}, {3, 3, 4, 4}, {1, 1, 2, 2}, {2, 2, 3, 3}}},
    {'3', 5, {{1, 0, 3, 1}, {1, 4, 3, 5}, {0, 3, 1, 4}, {3, 3, 4, 4}, {0, 1, 1, 2}, {2, 2, 3, 3}, {3, 1, 4, 2}}},
    {'4', 4, {{2, 0, 3, 5}, {0, 2, 1, 5}, {1, 2, 2, 3}}},
    {'5', 4, {{0, 0, 3, 1}, {0, 4, 3, 5}, {0, 2, 3, 3}, {0, 3, 1, 4}, {2, 1, 3, 2}}},
    {'6', 4, {{0, 0, 3, 1}, {0, 4, 3, 5}, {1, 2, 3, 3}, {0, 1, 1, 4}, {2, 1, 3, 2}}},
    {'7', 4, {{2, 0, 3, 5}, {0, 4, 2, 5}}},
    {'8', 5, {{1, 0, 3, 1}, {1, 4, 3, 5}, {0, 3, 1, 4}, {3, 3, 4, 4}, {0, 1, 1, 2}, {1, 2, 3, 3}, {3, 1, 4, 2}}},
    {'9', 4, {{0, 0, 3, 1}, {0, 4, 3, 5}, {1, 2, 2, 3}, {0, 2, 1, 4}, {2, 1, 3, 4}}},
    {'+', 4, {{0, 2, 3, 3}, {1, 3, 2, 4}, {1, 1, 2, 2}}},
    {',', 2, {{0, 0, 1, 1}, {-1, -1, 0, 0}}},
    {'-', 4, {{0, 2, 3, 3}}},
    {'.', 2, {{0, 0, 1, 1}}},
};

constexpr int floatsPerRect = 12;  // two triangles of three x, y vertices

// Checked at compile time because built() writes strokeVertices without a bound: 12 floats per
// rectangle within 150 allows at most 12 rectangles, and X, the largest, has 9 (108 floats).
template <std::size_t N>
constexpr bool fitsTheRecords(const GlyphSource (&table)[N]) {
    for (const GlyphSource& glyph : table)
        if (glyph.rects.size() * floatsPerRect > static_cast<std::size_t>(FontelStrokeGlyph::capacity)) return false;
    return true;
}
static_assert(fitsTheRecords(capitals) && fitsTheRecords(digitsAndSigns));

// Each rectangle becomes the triangles (x0,y0)-(x1,y0)-(x1,y1) and (x1,y1)-(x0,y1)-(x0,y0), y
// still up; I's single rectangle 0,0..1,5 gives strokeFloatCount 12.
FontelStrokeGlyph built(const GlyphSource& source) {
    FontelStrokeGlyph glyph;
    glyph.strokeAdvance = source.advance;
    for (const Rect& r : source.rects) {
        const int corners[6][2] = {{r.x0, r.y0}, {r.x1, r.y0}, {r.x1, r.y1}, {r.x1, r.y1}, {r.x0, r.y1}, {r.x0, r.y0}};
        for (const auto& [x, y] : corners) {
            glyph.strokeVertices[static_cast<std::size_t>(glyph.strokeFloatCount++)] = static_cast<float>(x);
            glyph.strokeVertices[static_cast<std::size_t>(glyph.strokeFloatCount++)] = static_cast<float>(y);
        }
    }
    return glyph;
}

// Goes through unsigned char so the index is never negative; every code passed here is below 128.
constexpr std::size_t at(char code) { return static_cast<std::size_t>(static_cast<unsigned char>(code)); }

constexpr int capitalHeight = 5;
constexpr int lineHeight = 7;  // five units of capital, two of leading

}  // namespace
}  // namespace fontel

using namespace fontel;

FontelFont::FontelFont() {
    // Codes that no table fills keep no vertices and an advance of 0, so they draw nothing and do
    // not move the pen.
    for (const GlyphSource& source : capitals) strokeGlyphs[at(source.code)] = built(source);
    // Whole records are copied, arrays included, so each lower-case entry owns its vertices and is
    // flipped on its own below.
    for (char c = 'a'; c <= 'z'; ++c) strokeGlyphs[at(c)] = strokeGlyphs[at(static_cast<char>(c - 'a' + 'A'))];
    strokeGlyphs[at('0')] = strokeGlyphs[at('O')];
    strokeGlyphs[at('1')] = strokeGlyphs[at('I')];
    for (const GlyphSource& source : digitsAndSigns) strokeGlyphs[at(source.code)] = built(source);
    // Space only moves the pen. The flip below runs once over every entry after all the copies, so
    // I's y 5 becomes 0 and its baseline 0 becomes 5.
    strokeGlyphs[at(' ')].strokeAdvance = 3;
    // From here on y runs downward: the top of a capital at 0, the baseline at 5.
    for (FontelStrokeGlyph& glyph : strokeGlyphs)
        for (int i = 1; i < glyph.strokeFloatCount; i += 2)
            glyph.strokeVertices[static_cast<std::size_t>(i)] =
                static_cast<float>(capitalHeight) - glyph.strokeVertices[static_cast<std::size_t>(i)];
}

// Negative codes add nothing, as they are skipped when drawing, so the sum is the pen's travel
// over the line.
int FontelFont::strokeAdvances(std::string_view line) const {
    int sum = 0;
    for (char c : line)
        if (const int code = characterCode(c); code >= 0) sum += strokeGlyphs[static_cast<std::size_t>(code)].strokeAdvance;
    return sum;
}

int FontelFont::strokeLineWidth(std::string_view line) const {
    const int sum = strokeAdvances(line);
    return sum > 0 ? sum - 1 : 0;
}

void FontelFont::drawStrokeText(float x, float y, const char* text) const {
    if (text == nullptr) return;
    // Counted first so the closing move can take back lineHeight for each line the loop goes down.
    const int lines = lineCount(text);
    // Glyphs are placed only by translating the current matrix, so their stored vertices draw as
    // they are.
    glTranslatef(x, y, 0.0f);
    std::string_view line;
    for (const char* cursor = text; nextLine(cursor, line);) {
        const int sum = strokeAdvances(line);
        // Centred: the visible width (one unit of gap less) split around x, to
        // a whole unit; right-aligned: the last glyph's ink ends at x.
        const int shift = horizontalAlign == 1 ? static_cast<int>(-(sum - 1) * 0.5) : horizontalAlign == 2 ? 1 - sum : 0;
        // For sum 10, centred gives -(9 x 0.5) = -4.5, truncated to -4; right gives -9, so the pen
        // ends at x + 1 and the ink at x. An empty line shifts 0.
        glTranslatef(static_cast<float>(shift), 0.0f, 0.0f);
        for (char c : line) {
            const int code = characterCode(c);
            if (code < 0) continue;
            const FontelStrokeGlyph& glyph = strokeGlyphs[static_cast<std::size_t>(code)];
            if (glyph.strokeFloatCount > 0) {
                glVertexPointer(2, GL_FLOAT, 0, glyph.strokeVertices.data());
                glDrawArrays(GL_TRIANGLES, 0, glyph.strokeFloatCount / 2);
            }
            glTranslatef(static_cast<float>(glyph.strokeAdvance), 0.0f, 0.0f);
        }
        // With the next move, this returns the pen to x, one line lower.
        glTranslatef(static_cast<float>(-sum), static_cast<float>(lineHeight), 0.0f);
        glTranslatef(static_cast<float>(-shift), 0.0f, 0.0f);
    }
    // Takes back the downward moves and then the first move, leaving the matrix as found up to
    // float rounding.
    glTranslatef(0.0f, static_cast<float>(-lineHeight * lines), 0.0f);
    glTranslatef(-x, -y, 0.0f);
}

bool FontelFont::strokeTextVertices(float x, float y, const char* text, float* out, int& used, int capacity) const {
    if (text == nullptr) return true;
    // A copy of used, so a failure leaves used as it was; floats already written past it are then
    // not counted.
    int n = used;
    float lineY = y;
    std::string_view line;
    for (const char* cursor = text; nextLine(cursor, line);) {
        const int sum = strokeAdvances(line);
        const int shift = horizontalAlign == 1 ? static_cast<int>(-(sum - 1) * 0.5) : horizontalAlign == 2 ? 1 - sum : 0;
        int pen = shift;
        for (char c : line) {
            const int code = characterCode(c);
            if (code < 0) continue;
            const FontelStrokeGlyph& glyph = strokeGlyphs[static_cast<std::size_t>(code)];
            // Checked before any of the glyph's floats are written, so each glyph goes in whole or
            // not at all.
            if (n + glyph.strokeFloatCount > capacity) return false;
            const float gx = x + static_cast<float>(pen);
            for (int i = 0; i < glyph.strokeFloatCount; i += 2) {
                out[n++] = glyph.strokeVertices[static_cast<std::size_t>(i)] + gx;
                // Stored y already runs downward, so adding lineY puts the glyph's top at lineY,
                // as the translation does when drawing.
                out[n++] = glyph.strokeVertices[static_cast<std::size_t>(i + 1)] + lineY;
            }
            pen += glyph.strokeAdvance;
        }
        lineY += static_cast<float>(lineHeight);
    }
    used = n;
    return true;
}

bool FontelFont::strokeTextMoves(float x, float y, const char* text, float* out, int& used, int capacity) const {
    if (text == nullptr) return true;
    int n = used;
    const auto move = [&](float dx, float dy) {
        if (n + 2 > capacity) return false;
        out[n++] = dx;
        out[n++] = dy;
        return true;
    };
    const int lines = lineCount(text);
    // One pair per glTranslatef of drawStrokeText, in its order: one line of two glyphs gives 1 +
    // (1 + 2 + 1 + 1) + 2 = 8 pairs.
    if (!move(x, y)) return false;
    std::string_view line;
    for (const char* cursor = text; nextLine(cursor, line);) {
        const int sum = strokeAdvances(line);
        const int shift = horizontalAlign == 1 ? static_cast<int>(-(sum - 1) * 0.5) : horizontalAlign == 2 ? 1 - sum : 0;
        if (!move(static_cast<float>(shift), 0.0f)) return false;
        for (char c : line) {
            const int code = characterCode(c);
            if (code < 0) continue;
            if (!move(static_cast<float>(strokeGlyphs[static_cast<std::size_t>(code)].strokeAdvance), 0.0f)) return false;
        }
        if (!move(static_cast<float>(-sum), static_cast<float>(lineHeight))) return false;
        if (!move(static_cast<float>(-shift), 0.0f)) return false;
    }
    if (!move(0.0f, static_cast<float>(-lineHeight * lines)) || !move(-x, -y)) return false;
    used = n;
    return true;
}
