/*
 * One framebuffer object and one RGBA8 texture are made on the first begin() and resized only when
 * the size changes. begin() saves the bound draw and read framebuffers and end() puts them back
 * after reading the layer back. That read-back becomes the rectangle lists that compose() draws,
 * so compose() shows only what the last end() found.
 */
#include "vitrel/layer.h"

#include <algorithm>

namespace {

// Both framebuffer objects and the separate alpha blending that blend() uses are needed; the entry
// points are checked as well as the version or extension.
bool layersAvailable() {
    return (GLEW_VERSION_3_0 || GLEW_ARB_framebuffer_object) && glGenFramebuffers != nullptr &&
           glBlendFuncSeparate != nullptr;
}

// A rectangle (x0, y0)..(x1, y1) in 0..1 of the view as two triangles.
void appendRectangle(std::vector<GLfloat>& out, size_t& at, float x0, float y0, float x1, float y1) {
    const GLfloat corners[12] = {x0, y0, x1, y0, x1, y1, x0, y0, x1, y1, x0, y1};
    for (const GLfloat c : corners) out[at++] = c;
}

}  // namespace

bool VitrelLayer::begin(int width, int height) {
    if (drawing_ || width < 1 || height < 1 || !layersAvailable()) return false;
    // Cleared first, so compose() refuses a layer that is being drawn or whose begin() failed.
    holds_ = false;
    if (framebuffer_ == 0) {
        glGenFramebuffers(1, &framebuffer_);
        glGenTextures(1, &texture_);
    }
    // Saved before any binding below, for end() and for the failure path to put back.
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previousDraw_);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead_);
    if (width != width_ || height != height_) {
        GLint texture = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
        glBindTexture(GL_TEXTURE_2D, texture_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindTexture(GL_TEXTURE_2D, GLuint(texture));
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
        width_ = width, height_ = height;
        // Rounded up so that partial edge tiles count: 100 x 40 gives 7 x 3 = 21 tiles and 252
        // corner floats.
        const int tilesAcross = (width + tileSide - 1) / tileSide, tilesDown = (height + tileSide - 1) / tileSide;
        tileCount_ = tilesAcross * tilesDown;
        pixels_.resize(size_t(width) * size_t(height) * 4);
        tileRow_.resize(size_t(tilesAcross));
        corners_.resize(size_t(tileCount_) * 12);  // at most one rectangle per tile
        textureCorners_.resize(corners_.size());
        // On an incomplete framebuffer the size is forgotten, so the next begin() sets the texture
        // up again; the saved bindings are put back.
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            width_ = height_ = 0;
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(previousDraw_));
            glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previousRead_));
            return false;
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    // Nothing drawn: no colour, all of the pixel below shows.
    constexpr GLfloat nothing[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // Without glClearBufferfv, the caller's clear colour is saved and restored around glClear.
    if (glClearBufferfv != nullptr) {
        glClearBufferfv(GL_COLOR, 0, nothing);
    } else {
        GLfloat clear[4];
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
        glClearColor(nothing[0], nothing[1], nothing[2], nothing[3]);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(clear[0], clear[1], clear[2], clear[3]);
    }
    drawing_ = true;
    return true;
}

void VitrelLayer::end() {
    if (!drawing_) return;
    // Read while the layer is still the read framebuffer; rebinding first would read the caller's
    // pixels.
    findTilesDrawnOn();
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(previousDraw_));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previousRead_));
    drawing_ = false;
    holds_ = true;
}

