// eqcore beside the LV2 equalisers Debian ships, in one process: ns per
// stereo frame, blocks of 256 at 48000 Hz, the same noise into each. eqcore
// runs through the host's binary interface (the staged library) with ten
// PEAK bands of order 1, at SAMPLING 1x and 4x, and at 1x with all ten
// bands gliding (each band's gain changed in every block, between 4 and
// 5 dB: the glide of 5 ms covers 240 of the block's 256 samples); the peers
// through lilv with
// ten bands set alike (bells of +4 dB, Q 1.41 = one octave, 50 Hz .. 16 kHz)
// where they have them:
//   LSP Parametric Equalizer x16 Stereo, ten bell bands (the rest off);
//   x42 fil4 stereo, all its sections (high and low pass, two shelves, four
//   bells);
//   Calf Equalizer 12 Band, eight bells and both shelves.
// A peer that is not installed is left out. "Meridian EQ", the suite's own
// bundle (eqcore, and fftfeed analysing its input and output for the
// editor), runs through lilv like the peers, with the same ten bands as
// eqcore alone, once as built and once without the analyser: the ratios to
// eqcore alone are the bridge's cost. The ratios are printed last.
#include <benchmark/benchmark.h>
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <cstring>
#include <array>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "eqcore_pins.h"
#include "host/dsp_instance.h"
#include "host/library.h"
#ifdef SUITE_LV2_DIR
#include "lv2bridge/bundle_writer.h"
#endif

