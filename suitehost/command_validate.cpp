// suitehost validate: run plug-in libraries through the validator's checks.
#include <cstdio>
#include <fstream>
#include <optional>
#include <random>

#include "commands.h"
#include "host/validate.h"
#include "host/validate_isolated.h"

namespace suitehost {

// Validates plug-in libraries with host::validateLibrary, either in this process or, by default,
// through host::validateIsolated. The isolated path runs each library in a child started with the
// --stream option. Results flow through a host::ResultSink. In the child a Streamer writes them to
// standard output as encoded lines; in the parent a Printer prints each one, counts it in a Tally
// and keeps it for the optional JUnit report. The parent forwards its level and seed so the child
// draws the same random values the parent printed.
const char* const validateHelp =
    "usage: suitehost validate LIBRARY... [--level 1..10] [--seed N] [--only PATTERN] [--strict]\n"
    "                          [--timeout SECONDS] [--in-process] [--junit FILE]\n"
    "       suitehost validate --list\n"
    "\n"
    "Runs each library through what a host may do with it: its entry points and\n"
    "factory, its description against what it creates, reference counts,\n"
    "processing at many sample rates and block sizes (1, odd, 4096, 0) with the\n"
    "start event and values at random times, hostile values on every input pin,\n"
    "what it sends (described output pins only, inside the block, finite numbers),\n"
    "allocations on the audio path (operator new in every form and the C\n"
    "library's malloc family) and the time a block takes (at most half of its\n"
    "duration), GUI halves with values and notices on every pin and their views\n"
    "opened, painted and closed many times (leaving no window, GL context, window\n"
    "class or timer behind, counted while the host's own window still stands),\n"
    "and version-2 properties, pins, every opcode a host may send and GUI reads\n"
    "and writes re-entering through the host's notices.\n"
    "\n"
    "Each library is validated in a child process with a watchdog: a crash is a\n"
    "CRASHED result naming the signal and the check that was running, a check\n"
    "that runs past the limit a TIMED OUT result, and the next library goes on.\n"
    "Each result is printed as it is made: passed, FAILED, skipped (with the\n"
    "reason), warning (a timing check over its limit, which a busy machine may\n"
    "cause), CRASHED or TIMED OUT; then \"N passed, N failed\" followed by the\n"
    "skips, warnings and crashes (crashes and timeouts count as failed). Exit\n"
    "status 1 when a check fails.\n"
    "\n"
    "options:\n"
    "  --level N      1 (quick, the default) to 10 (thorough): which checks run\n"
    "                 (--list shows from which level) and how often they repeat\n"
    "  --seed N       the seed of the random values (printed at the start; a run\n"
    "                 with the same seed and level repeats exactly)\n"
    "  --only PATTERN run only the checks whose id or family matches the pattern\n"
    "                 ('*' and '?' as in file names; e.g. 'dsp-*', 'gui')\n"
    "  --strict       a timing check over its limit fails instead of warning\n"
    "  --timeout S    the longest one check may run before its process is ended\n"
    "                 (default 60 + 30 x level seconds)\n"
    "  --in-process   validate in this process, without a child or a watchdog\n"
    "                 (for a debugger; a crash then ends the run)\n"
    "  --junit FILE   also write the results as a JUnit XML report\n"
    "  --list         print the table of checks and exit\n";

namespace {

// Replaces the four characters that would end or break a double-quoted XML attribute or element
// text with entities. Every other character passes through unchanged.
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

struct Tally {
    // A crashed or timed-out result is counted twice, in failed and in crashed, so failed alone
    // decides the exit status.
    size_t passed = 0, failed = 0, skipped = 0, warnings = 0, crashed = 0;

