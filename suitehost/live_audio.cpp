#include "live_audio.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "host/dsp_node.h"
#include "host/error.h"
#include "host/patch.h"

namespace suitehost {

namespace {

// ALSA prints each step of a failed search for a sound card on standard error
// as it goes: a screenful on a machine without one, before SDL's own answer.
// While SDL opens the card, only ALSA's last message is kept (its conclusion,
// "Unknown PCM default") for the message that says there is no card;
// afterwards ALSA reports to standard error again, as it did.
class AlsaMessagesKept {
public:
    AlsaMessagesKept() {
        last_[0] = '\0';
        snd_lib_error_set_handler(&keep);
    }
    ~AlsaMessagesKept() { snd_lib_error_set_handler(nullptr); }
    AlsaMessagesKept(const AlsaMessagesKept&) = delete;
    AlsaMessagesKept& operator=(const AlsaMessagesKept&) = delete;

    // "; ALSA says: ..." with its last message, or nothing.
    std::string last() const { return last_[0] == '\0' ? "" : std::string("; ALSA says: ") + last_; }

private:
    // ALSA's handler carries no pointer of ours: the one buffer is the class's.
    static inline char last_[256];
    static void keep(const char*, int, const char*, int, const char* format, ...) {
        va_list arguments;
        va_start(arguments, format);
        std::vsnprintf(last_, sizeof last_, format, arguments);
        va_end(arguments);
    }
};

}  // namespace

LiveAudio::LiveAudio(host::PatchRun& run, host::ThreadCrossing& crossing, const std::string& driver)
    : run_(run),
      crossing_(crossing),
      pins_(run.soundOut()),
      blockSize_(run.file().blockSize),
      budget_(double(blockSize_) / run.file().sampleRate),
      out_(size_t(blockSize_) * 2) {
    if (driver == "none") return;
    const AlsaMessagesKept alsa;
    const bool opened = SDL_AudioInit(driver == "default" ? nullptr : driver.c_str()) == 0;
    SDL_AudioSpec want{}, have{};
    want.freq = int(run.file().sampleRate);
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = Uint16(blockSize_);
    want.callback = &LiveAudio::callback;
    want.userdata = this;
    if (opened) device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0)
        throw host::HostError(std::string("no sound card to play on (") + SDL_GetError() + alsa.last() +
                              "); --audio none runs the patch without one");
}

LiveAudio::~LiveAudio() {
    stop();
    if (device_ != 0) SDL_CloseAudioDevice(device_);
}

void LiveAudio::start() {
    running_ = true;
    if (device_ != 0)
        SDL_PauseAudioDevice(device_, 0);
    else
        clock_ = std::thread([this] { clockThread(); });
}

void LiveAudio::stop() {
    if (!running_.exchange(false)) return;
    if (device_ != 0) {
        SDL_PauseAudioDevice(device_, 1);
        SDL_LockAudioDevice(device_);  // waits out a callback under way
        SDL_UnlockAudioDevice(device_);
    }
    if (clock_.joinable()) clock_.join();
}

void LiveAudio::renderBlock() {
    const auto started = std::chrono::steady_clock::now();
    if (const bool loop = looping.load(std::memory_order_relaxed); loop != loopingNow_) {
        run_.setLooping(loop);
        loopingNow_ = loop;
    }
    looped_ = looped_ || loopingNow_;
    host::Patch& patch = run_.patch();
    crossing_.takeGuiWrites(patch);
    patch.runBlock(blockSize_);
    // One output feeds both sides; no output is silence.
    for (size_t channel = 0; channel < 2; ++channel) {
        if (pins_.empty()) {
            for (int32_t i = 0; i < blockSize_; ++i) out_[size_t(i) * 2 + channel] = 0.0f;
            continue;
        }
        const auto& pin = pins_[std::min(channel, pins_.size() - 1)];
        const auto samples = pin.node->audioBuffer(pin.pin);
        for (int32_t i = 0; i < blockSize_; ++i) out_[size_t(i) * 2 + channel] = samples[size_t(i)];
    }
    played_.take(std::span<const float>(out_.data(), size_t(blockSize_) * 2));
    outRead_ = 0;
    outFrames_ = blockSize_;
    const double busy = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ++blocks_;
    busySum_ += busy;
    busyMax_ = std::max(busyMax_, busy);
    load_.store(0.9 * load_.load(std::memory_order_relaxed) + 0.1 * busy / budget_, std::memory_order_relaxed);
}

void LiveAudio::fill(float* out, int frames) {
    while (frames > 0) {
        if (paused.load(std::memory_order_relaxed)) {
            std::fill(out, out + size_t(frames) * 2, 0.0f);
            return;
        }
        if (outRead_ == outFrames_) renderBlock();
        const int count = std::min(frames, outFrames_ - outRead_);
        std::copy_n(&out_[size_t(outRead_) * 2], size_t(count) * 2, out);
        out += size_t(count) * 2;
        outRead_ += count;
        frames -= count;
    }
}

void LiveAudio::callback(void* self, Uint8* stream, int bytes) {
    static_cast<LiveAudio*>(self)->fill(reinterpret_cast<float*>(stream), bytes / int(sizeof(float) * 2));
}

void LiveAudio::clockThread() {
    const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(budget_));
    auto next = std::chrono::steady_clock::now();
    while (running_.load()) {
        if (!paused.load(std::memory_order_relaxed)) renderBlock();
        next += period;
        std::this_thread::sleep_until(next);
    }
}

LiveAudio::Stats LiveAudio::stats() const {
    return Stats{blocks_, budget_, blocks_ > 0 ? busySum_ / double(blocks_) : 0.0, busyMax_};
}

}  // namespace suitehost
