// A patch split across two threads: values between its DSP and GUI sides go
// through fixed queues, and the DSP side never waits for the GUI side.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "host/dsp_instance.h"
#include "host/patch.h"
#include "host/spsc_queue.h"
#include "host/thread_crossing.h"
#include "allocation_counter.h"
#include "plugins.h"

namespace {

using testing_support::openDeliverable;

TEST(SpscQueue, KeepsOrderAcrossTheWrapAndRefusesWhenFull) {
    host::SpscQueue<int> queue(3);
    int next = 0, expected = 0;
    for (int round = 0; round < 4; ++round) {  // the slots are reused past the end
        while (queue.push([&](int& slot) { slot = next; })) ++next;
        EXPECT_EQ(next - expected, 3) << "holds exactly its capacity";
        ASSERT_TRUE(queue.pop([&](int& value) { EXPECT_EQ(value, expected); }));
        ++expected;
        ASSERT_TRUE(queue.pop([&](int& value) { EXPECT_EQ(value, expected); }));
        ++expected;
    }
    while (queue.pop([&](int& value) { EXPECT_EQ(value, expected++); })) {
    }
    EXPECT_EQ(expected, next);
}

// levelmap's level (GUI pin 1) drives cvpitch's volts; cvpitch's frequency
// comes back as levelmap's range (GUI pin 0).
class SplitPatch : public ::testing::Test {
protected:
    std::unique_ptr<host::DspInstance> dsp = host::DspInstance::create(openDeliverable("cvpitch"), "cvpitch");
    std::unique_ptr<host::GuiInstance> gui = host::GuiInstance::create(openDeliverable("levelmap"), "levelmap");
    host::ThreadCrossing crossing{4, host::TakenWrites::EchoedToGui};
    host::Patch patch;

