// Checks of a version-3 DSP half: processing at many sample rates and block
// sizes with the start event and values at random times, hostile values on
// every input pin (and on pins it does not have), what it sends (described output pins only, stamped inside
// the block, finite for finite inputs), that processBlock allocates nothing and
// that it keeps well inside the block's real duration.
#include <algorithm>
#include <cmath>

#include "host/dsp_instance.h"
#include "validate_checks.h"

namespace host::validate {
namespace {

// checkDsp uses the first 2 + level of these rates, at most all 8, so lower levels try only the
// rates at the front.
constexpr float sampleRates[] = {44100.0f, 48000.0f, 22050.0f, 96000.0f, 192000.0f, 11025.0f, 8000.0f, 37123.0f};
// The sizes include 0 and 1, odd sizes, and sizes just under and at largestBlock. go picks among
// each block's next three entries, so the order varies from run to run.
constexpr int32_t blockSizes[] = {1, 0, 4096, 7, 64, 333, 1, 4095, 128, 0};
// The largest block the instance is created for. No entry of blockSizes exceeds it.
constexpr int32_t largestBlock = 4096;
// The block timed against its real duration: 128 samples at 48 kHz, 2.7 ms.
constexpr int32_t timedBlock = 128;
constexpr float timedRate = 48000.0f;

struct Run {
    bool hostile = false;       // values of every kind, not only well-formed finite ones
    // The number of blocks asked for. checkDsp adds it to its total even when a fault stops the
    // loop early.
    int blocks = 0;
    std::string fault;          // the first fault seen
    // Blocks during which the process's allocation count changed.
    int64_t allocatingBlocks = 0;
};

class DspRun {
public:
    DspRun(Checks& checks, const std::shared_ptr<Library>& library, const PluginDescription& plugin, float rate)
        : checks_(checks), pins_(*plugin.dsp),
          instance_(DspInstance::create(library, plugin.id, DspOptions{rate, largestBlock, true})) {}

    // Runs `run.blocks` blocks of the sizes in turn, values at random times.
    void go(Run& run, std::mt19937_64& random) {
        // A failed activate becomes the run's fault, and no block runs.
        if (instance_->activate() != mp::MP_OK) return note(run, "activate fails");
        for (int block = 0; block < run.blocks && run.fault.empty(); ++block) {
            // Index (block + 0..2) mod 10: block 3 with a draw of 2 takes index 5, a block of 333
            // samples.
            const int32_t size = blockSizes[(block + random() % 3) % std::size(blockSizes)];
            fillInputs(random, size);
            buildEvents(run, random, size, block == 0);
            // The count is read just around runBlock, so the validator's own buffer filling and
            // event building are never counted.
            const int64_t before = checks_.allocations();
            instance_->runBlock(size, events_);
            if (checks_.allocations() != before) ++run.allocatingBlocks;
            inspect(run, size);
            // Clearing after each inspection leaves the next block's inspection only that block's
            // sends.
            instance_->clearRecords();
        }
    }

    // Processing time: a first block with the start event and every audio
    // input streaming, then the timed blocks, each with a value on an input
    // pin inside it so no module sleeps through them.
    std::string time(int blocks, std::mt19937_64& random) {
        if (instance_->activate() != mp::MP_OK) return "activate fails";
        // An untimed first block delivers the start event and turns on every audio input's stream,
        // so start-up work is kept out of the timing.
        events_.clear();
        events_.start(0);
        for (const PinDescription& pin : pins_.pins)
            if (pin.type == PinType::Audio && pin.direction == PinDirection::In) events_.streaming(0, pin.index, true);
        fillInputs(random, timedBlock);
        instance_->runBlock(timedBlock, events_);
        std::vector<const PinDescription*> valuePins;
        for (const PinDescription& pin : pins_.pins)
            if (pin.type != PinType::Audio && pin.direction == PinDirection::In) valuePins.push_back(&pin);
        return processingTime(
            [&] {
                events_.clear();
                if (!valuePins.empty()) {
                    const PinDescription& pin = *valuePins[random() % valuePins.size()];
                    // The time is drawn from 1 to 127, never 0, so the value always lands inside
                    // the block.
                    events_.value(int32_t(1 + random() % (timedBlock - 1)), pin.index,
                                  randomValue(pin.type, false, random));
                }
                instance_->runBlock(timedBlock, events_);
                instance_->clearRecords();
            },
            timedBlock, timedRate, blocks);
    }

private:
    static void note(Run& run, std::string fault) {
        // Only the first fault is kept, and go stops at it.
        if (run.fault.empty()) run.fault = std::move(fault);
    }

    void fillInputs(std::mt19937_64& random, int32_t size) {
        std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
        for (const PinDescription& pin : pins_.pins)
            if (pin.type == PinType::Audio && pin.direction == PinDirection::In) {
                auto buffer = instance_->audioBuffer(pin.index);
                for (int32_t i = 0; i < size; ++i) buffer[size_t(i)] = sample(random);
            }
    }

