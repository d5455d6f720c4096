/*
 * Runs the validator's checks on one library and reports each result to a ResultSink.
 * validateLibrary opens the library as a first check and runs the defaults check. It then hands a
 * generation-2 library to checkV2 and any other to checkFactory, whose answer decides whether the
 * per-plug-in DSP and GUI families run. Every check goes through Checks::run: it looks its row up
 * in checkTable, leaves it out for level or --only, reports it skipped when a need is missing,
 * seeds a generator from the run's seed and the check's name, and turns the body's reason into a
 * pass, a failure or a warning.
 */
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <stdexcept>

#include "host/error.h"
#include "host/pin_range.h"
#include "validate_checks.h"

namespace host {
namespace validate {
namespace {

// A stable hash of a check's name, so a seed replays the same check the same
// way whatever else runs.
uint64_t nameHash(const std::string& name) {
    // A 64-bit xor-and-multiply hash over the name's bytes. It depends only on the name's
    // characters.
    uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : name) hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

// Each byte is the low 8 bits of one draw, so a given size always consumes the same number of
// draws.
Bytes randomBytes(size_t size, std::mt19937_64& random) {
    Bytes bytes(size);
    for (auto& byte : bytes) byte = uint8_t(random());
    return bytes;
}

float hostileFloat(std::mt19937_64& random) {
    constexpr float special[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::max(),
                                 -std::numeric_limits<float>::max(), std::numeric_limits<float>::denorm_min(),
                                 -0.0f, 1e30f, -1e30f};
    // Half the draws give one of the edge values: NaN, the infinities, the largest magnitudes, the
    // smallest denormal, negative zero or ±1e30. The other half give a uniform value in ±1e6.
    if (random() % 2 == 0) return special[random() % std::size(special)];
    return std::uniform_real_distribution<float>(-1e6f, 1e6f)(random);
}

}  // namespace

namespace {

const CheckRow* findRow(const std::string& id) {
    for (const CheckRow& row : checkTable())
        if (row.id == id) return &row;
    // An id missing from checkTable throws logic_error. Through selected this happens before run's
    // try block, so it leaves run instead of failing one check.
    throw std::logic_error("the validator has no check \"" + id + "\"");
}

std::string titled(const CheckRow& row, int count) {
    std::string title = row.title;
    if (count < 0) return title;
    const size_t word = title.find(" N ");
    // Only the N of the first " N " is replaced: "at N rates" with 3 gives "at 3 rates". A count
    // below 0 keeps the title unchanged.
    return word == std::string::npos ? title : title.replace(word + 1, 1, std::to_string(count));
}

}  // namespace

bool Checks::selected(const std::string& id) const {
    const CheckRow& row = *findRow(id);
    // Both the level and the --only pattern must admit the row. Because the pattern may match
    // either the id or the family, one pattern can select a whole family.
    return options_.level >= row.lowestLevel &&
           (matchesPattern(options_.only, row.id) || matchesPattern(options_.only, row.family));
}

void Checks::report(const CheckRow& row, std::string name, ResultState state, std::string reason) {
    // Every result name carries the prefix (the library's name, or the library's name and the
    // plug-in's id) and the row's id.
    sink_.finished(CheckResult{prefix_ + std::move(name), state, std::move(reason), row.id});
}

void Checks::run(const std::string& id, const std::function<std::string(std::mt19937_64& random)>& body, int count) {
    if (!selected(id)) return;
    const CheckRow& row = *findRow(id);
    const std::string name = titled(row, count);
    // Skips are reported without a start line and before any generator is made.
    if ((row.needs & NeedsAllocationCounting) != 0 && !options_.allocations)
        return report(row, name, ResultState::Skipped, "the process's allocations are not counted");
    if ((row.needs & NeedsStandInRecords) != 0 && !systemCounts())
        return report(row, name, ResultState::Skipped,
                      "needs the stand-in's records of windows, contexts, classes, timers and message boxes, which "
                      "this system does not keep");
    // The start is announced before the body runs, so a crash inside the body is attributed to
    // this name.
    sink_.starting(prefix_ + name);
    // Xoring the run's seed with the name's hash gives each check its own sequence. Rerunning one
    // check with --only and the same seed replays its values, whatever ran before it.
    std::mt19937_64 random(options_.seed ^ nameHash(name));
    std::string reason;
    try {
        reason = body(random);
        if (reason.empty()) return report(row, name, ResultState::Passed, {});
    } catch (const std::exception& e) {
        return report(row, name, ResultState::Failed, e.what());  // not a measurement: a fault
    }
    // Only a timing check that misses its limit is softened to a warning, and only without
    // --strict. Any other non-empty reason fails.
    if (row.kind == CheckKind::Timing && !options_.strict)
        return report(row, name, ResultState::Warning, reason + " (timing depends on the machine's load; --strict fails it)");
    report(row, name, ResultState::Failed, std::move(reason));
}

void Checks::runAllocationCheck(const std::string& id, int64_t blocksRun, int64_t allocatingBlocks) {
    // Here the check is selected and allocations are counted, yet no block ran, so it gets its own
    // skip reason. Every other case, including not selected and not counted, is left to run.
    if (selected(id) && blocksRun == 0 && options_.allocations)
        return report(*findRow(id), titled(*findRow(id), -1), ResultState::Skipped,
                      "no block was processed (the processing checks did not run)");
    // The body ignores its generator and passes only when no block allocated.
    run(id, [&](auto&) {
        return allocatingBlocks == 0 ? std::string()
                                     : std::to_string(allocatingBlocks) + " blocks allocated on the audio path";
    });
}

std::string processingTime(const std::function<void()>& runBlock, int32_t samples, float rate, int blocks) {
    using Clock = std::chrono::steady_clock;
    std::vector<double> seconds;
    for (int i = 0; i < blocks; ++i) {
        const auto start = Clock::now();
        runBlock();
        seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    if (seconds.empty()) return {};
    // nth_element moves the median into the middle: with 11 timings it is the one at index 5, the
    // 6th smallest.
    std::nth_element(seconds.begin(), seconds.begin() + ptrdiff_t(seconds.size() / 2), seconds.end());
    // The share is the median's time over the block's duration. 128 samples at 48000 Hz last about
    // 2.67 ms, so a median of 1.6 ms gives 0.6, which is above 0.5 and is reported as 60%.
    const double share = seconds[seconds.size() / 2] / (double(samples) / double(rate));
    if (share <= processingShare) return {};
    return "a block of " + std::to_string(samples) + " samples at " + std::to_string(int(rate)) + " Hz takes " +
           std::to_string(int(share * 100.0 + 0.5)) + "% of its duration (the median of " +
           std::to_string(blocks) + " blocks; at most " + std::to_string(int(processingShare * 100.0)) +
           "% allowed)";
}

Bytes randomValue(PinType type, bool hostile, std::mt19937_64& random) {
    // For a hostile value, one draw in four ignores the type and sends random bytes. One third of
    // those are up to 4095 bytes long, the rest 0 to 8 bytes, so wrong sizes, including empty
    // ones, reach the pin.
    if (hostile && random() % 4 == 0) return randomBytes(random() % 3 == 0 ? random() % 4096 : random() % 9, random);
    switch (type) {
        case PinType::Float:
        case PinType::Audio:
            return bytesOf(hostile ? hostileFloat(random) : std::uniform_real_distribution<float>(-10.0f, 10.0f)(random));
        case PinType::Int:
        case PinType::Choice:
            // A hostile int reinterprets a full 32-bit draw, so negative and huge values occur.
            // Otherwise the value is 0 to 15.
            return bytesOf(hostile ? int32_t(uint32_t(random())) : int32_t(random() % 16));
        case PinType::Bool:
            return bytesOf(random() % 2 == 0);
        case PinType::Blob:
            // A hostile blob is up to 4095 bytes long, any other up to 63.
            return randomBytes(random() % (hostile ? 4096 : 64), random);
    }
    return {};
}

bool finiteValue(PinType type, const uint8_t* bytes, size_t size) {
    if (type != PinType::Float && type != PinType::Audio) return true;
    // Only a value exactly the size of a float counts as finite. memcpy reads it without needing
    // aligned bytes.
    if (size != sizeof(float)) return false;
    float value;
    std::memcpy(&value, bytes, sizeof value);
    return std::isfinite(value);
}

// Every described default is one the pin takes (its range, its choices): a
// host delivers it before anything else, unchecked.
std::string defaultsInRange(const LibraryDescription& description) {
    // The pins of both halves are judged. The first out-of-range default ends the check, with the
    // plug-in's id and outOfRange's reason.
    for (const PluginDescription& plugin : description.plugins)
        for (const auto* kind : {plugin.dsp ? &*plugin.dsp : nullptr, plugin.gui ? &*plugin.gui : nullptr}) {
            if (kind == nullptr) continue;
            for (const PinDescription& pin : kind->pins)
                if (const auto bytes = defaultBytes(pin))
                    if (const auto why = outOfRange(pin, *bytes))
                        return "\"" + plugin.id + "\": the default of " + *why;
        }
    return {};
}

}  // namespace validate

void validateLibrary(const std::filesystem::path& path, const ValidateOptions& options, ResultSink& sink) {
    std::shared_ptr<Library> library;
    const std::string loads = path.filename().string() + ": loads";
    sink.starting(loads);
    try {
        library = Library::open(path);
    } catch (const std::exception& e) {
        // If the library fails to open, this failure is the only result.
        sink.finished({loads, ResultState::Failed, e.what(), "loads"});
        return;
    }
    // From here on, results are named after the description's library name instead of the file
    // name.
    const std::string name = library->description().library;
    sink.finished({name + ": loads", ResultState::Passed, {}, "loads"});
    validate::Checks libraryChecks(options, sink, name + ": ");
    libraryChecks.run("defaults-in-range", [&](auto&) { return validate::defaultsInRange(library->description()); });
    // A generation-2 library gets only the defaults check and checkV2.
    if (library->description().generation == 2) {
        validate::checkV2(libraryChecks, library);
        return;
    }
    // A false answer means the factory may not be used, so no plug-in's DSP or GUI checks run.
    if (!validate::checkFactory(libraryChecks, library)) return;
    for (const PluginDescription& plugin : library->description().plugins) {
        validate::Checks checks(options, sink, name + " " + plugin.id + ": ");
        if (plugin.dsp) validate::checkDsp(checks, library, plugin);
        if (plugin.gui) validate::checkGui(checks, library, plugin);
    }
}

// Collect overrides only finished, so start notices go to ResultSink's own starting.
std::vector<CheckResult> validateLibrary(const std::filesystem::path& path, const ValidateOptions& options) {
    struct Collect final : ResultSink {
        std::vector<CheckResult> results;
        void finished(CheckResult result) override { results.push_back(std::move(result)); }
    } collect;
    validateLibrary(path, options, collect);
    return std::move(collect.results);
}

}  // namespace host
