// A desktop window (SDL) that shows a module's view and hands it the mouse:
// the view itself renders headless in the stand-in's window, as for every
// other command; each frame it finishes is copied into this window: at once
// when it answers a mouse move, else at most once per 60 Hz frame.
#pragma once

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/description.h"
#include "host/view.h"

namespace suitehost {

class LiveWindow {
public:
    using Clock = std::chrono::steady_clock;

    // Opens the view at `size` and a window of the same size titled `title`.
    // Throws HostError when the window cannot be made.
    LiveWindow(const std::string& name, host::GuiInstance& gui, host::ViewSize size);
    ~LiveWindow();
    LiveWindow(const LiveWindow&) = delete;
    LiveWindow& operator=(const LiveWindow&) = delete;

    const std::string& name() const { return name_; }
    uint32_t id() const { return SDL_GetWindowID(window_); }
    host::View& view() { return view_; }
    void setTitle(const std::string& title) { SDL_SetWindowTitle(window_, title.c_str()); }

    // A mouse event of this window becomes a mouse step of the view, with the
    // Shift, Ctrl and left Alt keys held as they are now; the mouse is
    // captured while the button is down. Moves are taken together as Windows
    // does: the view hears of the last position when flushMove() is called
    // or another mouse event comes.
    void handle(const SDL_Event& event);
    void flushMove();
    // Shows the view's newest frame if it finished one since the last shown
    // and it answers a mouse move or a 60 Hz frame has passed since then.
    void show(Clock::time_point now);
    // Saves what the window shows as PNG.
    void saveShot(const std::filesystem::path& file) const;

    // From a mouse move to the frame that followed it on screen.
    struct Latency {
        int64_t count = 0;
        double meanSeconds = 0, maxSeconds = 0;
        double viewSeconds = 0;  // of which the view's own handling and painting of a move (mean)
        double medianSeconds = 0, percentile95Seconds = 0;
    };
    Latency latency() const;

private:
    void release();

    std::string name_;
    host::ViewSize size_;
    host::View view_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    uint64_t shownSwap_ = 0;
    Clock::time_point shownAt_{};
    std::optional<SDL_Point> move_;             // the last move not yet given to the view
    std::optional<Clock::time_point> movedAt_;  // the first move not yet on screen
    int64_t latencies_ = 0;
    static constexpr size_t latencySampleCapacity = 100000;
    std::vector<double> latencySamples_;
    double latencySum_ = 0, latencyMax_ = 0;
    int64_t moves_ = 0;
    double moveSum_ = 0;
};

}  // namespace suitehost