    void buildEvents(Run& run, std::mt19937_64& random, int32_t size, bool first) {
        events_.clear();
        if (first) events_.start(0);
        // A block of size 0 gets no timed events, and this also avoids a modulo by zero below.
        const int count = size == 0 ? 0 : int(random() % 4);
        std::vector<int32_t> times;
        for (int i = 0; i < count; ++i) times.push_back(int32_t(random() % uint32_t(size)));
        // Sorting keeps the events' times from decreasing within the block.
        std::sort(times.begin(), times.end());
        for (int32_t time : times) {
            if (run.hostile && random() % 8 == 0) {  // a pin the module does not have
                // Indices from beyondPins up to 3 past it, which are never described pins.
                events_.value(time, beyondPins() + int32_t(random() % 4), randomValue(PinType::Blob, true, random));
                continue;
            }
            const PinDescription* pin = randomInput(random);
            // A module with no input pins gets no further events in this block.
            if (pin == nullptr) break;
            if (pin->type == PinType::Audio)
                events_.streaming(time, pin->index, random() % 2 == 0);
            else
                events_.value(time, pin->index, randomValue(pin->type, run.hostile, random));
        }
    }

    int32_t beyondPins() const {
        int32_t beyond = 0;
        // One past the highest pin index, or 0 when there are no pins.
        for (const PinDescription& pin : pins_.pins) beyond = std::max(beyond, pin.index + 1);
        return beyond;
    }

    const PinDescription* randomInput(std::mt19937_64& random) const {
        std::vector<const PinDescription*> inputs;
        for (const PinDescription& pin : pins_.pins)
            if (pin.direction == PinDirection::In) inputs.push_back(&pin);
        return inputs.empty() ? nullptr : inputs[random() % inputs.size()];
    }

    void inspect(Run& run, int32_t size) {
        for (const SentPinValue& sent : instance_->sentValues()) {
            const PinDescription* pin = pins_.findPin(sent.pinIndex);
            if (pin == nullptr || pin->direction == PinDirection::In || pin->type == PinType::Audio)
                return note(run, "sends to pin " + std::to_string(sent.pinIndex) + ", not a described output pin");
            // A block of size 0 accepts only sample 0.
            if (sent.time < 0 || sent.time >= std::max(size, 1))
                return note(run, "sends at sample " + std::to_string(sent.time) + " of a block of " +
                                     std::to_string(size));
            // Finite outputs are required only for well-formed inputs. In a hostile run, NaN in
            // may give NaN out.
            if (!run.hostile && !finiteValue(pin->type, sent.bytes.data(), sent.bytes.size()))
                return note(run, "sends a value that is not a finite number to pin \"" + pin->name + "\"");
        }
        if (run.hostile) return;
        for (const PinDescription& pin : pins_.pins)
            if (pin.type == PinType::Audio && pin.direction == PinDirection::Out) {
                // Only the samples processed in this block are judged.
                auto buffer = instance_->audioBuffer(pin.index).first(size_t(size));
                if (!std::all_of(buffer.begin(), buffer.end(), [](float x) { return std::isfinite(x); }))
                    return note(run, "audio output \"" + pin.name + "\" is not finite");
            }
    }

    Checks& checks_;
    const KindDescription& pins_;
    std::unique_ptr<DspInstance> instance_;
    EventList events_;
};

}  // namespace

void checkDsp(Checks& checks, const std::shared_ptr<Library>& library, const PluginDescription& plugin) {
    // Level 1 gives 3 rates, and level 6 or more gives all 8.
    const size_t rates = std::min(std::size(sampleRates), size_t(2 + checks.level()));
    const int blocks = 20 * checks.level();
    Run total;
    int64_t blocksRun = 0;
    // total and blocksRun gather results from dsp-rates and dsp-hostile, so the allocation check
    // covers both. A rate that faults ends the check, and its blocks are not added.
    checks.run("dsp-rates", [&](std::mt19937_64& random) {
        for (size_t i = 0; i < rates; ++i) {
            Run run{false, blocks, {}, 0};
            DspRun(checks, library, plugin, sampleRates[i]).go(run, random);
            if (!run.fault.empty()) return "at " + std::to_string(int(sampleRates[i])) + " Hz: " + run.fault;
            total.allocatingBlocks += run.allocatingBlocks;
            blocksRun += run.blocks;
        }
        return std::string();
    }, int(rates));
    checks.run("dsp-hostile", [&](std::mt19937_64& random) {
        Run run{true, 40 * checks.level(), {}, 0};
        DspRun(checks, library, plugin, 44100.0f).go(run, random);
        total.allocatingBlocks += run.allocatingBlocks;
        blocksRun += run.blocks;
        return run.fault;
    });
    // The allocation check runs after both processing checks so that it sees their counts. If
    // neither ran, blocksRun is 0 and the check is skipped.
    checks.runAllocationCheck("dsp-allocation", blocksRun, total.allocatingBlocks);
    checks.run("dsp-timing", [&](std::mt19937_64& random) {
        // Level 1 times 11 blocks, and each level adds 2. An odd count makes the median a single
        // block.
        return DspRun(checks, library, plugin, timedRate).time(9 + 2 * checks.level(), random);
    });
}

}  // namespace host::validate
