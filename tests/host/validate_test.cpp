// The validator, driven through the host library: the faults of the broken
// test libraries are found with their reasons, the allocation check is
// skipped without a count, and a seed replays a run.
#include <gtest/gtest.h>

#include <algorithm>

#include "allocation_counter.h"
#include "host/validate.h"
#include "plugins.h"

namespace {

// Searches by the full check name and returns the first match, or nullptr; the pointer points into
// the vector, so it stays usable only while that vector is not changed.
const host::CheckResult* find(const std::vector<host::CheckResult>& results, const std::string& name) {
    const auto found =
        std::find_if(results.begin(), results.end(), [&](const host::CheckResult& r) { return r.name == name; });
    return found == results.end() ? nullptr : &*found;
}

// The results of both libraries are merged into one vector so that every fault below is looked up
// in a single list.
TEST(Validate, FindsEachDeliberateFaultWithItsReason) {
    const testing_support::AllocationCounter counter;
    // The fields, as every test here passes them, are level, seed, a way to read the process's
    // allocation count, strictness and the only-filter; leaving the count empty makes the
    // allocation check skip.
    host::ValidateOptions options{1, 7, [&counter] { return counter.allocations(); }, false, {}};
    auto results = host::validateLibrary(testing_support::testPlugin("broken"), options);
    const auto results2 = host::validateLibrary(testing_support::testPlugin("broken2"), options);
    results.insert(results.end(), results2.begin(), results2.end());
    // Each row pairs a check's full name with a piece of its reason, and two rows share one check,
    // so that check's single reason must hold both pieces.
    const struct {
        const char* check;
        const char* reason;
    } faults[] = {
        {"broken allocates: dsp processBlock allocates nothing", "blocks allocated on the audio path"},
        {"broken strays: dsp hostile values on every input pin", "sends to pin 7, not a described output pin"},
        {"broken leaks: gui view opened, painted and closed",
         "left behind once the view is closed (the host's window still open): 3 windows, 3 GL contexts, 3 timers"},
        {"broken: every described kind is created", "\"ghost\" DSP is described but createModule returns -2"},
        {"broken2: v2 every host opcode to the processing object", "opcode 9 answers 1 (a host relies on 0)"},
        {"broken2: v2 gui reads and writes through the callback", "its writes re-enter without end: "},
        {"broken2: v2 gui reads and writes through the callback", "notices nested deeper than 16 were left out"},
    };
    for (const auto& fault : faults) {
        const host::CheckResult* result = find(results, fault.check);
        ASSERT_NE(result, nullptr) << fault.check;
        EXPECT_EQ(result->state, host::ResultState::Failed) << fault.check;
        // The reason is matched as a substring, so a row can give only the fixed start of a
        // message whose details vary, such as "its writes re-enter without end: ".
        EXPECT_NE(result->reason.find(fault.reason), std::string::npos) << result->reason;
    }
    // Checks the broken libraries are expected to pass, showing that each fault fails its own
    // check and not the ones around it.
    for (const char* sound : {"broken: loads", "broken: describeSdk into short buffers",
                              "broken: other ids and kinds are refused", "broken allocates: dsp processing at 3 sample rates",
                              "broken allocates: dsp processBlock keeps inside the block's duration",
                              "broken2: v2 every host opcode to the gui object"}) {
        const host::CheckResult* result = find(results, sound);
        ASSERT_NE(result, nullptr) << sound;
        EXPECT_TRUE(result->passed()) << sound << ": " << result->reason;
    }
}

// A timing check over its limit is a warning (a busy machine may cause it),
// and a failure when the run is strict.
TEST(Validate, ATimingCheckWarnsUnlessStrict) {
    // The same run is made twice, changing only strictness; the reason's start states the budget,
    // which for 128 samples at 48000 Hz is about 2.67 ms per block.
    for (const bool strict : {false, true}) {
        SCOPED_TRACE(strict ? "strict" : "not strict");
        host::ValidateOptions options{1, 7, {}, strict, "dsp-timing"};
        const auto results = host::validateLibrary(testing_support::testPlugin("broken"), options);
        const host::CheckResult* result = find(results, "broken burns: dsp processBlock keeps inside the block's duration");
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->state, strict ? host::ResultState::Failed : host::ResultState::Warning);
        EXPECT_NE(result->reason.find("a block of 128 samples at 48000 Hz takes "), std::string::npos) << result->reason;
    }
}

