// What the validator's families of checks share: the run's level and seed,
// a generator per check, and the list of results.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "host/description.h"
#include "host/library.h"
#include "host/validate.h"
#include "host/values.h"
#include "platform/control.h"

namespace host {
class V2DspInstance;
}

namespace host::validate {

class Checks {
public:
    Checks(const ValidateOptions& options, ResultSink& sink, std::string prefix)
        : options_(options), sink_(sink), prefix_(std::move(prefix)) {}

    int level() const { return options_.level; }
    // Runs the check of row `id` when the run selects it (its level, --only)
    // and has what it needs (else it is skipped with the reason): `body`
    // returns an empty text when it passes, else the reason it fails. An
    // exception it throws fails the check with its message. `count` replaces
    // the word "N" of the row's title.
    void run(const std::string& id, const std::function<std::string(std::mt19937_64& random)>& body,
             int count = -1);
    // Whether the check of row `id` would run its body in this run.
    bool selected(const std::string& id) const;

    // The process's allocations so far (0 when they are not counted).
    int64_t allocations() const { return options_.allocations ? options_.allocations() : 0; }
    // The check that the audio path allocated in none of the `blocksRun`
    // blocks run (skipped when no block ran, or allocations are not counted).
    void runAllocationCheck(const std::string& id, int64_t blocksRun, int64_t allocatingBlocks);

private:
    void report(const CheckRow& row, std::string name, ResultState state, std::string reason);

    const ValidateOptions& options_;
    ResultSink& sink_;
    std::string prefix_;
};

// Processing a block may take at most this share of the block's real
// duration. The share is judged on the median of several timed blocks, and is
// generous, so a busy machine does not fail a sound plug-in.
constexpr double processingShare = 0.5;
// Times `runBlock` (one block of `samples` samples at `rate`) `blocks` times
// with a steady clock: an empty text when the median block took at most
// processingShare of its duration, else the reason.
std::string processingTime(const std::function<void()>& runBlock, int32_t samples, float rate, int blocks);

// An empty text when the audio of every pin of a version-2 object is finite,
// else the reason, ending with `when`.
std::string audioFinite(V2DspInstance& instance, const std::string& when);

// What the system shows the validator of a GUI half's doings. On this machine
// the stand-in records them; on Windows the validator cannot read them, and
// these answer nothing.
std::optional<platform::LiveCounts> systemCounts();
// The captions of the message boxes shown since the last call, which are
// forgotten.
std::optional<std::vector<std::string>> takeMessageBoxes();

// A value for a pin of `type`: in range when `hostile` is false, otherwise
// anything a careless host may send (out of range, NaN, infinities, huge
// numbers, wrong sizes, random blobs).
Bytes randomValue(PinType type, bool hostile, std::mt19937_64& random);
// Whether a value of `type` is a well-sized, finite number (true for the rest).
bool finiteValue(PinType type, const uint8_t* bytes, size_t size);

// The families of checks. checkFactory answers whether the library's factory
// may be used at all.
bool checkFactory(Checks& checks, const std::shared_ptr<Library>& library);
void checkDsp(Checks& checks, const std::shared_ptr<Library>& library, const PluginDescription& plugin);
void checkGui(Checks& checks, const std::shared_ptr<Library>& library, const PluginDescription& plugin);
void checkV2(Checks& checks, const std::shared_ptr<Library>& library);
void checkV2Opcodes(Checks& checks, const std::shared_ptr<Library>& library);

}  // namespace host::validate
