// The DSP side of a live patch: block after block on an audio thread, either
// SDL's audio callback (the sound card) or, without one, a thread that keeps
// the blocks in step with the real clock. Values come and go through the
// patch's thread crossing; nothing here waits for the user-interface thread.
#pragma once

#include <SDL.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "host/blocks/sound_levels.h"
#include "host/patch_run.h"
#include "host/thread_crossing.h"

namespace suitehost {

class LiveAudio {
public:
    // `driver`: "none" (the clock thread), "default" (SDL's choice) or an SDL
    // audio driver's name. Throws HostError when the sound card cannot be opened.
    LiveAudio(host::PatchRun& run, host::ThreadCrossing& crossing, const std::string& driver);
    ~LiveAudio();
    LiveAudio(const LiveAudio&) = delete;
    LiveAudio& operator=(const LiveAudio&) = delete;

    void start();
    void stop();  // joins the audio thread; what follows sees all it did

    std::atomic<bool> paused{false};
    std::atomic<bool> looping{false};

    // The time the last blocks took on the audio thread, as a share of
    // their length in real time (smoothed).
    double load() const { return load_.load(std::memory_order_relaxed); }

    struct Stats {
        int64_t blocks = 0;
        double budgetSeconds = 0, meanSeconds = 0, maxSeconds = 0;
    };
    Stats stats() const;  // after stop()
    // Whether any block ran with the players looping (after stop()).
    bool looped() const { return looped_; }
    // The levels of what was played (after stop()).
    const host::SoundLevels& played() const { return played_; }

private:
    void renderBlock();  // runs one block of the patch into out_
    void fill(float* out, int frames);
    static void callback(void* self, Uint8* stream, int bytes);
    void clockThread();

    host::PatchRun& run_;
    host::ThreadCrossing& crossing_;
    std::vector<host::PatchRun::AudioPin> pins_;
    int32_t blockSize_;
    double budget_;  // seconds per block
    std::vector<float> out_;  // one block, interleaved stereo
    int32_t outRead_ = 0, outFrames_ = 0;
    bool loopingNow_ = false, looped_ = false;
    host::SoundLevels played_;
    SDL_AudioDeviceID device_ = 0;
    std::thread clock_;
    std::atomic<bool> running_{false};
    std::atomic<double> load_{0.0};
    int64_t blocks_ = 0;
    double busySum_ = 0, busyMax_ = 0;
};

}  // namespace suitehost
