/*
 * Connects an SDL window to a host::View in both directions. handle() turns the window's mouse
 * events into the view's mouse steps, holding back moves until another event or flushMove().
 * show() copies the view's newest finished frame, found by the count platform::framesSwapped
 * reports, into a streaming texture and presents it. The constructor makes the window, renderer
 * and texture in that order, and release() frees whichever of them exist. Along the way the class
 * times each mouse move until the next frame reaches the screen, and latency() sums these times
 * up.
 */
#include "live_window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "host/error.h"
#include "host/png.h"
#include "platform/control.h"

namespace suitehost {

namespace {

// 16667 µs is 1/60 s rounded; a frame that does not answer a mouse move waits at least this long
// after the last one shown.
constexpr auto frameTime = std::chrono::microseconds(16667);  // 60 Hz

// Reads the keyboard as it is when called, not as it was when the event was queued; only the left
// Alt key counts as alt.
host::Modifiers heldModifiers() {
    const SDL_Keymod mod = SDL_GetModState();
    return host::Modifiers{(mod & KMOD_SHIFT) != 0, (mod & KMOD_CTRL) != 0, (mod & KMOD_LALT) != 0};
}

}  // namespace

LiveWindow::LiveWindow(const std::string& name, host::GuiInstance& gui, host::ViewSize size)
    : name_(name), size_(size), view_(gui, size.width, size.height) {
    // With the full capacity reserved, push_back in show() never reallocates.
    latencySamples_.reserve(latencySampleCapacity);
    window_ = SDL_CreateWindow(name.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, size.width,
                               size.height, SDL_WINDOW_SHOWN);
    // The software renderer: a frame is a texture copy, and it needs no GL
    // beside the stand-in's own.
    if (window_ != nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (renderer_ != nullptr)
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, size.width,
                                     size.height);
    // Each step runs only if the one before it succeeded, so a null texture_ covers a failure at
    // any of the three; the error text is copied before release() makes further SDL calls.
    if (texture_ == nullptr) {
        const std::string error = SDL_GetError();
        release();
        throw host::HostError("cannot open a window for \"" + name + "\": " + error);
    }
}

LiveWindow::~LiveWindow() { release(); }

// The texture goes before its renderer, and the renderer before its window; the nulling makes a
// repeated call do nothing.
void LiveWindow::release() {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    texture_ = nullptr, renderer_ = nullptr, window_ = nullptr;
}

void LiveWindow::handle(const SDL_Event& event) {
    // A pending move is delivered before any other event, so the view sees positions in order: a
    // move to (10,5) followed by a button-up at (12,5) reaches it as move, then up.
    if (event.type != SDL_MOUSEMOTION) flushMove();
    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button != SDL_BUTTON_LEFT) return;
            SDL_CaptureMouse(SDL_TRUE);
            view_.mouse(host::MouseAction::Down, event.button.x, event.button.y, heldModifiers());
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button != SDL_BUTTON_LEFT) return;
            SDL_CaptureMouse(SDL_FALSE);
            view_.mouse(host::MouseAction::Up, event.button.x, event.button.y, heldModifiers());
            break;
        case SDL_MOUSEMOTION:
            // Only the first move of a run is timed, so latency counts from the earliest move that
            // is not yet on screen; later moves only replace the position.
            if (!movedAt_) movedAt_ = Clock::now();
            move_ = {event.motion.x, event.motion.y};
            break;
        default: break;
    }
}

void LiveWindow::flushMove() {
    if (!move_) return;
    const auto started = Clock::now();
    view_.mouse(host::MouseAction::Move, move_->x, move_->y, heldModifiers());  // and the paint that follows
    move_.reset();
    ++moves_;
    moveSum_ += std::chrono::duration<double>(Clock::now() - started).count();
}

void LiveWindow::show(Clock::time_point now) {
    // Without a child the count stays 0, the same as shownSwap_ before anything is shown, so
    // nothing is drawn.
    const uint64_t swapped = view_.child() != nullptr ? platform::framesSwapped(view_.child()) : 0;
    // A frame that answers a mouse move goes to the screen at once; others at
    // most once per 60 Hz frame.
    if (swapped == shownSwap_ || (!movedAt_ && now - shownAt_ < frameTime)) return;
    // The frame goes straight into the texture's pixels: one copy.
    void* pixels = nullptr;
    int pitch = 0;
    // On failure shownSwap_ and movedAt_ stay as they are, so the same frame is tried again on the
    // next call.
    if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) return;
    const bool copied = platform::copyLastFrame(view_.child(), pixels, pitch, size_.width, size_.height);
    SDL_UnlockTexture(texture_);
    if (!copied) return;
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
    // shownSwap_ is 0 only until the first frame is shown, so this line prints once.
    if (shownSwap_ == 0) std::printf("showing %s (%dx%d)\n", name_.c_str(), size_.width, size_.height);
    shownSwap_ = swapped;
    shownAt_ = now;
    if (movedAt_) {
        const double seconds = std::chrono::duration<double>(Clock::now() - *movedAt_).count();
        ++latencies_;
        latencySum_ += seconds;
        latencyMax_ = std::max(latencyMax_, seconds);
        // Past 100000 samples the count, mean and maximum still grow, but the median and 95th
        // percentile come from the first 100000 only.
        if (latencySamples_.size() < latencySampleCapacity) latencySamples_.push_back(seconds);
        movedAt_.reset();
    }
}

void LiveWindow::saveShot(const std::filesystem::path& file) const {
    platform::Frame shot;
    // The size comes from the renderer's output, not from size_.
    SDL_GetRendererOutputSize(renderer_, &shot.width, &shot.height);
    shot.rgba.resize(size_t(shot.width) * size_t(shot.height) * 4);
    // What the window shows: the last frame drawn again, read before it is presented.
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    const int read = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, shot.rgba.data(), shot.width * 4);
    SDL_RenderPresent(renderer_);
    if (read != 0) throw host::HostError(std::string("cannot read the window back: ") + SDL_GetError());
    host::savePng(shot, file);
}

LiveWindow::Latency LiveWindow::latency() const {
    Latency l{latencies_, latencies_ > 0 ? latencySum_ / double(latencies_) : 0.0, latencyMax_,
              moves_ > 0 ? moveSum_ / double(moves_) : 0.0};
    std::vector<double> sorted = latencySamples_;
    std::sort(sorted.begin(), sorted.end());
    // The nearest-rank percentile of the first moves (all of them unless a
    // session is very long).
    const auto percentile = [&](double p) {
        if (sorted.empty()) return 0.0;
        // With 10 samples, p=95 gives ceil(9.5)=10, the largest sample, and p=50 gives ceil(5)=5,
        // the fifth; the clamp raises rank 0 to 1 for very small p.
        const auto rank = size_t(std::ceil(p / 100.0 * double(sorted.size())));
        return sorted[std::clamp<size_t>(rank, 1, sorted.size()) - 1];
    };
    l.medianSeconds = percentile(50);
    l.percentile95Seconds = percentile(95);
    return l;
}

}  // namespace suitehost
