// A host that does what real hosts sometimes do, over both plug-ins: messages
// whose sizes lie, a parent window destroyed before the UI's cleanup,
// activation again after a run, settings at their limits. Each row runs in a
// child process, so that a crash, a hang or an exit is that row's result (a
// plug-in that crashes takes a whole session with it) and the next row goes
// on.
#include <gtest/gtest.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "host/allocation_counter.h"
#include "host/values.h"
#include "lilv_host.h"
#include "lv2bridge/bundle_layout.h"
#include "lv2bridge/messages.h"
#include "lv2bridge/port_table.h"
#include "ui_test_host.h"

namespace {

namespace fs = std::filesystem;

constexpr char meridianUri[] = "https://quenby.example.org/suite/lv2/meridian-eq";
constexpr char meterUri[] = "https://quenby.example.org/suite/lv2/dual-meter";

// What a row's child reports: empty when the row passed, else what went wrong.
using Row = std::function<std::string()>;

// Runs `row` in a child process; the result names a crash (the signal), an
// exit with another status, a hang beyond `seconds`, or the row's own failure.
// SUITE_HOSTILE_IN_PROCESS=1 runs it in this process instead (under a debugger).
std::string inChild(const Row& row, double seconds = 120.0) {
    if (std::getenv("SUITE_HOSTILE_IN_PROCESS") != nullptr) return row();
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return "cannot make a pipe";
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        std::string failure;
        try {
            failure = row();
        } catch (const std::exception& e) {
            failure = std::string("threw: ") + e.what();
        }
        if (!failure.empty() && write(pipeEnds[1], failure.data(), failure.size()) < 0) _exit(3);
        std::fflush(nullptr);
        _exit(failure.empty() ? 0 : 1);
    }
    close(pipeEnds[1]);
    std::string said;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    bool hung = true;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd readable{pipeEnds[0], POLLIN, 0};
        if (poll(&readable, 1, int(left.count())) <= 0) continue;
        char buffer[1024];
        const ssize_t n = read(pipeEnds[0], buffer, sizeof buffer);
        if (n <= 0) {
            hung = false;
            break;
        }
        said.append(buffer, size_t(n));
    }
    close(pipeEnds[0]);
    if (hung) kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    if (hung) return "hung for " + std::to_string(int(seconds)) + " s";
    if (WIFSIGNALED(status)) return "crashed: signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0 && said.empty())
        return "ended the process with status " + std::to_string(WEXITSTATUS(status));
    return said;
}

const lv2test::Lv2World& world() {
    static const lv2test::Lv2World w;
    return w;
}

void fillNoise(lv2test::Instance& instance, uint32_t frames, unsigned seed, float scale) {
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> uniform(-scale, scale);
    for (size_t channel = 0; channel < 2; ++channel)
        for (uint32_t i = 0; i < frames; ++i) instance.in(channel)[i] = uniform(generator);
}

// The first output sample that is not finite, as a failure; empty when all are.
std::string finiteOutput(const lv2test::Instance& instance, uint32_t frames, const std::string& when) {
    for (size_t channel = 0; channel < 2; ++channel)
        for (uint32_t i = 0; i < frames; ++i)
            if (!std::isfinite(instance.out(channel)[i]))
                return when + ": output " + std::to_string(channel) + " sample " + std::to_string(i) + " is " +
                       std::to_string(instance.out(channel)[i]);
    return {};
}

// A control sequence written by hand into the "control" port's buffer.
class RawSequence {
public:
    RawSequence(lv2test::Instance& instance) : instance_(instance), bytes_(instance.controlBuffer()) {
        std::fill(bytes_.begin(), bytes_.end(), 0);
        lv2_atom_forge_init(&forge_, instance.urids().map());
        lv2_atom_forge_set_buffer(&forge_, bytes_.data(), bytes_.size());
        lv2_atom_forge_sequence_head(&forge_, &frame_, 0);
    }
    LV2_Atom_Forge& forge() { return forge_; }
    const lv2bridge::Urids& urids() const { return instance_.bridgeUrids(); }
    // The forge's sequence closed; its bytes, for corrupting.
    std::span<uint8_t> finish() {
        lv2_atom_forge_pop(&forge_, &frame_);
        return bytes_;
    }
    auto* sequence() { return reinterpret_cast<LV2_Atom_Sequence*>(bytes_.data()); }

private:
    lv2test::Instance& instance_;
    std::span<uint8_t> bytes_;
    LV2_Atom_Forge forge_{};
    LV2_Atom_Forge_Frame frame_{};
};

