// What the two sides of the isolated validator share: the results a parent
// makes itself when its child ends early or runs too long.
#pragma once

#include <filesystem>
#include <string>

#include "host/validate_isolated.h"

namespace host::isolation {

// The check a child was running when it ended: the one started and unfinished,
// else the library's loading.
std::string runningCheck(const ResultStreamReader& reader, const std::filesystem::path& path);

// The result for a child that ended during a check, `how` saying how
// ("signal 11 (SIGSEGV, Segmentation fault)").
CheckResult crashed(const ResultStreamReader& reader, const std::filesystem::path& path, const std::string& how);
CheckResult timedOut(const ResultStreamReader& reader, const std::filesystem::path& path, double seconds);

}  // namespace host::isolation
