// The validator: runs a plug-in library through what a host may do with it
// (entry points, factory, description, reference counts, processing at many
// rates and block sizes, hostile pin values, GUI halves, version-2 records and
// opcodes) and reports each check with one of a few states and a reason.
//
// The checks are data: a table of rows (id, family, the lowest level that runs
// the check, what it needs). A run is replayable: every check draws its random
// numbers from a generator seeded with the run's seed and the check's name.
//
// validateLibrary runs the checks in the calling process, so a plug-in that
// crashes or hangs takes the caller with it; validate_isolated.h runs them in
// a child process with a watchdog.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace host {

enum class ResultState {
    Passed,
    Failed,
    Skipped,   // not run where the validator cannot see what it needs; the reason says what
    Warning,   // a timing check over its limit, which a busy machine may cause (a failure when strict)
    Crashed,   // the process ended during the check: the reason names the signal or exit status
    TimedOut,  // the check ran past the watchdog's limit and its process was ended
};

// "passed", "FAILED", "skipped", "warning", "CRASHED", "TIMED OUT".
const char* stateLabel(ResultState state);
// Whether a result counts against the library (failed, crashed, timed out).
bool isFailure(ResultState state);

struct CheckResult {
    std::string name;    // "<library> <plug-in id>: <check>"
    ResultState state = ResultState::Failed;
    std::string reason;  // one line: why it failed or was skipped, or what it covered
    std::string id;      // the row of the check table ("" for a result the isolation made)

    bool passed() const { return state == ResultState::Passed; }
};

// What a check needs beyond the library itself; without it the check is
// skipped with the reason.
enum CheckNeed : unsigned {
    NeedsNothing = 0,
    NeedsGui = 1,                 // a GUI half (the check runs for GUI halves only)
    NeedsAllocationCounting = 2,  // the process's allocations counted (ValidateOptions::allocations)
    NeedsStandInRecords = 4,      // the stand-in's records of windows, contexts, timers, message boxes
};

enum class CheckKind {
    Exact,   // fails when its body reports a fault
    Timing,  // measured against the wall clock: a fault is a warning unless the run is strict
};

struct CheckRow {
    const char* id;      // stable, what --only matches ("dsp-rates")
    const char* family;  // "library", "factory", "dsp", "gui", "v2"
    int lowestLevel;     // the check runs at this level and above
    unsigned needs;      // CheckNeed bits
    CheckKind kind;
    const char* title;   // the check's name in results; an "N" word is the count of what it covers
};

// Every check the validator has, in the order they run.
std::span<const CheckRow> checkTable();

// Whether `id` matches the glob `pattern` ('*' any run of characters, '?'
// one); an empty pattern matches everything.
bool matchesPattern(const std::string& pattern, const std::string& id);

struct ValidateOptions {
    int level = 1;       // 1 (quick) .. 10 (thorough): which checks run and their repetitions
    uint64_t seed = 0;
    // The number of heap allocations the whole process has made so far. With
    // none given, the audio path's allocation checks are skipped.
    std::function<int64_t()> allocations;
    bool strict = false;       // timing checks over their limit fail instead of warning
    std::string only;          // run only the checks whose id or family matches this glob
};

// Where results go as they are made, in order. `starting` is told the name of
// each check before its body runs.
class ResultSink {
public:
    virtual ~ResultSink() = default;
    virtual void starting(const std::string& name) { (void)name; }
    virtual void finished(CheckResult result) = 0;
};

// Runs every selected check on one library in this process. A library that
// cannot be opened is one failed check.
void validateLibrary(const std::filesystem::path& path, const ValidateOptions& options, ResultSink& sink);
std::vector<CheckResult> validateLibrary(const std::filesystem::path& path, const ValidateOptions& options);

}  // namespace host
