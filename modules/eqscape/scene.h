// The editor's scene program: its element codes, the uniforms through which
// the display settings reach it, and the few ways the view hands it vertices
// (fixed arrays uploaded from client memory, one draw call per list; boxes
// and stroke texts gathered into one draw while the state they are drawn
// with stays the same; the nodes' polygons vertex by vertex).
//
// What each element looks like is the program's business ("eqscape.vert",
// "eqscape.frag" beside the library); the view only says which element it
// draws ("DRAWTYPE") and for which band ("NODE").
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>

#include "fontel/font.h"
#include "platform/gl.h"

namespace eq::scene {

// "DRAWTYPE": the element about to be drawn.
enum DrawType : int32_t {
    BandFill = 0,              // also the outer disc of a node
    BandOutline = 1,           // also a callout's header or footer strip
    TotalMagnitude = 2,        // also the text of an option that is off, the decibel labels
    NodeRing = 10,
    TotalPhase = 11,
    // First background pass, border mask, a node's inner disc, callout box,
    // text of an option that is on.
    Shade = 12,
    NodeCentre = 20,           // 20 + routing in SPLIT STEREO, 23 + routing in MID-SIDE
    Grid = 30,                 // grid and decibel lines
    Difference = 31,
    BackgroundGlow = 50,       // second background pass
    SpectrumFirst = 1001,      // code pairs 1001/1002 .. 1009/1010 by mode
    ButtonOff = 2000,
    ButtonOn = 2001,
    ButtonThird = 2002,
    Title = 3000,
    TitleAlert = 3001,
    ReadoutMarker = 3002,      // 3002 .. 3006: markers and boxes of curves A and B
    ReadoutFirstA = 3003,
    PanelBox = 4002,
    PanelDimming = 4003,
};

// Total curves A and B when the channels differ, m = stereo mode (1 or 2;
// a mode the host made up keeps its codes within range).
constexpr int32_t totalMagnitudeA(int32_t m) { return 1 + 2 * (m < 0 ? 0 : m > 1000 ? 1000 : m); }
constexpr int32_t totalPhaseA(int32_t m) { return 11 + 2 * (m < 0 ? 0 : m > 1000 ? 1000 : m); }

// "NODE" for everything that belongs to no band.
inline constexpr int32_t noBand = 99;
// "NODE" for the plate behind the brand's second word in the settings panel
// (the same element code as the panel box, which it must stand out from).
inline constexpr int32_t brandPlate = 98;

// The nine uniform locations of the scene program.
struct Uniforms {
    GLint node = -1, drawType = -1, hue = -1, saturation = -1, lightness = -1;
    GLint forceAlpha = -1, fillAlpha = -1, monochrome = -1, blend = -1;