namespace {

// Every run, eqcore and the peers alike, processes 256 frames per call; the ns_per_frame counters
// and RatioReporter both divide by this count, so changing it rescales nothing else.
constexpr int32_t blockSize = 256;
constexpr double rate = 48000.0;
// One centre frequency per eqcore band; peers with fewer bells take a subset: fil4's four bells
// use entries 2, 4, 6 and 8 (200, 800, 3200, 10000 Hz), Calf's eight use entries 1 to 8 (100 Hz to
// 10 kHz), and both put their shelves at 50 Hz and 16 kHz.
constexpr double bandHertz[10] = {50, 100, 200, 400, 800, 1600, 3200, 6400, 10000, 16000};
constexpr float gainDb = 4.0f, q = 1.41f;

// One block of uniform noise in [-0.5, 0.5); the fixed seed gives every plug-in and every run the
// same samples, seed 1 for left and seed 2 for right.
std::vector<float> noise(unsigned seed) {
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
    std::vector<float> samples(blockSize);
    for (float& s : samples) s = uniform(generator);
    return samples;
}

// ---- eqcore -------------------------------------------------------------------

void Eqcore(benchmark::State& state, int32_t sampling, bool gliding) {
    // Rate and block size match the peers', so every equaliser is asked for the same work per
    // call.
    host::DspOptions options;
    options.sampleRate = float(rate);
    options.maxBlockSize = blockSize;
    options.keepRecords = false;
    // The library path comes from the build's SUITE_PLUGIN_DIR; the returned instance is used
    // without a null check.
    auto eq = host::DspInstance::create(host::Library::open(std::string(SUITE_PLUGIN_DIR) + "/eqcore.so"), "eqcore",
                                        options);
    // Activation comes before the first processBlock.
    eq->activate();
    host::EventList setup, none;
    namespace pins = eqcore::pins;
    // Sampling 0 is the 1x run and 1 the 4x run, as main registers them; all setup events sit at
    // sample offset 0 of the first block.
    setup.value(0, pins::sampling, sampling);
    // Each band gets the values setMeridian also writes: bandwidth 1.0, type 4, routing 3, order
    // 1, active.
    for (int32_t band = 0; band < pins::bandCount; ++band) {
        setup.value(0, pins::band(band, pins::frequency), float(bandHertz[band]))
            .value(0, pins::band(band, pins::bandwidth), 1.0f)
            .value(0, pins::band(band, pins::gain), gainDb)
            .value(0, pins::band(band, pins::type), 4)  // PEAK
            .value(0, pins::band(band, pins::routing), 3)
            .value(0, pins::band(band, pins::order), 1)
            .value(0, pins::band(band, pins::active), 1);
    }
    // The inputs are copied in once; the timed loop never refills them.
    const auto left = noise(1), right = noise(2);
    std::copy(left.begin(), left.end(), eq->audioBuffer(pins::leftIn).begin());
    std::copy(right.begin(), right.end(), eq->audioBuffer(pins::rightIn).begin());
    // The first block applies the setup outside the timed loop, so its cost is not counted.
    eq->processBlock(blockSize, setup);
    // Every band's gain moved in every block (the events made beforehand).
    std::array<host::EventList, 2> moves;
    // Two lists, all ten gains at 4 dB in one and 5 dB in the other; built once so the timed loop
    // makes no events.
    for (size_t m = 0; m < moves.size(); ++m) {
        for (int32_t band = 0; band < pins::bandCount; ++band)
            moves[m].value(0, pins::band(band, pins::gain), gainDb + float(m));
        moves[m].head();
    }
    // The counter picks the list: block 0 takes moves[0] (4 dB), block 1 moves[1] (5 dB), and so
    // on, so in the gliding run every band's gain alternates between the two.
    size_t block = 0;
    for (auto _ : state) {
        eq->processBlock(blockSize, gliding ? moves[block++ % 2] : none);
        // Keeps the output buffer observed so the processing cannot be dropped.
        benchmark::DoNotOptimize(eq->audioBuffer(pins::leftOut).data());
    }
    // kIsRate divides iterations times 256 frames by the elapsed seconds and kInvert turns that
    // into seconds per frame.
    state.counters["ns_per_frame"] = benchmark::Counter(double(state.iterations()) * blockSize,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// ---- LV2 peers through lilv ----------------------------------------------------

struct UridTable {
    // A URI's URID is its index plus one, so 0 is never handed out.
    std::vector<std::string> uris;
    // Linear search: a URI seen before gets its old id back, a new one is appended; the first URI
    // mapped becomes 1, the second 2.
    static LV2_URID map(LV2_URID_Map_Handle handle, const char* uri) {
        auto& uris = static_cast<UridTable*>(handle)->uris;
        for (size_t i = 0; i < uris.size(); ++i)
            if (uris[i] == uri) return LV2_URID(i + 1);
        uris.emplace_back(uri);
        return LV2_URID(uris.size());
    }
    // Ids outside 1 to the table size, 0 included, give nullptr.
    static const char* unmap(LV2_URID_Unmap_Handle handle, LV2_URID urid) {
        auto& uris = static_cast<UridTable*>(handle)->uris;
        return urid >= 1 && urid <= uris.size() ? uris[urid - 1].c_str() : nullptr;
    }
};

// Loads every bundle on LV2_PATH when constructed, once for the whole process.
struct Lv2World {
    LilvWorld* world = lilv_world_new();
    Lv2World() { lilv_world_load_all(world); }
    ~Lv2World() { lilv_world_free(world); }
};

// The static is built on the first call, which comes only from a peer run after main has set
// LV2_PATH, so the suite's bundles are in the world.
Lv2World& lv2World() {
    static Lv2World world;
    return world;
}

class Lv2Peer {
public:
    // Null when the plug-in is not installed or does not start.
    static std::unique_ptr<Lv2Peer> load(const char* uri) {
        LilvWorld* world = lv2World().world;
        LilvNode* node = lilv_new_uri(world, uri);
        const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), node);
        lilv_node_free(node);
        if (plugin == nullptr) return nullptr;
        auto peer = std::unique_ptr<Lv2Peer>(new Lv2Peer(plugin));
        if (peer->instance_ == nullptr) return nullptr;
        return peer;
    }
    // A peer without an instance owns nothing in lilv, so only an instantiated one is deactivated
    // and freed.
    ~Lv2Peer() {
        if (instance_) {
            lilv_instance_deactivate(instance_);
            lilv_instance_free(instance_);
        }
    }

    // Writes into the float the port is connected to, so the value takes effect at the next run;
    // an unknown symbol returns false, and since callers ignore it such a control keeps its
    // default.
    bool set(const char* symbol, float value) {
        LilvWorld* world = lv2World().world;
        LilvNode* name = lilv_new_string(world, symbol);
        const LilvPort* port = lilv_plugin_get_port_by_symbol(plugin_, name);
        lilv_node_free(name);
        if (port == nullptr) return false;
        controls_[lilv_port_get_index(plugin_, port)] = value;
        return true;
    }
    // Before each run every output atom buffer's size is reset to its capacity, 8192 minus the
    // atom header, telling the plug-in how much room it may fill.
    void run() {
        for (auto& [index, buffer] : atomOutputs_) {
            auto* atom = reinterpret_cast<LV2_Atom*>(buffer.data());
            atom->size = uint32_t(buffer.size() - sizeof(LV2_Atom));
            atom->type = 0;
        }
        lilv_instance_run(instance_, blockSize);
    }
    // audio_[2] holds the first audio output.
    const float* leftOut() const { return audio_[2].data(); }

private:
    explicit Lv2Peer(const LilvPlugin* plugin) : plugin_(plugin) {
        LilvWorld* world = lv2World().world;
        // The map and unmap handles point at this peer's own table, so URIDs are per peer.
        map_ = {&urids_, &UridTable::map};
        unmap_ = {&urids_, &UridTable::unmap};
        mapFeature_ = {LV2_URID__map, &map_};
        unmapFeature_ = {LV2_URID__unmap, &unmap_};
        const LV2_Feature* features[] = {&mapFeature_, &unmapFeature_, nullptr};
        // The feature array lives only for this call; the structures it points to are members.
        instance_ = lilv_plugin_instantiate(plugin, rate, features);
        if (instance_ == nullptr) return;
        const uint32_t ports = lilv_plugin_get_num_ports(plugin);
        std::vector<float> defaults(ports);
        // Ports without a default get NaN here, replaced below.
        lilv_plugin_get_port_ranges_float(plugin, nullptr, nullptr, defaults.data());
        controls_.assign(ports, 0.0f);
        LilvNode* audioClass = lilv_new_uri(world, LILV_URI_AUDIO_PORT);
        LilvNode* controlClass = lilv_new_uri(world, LILV_URI_CONTROL_PORT);
        LilvNode* atomClass = lilv_new_uri(world, LV2_ATOM__AtomPort);
        LilvNode* inputClass = lilv_new_uri(world, LILV_URI_INPUT_PORT);
        const auto left = noise(1), right = noise(2);
        // Four buffers: left and right inputs holding the noise, then two outputs; they are sized
        // before any port is connected and never resized afterwards.
        audio_.assign(4, std::vector<float>(blockSize, 0.0f));
        audio_[0] = left;
        audio_[1] = right;
        int inputs = 0, outputs = 0;
        for (uint32_t i = 0; i < ports; ++i) {
            const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
            const bool input = lilv_port_is_a(plugin, port, inputClass);
            if (lilv_port_is_a(plugin, port, audioClass)) {
                // Extra ports share the last buffer: a third audio input connects to audio_[1], a
                // third output to audio_[3].
                std::vector<float>& buffer = input ? audio_[size_t(std::min(inputs++, 1))]
                                                   : audio_[size_t(2 + std::min(outputs++, 1))];
                lilv_instance_connect_port(instance_, i, buffer.data());
            } else if (lilv_port_is_a(plugin, port, controlClass)) {
                // A control with no default starts at 0.
                controls_[i] = std::isnan(defaults[i]) ? 0.0f : defaults[i];
                lilv_instance_connect_port(instance_, i, &controls_[i]);
            } else if (lilv_port_is_a(plugin, port, atomClass)) {
                // An empty event sequence in; room for the plug-in's events out.
                std::vector<uint8_t>& buffer = input ? atoms_[i] : atomOutputs_[i];
                // 8192 bytes per atom port; std::map entries do not move, so the pointer given to
                // lilv stays valid.
                buffer.assign(8192, 0);
                auto* sequence = reinterpret_cast<LV2_Atom_Sequence*>(buffer.data());
                // An empty sequence: the atom's size covers only the sequence body header, with no
                // events after it.
                sequence->atom.size = sizeof(LV2_Atom_Sequence_Body);
                sequence->atom.type = UridTable::map(&urids_, LV2_ATOM__Sequence);
                lilv_instance_connect_port(instance_, i, buffer.data());
            } else {
                // Ports of any other kind are connected to nothing.
                lilv_instance_connect_port(instance_, i, nullptr);
            }
        }
        for (LilvNode* n : {audioClass, controlClass, atomClass, inputClass}) lilv_node_free(n);
        // Activation follows connection of every port.
        lilv_instance_activate(instance_);
    }

    const LilvPlugin* plugin_;
    LilvInstance* instance_ = nullptr;
    UridTable urids_;
    LV2_URID_Map map_{};
    LV2_URID_Unmap unmap_{};
    LV2_Feature mapFeature_{}, unmapFeature_{};
    // One float per port index, control or not, so set can index it directly by port number.
    std::vector<float> controls_;
    std::vector<std::vector<float>> audio_;
    std::map<uint32_t, std::vector<uint8_t>> atoms_, atomOutputs_;
};

// For example ("band", 3, "Gain") gives "band3Gain".
std::string indexed(const char* prefix, int k, const char* suffix = "") {
    return prefix + std::to_string(k) + suffix;
}

// LSP's symbols count from 0, so band k takes bandHertz[k]; bands 10 to 15 keep their defaults.
void setLsp(Lv2Peer& p) {
    for (int k = 0; k < 10; ++k) {
        p.set(indexed("ft_", k).c_str(), 1.0f);  // Bell
        p.set(indexed("f_", k).c_str(), float(bandHertz[k]));
        p.set(indexed("g_", k).c_str(), std::pow(10.0f, gainDb / 20.0f));
        p.set(indexed("q_", k).c_str(), q);
    }
}

// Every section on: passes at 20 Hz and 20 kHz, shelves at the outer frequencies, bells sec1 to
// sec4.
void setFil4(Lv2Peer& p) {
    p.set("enable", 1.0f);
    p.set("HighPass", 1.0f), p.set("HPfreq", 20.0f);
    p.set("LowPass", 1.0f), p.set("LPfreq", 20000.0f);
    p.set("LSsec", 1.0f), p.set("LSfreq", 50.0f), p.set("LSgain", gainDb);
    p.set("HSsec", 1.0f), p.set("HSfreq", 16000.0f), p.set("HSgain", gainDb);
    for (int k = 1; k <= 4; ++k) {
        p.set(indexed("sec", k).c_str(), 1.0f);
        p.set(indexed("freq", k).c_str(), float(bandHertz[k * 2]));
        p.set(indexed("q", k).c_str(), q);
        p.set(indexed("gain", k).c_str(), gainDb);
    }
}

// Calf's bells count from 1: p1 to p8 take bandHertz[1] to bandHertz[8].
void setCalf(Lv2Peer& p) {
    const float level = std::pow(10.0f, gainDb / 20.0f);
    p.set("ls_active", 1.0f), p.set("ls_freq", 50.0f), p.set("ls_level", level);
    p.set("hs_active", 1.0f), p.set("hs_freq", 16000.0f), p.set("hs_level", level);
    for (int k = 1; k <= 8; ++k) {
        p.set(indexed("p", k, "_active").c_str(), 1.0f);
        p.set(indexed("p", k, "_freq").c_str(), float(bandHertz[k]));
        p.set(indexed("p", k, "_level").c_str(), level);
        p.set(indexed("p", k, "_q").c_str(), q);
    }
}

// "Meridian EQ": the same bands as eqcore alone, through its controls.
void setMeridian(Lv2Peer& p) {
    // Sampling 0 matches eqcore_1x; symbols band1 to band10 take bandHertz[0] to bandHertz[9].
    p.set("sampling", 0.0f);
    for (int k = 1; k <= 10; ++k) {
        p.set(indexed("band", k, "Frequency").c_str(), float(bandHertz[k - 1]));
        p.set(indexed("band", k, "Bandwidth").c_str(), 1.0f);
        p.set(indexed("band", k, "Gain").c_str(), gainDb);
        p.set(indexed("band", k, "Type").c_str(), 4.0f);  // PEAK
        p.set(indexed("band", k, "Routing").c_str(), 3.0f);
        p.set(indexed("band", k, "Order").c_str(), 1.0f);
        p.set(indexed("band", k, "Active").c_str(), 1.0f);
    }
}

// A peer that cannot load is marked as an error, so RatioReporter drops its run and its ratios are
// not printed.
void Peer(benchmark::State& state, const char* uri, void (*setUp)(Lv2Peer&)) {
    auto peer = Lv2Peer::load(uri);
    if (!peer) {
        state.SkipWithError("not installed");
        return;
    }
    setUp(*peer);
    // 50 untimed blocks, 12800 samples or about 267 ms at 48 kHz, before timing starts.
    for (int i = 0; i < 50; ++i) peer->run();  // settings and smoothing settle
    for (auto _ : state) {
        peer->run();
        benchmark::DoNotOptimize(peer->leftOut());
    }
    state.counters["ns_per_frame"] = benchmark::Counter(double(state.iterations()) * blockSize,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Keeps each run's time per frame for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Each kept run's real time per iteration is divided by the 256 frames of a block; a time in
    // microseconds is scaled by 1000 into nanoseconds, and any other unit is kept as it is.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (!run.error_occurred && run.iterations > 0)
                nsPerFrame[run.benchmark_name()] = run.GetAdjustedRealTime() / blockSize *
                                                   (run.time_unit == benchmark::kMicrosecond ? 1e3 : 1.0);
        ConsoleReporter::ReportRuns(runs);
    }
    // Keyed by benchmark name, so the summary prints in name order.
    std::map<std::string, double> nsPerFrame;
};

}  // namespace

