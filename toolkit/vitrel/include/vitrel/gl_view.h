// The base of every display module that draws in a Vitrel view: it opens the
// view as the object's child window at the placed rectangle, paints it and
// closes it again, in the order the display modules share; a module fills in
// the hooks.
//
//   createChildWindow: the library's window class registered once; the parent
//     remembered; vitrelCreateWindow at the placed rectangle; on success the
//     slot and size kept, the object put in the window's user-data slot,
//     viewOpened(width, height) with the new context current, then
//     ShowWindow(SW_SHOWNORMAL), UpdateWindow, and the view counts as open.
//     A failed creation leaves the module without a view (out handle null).
//     Asked again while its view is open, a module answers with that view.
//   onPaint(dc): the size from the placed rectangle, vitrelBeginPaint(slot),
//     paintView(), SwapBuffers(dc), vitrelEndPaint().
//   destroyChildWindow: viewClosing() with nothing current, vitrelDestroyWindow
//     (slot), and the view is closed.
//
// Everything runs on the host's user-interface thread.
#pragma once

#include <cstdint>

#include "mp/gui_windows_gfx_base.h"
#include "platform/windows.h"

class VitrelView : public mp::SeGuiWindowsGfxBase {
public:
    using SeGuiWindowsGfxBase::SeGuiWindowsGfxBase;

    int32_t MP_STDCALL createChildWindow(void* parentWindow, void** window) final;
    int32_t MP_STDCALL destroyChildWindow() final;

protected:
    int32_t onPaint(HDC deviceContext) final;

    // The GL set-up of one opening, the view's context current.
    virtual void viewOpened(int width, int height) = 0;
    // One frame, between vitrelBeginPaint and SwapBuffers.
    virtual void paintView() = 0;
    // Before the view's window and context go.
    virtual void viewClosing() {}

    // A repaint of the whole view with erase; nothing while there is no view.
    void requestRepaint();

    int viewSlot() const { return viewSlot_; }
    HWND viewParent() const { return viewParent_; }
    // From the end of the opening until the view closes.
    bool viewIsOpen() const { return viewIsOpen_ != 0; }
    // The placed rectangle's size, taken at opening and at every paint.
    float viewWidth() const { return viewWidth_; }
    float viewHeight() const { return viewHeight_; }

private:
    int viewSlot_ = -1;
    HWND viewParent_ = nullptr;
    uint8_t viewIsOpen_ = 0;
    float viewWidth_ = 0.0f;
    float viewHeight_ = 0.0f;
};
