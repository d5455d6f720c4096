// The validator in child processes, driven through the host library: each
// fault library (one deliberate fault each) is reported with its state and
// reason, alone and in one list with real deliverables, which all pass; and
// every library's report is complete whatever the one before it did.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "allocation_counter.h"
#include "host/validate_isolated.h"
#include "plugins.h"

namespace {

struct Collect final : host::ResultSink {
    std::vector<host::CheckResult> results;
    void finished(host::CheckResult result) override { results.push_back(std::move(result)); }

    const host::CheckResult* find(const std::string& name) const {
        const auto found = std::find_if(results.begin(), results.end(),
                                        [&](const host::CheckResult& r) { return r.name.find(name) == 0; });
        return found == results.end() ? nullptr : &*found;
    }
};

struct Fault {
    const char* kind;
    const char* check;  // the result's name after "fault_<kind> "
    host::ResultState state;
    const char* reason;
    bool mallocRoute = false;  // counted only where the C library's allocator is
    bool sanitized = false;    // seen only in a build with AddressSanitizer
};

using host::ResultState;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool addressSanitized = true;
#elif defined(__has_feature)
constexpr bool addressSanitized = __has_feature(address_sanitizer);
#else
constexpr bool addressSanitized = false;
#endif
constexpr const char* segv = "signal 11 (SIGSEGV";
// The watchdog's limit per check for the fault libraries: far above what any
// of their checks takes on a busy machine or in the sanitizer build.
constexpr double faultLimit = 10.0;
constexpr const char* allocated = "blocks allocated on the audio path";
constexpr const char* processing = " fault: dsp processing at 3 sample rates";
constexpr const char* allocation = " fault: dsp processBlock allocates nothing";

const Fault faults[] = {
    {"crash_load", ".so: loads", ResultState::Crashed, segv},
    {"crash_create", ": every described kind is created", ResultState::Crashed, segv},
    {"crash_activate", processing, ResultState::Crashed, segv},
    {"crash_process", processing, ResultState::Crashed, segv},
    {"crash_pin", " fault: gui values and notices on every pin", ResultState::Crashed, segv},
    {"crash_view", " fault: gui view opened, painted and closed", ResultState::Crashed, segv},
    {"hang_process", processing, ResultState::TimedOut, "no result after 10 s"},
    {"alloc_new", allocation, ResultState::Failed, allocated},
    {"alloc_new_array", allocation, ResultState::Failed, allocated},
    {"alloc_aligned_new", allocation, ResultState::Failed, allocated},
    {"alloc_nothrow_new", allocation, ResultState::Failed, allocated},
    {"alloc_malloc", allocation, ResultState::Failed, allocated, true},
    {"alloc_calloc", allocation, ResultState::Failed, allocated, true},
    {"alloc_realloc", allocation, ResultState::Failed, allocated, true},
    {"alloc_aligned_alloc", allocation, ResultState::Failed, allocated, true},
    {"alloc_posix_memalign", allocation, ResultState::Failed, allocated, true},
    {"leak_child_window", " fault: gui view opened, painted and closed", ResultState::Failed,
     "left behind once the view is closed (the host's window still open): 3 windows;"},
    {"leak_context", " fault: gui view opened, painted and closed", ResultState::Failed, "GL contexts"},
    {"read_past_buffer", processing, ResultState::Crashed, "the process exited with status 1", false, true},
    {"non_finite", processing, ResultState::Failed, "sends a value that is not a finite number to pin \"Float Out\""},
    {"undescribed_pin", processing, ResultState::Failed, "sends to pin 7, not a described output pin"},
};


const char* const realDeliverables[] = {"cvpitch", "levelmap", "fftfeed", "needlepair", "eqscape",
                                        "hostclock", "freqcvpanel", "freqcv"};

void expectFault(const Collect& collect, const Fault& fault) {
    SCOPED_TRACE(fault.kind);
    if (fault.mallocRoute && !host::AllocationCounter::countsMallocFamily()) return;  // not counted in this build
    if (fault.sanitized && !addressSanitized) return;  // a read past a buffer is seen by AddressSanitizer only
    const host::CheckResult* result = collect.find(std::string("fault_") + fault.kind + fault.check);
    ASSERT_NE(result, nullptr) << "no result \"" << fault.check << "\"";
    EXPECT_EQ(result->state, fault.state) << host::stateLabel(result->state) << ": " << result->reason;
    // AddressSanitizer reports a bad access itself and ends the process with status 1.
    const bool reportedBySanitizer = addressSanitized && fault.state == ResultState::Crashed;
    if (!reportedBySanitizer) {
        EXPECT_NE(result->reason.find(fault.reason), std::string::npos) << result->reason;
    }
}

host::ValidateOptions counted(int level, const host::AllocationCounter& counter) {
    return {level, 5, [&counter] { return counter.allocations(); }, false, {}};
}

TEST(Isolation, ReportsEachFaultAlone) {
    const host::AllocationCounter counter;
    for (const Fault& fault : faults) {
        Collect collect;
        host::validateIsolated(testing_support::testPlugin(std::string("fault_") + fault.kind), counted(1, counter),
                               {faultLimit, {}}, collect);
        expectFault(collect, fault);
    }
}

// Every fault library, each followed by a real deliverable: every fault is
// reported, and every deliverable after one passes every check it runs at
// level 10.
TEST(Isolation, ReportsFaultsAmongRealLibrariesThatPassAtLevel10) {
    const host::AllocationCounter counter;
    size_t next = 0;
    for (const Fault& fault : faults) {
        Collect faulty;
        host::validateIsolated(testing_support::testPlugin(std::string("fault_") + fault.kind), counted(1, counter),
                               {faultLimit, {}}, faulty);
        expectFault(faulty, fault);
        if (next == std::size(realDeliverables)) continue;
        const std::string name = realDeliverables[next++];
        SCOPED_TRACE(name);
        Collect real;
        host::validateIsolated(testing_support::deliverable(name), counted(10, counter),
                               {host::defaultTimeoutSeconds(10), {}}, real);
        ASSERT_GE(real.results.size(), 5u);
        EXPECT_EQ(real.results.front().name, name + ": loads");
        for (const host::CheckResult& result : real.results)
            EXPECT_TRUE(result.passed() || result.state == ResultState::Warning)
                << result.name << " " << host::stateLabel(result.state) << ": " << result.reason;
    }
    EXPECT_EQ(next, std::size(realDeliverables));
}

// The process a check runs in, found among the running processes: the one
// whose parent is `parent` (0 when none appears within `seconds`).
pid_t childOf(pid_t parent, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            std::ifstream stat(entry.path() / "stat");
            std::string line;
            if (!std::getline(stat, line)) continue;
            // pid (comm) state ppid ...: the name may hold spaces and parentheses.
            std::istringstream rest(line.substr(line.rfind(')') + 1));
            char state = 0;
            pid_t ppid = 0;
            if (rest >> state >> ppid && ppid == parent) return pid_t(std::stoi(entry.path().filename().string()));
        }
        std::this_thread::yield();
    }
    return 0;
}