#ifdef SUITE_LV2_DIR
constexpr char meridianUri[] = "https://quenby.example.org/suite/lv2/meridian-eq";
// The patch below is written with this URI, so lilv finds the generated bundle under it.
constexpr char meridianCoreUri[] = "https://quenby.example.org/suite/lv2/meridian-eq-core";

// The example's equaliser alone as a bundle of its own (no analyser), and
// both bundle folders ahead of the system's on LV2_PATH.
void prepareMeridianBundles() {
    namespace fs = std::filesystem;
    // A JSON fragment: sampling, then 70 entries (ten bands by seven pins), each symbol such as
    // band3Gain tied to the pin eq.band3Gain; the bracket opened here is closed where the patch is
    // written.
    std::string controls = "\"controls\": [ { \"symbol\": \"sampling\", \"pin\": \"eq.sampling\" }";
    for (int k = 1; k <= 10; ++k)
        for (const char* pin : {"Frequency", "Bandwidth", "Gain", "Type", "Routing", "Order", "Active"})
            controls += ", { \"symbol\": \"" + indexed("band", k, pin) + "\", \"pin\": \"eq." + indexed("band", k, pin) + "\" }";
    const fs::path folder = fs::path(SUITE_BENCH_DIR) / "lv2";
    // Does nothing when the folder already exists.
    fs::create_directories(folder);
    const fs::path patch = folder / "meridian-eq-core.json";
    // The temporary stream is flushed and closed at the end of this statement, before writeBundle
    // reads the file.
    std::ofstream(patch) << R"json({ "blocks": { "player": { "builtin": "player", "file": "silence" },
                                              "eq": { "library": "eqcore", "plugin": "eqcore" } },
      "connections": [ "player.Left -> eq.Left In", "player.Right -> eq.Right In" ],
      "plugin": { "uri": ")json" << meridianCoreUri << R"json(", "name": "Meridian EQ (no analyser)",
        "audioInputs": [ { "symbol": "in_left", "pin": "player.Left" }, { "symbol": "in_right", "pin": "player.Right" } ],
        "audioOutputs": [ { "symbol": "out_left", "pin": "eq.Left Out" }, { "symbol": "out_right", "pin": "eq.Right Out" } ],
        )json" << controls << " ] } }\n";
    // The bundle goes into the folder that is put on LV2_PATH below.
    lv2bridge::writeBundle(patch, {folder / "meridian-eq-core.lv2", SUITE_PLUGIN_DIR, SUITE_LV2BRIDGE_DIR, true});
    const char* given = std::getenv("LV2_PATH");
    const std::string home = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
    // Without LV2_PATH the usual locations are searched; an unset HOME leaves "/.lv2".
    const std::string rest = given != nullptr ? given : home + "/.lv2:/usr/local/lib/lv2:/usr/lib/lv2";
    // The suite's bundles come before the system's; this must happen before lv2World() first loads
    // the world.
    setenv("LV2_PATH", (std::string(SUITE_LV2_DIR) + ":" + folder.string() + ":" + rest).c_str(), 1);
}
#endif

