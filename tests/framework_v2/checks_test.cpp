// Checked builds stop at a broken programming rule with the rule's condition
// and the source file stem; release builds go on with a safe answer.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <functional>

#include "probe2_host.h"
#include "se/check.h"

namespace {

using probe2::command;
using ::testing::HasSubstr;

// Each entry pairs an action that breaks one rule with the text a checked build must print and a
// check of what a release build does instead. The same table feeds both build tests below.
struct Check {
    const char* what;
    const char* message;                 // what a checked build prints before it stops
    std::function<void()> breakRule;     // runs in the death test's child
    std::function<void()> releaseAnswer; // the release build's behaviour, checked in the test
};

// Builds a probe with the given pins, opens it and runs one 20-sample block, so the clock stands
// at 20. That is why the stamps 19 and 21 below lie one sample before and one sample after the
// current clock.
std::unique_ptr<host::V2DspInstance> openProbe(std::vector<probe2::PinDeclaration> pins) {
    auto dsp = probe2::make(pins);
    dsp->open();
    dsp->runBlock(20);
    return dsp;
}

// Builds the table anew on each call, so every test gets its own lambdas and no state carries over
// between them.
std::vector<Check> checks() {
    return {
        {"getPin without a pin array", "SEModule_base: assertion failed: m_pins != 0",
         [] {
             // With no pins, hostclock is opened without a pin array, so its open reaches getPin
             // while m_pins is null. The child dies there, before any block runs.
             host::V2Options options;
             options.pinCount = 0;
             host::V2DspInstance::create(testing_support::openDeliverable("hostclock"), options)->open();
         },
         [] {
             host::V2Options options;
             options.pinCount = 0;
             // Unlike the dying child, this instance is kept, so it can run a block and be
             // inspected afterwards.
             auto dsp = host::V2DspInstance::create(testing_support::openDeliverable("hostclock"), options);
             dsp->open();
             dsp->runBlock(8);
             EXPECT_TRUE(dsp->statusChanges().empty());  // the inert pin reports nothing
         }},
        {"a status change stamped before the clock", "SEPin: assertion failed: sampleclock >= m_module->SampleClock()",
         [] { command(*openProbe({{DR_OUT, DT_INT, 0, 1}}), probe2::sendStatusAt, 0, 19, 1); },
         [] {
             // The clock is 20 here, so the status stamped 19 is late. The release build still
             // records it once and keeps its stamp of 19.
             auto dsp = openProbe({{DR_OUT, DT_INT, 0, 1}});
             command(*dsp, probe2::sendStatusAt, 0, 19, 1);
             ASSERT_EQ(dsp->statusChanges().size(), 1u);
             EXPECT_EQ(dsp->statusChanges()[0].clock, 19u);
         }},
        {"the audio value of a pin that is not audio", "SEPin: assertion failed: m_datatype == DT_FSAMPLE",
         [] { command(*openProbe({{DR_IN, DT_INT, 0, 1}}), probe2::audioValueNow, 0); },
         [] { EXPECT_EQ(command(*openProbe({{DR_IN, DT_INT, 0, 1}}), probe2::audioValueNow, 0).outFloat, 0.0f); }},
        {"an event added before the clock", "SEModule_base: assertion failed: p_time_stamp >= SampleClock()",
         [] { command(*openProbe({}), probe2::addEvent, 19, UET_SHORT_EVENT); },
         [] {
             // Stamp 19 against a clock of 20 is one sample late.
             auto dsp = openProbe({});
             command(*dsp, probe2::addEvent, 19, UET_SHORT_EVENT);
             dsp->runBlock(1);  // the host delivers a late event at once
             EXPECT_EQ(probe2::counters(*dsp).shortEvents, 1);
         }},
        {"an event that is not due now", "SEModule_base: assertion failed: e->time_stamp == SampleClock()",
         [] { openProbe({})->deliverNow({21, UET_SHORT_EVENT, 0, 0, nullptr, nullptr}); },
         [] {
             // Stamp 21 against a clock of 20 is one sample early, yet the release build still
             // passes it to onShortEvent exactly once.
             auto dsp = openProbe({});
             dsp->deliverNow({21, UET_SHORT_EVENT, 0, 0, nullptr, nullptr});
             EXPECT_EQ(probe2::counters(*dsp).shortEvents, 1);
         }},
        {"a patch-stored input that is neither private nor a GUI pin",
         "SEModule_base: assertion failed: (((SEPinProperties*)ptr)->flags & IO_PATCH_STORE) == 0 || "
         "(((SEPinProperties*)ptr)->flags & IO_PRIVATE) != 0 || ((SEPinProperties*)ptr)->direction == DR_OUT || "
         "( ( (SEPinProperties*)ptr)->flags & IO_UI_COMMUNICATION) != 0",
         [] { probe2::make({{DR_IN, DT_INT, IO_PATCH_STORE, 1}}); },
         [] { EXPECT_EQ(probe2::make({{DR_IN, DT_INT, IO_PATCH_STORE, 1}})->declaredPins().size(), 1u); }},
        {"a GUI request without a callback", "SEGUI_base: assertion failed: seaudioMaster",
         [] {
             // The GUI instance is made without a host callback, so the check fires during
             // creation itself. No request needs to be made.
             host::V2GuiOptions options;
             options.provideCallback = false;
             host::V2GuiInstance::create(probe2::library(), options);
         },
         [] {
             host::V2GuiOptions options;
             options.provideCallback = false;
             // The release build makes no opcode-22 request to the missing callback.
             auto gui = host::V2GuiInstance::create(probe2::library(), options);
             EXPECT_EQ(gui->opcode22Count(), 0);
         }},
    };
}

// A build tests the rules its own way: a checked build stops, a release build
// goes on (each compiles only its own test, so neither shows as skipped).
#ifndef NDEBUG
TEST(CheckedBuild, StopsWithTheConditionAndTheSourceFileStem) {
    // The threadsafe style starts each death-test child by re-running the test binary rather than
    // forking the current process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const auto& c : checks()) {
        SCOPED_TRACE(c.what);
        // HasSubstr accepts the message anywhere in the child's error output, so any text printed
        // around it does not matter.
        EXPECT_DEATH(c.breakRule(), HasSubstr(c.message));
    }
}
#endif

// These are the three ways a patch-stored pin may keep the rule: private, output, or UI
// communication. Each is declared without a stop, so all 3 appear.
TEST(CheckedBuild, PatchStoredPinsThatKeepTheRuleAreAccepted) {
    const std::vector<probe2::PinDeclaration> pins = {{DR_IN, DT_INT, IO_PATCH_STORE | IO_PRIVATE, 1},
                                                       {DR_OUT, DT_INT, IO_PATCH_STORE, 1},
                                                       {DR_IN, DT_INT, IO_PATCH_STORE | IO_UI_COMMUNICATION, 1}};
    EXPECT_EQ(probe2::make(pins)->declaredPins().size(), 3u);
}

#ifdef NDEBUG
// Each entry's release lambda runs in this process, not in a child, and makes its own
// expectations.
TEST(ReleaseBuild, GoesOnWithASafeAnswer) {
    for (const auto& c : checks()) {
        SCOPED_TRACE(c.what);
        c.releaseAnswer();
    }
}
#endif

}  // namespace