// Whether `pid` (our child) ends within `seconds`.
bool endsWithin(pid_t pid, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return true;
        std::this_thread::yield();
    }
    return false;
}

// A validator ended from outside (a CI time limit, Ctrl-C) while a check of a
// hanging library runs: the check's process ends with it, never orphaned.
TEST(Isolation, ACheckEndsWithItsValidatorHoweverItEnds) {
    prctl(PR_SET_CHILD_SUBREAPER, 1);  // orphans come to this process, which can then wait for them
    for (const int signal : {SIGKILL, SIGTERM}) {
        SCOPED_TRACE(signal);
        const pid_t validator = fork();
        ASSERT_GE(validator, 0);
        if (validator == 0) {
            const host::AllocationCounter counter;
            Collect collect;
            host::validateIsolated(testing_support::testPlugin("fault_hang_process"), counted(1, counter), {600.0, {}},
                                   collect);
            _exit(0);
        }
        const pid_t check = childOf(validator, 30.0);
        kill(validator, signal);
        int status = 0;
        waitpid(validator, &status, 0);
        ASSERT_GT(check, 0) << "the validator started no check";
        const bool ended = endsWithin(check, 30.0);
        if (!ended) {
            kill(check, SIGKILL);
            waitpid(check, &status, 0);
        }
        EXPECT_TRUE(ended) << "the check's process outlived its validator";
    }
    prctl(PR_SET_CHILD_SUBREAPER, 0);
}

// The result stream between child and parent: fields with tabs, newlines and
// backslashes survive, lines split anywhere are joined, and the running check
// is known until its result.
TEST(Isolation, TheResultStreamCarriesAnyTextAcrossAnySplit) {
    Collect collect;
    host::ResultStreamReader reader(collect);
    const host::CheckResult sent{"lib: a\tcheck", ResultState::Warning, "line 1\nline 2 \\ end", "dsp-timing"};
    const std::string stream = host::encodeStarting(sent.name) + "noise a plug-in printed\n" + host::encodeFinished(sent);
    for (size_t i = 0; i < stream.size(); ++i) {
        reader.take(&stream[i], 1);
        if (stream.compare(0, i + 1, host::encodeStarting(sent.name)) == 0) {
            ASSERT_TRUE(reader.running());
            EXPECT_EQ(*reader.running(), sent.name);
        }
    }
    EXPECT_FALSE(reader.running());
    ASSERT_EQ(collect.results.size(), 1u);
    EXPECT_EQ(collect.results[0].name, sent.name);
    EXPECT_EQ(collect.results[0].state, sent.state);
    EXPECT_EQ(collect.results[0].reason, sent.reason);
    EXPECT_EQ(collect.results[0].id, sent.id);
}

}  // namespace
