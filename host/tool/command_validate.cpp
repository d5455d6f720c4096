// suitehost validate: run plug-in libraries through the validator's checks.
#include <cstdio>
#include <fstream>
#include <random>

#include "commands.h"
#include "host/validate.h"

namespace suitehost {

// Help text shown for the validate command; it is handed to the command's registration at the end
// of the file.
const char* const validateHelp =
    "usage: suitehost validate LIBRARY... [--level 1..10] [--seed N] [--junit FILE]\n"
    "\n"
    "Runs each library through what a host may do with it: its entry points and\n"
    "factory, its description against what it creates, reference counts,\n"
    "processing at many sample rates and block sizes (1, odd, 4096, 0) with the\n"
    "start event and values at random times, hostile values on every input pin,\n"
    "what it sends (described output pins only, inside the block, finite numbers),\n"
    "allocations on the audio path and the time a block takes (at most half of\n"
    "its duration), GUI halves with values and notices on every pin and their\n"
    "views opened, painted and closed many times (leaving no window, GL context,\n"
    "window class or timer behind), and version-2 properties, pins, every\n"
    "opcode a host may send and GUI reads and writes re-entering through the\n"
    "host's notices.\n"
    "Each check is printed as passed or failed with its reason, then\n"
    "\"N passed, N failed\". Exit status 1 when a check fails.\n"
    "\n"
    "options:\n"
    "  --level N   1 (quick, the default) to 10 (thorough): iterations per check\n"
    "  --seed N    the seed of the random values (printed at the start; a run\n"
    "              with the same seed and level repeats exactly)\n"
    "  --junit FILE  also write the results as a JUnit XML report\n";

namespace {

// Replaces the four characters that would end or break a double-quoted XML attribute, so `a<"b"`
// becomes `a&lt;&quot;b&quot;`; every other character, including bytes of multibyte text, is
// copied unchanged.
std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// Writes one testcase per result: a passed result is self-closed, a skipped one carries its reason
// in a skipped element, and any other carries it in a failure element; `failed` comes from the
// caller and excludes skipped results.
void writeJunit(const std::string& path, const std::vector<host::CheckResult>& results, size_t failed) {
    std::ofstream file(path);
    file << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuite name=\"suitehost validate\" tests=\""
         << results.size() << "\" failures=\"" << failed << "\">\n";
    for (const auto& result : results) {
        file << "  <testcase name=\"" << escaped(result.name) << "\"";
        // Passed is tested first, so a result marked both passed and skipped is reported as
        // passed.
        if (result.passed)
            file << "/>\n";
        else if (result.skipped)
            file << ">\n    <skipped message=\"" << escaped(result.reason) << "\"/>\n  </testcase>\n";
        else
            file << ">\n    <failure message=\"" << escaped(result.reason) << "\"/>\n  </testcase>\n";
    }
    file << "</testsuite>\n";
    // An ofstream that could not open or write fails silently, so the final flush is what turns
    // that into an error for the caller.
    if (!file.flush()) throw host::HostError("cannot write " + path);
}

}  // namespace

// Parses the options, runs every library in order, prints each result as it arrives, then the
// totals, and returns exitOk only when nothing failed.
int runValidate(const CommandLine& line) {
    host::ValidateOptions options;
    options.seed = std::random_device{}();
    std::string junit;
    const auto libraries = line.parse(
        1, SIZE_MAX, "at least one LIBRARY",
        {{"--level", true, [&](const std::string& v) { options.level = int(wholeNumber("--level", v, 1, 10)); }},
         {"--seed", true,
          [&](const std::string& v) { options.seed = uint64_t(wholeNumber("--seed", v, 0, INT64_MAX)); }},
         {"--junit", true, [&](const std::string& v) { junit = v; }}});
    options.allocations = processAllocations();
    std::printf("seed %llu, level %d\n", static_cast<unsigned long long>(options.seed), options.level);
    std::vector<host::CheckResult> results;
    for (const auto& path : libraries) {
        for (auto& result : host::validateLibrary(path, options)) {
            std::printf("%s  %s%s%s\n", result.passed ? "passed" : result.skipped ? "skipped" : "FAILED",
                        result.name.c_str(),
                        result.reason.empty() ? "" : ": ", result.reason.c_str());
            // Flushing after each line keeps already finished results visible even if a later
            // library crashes or hangs the process.
            std::fflush(stdout);
            results.push_back(std::move(result));
        }
    }
    // Skipped results count as neither passed nor failed: 3 passed, 1 skipped and 1 failed print
    // "3 passed, 1 failed".
    size_t passed = 0, failed = 0;
    for (const auto& result : results) {
        passed += result.passed ? 1 : 0;
        failed += result.passed || result.skipped ? 0 : 1;
    }
    std::printf("%zu passed, %zu failed\n", passed, failed);
    // The report is written only after every library has run, and an unwritable path throws
    // instead of returning a status.
    if (!junit.empty()) writeJunit(junit, results, failed);
    return failed == 0 ? exitOk : exitFailed;
}

const Command validateCommand{"validate",
                              "validate LIBRARY...    run libraries through a host's checks (--level, --seed, --junit)",
                              validateHelp, runValidate};

}  // namespace suitehost