// --only runs the checks whose id or family matches; levels gate the rest.
TEST(Validate, OnlyAndLevelsSelectRowsOfTheTable) {
    // Runs the probe library at the given level and filter with seed 3, and keeps each result's id
    // in the order it ran.
    const auto ids = [](int level, const std::string& only) {
        std::vector<std::string> out;
        for (const auto& r : host::validateLibrary(testing_support::testPlugin("probe"), {level, 3, {}, false, only}))
            out.push_back(r.id);
        return out;
    };
    const auto rates = ids(1, "dsp-rates");
    // "loads" comes first even under a filter, and every row after it has the filtered id.
    ASSERT_GE(rates.size(), 2u);
    EXPECT_EQ(rates.front(), "loads");
    EXPECT_TRUE(std::all_of(rates.begin() + 1, rates.end(), [](const std::string& id) { return id == "dsp-rates"; }));
    const auto factory = ids(1, "factory");
    // "reference-counts" is in the factory family but needs level 2: it is absent at level 1 and
    // appears exactly once at level 2.
    EXPECT_EQ(std::count(factory.begin(), factory.end(), "reference-counts"), 0) << "a level-2 check at level 1";
    const auto deeper = ids(2, "factory");
    EXPECT_EQ(std::count(deeper.begin(), deeper.end(), "reference-counts"), 1);
    // Every id in the table matches itself and "*"; "?" stands for a single character, so "gui-?"
    // does not match the four letters of "view".
    for (const host::CheckRow& row : host::checkTable()) {
        EXPECT_TRUE(host::matchesPattern(row.id, row.id));
        EXPECT_TRUE(host::matchesPattern("*", row.id));
    }
    EXPECT_TRUE(host::matchesPattern("gui-*", "gui-view"));
    EXPECT_FALSE(host::matchesPattern("gui-?", "gui-view"));
}

// The options carry no allocation count, so the check is reported as skipped with this exact
// reason rather than passed or failed.
TEST(Validate, SkipsTheAllocationCheckWithoutACount) {
    const auto results = host::validateLibrary(testing_support::testPlugin("broken"), {1, 7, {}, false, {}});
    const host::CheckResult* result = find(results, "broken allocates: dsp processBlock allocates nothing");
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->state, host::ResultState::Skipped);
    EXPECT_EQ(result->reason, "the process's allocations are not counted");
}

// Each result becomes one line of name, verdict and reason, so two runs with the same level and
// seed must give identical lists.
TEST(Validate, ASeedReplaysTheRunAndALevelDeepensIt) {
    const auto run = [](int level, uint64_t seed) {
        std::vector<std::string> lines;
        for (const auto& r : host::validateLibrary(testing_support::testPlugin("probe"), {level, seed, {}, false, {}}))
            lines.push_back(r.name + (r.passed() ? " passed " : " failed ") + r.reason);
        return lines;
    };
    EXPECT_EQ(run(2, 11), run(2, 11));
    // At level 4 the rate check covers 6 sample rates, where the level-1 run of the broken library
    // names 3; the empty reason follows "passed ".
    const auto deeper = run(4, 11);
    EXPECT_NE(std::find(deeper.begin(), deeper.end(), "probe probe: dsp processing at 6 sample rates passed "),
              deeper.end());
}

// A library that does not load, or whose entry point gives something that is
// not its factory, fails with the reason and is not used any further.
TEST(Validate, ALibraryWithoutItsFactoryFailsWithoutBeingUsed) {
    // In each case the failing check is the last result, so validation stops there; the first
    // three fail while loading and are named after the file.
    const struct {
        const char* library;
        const char* check;
        const char* reason;
    } cases[] = {
        {"noentry", "noentry.so: loads", "not a plug-in library"},
        {"nofactory", "nofactory.so: loads", "MP_GetFactory answers success but gives no object"},
        {"otherfactory", "otherfactory.so: loads", "the IMpFactory of the object MP_GetFactory gives is another object"},
        {"notfactory", "notfactory: factory answers its interfaces",
         "the object MP_GetFactory gives is not the library's factory: its addRef returns"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.library);
        // Default options; the only thing that differs from case to case is the library.
        const auto results = host::validateLibrary(testing_support::testPlugin(c.library), {});
        ASSERT_FALSE(results.empty());
        const host::CheckResult& last = results.back();
        EXPECT_EQ(last.name, c.check);
        EXPECT_EQ(last.state, host::ResultState::Failed);
        EXPECT_NE(last.reason.find(c.reason), std::string::npos) << last.reason;
    }
}

}  // namespace
