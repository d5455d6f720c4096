// The level line of each sound `run` and `live` write or play, with a warning
// when samples lie over full scale (they clip on a sound card and in a file of
// integer samples).
#include <cmath>
#include <cstdio>

#include "commands.h"
#include "host/blocks/sound_levels.h"

namespace suitehost {

void printSoundLevels(const std::string& what, const host::SoundLevels& levels) {
    const double dbfs = levels.peakDbfs();
    char peak[32];
    if (std::isfinite(dbfs)) std::snprintf(peak, sizeof peak, "%+.2f dBFS", dbfs);
    else std::snprintf(peak, sizeof peak, dbfs < 0 ? "-inf dBFS (silence)" : "not a number");
    std::printf("levels of %s: peak %s, %lld samples over full scale\n", what.c_str(), peak,
                static_cast<long long>(levels.overFullScale));
    if (levels.overFullScale > 0)
        std::fprintf(stderr, "suitehost: warning: %s has %lld samples over full scale (peak %s): they clip\n",
                     what.c_str(), static_cast<long long>(levels.overFullScale), peak);
}

}  // namespace suitehost
