// A patch file made real and run: its blocks created (plug-in halves through
// their libraries, the host's own blocks), their pins resolved and connected
// through a Patch, the DSP nodes ordered so that every connection runs from
// an earlier node to a later one, and the run carried out block by block
// with the scheduled values, the view frames and the sound files it asks for.
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/blocks/sound_levels.h"
#include "host/description.h"
#include "host/patch_file.h"
#include "host/values.h"

namespace host {

class DspNode;
class GuiInstance;
class Patch;
class SoundFileWriter;

struct RunOptions {
    std::filesystem::path outDir = ".";  // where captures are written
    std::filesystem::path pluginDir;     // where a library given by name is found
    std::string librarySuffix = ".so";   // its file name: name + suffix
    bool captureFrames = true;           // false: no views are opened, no frames saved
    // When set (by a signal handler, say), the run stops before its next
    // block and fails as any run does: what is incomplete is removed.
    const std::atomic<bool>* interrupted = nullptr;
};

struct WrittenSound {
    std::filesystem::path file;
    SoundLevels levels;  // as the file keeps the samples (see SoundFileWriter::levels)
};

struct RunSummary {
    int64_t samples = 0;  // run length per channel
    double audioSeconds = 0.0;
    double wallSeconds = 0.0;  // time the blocks took, with the captures written as they went
    int64_t hostBlocks = 0;    // blocks of blockSize samples run
    int32_t dspNodes = 0, guiHalves = 0;
    std::vector<std::string> written;  // "frame editor.png (900x400)", "sound out.wav (...)"
    std::vector<WrittenSound> sounds;  // the sound files among them
};

class PatchRun {
public:
    // Builds the patch. Throws PatchError for what the file gets wrong
    // (unknown block, library file, plug-in, pin; a value that is not of the
    // pin's type; a connection of mismatched types or directions; a cycle of
    // DSP connections), HostError for what fails while building (a library
    // that does not load, a sound file that cannot be read).
    PatchRun(const PatchFile& patch, RunOptions options);
    ~PatchRun();
    PatchRun(const PatchRun&) = delete;
    PatchRun& operator=(const PatchRun&) = delete;

    // Runs the whole patch and writes the captures, sound files as the run
    // goes; throws HostError when a capture cannot be made or written.
    RunSummary run();

    // What was accepted but will not do what the file may mean (a value
    // scheduled past the end, a sound file converted to the patch's rate).
    const std::vector<std::string>& warnings() const;
    // The last value of a GUI block's pin (empty before any).
    Bytes guiPinValue(const std::string& block, const std::string& pin) const;
    // The DSP nodes in the order they run, by block name.
    std::vector<std::string> runOrder() const;

    // ---- Driven from outside, block by block (a real-time driver) ----
    // The driver runs patch().runBlock itself and delivers the scheduled GUI
    // values as the run goes on; run() does the same all at once.
    Patch& patch();
    const PatchFile& file() const;
    int64_t length() const;  // the run's length in samples
    struct GuiBlock {
        std::string name;
        GuiInstance* gui;
        std::optional<ViewSize> view;  // the size it opens at; none without a view
    };
    std::vector<GuiBlock> guiBlocks() const;
    // Shares the scheduled GUI values due at or before `position` (the GUI side).
    void deliverGuiValuesDue(int64_t position);
    // The audio the patch sends out: the pins its first sound capture records.
    struct AudioPin {
        DspNode* node;
        int32_t pin;
    };
    std::vector<AudioPin> soundOut() const;
    // Adds a writer fed by soundOut(), with a ring of some seconds that the
    // caller drains into the file from its own thread (SoundFileWriter::drain)
    // while the blocks run; call before the first block.
    SoundFileWriter& record(const std::filesystem::path& file);
    // Players start their files again at the end (the DSP side, between blocks).
    void setLooping(bool looping);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace host