void VitrelLayer::findTilesDrawnOn() {
    // Tight packing makes each row width * 4 bytes, which the row indexing below relies on; the
    // pop gives back the caller's pack settings.
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, pixels_.data());
    glPopClientAttrib();
    // A tile is drawn on where any of its pixels has a colour to add or
    // hides some of what is below: any byte not 0. Runs of such tiles along
    // a row of tiles become one rectangle each.
    const int across = (width_ + tileSide - 1) / tileSide;
    std::vector<char>& drawnOn = tileRow_;
    size_t at = 0;
    tilesDrawnOn_ = 0;
    // Rows come as glReadPixels gives them, from the framebuffer's bottom, which is the same
    // direction as texture t and clip y, so one fraction serves both.
    for (int top = 0; top < height_; top += tileSide) {
        const int bottom = std::min(top + tileSide, height_);
        std::fill(drawnOn.begin(), drawnOn.end(), 0);
        for (int y = top; y < bottom; ++y) {
            const GLubyte* row = pixels_.data() + size_t(y) * size_t(width_) * 4;
            for (int t = 0; t < across; ++t) {
                if (drawnOn[size_t(t)]) continue;
                const int from = t * tileSide * 4, to = std::min((t + 1) * tileSide, width_) * 4;
                drawnOn[size_t(t)] = std::any_of(row + from, row + to, [](GLubyte b) { return b != 0; });
            }
        }
        for (int t = 0; t < across;) {
            if (!drawnOn[size_t(t)]) {
                ++t;
                continue;
            }
            int end = t;
            while (end < across && drawnOn[size_t(end)]) ++end;
            tilesDrawnOn_ += end - t;
            // A run of tiles 4..6 in a 100-pixel width gives x0 = 64/100 = 0.64 and x1 = min(112,
            // 100)/100 = 1, clip x 0.28 to 1.
            const float x0 = float(t * tileSide) / float(width_), x1 = float(std::min(end * tileSide, width_)) / float(width_);
            const float y0 = float(top) / float(height_), y1 = float(bottom) / float(height_);
            // Both lists grow by 12 floats per rectangle, so one offset serves both; the texture
            // list writes through a copy of it.
            size_t texture = at;
            appendRectangle(textureCorners_, texture, x0, y0, x1, y1);
            appendRectangle(corners_, at, 2 * x0 - 1, 2 * y0 - 1, 2 * x1 - 1, 2 * y1 - 1);
            t = end;
        }
    }
    vertexCount_ = int(at / 2);
}

void VitrelLayer::blend(GLenum source, GLenum destination) const {
    // Two over draws of alpha 0.5 take the stored alpha 0 -> 0.5 -> 0.75 (ONE, ONE_MINUS_SRC_ALPHA
    // gives a + d(1 - a)), so a quarter of the pixel below shows; additive draws (ZERO, ONE) leave
    // it unchanged.
    if (!drawing_) return glBlendFunc(source, destination);
    // What shows through of the pixel below is scaled as the colour below
    // would be: by 1 - a over, not at all when adding.
    if (destination == GL_ONE) glBlendFuncSeparate(source, destination, GL_ZERO, GL_ONE);
    else glBlendFuncSeparate(source, destination, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

bool VitrelLayer::compose(int width, int height) const {
    // The rectangles are fractions of the size the layer was drawn at, so only that size is
    // accepted.
    if (!holds_ || drawing_ || width != width_ || height != height_) return false;
    if (vertexCount_ == 0) return true;  // drawn on nowhere
    // The current program is in none of glPushAttrib's groups, so it is saved and restored here.
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_TEXTURE_BIT | GL_DEPTH_BUFFER_BIT | GL_TRANSFORM_BIT);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();

    glUseProgram(0);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture_);
    // REPLACE passes the texel through unchanged, so blending gives the layer's colour plus the
    // pixel below times (1 - stored alpha).
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, corners_.data());
    glTexCoordPointer(2, GL_FLOAT, 0, textureCorners_.data());
    glDrawArrays(GL_TRIANGLES, 0, vertexCount_);

    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopClientAttrib();
    glPopAttrib();
    glUseProgram(GLuint(program));
    return true;
}

// The names are only zeroed, not deleted, so the next begin() makes new ones and sets the texture
// up again.
void VitrelLayer::forget() {
    framebuffer_ = texture_ = 0;
    width_ = height_ = 0;
    vertexCount_ = tilesDrawnOn_ = tileCount_ = 0;
    drawing_ = holds_ = false;
}