// A buffer of `bytes` bytes that ends where an unreadable page begins: a
// read past its end is a crash, not a read of whatever lies there.
class GuardedBuffer {
public:
    explicit GuardedBuffer(size_t bytes) : bytes_(bytes) {
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        mapped_ = (bytes + page - 1) / page * page + page;
        base_ = static_cast<uint8_t*>(mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        mprotect(base_ + mapped_ - page, page, PROT_NONE);
    }
    ~GuardedBuffer() { munmap(base_, mapped_); }
    GuardedBuffer(const GuardedBuffer&) = delete;
    GuardedBuffer& operator=(const GuardedBuffer&) = delete;
    // The first of the last `bytes` bytes before the guard page.
    uint8_t* last(size_t bytes) const { return base_ + (mapped_ - size_t(sysconf(_SC_PAGESIZE))) - bytes; }
    uint8_t* whole() const { return last(bytes_); }

private:
    size_t bytes_, mapped_;
    uint8_t* base_;
};

enum class Placed { AtTheEnd, AtTheStart };

// Runs Meridian EQ over noise after `write` filled its control sequence, then
// once more with nothing sent: the output stays finite, the instance runs on.
// The sequence goes to the "control" port in a buffer of the host's sequence
// size ending at an unreadable page, placed so that it ends at that page (a
// read past the sequence is a crash) or starts the buffer (one that claims
// more than the buffer holds).
std::string afterMessages(const std::function<void(RawSequence&, int round)>& write, int rounds,
                          Placed placed = Placed::AtTheEnd) {
    auto instance = lv2test::Instance::make(world(), meridianUri, 48000.0, 512);
    if (!instance) return "no instance";
    const uint32_t controlPort = instance->portIndex("control");
    const GuardedBuffer guarded(lv2test::Instance::atomBytes);
    for (int round = 0; round < rounds; ++round) {
        fillNoise(*instance, 512, unsigned(round), 0.5f);
        RawSequence sequence(*instance);
        write(sequence, round);
        const std::span<uint8_t> written = instance->controlBuffer();
        const size_t used = std::min<size_t>(lv2_atom_pad_size(uint32_t(std::min<size_t>(sequence.sequence()->atom.size, written.size() - 8) + 8)),
                                             written.size());
        uint8_t* at = placed == Placed::AtTheEnd ? guarded.last(used) : guarded.whole();
        std::memcpy(at, written.data(), used);
        lilv_instance_connect_port(instance->lilv(), controlPort, at);
        instance->run(512);
        if (auto bad = finiteOutput(*instance, 512, "round " + std::to_string(round)); !bad.empty()) return bad;
    }
    lilv_instance_connect_port(instance->lilv(), controlPort, instance->controlBuffer().data());
    instance->run(512);
    return finiteOutput(*instance, 512, "after the messages");
}

// A well-formed PinValue for the editor's dbRange pin, at the forge's place.
void pinValue(RawSequence& s, float value) {
    lv2_atom_forge_frame_time(&s.forge(), 0);
    lv2bridge::forgePinValue(s.forge(), s.urids(), "editor", 122, host::bytesOf(value));
}

// Allocations and locks counted from the very first run after each of 20 activations,
// with every control moving between them (a preset) and values and
// messages arriving in the runs.
std::string firstRunsAllocateNothing(const char* uri) {
    auto instance = lv2test::Instance::make(world(), uri, 48000.0, 4096);
    if (!instance) return "no instance";
    fillNoise(*instance, 4096, 1, 0.5f);
    const auto dbRange = host::bytesOf(24.0f);
    int64_t allocations = 0, locks = 0;
    for (int cycle = 0; cycle < 20; ++cycle) {
        lilv_instance_deactivate(instance->lilv());
        for (const std::string& symbol : instance->controlInputs())
            instance->set(symbol, instance->control(symbol) + (cycle % 2 == 0 ? 1.0f : -1.0f));
        lilv_instance_activate(instance->lilv());
        const host::AllocationCounter counter;
        for (int i = 0; i < 6; ++i) {
            if (!instance->controlInputs().empty()) {
                instance->set("band2Gain", float(i % 13) - 6.0f);
                instance->set("sampling", float((cycle + i) % 2));
                instance->sendPinValue("editor", 122, dbRange);
            }
            instance->sendGet();
            instance->run(i == 0 ? 4096 : 300);
        }
        allocations += counter.allocations();
        locks += counter.locks();
    }
    if (allocations != 0 || locks != 0)
        return std::to_string(allocations) + " allocations and " + std::to_string(locks) +
               " locks in the runs after 20 activations";
    return {};
}

// Settings a user may have made, on a new instance or one already running.
void settle(lv2test::Instance& instance) {
    if (instance.controlInputs().empty()) return;
    instance.set("band2Type", 4), instance.set("band2Frequency", 200), instance.set("band2Gain", 9);
    instance.set("band2Bandwidth", 0.3f), instance.set("band2Active", 1);
    instance.set("band5Type", 6), instance.set("band5Gain", -6), instance.set("band5Active", 1);
    instance.set("stereoMode", 2);
}

// An instance activated again after a run plays and sends what a new one
// does, sample for sample: activation forgets every filter, fade, analyser
// and level.
std::string reactivationIsFresh(const char* uri) {
    auto used = lv2test::Instance::make(world(), uri, 48000.0, 4096);
    auto fresh = lv2test::Instance::make(world(), uri, 48000.0, 4096);
    if (!used || !fresh) return "no instance";
    settle(*used);
    for (int i = 0; i < 10; ++i) {
        fillNoise(*used, 4096, unsigned(100 + i), 0.8f);
        used->run(i % 2 == 0 ? 4096 : 1000);
    }
    lilv_instance_deactivate(used->lilv());
    lilv_instance_activate(used->lilv());
    settle(*fresh);
    for (int i = 0; i < 6; ++i) {
        for (auto* instance : {used.get(), fresh.get()}) {
            fillNoise(*instance, 4096, unsigned(7 + i), 0.5f);
            instance->run(4096);
        }
        for (size_t channel = 0; channel < 2; ++channel)
            for (uint32_t k = 0; k < 4096; ++k)
                if (std::memcmp(&used->out(channel)[k], &fresh->out(channel)[k], sizeof(float)) != 0)
                    return "run " + std::to_string(i) + ", output " + std::to_string(channel) + " sample " +
                           std::to_string(k) + ": " + std::to_string(used->out(channel)[k]) + " after reactivation, " +
                           std::to_string(fresh->out(channel)[k]) + " new";
        const auto a = used->notified(), b = fresh->notified();
        if (a.size() != b.size()) return "run " + std::to_string(i) + ": " + std::to_string(a.size()) + " messages after reactivation, " + std::to_string(b.size()) + " new";
        for (size_t m = 0; m < a.size(); ++m)
            if (a[m].block != b[m].block || a[m].pin != b[m].pin || a[m].value != b[m].value || a[m].frame != b[m].frame)
                return "run " + std::to_string(i) + ": message " + std::to_string(m) + " (" + a[m].block + " pin " +
                       std::to_string(a[m].pin) + ") differs from a new instance's";
    }
    return {};
}

// Every setting within the controls' ranges keeps the output finite, over
// full-scale noise: every control at its maximum or its minimum, and ten
// shelves of +30 dB, order 3, at 20 Hz and 20 kHz in turn, at 1x and 4x.
std::string extremesStayFinite(double rate) {
    struct Setting {
        const char* name;
        std::function<void(lv2test::Instance&)> apply;
    };
    const auto shelves = [](int type) {
        return [type](lv2test::Instance& instance) {
            for (int k = 1; k <= 10; ++k) {
                const std::string band = "band" + std::to_string(k);
                instance.set(band + "Type", float(type));
                instance.set(band + "Frequency", k % 2 == 1 ? 20.0f : 20000.0f);
                instance.set(band + "Gain", 30.0f), instance.set(band + "Bandwidth", 0.1f);
                instance.set(band + "Order", 3.0f), instance.set(band + "Active", 1.0f);
            }
        };
    };
    const Setting settings[] = {
        {"every control at its maximum",
         [](lv2test::Instance& instance) {
             for (const std::string& symbol : instance.controlInputs()) instance.set(symbol, instance.range(symbol).second);
         }},
        {"every control at its minimum",
         [](lv2test::Instance& instance) {
             for (const std::string& symbol : instance.controlInputs()) instance.set(symbol, instance.range(symbol).first);
         }},
        {"ten low shelves", shelves(5)},
        {"ten high shelves", shelves(6)},
        {"ten peaks", shelves(4)},
    };
    for (const Setting& setting : settings)
        for (const float sampling : {0.0f, 1.0f}) {
            auto instance = lv2test::Instance::make(world(), meridianUri, rate, 1024);
            if (!instance) return "no instance";
            setting.apply(*instance);
            if (setting.name[0] == 't') instance->set("sampling", sampling);
            for (int i = 0; i < 40; ++i) {
                fillNoise(*instance, 1024, unsigned(i), 1.0f);
                instance->run(1024);
                const std::string when = std::string(setting.name) + (sampling > 0 ? " at 4x" : " at 1x") + ", run " +
                                         std::to_string(i);
                if (auto bad = finiteOutput(*instance, 1024, when); !bad.empty()) return bad;
            }
        }
    return {};
}

const std::vector<std::pair<const char*, Row>>& rows() {
    static const std::vector<std::pair<const char*, Row>> table = {
        {"DspObjectOfSizeZeroAtTheEnd", [] {
             return afterMessages([](RawSequence& s, int) {
                 pinValue(s, 12.0f);
                 lv2_atom_forge_frame_time(&s.forge(), 0);
                 lv2_atom_forge_atom(&s.forge(), 0, s.urids().atomObject);  // no body: not even its id and type
             }, 4);
         }},
        {"DspPinValueWhoseSizesLie", [] {
             return afterMessages([](RawSequence& s, int round) {
                 pinValue(s, 12.0f);
                 auto* event = lv2_atom_sequence_begin(&s.sequence()->body);
                 s.finish();
                 auto* object = reinterpret_cast<LV2_Atom_Object*>(&event->body);
                 auto* first = lv2_atom_object_begin(&object->body);
                 // The block's string, the object, or the event claims far more than there is.
                 if (round % 3 == 0) first->value.size = 0x7ffffff0u;
                 if (round % 3 == 1) object->atom.size = 0x7ffffff0u;
                 if (round % 3 == 2) event->body.size = 0xfffffff0u;
             }, 9);
         }},
        {"DspSequenceLongerThanItsBuffer", [] {
             return afterMessages([](RawSequence& s, int) {
                 pinValue(s, 6.0f);
                 s.finish();
                 s.sequence()->atom.size = 0xfffffff0u;
             }, 2, Placed::AtTheStart);
         }},
        {"DspRandomAtomSequences", [] {
             std::mt19937 random(7);
             return afterMessages([&random](RawSequence& s, int round) {
                 // Well-formed messages, then bytes changed at random (sizes, types, keys among them).
                 for (int i = 0; i < 1 + round % 4; ++i) {
                     pinValue(s, float(round));
                     lv2_atom_forge_frame_time(&s.forge(), 0);
                     lv2bridge::forgeGet(s.forge(), s.urids());
                 }
                 const uint32_t used = s.sequence()->atom.size + 8;
                 const std::span<uint8_t> bytes = s.finish();
                 std::uniform_int_distribution<uint32_t> at(8, std::max<uint32_t>(used, 9) - 1);
                 for (int flips = 1 + round % 8; flips > 0; --flips) bytes[at(random)] = uint8_t(random());
                 if (round % 5 == 0) s.sequence()->atom.size = random() % 70000;
             }, 400);
         }},
        {"UiMalformedNotifySequences", [] {
             lv2test::UiTestHost host;
             const fs::path bundle = fs::path(SUITE_LV2_DIR) / "meridian-eq.lv2";
             const lv2test::UiLibrary library(bundle / lv2bridge::layout::uiBinary);
             if (!host.open(*library.descriptor(0), bundle)) return std::string("the UI did not open");
             const auto ports = lv2bridge::PortTable::build(host::PatchFile::load(bundle / "patch.json"), bundle / "modules");
             const lv2bridge::Urids urids(host.uridMap());
             const uint32_t transfer = host.map(LV2_ATOM__eventTransfer);
             std::mt19937 random(11);
             std::vector<uint64_t> buffer(512);
             auto* bytes = reinterpret_cast<uint8_t*>(buffer.data());
             for (int round = 0; round < 300; ++round) {
                 std::fill(buffer.begin(), buffer.end(), 0);
                 LV2_Atom_Forge forge;
                 lv2_atom_forge_init(&forge, &host.uridMap());
                 lv2_atom_forge_set_buffer(&forge, bytes, buffer.size() * 8);
                 LV2_Atom_Forge_Frame frame;
                 lv2_atom_forge_sequence_head(&forge, &frame, 0);
                 lv2_atom_forge_frame_time(&forge, 0);
                 lv2bridge::forgePinValue(forge, urids, "editor", 122, host::bytesOf(float(round % 30)));
                 lv2_atom_forge_frame_time(&forge, 0);
                 lv2_atom_forge_atom(&forge, 0, urids.atomObject);
                 lv2_atom_forge_pop(&forge, &frame);
                 const uint32_t used = reinterpret_cast<LV2_Atom*>(bytes)->size + 8;
                 std::uniform_int_distribution<uint32_t> at(0, used - 1);
                 for (int flips = round % 6; flips > 0; --flips) bytes[at(random)] = uint8_t(random());
                 // The size handed over: what the atom claims, or less (a truncated buffer).
                 const uint32_t size = round % 4 == 0 ? used / 2 : used;
                 host.portEvent(ports.notifyIndex(), size, transfer, bytes);
                 if (round % 10 == 0) host.idle();
             }
             host.idle();
             host.close();
             return std::string();
         }},
        {"UiParentDestroyedFirst", [] {
             lv2test::UiTestHost host;
             const fs::path bundle = fs::path(SUITE_LV2_DIR) / "meridian-eq.lv2";
             const lv2test::UiLibrary library(bundle / lv2bridge::layout::uiBinary);
             if (!host.open(*library.descriptor(0), bundle)) return std::string("the UI did not open");
             for (int i = 0; i < 5; ++i) host.idle();
             host.destroyParent();
             // The host goes on calling (a size it lays out, idle) until it
             // learns the UI is gone, then cleans up.
             host.resizeUi(700, 300);
             int closed = 0;
             for (int i = 0; i < 50 && closed == 0; ++i) closed = host.idle();
             host.close();
             return closed == 1 ? std::string() : std::string("idle never said the UI was gone");
         }},
        {"MeridianFirstRunsAfterActivationAllocateNothing", [] { return firstRunsAllocateNothing(meridianUri); }},
        {"DualMeterFirstRunsAfterActivationAllocateNothing", [] { return firstRunsAllocateNothing(meterUri); }},
        {"MeridianReactivationEqualsANewInstance", [] { return reactivationIsFresh(meridianUri); }},
        {"DualMeterReactivationEqualsANewInstance", [] { return reactivationIsFresh(meterUri); }},
        {"ExtremeSettingsStayFiniteAt8kHz", [] { return extremesStayFinite(8000.0); }},
        {"ExtremeSettingsStayFiniteAt44kHz", [] { return extremesStayFinite(44100.0); }},
        {"ExtremeSettingsStayFiniteAt192kHz", [] { return extremesStayFinite(192000.0); }},
    };
    return table;
}

class HostileHost : public ::testing::TestWithParam<size_t> {};

TEST_P(HostileHost, ThePlugInSurvives) {
    const auto& [name, row] = rows()[GetParam()];
    const std::string failure = inChild(row);
    EXPECT_TRUE(failure.empty()) << name << ": " << failure;
}

INSTANTIATE_TEST_SUITE_P(Rows, HostileHost, ::testing::Range<size_t>(0, rows().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) { return std::string(rows()[info.param].first); });

}  // namespace
