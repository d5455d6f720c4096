// An offscreen layer of a view: the upper part of a frame drawn once into a
// texture of the view's size while what it shows stays the same, and laid
// over the lower part of every frame with one textured draw.
//
// The layer keeps what its draws would do to any pixel below it: a colour
// to add and how much of the pixel below shows through, one scalar for the
// three channels (in its alpha, as 1 minus that). Both blendings the views
// use keep that form: "over" (source alpha, one minus source alpha) scales
// what is below by 1 - a and adds the source times a; "additive" (source
// alpha, one) adds the source times a and scales nothing. While the layer is
// bound, blend() sets each with its alpha equation, so that composing the
// layer (one, one minus source alpha) gives what the draws would have made
// straight over the pixels below, up to the rounding of one 8-bit step.
//
// Composing touches only the parts of the view the layer draws on: when the
// layer is finished it is read back once and divided into tiles, and the
// tiles where nothing was drawn (which would leave the pixels below as they
// are) are left out of every composition.
//
// Where the context has no framebuffer objects (OpenGL 3.0 or
// ARB_framebuffer_object), begin() answers false and the caller draws
// straight into the frame as usual.
//
// GUI thread, the view's context current. The GL objects belong to that
// context: forget() them when the context goes (they go with it).
#pragma once

#include <vector>

#include "platform/gl.h"

class VitrelLayer {
public:
    VitrelLayer() = default;
    VitrelLayer(const VitrelLayer&) = delete;
    VitrelLayer& operator=(const VitrelLayer&) = delete;

    // Binds the layer (width x height, made or resized as needed) as the
    // framebuffer drawn into and clears it to "nothing drawn". False, with
    // the bindings unchanged, when it cannot.
    bool begin(int width, int height);
    // Binds again the framebuffer that was bound at begin(); the layer then
    // holds what was drawn. Waits for the drawing to finish (to find the
    // tiles drawn on).
    void end();
    bool drawing() const { return drawing_; }
    // Sets the blending of the draws that follow, in the layer's form while
    // it is bound (see above), as glBlendFunc would otherwise.
    void blend(GLenum source, GLenum destination) const;
    // Lays what the layer holds over the bound framebuffer's (0, 0, width,
    // height); false when it holds nothing of that size. Leaves the program,
    // matrices, blending and the texture binding as they were.
    bool compose(int width, int height) const;
    // Drops what is kept without touching GL (the context is gone or going).
    void forget();
    bool holds() const { return holds_; }

    static constexpr int tileSide = 16;  // pixels
    // Tiles of the view drawn on, of all of them (after end()).
    int tilesDrawnOn() const { return tilesDrawnOn_; }
    int tileCount() const { return tileCount_; }

private:
    void findTilesDrawnOn();

    GLuint framebuffer_ = 0;
    GLuint texture_ = 0;
    int width_ = 0, height_ = 0;
    GLint previousDraw_ = 0, previousRead_ = 0;
    bool drawing_ = false;
    bool holds_ = false;
    // The layer read back, and the runs of tiles drawn on as triangles: view
    // corners (-1..1) and texture corners, two floats per vertex. Sized when
    // the layer's size changes, not per frame.
    std::vector<GLubyte> pixels_;
    std::vector<char> tileRow_;  // whether each tile of a row is drawn on
    std::vector<GLfloat> corners_, textureCorners_;
    int vertexCount_ = 0;
    int tilesDrawnOn_ = 0, tileCount_ = 0;
};
