// A copy of the pixels a view has drawn so far in a frame, kept in the view's
// context so that a later frame that would draw the same first layers can put
// them back with one copy instead of drawing them again.
//
// The copy is made from and put back into the framebuffer that is bound when
// keep() and restore() are called (the window's own, or the one the platform
// draws the window into), and every framebuffer binding is left as it was.
// Where the context has no framebuffer objects with copies between them
// (OpenGL 3.0 or ARB_framebuffer_object), nothing is kept and restore()
// always answers false: the caller draws as usual.
//
// GUI thread, the view's context current. The GL objects belong to that
// context: forget() them when the context goes (they go with it) and before
// the view opens again.
#pragma once

class VitrelSnapshot {
public:
    VitrelSnapshot() = default;
    VitrelSnapshot(const VitrelSnapshot&) = delete;
    VitrelSnapshot& operator=(const VitrelSnapshot&) = delete;

    // Copies the bound framebuffer's colour, width x height from the origin.
    // False (and nothing kept) when it cannot.
    bool keep(int width, int height);
    // Copies what keep() kept back into the bound framebuffer; false when
    // nothing of that size is kept.
    bool restore(int width, int height) const;
    // Drops what is kept without touching GL (the context is gone or going).
    void forget();
    bool holds() const { return width_ > 0; }

private:
    unsigned framebuffer_ = 0;
    unsigned colour_ = 0;
    int width_ = 0;
    int height_ = 0;
    int allocatedWidth_ = 0;
    int allocatedHeight_ = 0;
};