    void count(host::ResultState state) {
        switch (state) {
            case host::ResultState::Passed: ++passed; break;
            case host::ResultState::Failed: ++failed; break;
            case host::ResultState::Skipped: ++skipped; break;
            case host::ResultState::Warning: ++warnings; break;
            case host::ResultState::Crashed:
            case host::ResultState::TimedOut: ++failed, ++crashed; break;
        }
    }
};

void writeJunit(const std::string& path, const std::vector<host::CheckResult>& results, const Tally& tally) {
    std::ofstream file(path);
    // The report keeps apart what Tally merges: failures holds plain failures only, errors holds
    // crashes and timeouts. For example, 3 failed of which 1 crashed gives failures="2"
    // errors="1".
    file << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuite name=\"suitehost validate\" tests=\""
         << results.size() << "\" failures=\"" << tally.failed - tally.crashed << "\" errors=\"" << tally.crashed
         << "\" skipped=\"" << tally.skipped << "\">\n";
    for (const auto& result : results) {
        file << "  <testcase name=\"" << escaped(result.name) << "\"";
        const std::string reason = escaped(result.reason);
        switch (result.state) {
            // A passed case closes itself, so continue skips the closing tag that the other states
            // need.
            case host::ResultState::Passed: file << "/>\n"; continue;
            case host::ResultState::Skipped: file << ">\n    <skipped message=\"" << reason << "\"/>\n"; break;
            case host::ResultState::Warning: file << ">\n    <system-out>warning: " << reason << "</system-out>\n"; break;
            case host::ResultState::Failed: file << ">\n    <failure message=\"" << reason << "\"/>\n"; break;
            case host::ResultState::Crashed:
            case host::ResultState::TimedOut:
                file << ">\n    <error type=\"" << host::stateLabel(result.state) << "\" message=\"" << reason
                     << "\"/>\n";
                break;
        }
        file << "  </testcase>\n";
    }
    file << "</testsuite>\n";
    // Flushing surfaces a write error, including a file that could not be opened, as a HostError.
    if (!file.flush()) throw host::HostError("cannot write " + path);
}

// Prints each result as it comes, flushed, and keeps them for the report.
class Printer final : public host::ResultSink {
public:
    // Output is flushed after each result so progress shows during long checks, even when standard
    // output is a pipe.
    void finished(host::CheckResult result) override {
        std::printf("%s  %s%s%s\n", host::stateLabel(result.state), result.name.c_str(),
                    result.reason.empty() ? "" : ": ", result.reason.c_str());
        std::fflush(stdout);
        tally.count(result.state);
        results.push_back(std::move(result));
    }