    void SetUp() override {
        patch.addDsp(*dsp);
        patch.connect(*gui, 1, *dsp, 0);
        patch.connect(*dsp, 1, *gui, 0);
        patch.setCrossing(&crossing);
    }
    // One block of the DSP side on a thread of its own.
    void runDspBlock() {
        std::thread audio([&] {
            crossing.takeGuiWrites(patch);
            patch.runBlock(64);
        });
        audio.join();
    }
};

TEST_F(SplitPatch, CarriesValuesBothWaysOnlyThroughTheQueues) {
    patch.deliver(*gui, 2, host::bytesOf(true));
    patch.deliver(*gui, 0, host::bytesOf(12.0f));
    runDspBlock();  // the first block: the level pin has not been written yet
    std::vector<std::pair<int64_t, float>> taken;
    const auto serve = [&] {
        crossing.serveGui(patch, [&](const host::ThreadCrossing::Value& v) {
            taken.emplace_back(v.sample, host::floatOf(v.data()));
        });
    };
    serve();
    patch.deliver(*gui, 3, host::bytesOf(0.75f));  // level 6 dB, sent to the DSP side as 6 V
    EXPECT_TRUE(dsp->sentValues().empty()) << "nothing crosses until the DSP side takes it";
    runDspBlock();
    ASSERT_EQ(dsp->sentValues().size(), 1u);
    EXPECT_EQ(dsp->sentValues()[0].block, 1);
    EXPECT_EQ(dsp->sentValues()[0].time, 0);
    EXPECT_EQ(host::floatOf(gui->pinValue(0)), 12.0f) << "the frequency waits for the GUI side's turn";
    serve();
    EXPECT_EQ(host::floatOf(gui->pinValue(0)), 880.0f);
    EXPECT_EQ(taken, (std::vector<std::pair<int64_t, float>>{{64, 6.0f}})) << "taken at the second block's start";
    EXPECT_EQ(crossing.audioDrops(), 0u);
}

TEST_F(SplitPatch, TheDspSideAllocatesNothingOnceUnderWay) {
    patch.deliver(*gui, 2, host::bytesOf(true));
    patch.deliver(*gui, 0, host::bytesOf(12.0f));
    const auto dspBlock = [&] {  // what the audio thread does each block
        crossing.takeGuiWrites(patch);
        patch.runBlock(64);
        dsp->clearRecords();
    };
    const auto ignore = [](const host::ThreadCrossing::Value&) {};
    for (int i = 1; i <= 12; ++i) {
        patch.deliver(*gui, 3, host::bytesOf(float(i) / 16));  // a new level each block: values both ways
        testing_support::AllocationCounter counter;
        dspBlock();
        if (i > 2) {
            EXPECT_EQ(counter.allocations(), 0) << "block " << i;
        }
        crossing.serveGui(patch, ignore);
    }
    EXPECT_EQ(dsp->sentValues().size(), 0u) << "the records were forgotten";
    EXPECT_NE(host::floatOf(gui->pinValue(0)), 12.0f) << "frequencies came back";
}

TEST_F(SplitPatch, DropsAndCountsWhatTheGuiSideHasNotMadeRoomFor) {
    const host::Bytes tooLarge(host::ThreadCrossing::maxValueBytes + 1, 0);
    crossing.toGui(*gui, 0, tooLarge);
    EXPECT_EQ(crossing.audioDrops(), 1u);
    for (int i = 0; i < 6; ++i) crossing.toGui(*gui, 0, host::bytesOf(float(i)));  // room for 4
    EXPECT_EQ(crossing.audioDrops(), 3u);
    crossing.serveGui(patch, [](const host::ThreadCrossing::Value&) {});
    EXPECT_EQ(host::floatOf(gui->pinValue(0)), 3.0f) << "the four that fitted, in order";
}

TEST_F(SplitPatch, HoldsBackGuiWritesUntilThereIsRoomAndKeepsTheirOrder) {
    patch.deliver(*gui, 2, host::bytesOf(true));
    patch.deliver(*gui, 0, host::bytesOf(12.0f));
    for (int i = 1; i <= 6; ++i) patch.deliver(*gui, 3, host::bytesOf(float(i) / 8));  // six levels
    EXPECT_GT(crossing.guiHeldBack(), 0u);
    std::vector<float> taken;
    const auto record = [&](const host::ThreadCrossing::Value& v) { taken.push_back(host::floatOf(v.data())); };
    for (int turn = 0; turn < 3; ++turn) {
        runDspBlock();
        crossing.serveGui(patch, record);
    }
    std::vector<float> levels;
    for (const auto& sent : gui->sentValues())
        if (sent.pinIndex == 1) levels.push_back(host::floatOf(sent.bytes));
    EXPECT_EQ(taken, levels) << "every level the GUI wrote reached the DSP side, in order";
    EXPECT_EQ(crossing.audioDrops(), 0u);
}

// Values of up to 16 bytes take small slots and blobs large ones; they come
// out in the order they went in, and a value larger than any slot is refused.
TEST_F(SplitPatch, SmallValuesAndBlobsCrossInTheOrderTheyWereSent) {
    host::ThreadCrossing::Lanes lanes(32);  // room for 4 blobs
    const std::vector<size_t> sizes = {4, 100, 4, 17, 16, 2060, 0};
    for (size_t size : sizes) EXPECT_TRUE(lanes.push(*gui, 0, host::Bytes(size, uint8_t(size)), 0)) << size;
    EXPECT_FALSE(lanes.push(*gui, 0, host::Bytes(host::ThreadCrossing::maxValueBytes + 1, 0), 0));
    std::vector<size_t> out;
    while (lanes.pop([&](const host::ThreadCrossing::Value& v) {
        out.push_back(v.bytes.size());
        EXPECT_TRUE(std::all_of(v.bytes.begin(), v.bytes.end(), [&](uint8_t b) { return b == uint8_t(v.bytes.size()); }));
    })) {
    }
    EXPECT_EQ(out, sizes);
}

// Without a replay to record, the GUI writes the DSP side took are not handed
// back to the GUI thread.
TEST_F(SplitPatch, TakenWritesComeBackOnlyWhenEchoed) {
    host::ThreadCrossing forgetting{4};
    patch.setCrossing(&forgetting);
    const auto block = [&] {
        std::thread audio([&] {
            forgetting.takeGuiWrites(patch);
            patch.runBlock(64);
        });
        audio.join();
    };
    patch.deliver(*gui, 2, host::bytesOf(true));  // the position drives the level, which crosses
    patch.deliver(*gui, 0, host::bytesOf(12.0f));
    block();
    patch.deliver(*gui, 3, host::bytesOf(0.75f));
    block();
    int echoed = 0;
    forgetting.serveGui(patch, [&](const host::ThreadCrossing::Value&) { ++echoed; });
    EXPECT_EQ(echoed, 0);
    EXPECT_FALSE(dsp->sentValues().empty()) << "the write reached the DSP side all the same";
    EXPECT_EQ(forgetting.audioDrops(), 0u);
}

}  // namespace
