// A live session written down as a patch file that `suitehost run` replays:
// the same patch, run for as long as the session played, with every GUI
// value the audio side took in scheduled at the sample it took it at. The
// replay's sound capture then holds what the session played.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "host/patch_run.h"
#include "host/thread_crossing.h"

namespace suitehost {

class LiveReplay {
public:
    explicit LiveReplay(const host::PatchRun& run);

    // A GUI write the audio side took in (on the user-interface thread).
    void add(const host::ThreadCrossing::Value& taken);
    // Writes the patch file `patch` made into the replay of `samples` samples.
    // Throws HostError when it cannot be written.
    void write(const std::filesystem::path& patch, const std::filesystem::path& file, int64_t samples) const;

private:
    struct Entry {
        int64_t sample;
        std::string pin;  // "block.pin"
        std::string value;
    };
    std::vector<host::PatchRun::GuiBlock> guis_;
    std::vector<Entry> entries_;
};

}  // namespace suitehost
