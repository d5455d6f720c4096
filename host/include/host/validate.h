// The validator: runs a plug-in library through what a host may do with it
// (entry points, factory, description, reference counts, processing at many
// rates and block sizes, hostile pin values, GUI halves, version-2 records and
// opcodes) and reports each named check as passed or failed with a reason.
//
// A run is replayable: every check draws its random numbers from a generator
// seeded with the run's seed and the check's name.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace host {

struct CheckResult {
    std::string name;    // "<library> <plug-in id>: <check>"
    bool passed = false;
    std::string reason;  // one line: why it failed or was skipped, or what it covered
    bool skipped = false;  // not run where the validator cannot see what it needs (neither passed nor failed)
};

struct ValidateOptions {
    int level = 1;       // 1 (quick) .. 10 (thorough): iterations and checks
    uint64_t seed = 0;
    // The number of heap allocations the whole process has made so far. With
    // none given, the audio path's allocation checks are skipped.
    std::function<int64_t()> allocations;
};

// Runs every check on one library. A library that cannot be opened is one
// failed check.
std::vector<CheckResult> validateLibrary(const std::filesystem::path& path, const ValidateOptions& options);

}  // namespace host
