#include "vitrel/layer.h"

namespace {

bool layersAvailable() {
    return (GLEW_VERSION_3_0 || GLEW_ARB_framebuffer_object) && glGenFramebuffers != nullptr &&
           glBlendFuncSeparate != nullptr;
}

// The whole viewport, as two triangles with the texture's corners.
constexpr GLfloat quadCorners[12] = {-1, -1, 1, -1, 1, 1, -1, -1, 1, 1, -1, 1};
constexpr GLfloat textureCorners[12] = {0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1};

}  // namespace

bool VitrelLayer::begin(int width, int height) {
    if (drawing_ || width < 1 || height < 1 || !layersAvailable()) return false;
    holds_ = false;
    if (framebuffer_ == 0) {
        glGenFramebuffers(1, &framebuffer_);
        glGenTextures(1, &texture_);
    }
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
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(previousDraw_));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previousRead_));
    drawing_ = false;
    holds_ = true;
}

void VitrelLayer::blend(GLenum source, GLenum destination) const {
    if (!drawing_) return glBlendFunc(source, destination);
    // What shows through of the pixel below is scaled as the colour below
    // would be: by 1 - a over, not at all when adding.
    if (destination == GL_ONE) glBlendFuncSeparate(source, destination, GL_ZERO, GL_ONE);
    else glBlendFuncSeparate(source, destination, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

bool VitrelLayer::compose(int width, int height) const {
    if (!holds_ || drawing_ || width != width_ || height != height_) return false;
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
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, quadCorners);
    glTexCoordPointer(2, GL_FLOAT, 0, textureCorners);
    glDrawArrays(GL_TRIANGLES, 0, 6);

    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopClientAttrib();
    glPopAttrib();
    glUseProgram(GLuint(program));
    return true;
}

void VitrelLayer::forget() {
    framebuffer_ = texture_ = 0;
    width_ = height_ = 0;
    drawing_ = holds_ = false;
}