    std::vector<host::CheckResult> results;
    Tally tally;
};

// A child's side (--stream): the result stream on standard output, flushed
// line by line, for the parent that started it.
class Streamer final : public host::ResultSink {
public:
    void starting(const std::string& name) override { put(host::encodeStarting(name)); }
    void finished(host::CheckResult result) override { put(host::encodeFinished(result)); }

private:
    // Each encoded line is flushed at once, so the parent has a result before the next check
    // starts, even if the child then crashes or is ended.
    static void put(const std::string& line) {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fflush(stdout);
    }
};

// Joins the names of the bits set in needs with commas, in the fixed order listed; "-" when no bit
// is set.
std::string needsText(unsigned needs) {
    std::string text;
    for (const auto& [bit, name] : {std::pair{host::NeedsGui, "GUI"}, std::pair{host::NeedsAllocationCounting, "allocation counting"},
                                    std::pair{host::NeedsStandInRecords, "stand-in records"}})
        if ((needs & bit) != 0) text += (text.empty() ? "" : ", ") + std::string(name);
    return text.empty() ? "-" : text;
}

void printTable() {
    std::printf("%-20s %-8s %-6s %-38s %s\n", "id", "family", "level", "needs", "check");
    for (const host::CheckRow& row : host::checkTable())
        std::printf("%-20s %-8s %-6d %-38s %s%s\n", row.id, row.family, row.lowestLevel, needsText(row.needs).c_str(),
                    row.title, row.kind == host::CheckKind::Timing ? " (timing: a warning unless --strict)" : "");
}

// A pattern that matches no check would run only the load and look green.
void checkPattern(const std::string& pattern) {
    // Returns at the first row whose id or family matches. ids ends up holding every id only when
    // none matches, for the error message.
    std::string ids;
    for (const host::CheckRow& row : host::checkTable()) {
        if (host::matchesPattern(pattern, row.id) || host::matchesPattern(pattern, row.family)) return;
        ids += std::string(ids.empty() ? "" : ", ") + row.id;
    }
    throw UsageError("--only \"" + pattern + "\" matches no check's id or family; the ids: " + ids +
                     " (suitehost validate --list shows them with their families)");
}

}  // namespace

int runValidate(const CommandLine& line) {
    host::ValidateOptions options;
    // A fresh random seed is the default. --seed replaces it, and the seed is printed below so the
    // run can be repeated.
    options.seed = std::random_device{}();
    host::IsolationOptions isolation;
    std::optional<double> timeout;
    std::string junit;
    bool list = false, inProcess = false, stream = false;
    // Zero positional arguments are accepted here so --list works alone; the count is checked once
    // --list has been handled.
    const auto libraries = line.parse(
        0, SIZE_MAX, "at least one LIBRARY",
        {{"--level", true, [&](const std::string& v) { options.level = int(wholeNumber("--level", v, 1, 10)); }},
         {"--seed", true,
          [&](const std::string& v) { options.seed = uint64_t(wholeNumber("--seed", v, 0, INT64_MAX)); }},
         {"--only", true, [&](const std::string& v) { options.only = v; }},
         {"--strict", false, [&](const std::string&) { options.strict = true; }},
         {"--timeout", true, [&](const std::string& v) { timeout = double(wholeNumber("--timeout", v, 1, 86400)); }},
         {"--in-process", false, [&](const std::string&) { inProcess = true; }},
         {"--stream", false, [&](const std::string&) { stream = true; }},
         {"--junit", true, [&](const std::string& v) { junit = v; }},
         {"--list", false, [&](const std::string&) { list = true; }}});
    if (list) {
        printTable();
        return exitOk;
    }
    if (libraries.empty()) throw UsageError("needs at least one LIBRARY");
    // A pattern that matches nothing is refused before any library is loaded.
    if (!options.only.empty()) checkPattern(options.only);
    options.allocations = processAllocations();
    // In the child every library goes through the Streamer and the exit status is always 0; the
    // parent judges the results it reads from the stream.
    if (stream) {  // a parent's child: in process, results as a stream
        Streamer streamer;
        for (const auto& path : libraries) host::validateLibrary(path, options, streamer);
        return exitOk;
    }
    // Without --timeout the limit depends on the level through host::defaultTimeoutSeconds.
    isolation.timeoutSeconds = timeout.value_or(host::defaultTimeoutSeconds(options.level));
    // The child gets the level and the seed drawn here, so its random values match the seed the
    // parent prints. --timeout, --junit and --in-process are not forwarded, because only the
    // parent uses them.
    isolation.childArguments = {"validate", "--stream", "--level", std::to_string(options.level), "--seed",
                                std::to_string(options.seed)};
    if (options.strict) isolation.childArguments.push_back("--strict");
    if (!options.only.empty()) isolation.childArguments.insert(isolation.childArguments.end(), {"--only", options.only});

    std::printf("seed %llu, level %d\n", static_cast<unsigned long long>(options.seed), options.level);
    std::fflush(stdout);
    Printer printer;
    for (const auto& path : libraries) {
        try {
            if (inProcess)
                host::validateLibrary(path, options, printer);
            else
                host::validateIsolated(path, options, isolation, printer);
        } catch (const std::exception& e) {
            // An exception from either path becomes one Failed result named after the library, and
            // the loop goes on with the next library.
            printer.finished({path + ": validation", host::ResultState::Failed, e.what(), {}});
        }
    }
    const Tally& tally = printer.tally;
    std::printf("%zu passed, %zu failed, %zu skipped, %zu warnings, %zu crashed or timed out\n", tally.passed,
                tally.failed, tally.skipped, tally.warnings, tally.crashed);
    std::fflush(stdout);
    // The report is written after the summary line, from the kept results and the same tally.
    if (!junit.empty()) writeJunit(junit, printer.results, tally);
    // Any failure, crash or timeout gives exit 1; warnings and skips alone do not.
    return tally.failed == 0 ? exitOk : exitFailed;
}

const Command validateCommand{
    "validate", "validate LIBRARY...    run libraries through a host's checks, each in a child process (--list)",
    validateHelp, runValidate};

}  // namespace suitehost