    void lookUp(GLuint program);
    // 0..8 for the location of one of the nine (in the order above), else -1.
    int32_t indexOf(GLint location) const;
    // The location of the uniform at an index of that order (-1 outside it),
    // and whether the program declares it an int (else a float).
    GLint at(int32_t index) const;
    static bool isInt(int32_t index) { return index == 0 || index == 1 || index == 7 || index == 8; }
};

// What the view last wrote to each of the nine uniforms: the program keeps a
// value from one frame to the next, so a write of the value already there
// changes nothing that is drawn (the shapes gathered before it need not be
// drawn first).
class UniformMirror {
public:
    // Notes a write; true when it changes the value (or the value was unknown).
    bool write(int32_t index, uint32_t bits);
    // The value last written, and whether there was one.
    bool known(int32_t index) const { return index >= 0 && index < 9 && known_[size_t(index)]; }
    uint32_t bits(int32_t index) const { return known(index) ? bits_[size_t(index)] : 0u; }
    // A new program: nothing known.
    void forget() { known_.fill(false); }
    // Sends every value `other` knows that this one does not hold, as the
    // program takes it, and notes it: the program then holds what it held
    // when `other` was taken.
    void bringTo(const UniformMirror& other, const Uniforms& uniforms);

private:
    std::array<uint32_t, 9> bits_{};
    std::array<bool, 9> known_{};
};

// The small shapes and stroke texts the view makes as it draws. Triangles
// (boxes, a callout's pointer, text) are gathered, in the order they come,
// into one array drawn as one call when `flush` is called: the caller
// flushes before anything that changes what they are drawn with (uniforms,
// matrices, blending) and before every other draw, so the frame's pixels are
// those of one draw per shape. A text leaves the matrix as drawing it glyph
// by glyph left it (its translations, undone, are not always exact in
// float): its translations are made after the draw. Other shapes are drawn
// at once. GL keeps the
// address of the last vertex array after a draw, so the vertices live in the
// editor, not on the stack.
class Sketch {
public:
    static constexpr int32_t capacity = 36;  // floats of one shape (an 18-gon)
    static constexpr int32_t gatheredCapacity = 32768;  // floats gathered
    static constexpr int32_t movesCapacity = 8192;      // floats of text translations
    // An axis-aligned rectangle as two triangles, gathered.
    void box(float x0, float y0, float x1, float y1);
    // Up to `capacity` floats, one vertex per two: gathered when `mode` is
    // GL_TRIANGLES, else drawn after what is gathered.
    void shape(GLenum mode, std::initializer_list<float> floats);
    // A regular n-gon (3 <= n <= capacity / 2) of radius r around (x, y),
    // from (x + r, y), filled (GL_POLYGON) or as a closed line
    // (GL_LINE_LOOP), drawn after what is gathered.
    void polygon(GLenum mode, int32_t n, float r, float x, float y);
    // A stroke text as font.drawStrokeText draws it, gathered.
    void text(const FontelFont& font, float x, float y, const char* text);
    // Draws what is gathered, as one call.
    void flush();

private:
    void gather(const float* floats, int32_t count);
    std::array<float, capacity> vertices_{};
    std::array<float, gatheredCapacity> gathered_{};
    int32_t gatheredCount_ = 0;
    std::array<float, movesCapacity> moves_{};
    int32_t movesCount_ = 0;
};
// A list of (x, y) floats: `floatCount` / 2 vertices.
void drawList(GLenum mode, const float* vertices, int32_t floatCount);

// Where a list's (x, y) lands in the view, in pixels (x' = scaleX x +
// shiftX, y' = scaleY y + shiftY), and the view's size: a segment of a
// smoothed line that lies wholly beyond one edge of the view, farther than
// the line reaches sideways and past its ends, draws no pixel.
struct ViewPlacement {
    float scaleX = 1, shiftX = 0, scaleY = 1, shiftY = 0;
    float width = 0, height = 0;
    static constexpr float reach = 4;  // pixels: half a 3-pixel line, its smoothed edge and end, and room to spare
    bool outside(const float* a, const float* b) const;
};

// How a line strip is drawn as separate segments (BrokenStrip).
struct StripDrawing {
    static constexpr float noJump = 3.0e38f;
    // Neighbours whose y differ by more than this are not joined (a wrapped
    // phase, where the curve breaks instead of crossing the plot).
    float jump = noJump;
    // Given, the segments wholly outside the view are left out.
    const ViewPlacement* view = nullptr;
    // Runs of points along one nearly level line (within flatness pixels of
    // it, its slope within maxFlatSlope) drawn as that line: for a view
    // placing the points on whole pixel columns (zoom 1), where a smoothed
    // line's ends meet between pixel centres and a run draws as its pieces
    // did, within a step or two of 255. Needs `view`.
    bool mergeFlatRuns = false;
    static constexpr float flatness = 1.0f / 128.0f, maxFlatSlope = 1.0f / 16.0f;
};

// A line strip through a list of (x, y) floats drawn as one list of
// separate lines: each segment of the strip that is kept, once, as the
// strip would draw it (see StripDrawing for what is left out or joined). The
// segments live here, not on the stack: GL keeps the array's address after
// the draw.
class BrokenStrip {
public:
    static constexpr int32_t capacity = 40000;  // floats: a strip of 10,000 points
    void draw(const float* vertices, int32_t floatCount, const StripDrawing& how);

private:
    // The last point of the run of flat points from `first`.
    int32_t flatRunEnd(const float* vertices, int32_t points, int32_t first, const StripDrawing& how) const;
    std::array<float, capacity> segments_{};
};

}  // namespace eq::scene
