/*
 * Carries out that order over the base class's window handle: createChildWindow sets the handle
 * and keeps the slot, and destroyChildWindow, requestRepaint and the paint use them.
 */
#include "vitrel/gl_view.h"

#include "vitrel/window.h"

int32_t VitrelView::createChildWindow(void* parentWindow, void** window) {
    registerWindowClassOnce();
    viewParent_ = static_cast<HWND>(parentWindow);
    // The out handle is cleared first, so a failed creation returns MP_OK with a null handle, the
    // view not open and the slot unchanged.
    if (window != nullptr) *window = nullptr;
    if (windowHandle() != nullptr) {  // one view per object
        if (window != nullptr) *window = windowHandle();
        return mp::MP_OK;
    }
    const mp::MpRect& r = windowRect();
    const int width = windowWidth();
    const int height = windowHeight();
    HWND made = vitrelCreateWindow(viewParent_, r.left, r.top, width, height);
    if (made == nullptr) return mp::MP_OK;
    setWindowHandle(made);
    if (window != nullptr) *window = made;
    viewSlot_ = vitrelCurrentSlot();
    viewWidth_ = static_cast<float>(width);
    viewHeight_ = static_cast<float>(height);
    SetWindowLongPtrW(made, GWLP_USERDATA, userDataValue());
    viewOpened(width, height);
    ShowWindow(made, SW_SHOWNORMAL);
    UpdateWindow(made);
    viewIsOpen_ = 1;
    return mp::MP_OK;
}

int32_t VitrelView::destroyChildWindow() {
    // Without a window it does nothing, so a second close is harmless.
    if (windowHandle() == nullptr) return mp::MP_OK;
    viewClosing();
    vitrelDestroyWindow(viewSlot_);
    setWindowHandle(nullptr);
    viewIsOpen_ = 0;
    return mp::MP_OK;
}

int32_t VitrelView::onPaint(HDC deviceContext) {
    // Taken again at each paint, so paintView sees the placed rectangle's present size.
    viewWidth_ = static_cast<float>(windowWidth());
    viewHeight_ = static_cast<float>(windowHeight());
    vitrelBeginPaint(viewSlot_);
    paintView();
    SwapBuffers(deviceContext);
    vitrelEndPaint();
    return 0;
}

void VitrelView::requestRepaint() {
    if (windowHandle() != nullptr) InvalidateRgn(windowHandle(), nullptr, TRUE);
}
