/*
 * Saves the colour contents of whatever framebuffer is bound for drawing into a private
 * renderbuffer-backed framebuffer, and blits them back later. keep creates the GL objects once,
 * resizes their storage only when the size changes, then copies; restore copies back only at the
 * size that was kept. Both leave the draw and read framebuffer bindings as they found them. Both
 * refuse when the scissor test is on.
 */
#include "vitrel/snapshot.h"

#include "platform/gl.h"

namespace {

// Needs GL 3.0 or ARB_framebuffer_object, and also checks that the loaded entry points are
// non-null.
bool copiesAvailable() {
    return (GLEW_VERSION_3_0 || GLEW_ARB_framebuffer_object) && glBlitFramebuffer != nullptr &&
           glGenFramebuffers != nullptr && glGenRenderbuffers != nullptr;
}

// The framebuffer bindings, put back as they were when it goes.
class BindingsKept {
public:
    BindingsKept() {
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw_);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_);
    }
    ~BindingsKept() {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(draw_));
        glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read_));
    }
    BindingsKept(const BindingsKept&) = delete;
    BindingsKept& operator=(const BindingsKept&) = delete;
    GLuint draw() const { return GLuint(draw_); }

private:
    GLint draw_ = 0;
    GLint read_ = 0;
};

// One copy of the colour rectangle (0, 0)..(width, height), pixel for pixel.
void copy(GLuint from, GLuint to, int width, int height) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
    // Source and destination rectangles are equal, so nothing is scaled and GL_NEAREST keeps
    // pixels exact.
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

}  // namespace

bool VitrelSnapshot::keep(int width, int height) {
    // Cleared first so that every failed return leaves no kept size.
    width_ = height_ = 0;
    if (width < 1 || height < 1 || !copiesAvailable()) return false;
    // A copy is clipped by the scissor box; the frames keep it off.
    if (glIsEnabled(GL_SCISSOR_TEST)) return false;
    const BindingsKept bindings;
    if (framebuffer_ == 0) {
        glGenFramebuffers(1, &framebuffer_);
        glGenRenderbuffers(1, &colour_);
    }
    // Storage is reused when the size repeats: 800x600 then 800x600 allocates once, and a later
    // 1024x768 reallocates.
    if (width != allocatedWidth_ || height != allocatedHeight_) {
        GLint renderbuffer = 0;
        // The renderbuffer binding is saved and put back by hand, because BindingsKept covers only
        // framebuffers.
        glGetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, colour_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, GLuint(renderbuffer));
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer_);
        glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
        allocatedWidth_ = width;
        allocatedHeight_ = height;
        if (glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            // Zeroing the allocated size makes the next keep retry allocation, even at the same
            // size.
            allocatedWidth_ = allocatedHeight_ = 0;
            return false;
        }
    }
    // The source is the draw framebuffer bound when keep was entered, not the read binding.
    copy(bindings.draw(), framebuffer_, width, height);
    width_ = width;
    height_ = height;
    return true;
}

bool VitrelSnapshot::restore(int width, int height) const {
    if (!holds() || width != width_ || height != height_ || glIsEnabled(GL_SCISSOR_TEST)) return false;
    const BindingsKept bindings;
    // The copy goes into the framebuffer bound for drawing at the time of this call.
    copy(framebuffer_, bindings.draw(), width, height);
    return true;
}

void VitrelSnapshot::forget() {
    // Only zeroes the names and sizes, so the next keep generates new objects and allocates new
    // storage.
    framebuffer_ = colour_ = 0;
    width_ = height_ = allocatedWidth_ = allocatedHeight_ = 0;
}
