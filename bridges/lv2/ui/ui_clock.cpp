#include "ui_clock.h"

#include <chrono>
#include <cstdint>

#include "platform/control.h"

namespace lv2bridge {

void followRealTime() {
    using Clock = std::chrono::steady_clock;
    // Where real time and the virtual clock met: the first UI's first call.
    static const Clock::time_point startedAt = Clock::now();
    static const uint32_t startedClock = platform::clockMilliseconds();
    const auto passed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - startedAt).count();
    const uint32_t target = startedClock + uint32_t(passed);
    const uint32_t now = platform::clockMilliseconds();
    if (int32_t(target - now) > 0) platform::advanceClock(target - now);
}

}  // namespace lv2bridge