int main(int argc, char** argv) {
#ifdef SUITE_LV2_DIR
    prepareMeridianBundles();
    // Registered first, so these peers run first and the world loads after LV2_PATH has changed.
    benchmark::RegisterBenchmark("meridian_eq_lv2", Peer, meridianUri, &setMeridian);
    benchmark::RegisterBenchmark("meridian_eq_lv2_no_analyser", Peer, meridianCoreUri, &setMeridian);
#endif
    benchmark::RegisterBenchmark("eqcore_1x", Eqcore, 0, false);
    benchmark::RegisterBenchmark("eqcore_4x", Eqcore, 1, false);
    benchmark::RegisterBenchmark("eqcore_1x_ten_bands_gliding", Eqcore, 0, true);
    benchmark::RegisterBenchmark("lsp_para_equalizer_x16_stereo", Peer,
                                 "http://lsp-plug.in/plugins/lv2/para_equalizer_x16_stereo", &setLsp);
    benchmark::RegisterBenchmark("x42_fil4_stereo", Peer, "http://gareus.org/oss/lv2/fil4#stereo", &setFil4);
    benchmark::RegisterBenchmark("calf_equalizer_12band", Peer, "http://calf.sourceforge.net/plugins/Equalizer12Band",
                                 &setCalf);
    // Command-line filters may skip runs; at() then gives 0 and their ratio lines are left out.
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto& t = reporter.nsPerFrame;
    // A missing or failed run reads as 0.
    const auto at = [&](const char* name) {
        const auto found = t.find(name);
        return found == t.end() ? 0.0 : found->second;
    };
    std::printf("\nns per stereo frame and ratios (eqcore over peer):\n");
    for (const auto& [name, ns] : t) std::printf("  %-32s %8.2f ns\n", name.c_str(), ns);
    // Eqcore over peer: 20 ns against 50 ns prints 0.400, so a value below 1 means eqcore is
    // faster.
    for (const char* peer : {"lsp_para_equalizer_x16_stereo", "x42_fil4_stereo", "calf_equalizer_12band"})
        if (at(peer) > 0.0 && at("eqcore_1x") > 0.0)
            std::printf("  eqcore 1x / %-30s %.3f   4x / it %.3f\n", peer, at("eqcore_1x") / at(peer),
                        at("eqcore_4x") / at(peer));
    // How much oversampling costs: 4x over 1x.
    if (at("eqcore_1x") > 0.0) std::printf("  eqcore 4x / eqcore 1x %.3f (goal: at most 4.5)\n", at("eqcore_4x") / at("eqcore_1x"));
    // Gliding over LSP: a skipped gliding run prints 0.
    if (const double lsp = at("lsp_para_equalizer_x16_stereo"); lsp > 0.0) {
        std::printf("  eqcore 1x / LSP x16 %.3f (goal: at most 0.5)\n", at("eqcore_1x") / lsp);
        std::printf("  eqcore 1x, ten bands gliding / LSP x16 %.3f (goal: at most 1.0)\n",
                    at("eqcore_1x_ten_bands_gliding") / lsp);
    }
    // The bundle over eqcore alone: 1.10 means 10% more per frame, the part added by the bridge.
    for (const char* meridian : {"meridian_eq_lv2", "meridian_eq_lv2_no_analyser"})
        if (at(meridian) > 0.0 && at("eqcore_1x") > 0.0)
            std::printf("  %-30s / eqcore 1x alone %.3f (the bridge's goal: at most 1.10 without the analyser)\n", meridian,
                        at(meridian) / at("eqcore_1x"));
    benchmark::Shutdown();
    return 0;
}
