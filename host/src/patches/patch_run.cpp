/*
 * Builds a patch file into a runnable patch and runs it, either offline to a length in samples or
 * live through patch(). State owns every block's DSP node, GUI half and view, plus the wiring, the
 * sound-file writers and the timed GUI values. The constructor calls build() once, and build()
 * works in a fixed order: it refuses repeats, makes the blocks, finds the length, opens the
 * writers, connects the wires and captures, and then places first and scheduled values. run() then
 * steps the patch block by block from sample zero. At each block start it delivers the GUI values
 * that are due and paints any frames that are due, and at the end it finishes the writers.
 */
#include "host/patch_run.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>

#include "host/blocks/builtin_registry.h"
#include "host/blocks/file_player.h"
#include "host/blocks/sound_file_writer.h"
#include "host/dsp_instance.h"
#include "host/gui_instance.h"
#include "host/library.h"
#include "host/output_file.h"
#include "host/patch.h"
#include "host/patch_blocks.h"
#include "host/patch_wiring.h"
#include "host/pin_range.h"
#include "host/png.h"
#include "host/v2_dsp_node.h"
#include "host/view.h"

namespace host {

namespace {

// One block of the patch as this run makes it: a DSP node, a GUI half, or
// both halves of a plug-in.
struct Block {
    // Points into State::found's blocks and is set by make(), so it lives as long as the State.
    const PatchBlock* found = nullptr;  // what it is
    // Null for a block that has only a GUI half.
    std::unique_ptr<DspNode> dsp;
    // Null for builtins and for plug-ins whose PatchBlock asks for no GUI half.
    std::unique_ptr<GuiInstance> gui;
    // Made only by run() for frame captures, and reset after a run that succeeds.
    std::unique_ptr<View> view;
};

// A resolved "block.pin".
struct Pin {
    Block* block = nullptr;
    // Chooses which half of the block the pin's index counts in.
    bool gui = false;
    const PinDescription* pin = nullptr;
};

// What an offline run's writer holds before it writes to its file: its
// memory, the same for a run of any length.
constexpr int64_t streamedFrames = int64_t(1) << 16;

// Gives three significant digits below 1000 s, so 0.0005 becomes "0.0005 s". At 1000 s or more it
// prints whole seconds, since %.3g would give "1.23e+03 s".
std::string seconds(double value) {
    char text[32];
    std::snprintf(text, sizeof text, value < 1000 ? "%.3g s" : "%.0f s", value);  // 1.5 s, 1234 s
    return text;
}

}  // namespace

// Everything a run owns, built once and kept as long as the PatchRun.
struct PatchRun::State {
    const PatchFile file;  // a copy: the blocks point into it
    RunOptions options;
    // The run's length in samples, set by runLength() during build().
    int64_t length = 0;
    std::optional<PatchBlocks> found;   // looked up first
    // Keyed by block name; a std::map, so runLength and setLooping visit blocks in name order, not
    // file order.
    std::map<std::string, Block> blocks;
    std::optional<PatchWiring> wiring;
    std::vector<Block*> order;  // DSP nodes in run order
    // Offline writers in sound-capture order, then any writers record() appends; build's
    // connection loop relies on that order.
    std::vector<std::unique_ptr<SoundFileWriter>> writers;
    std::vector<std::string> warnings;
    Patch patch;
    struct Timed {
        int64_t sample;
        Pin pin;
        Bytes bytes;
    };
    std::vector<Timed> guiValues;  // GUI values by time, delivered at block starts
    // Index of the first GUI value not yet delivered; it only moves forward.
    size_t nextGuiValue = 0;

    State(const PatchFile& f, RunOptions o) : file(f), options(std::move(o)) {}

    // Fails as a patch error: the message is prefixed with where the given line is in the patch
    // file.
    [[noreturn]] void fail(int line, const std::string& message) const { throw PatchError(file.where(line) + message); }

    // Relative paths are taken from the patch file's folder, not the working directory: "a.wav" in
    // /p/x.patch becomes /p/a.wav.
    std::filesystem::path relative(const std::string& path) const {
        const std::filesystem::path p(path);
        return p.is_absolute() ? p : file.path.parent_path() / p;
    }

    // Builtins get their node from the registry's factory, version-2 libraries a V2DspNode, and
    // other plug-ins a DspInstance and/or a GuiInstance as the PatchBlock asks. One opened library
    // serves both halves.
    void make(const PatchBlock& found) {
        const BlockEntry& entry = *found.entry;
        Block& block = blocks[entry.name];
        block.found = &found;
        const auto rate = float(file.sampleRate);
        if (found.kind == BlockKind::Builtin) {
            std::optional<AudioSource> sound;
            if (found.builtin->takesFile) {
                // Generated sources are names, not paths, so they are passed as given rather than
                // resolved.
                const bool generated = entry.file == "silence" || entry.file.starts_with("sine:");
                sound = openSource(generated ? entry.file : relative(entry.file).string(), entry.line);
                // A source without a positive file rate is left alone; a 48000 Hz file in a 44100
                // Hz patch is converted, with a warning.
                if (sound->fileRate() > 0.0f && sound->fileRate() != rate) {
                    warnings.push_back(entry.file + ": converted from " + hertz(sound->fileRate()) +
                                       " to the patch's " + hertz(rate));
                    sound->convertTo(rate);
                }
            }
            // For a builtin that takes no file, sound stays empty.
            block.dsp = found.builtin->make(sound, rate, file.blockSize);
            return;
        }
        const auto library = Library::open(found.library);
        if (found.version2()) {
            block.dsp = std::make_unique<V2DspNode>(library, rate, file.blockSize);
            return;
        }
        if (found.dsp)
            block.dsp = DspInstance::create(library, entry.plugin,
                                            {.sampleRate = rate, .maxBlockSize = file.blockSize, .keepRecords = false});
        if (found.gui) block.gui = GuiInstance::create(library, entry.plugin);
    }

    // "44100 Hz", "44100.5 Hz": a rate as given, not rounded.
    static std::string hertz(double rate) {
        char text[32];
        std::snprintf(text, sizeof text, "%.9g Hz", rate);
        return text;
    }

    // A player's source: one that cannot be read is a fault of the patch.
    AudioSource openSource(const std::string& source, int line) const {
        try {
            return AudioSource::open(source, float(file.sampleRate));
        } catch (const HostError& e) {
            fail(line, e.what());
        }
    }

    // An unknown name becomes a patch error at the given line rather than a map lookup failure.
    Block& blockNamed(const std::string& name, int line) {
        const auto found = blocks.find(name);
        if (found == blocks.end()) fail(line, "no block \"" + name + "\"");
        return found->second;
    }

    // The wiring's end as this run's block and half.
    Pin pinOf(const WireEnd& end) { return Pin{&blocks.at(end.block->name), end.gui, end.pin}; }
    Pin resolve(const PinRef& ref, int line) { return pinOf(wiring->resolve(ref, line)); }

    // Picks the Patch::connect overload by which half each end is on; each index counts within
    // that half.
    void connect(const Wire& w) {
        const Pin from = pinOf(w.from), to = pinOf(w.to);
        if (from.gui && to.gui)
            patch.connect(*from.block->gui, from.pin->index, *to.block->gui, to.pin->index);
        else if (from.gui)
            patch.connect(*from.block->gui, from.pin->index, *to.block->dsp, to.pin->index);
        else if (to.gui)
            patch.connect(*from.block->dsp, from.pin->index, *to.block->gui, to.pin->index);
        else
            patch.connect(*from.block->dsp, from.pin->index, *to.block->dsp, to.pin->index);
    }

    // An explicit duration wins. Otherwise the run lasts as long as the longest file any player
    // plays: players of 44100 and 88200 frames give 88200. Generated sources, which have no
    // positive file rate, do not count.
    int64_t runLength() {
        if (file.duration) {
            const int64_t samples = file.duration->toSamples(file.sampleRate);
            if (samples <= 0) fail(1, "\"duration\" is shorter than one sample: a run lasts at least one");
            return samples;
        }
        // -1 tells "no file player at all" apart from "players whose files are empty".
        int64_t longest = -1;
        for (auto& [name, block] : blocks)
            if (auto* player = dynamic_cast<FilePlayer*>(block.dsp.get()); player && player->source().fileRate() > 0)
                longest = std::max(longest, player->source().frames());
        if (longest < 0) fail(1, "give a \"duration\": no player plays a sound file");
        if (longest == 0) fail(1, "give a \"duration\": the sound files the players play hold no samples");
        return longest;
    }

    // Two captures into one file would leave only the later; a connection
    // given twice would carry its values twice (audio summed: 6 dB louder).
    void refuseRepeats() const {
        std::map<std::string, int> files, connections;
        for (const CaptureEntry& capture : file.captures) {
            const auto [first, fresh] = files.emplace((options.outDir / capture.file).lexically_normal().string(), capture.line);
            if (!fresh)
                fail(capture.line, "\"" + capture.file + "\" is captured twice (also on line " + std::to_string(first->second) +
                                       ": the later would replace the earlier)");
        }
        for (const ConnectionEntry& c : file.connections) {
            const auto [first, fresh] = connections.emplace(c.from.text() + " -> " + c.to.text(), c.line);
            if (!fresh)
                fail(c.line, "\"" + first->first + "\" is given twice (also on line " + std::to_string(first->second) +
                                 ": its values would arrive twice)");
        }
    }

    // The order matters. Repeats are refused before any library opens, and blocks exist before
    // runLength reads their players. The length is known before writers check their format's
    // limit. Connections come before values, and GUI values are sorted last.
    void build() {
        refuseRepeats();
        found.emplace(file, LibraryPlace{LibraryLookup::NameInFolderOrPath, options.pluginDir, options.librarySuffix});
        for (const PatchBlock& block : found->blocks()) make(block);
        wiring.emplace(found->wiring());
        length = runLength();
        for (const CaptureEntry& capture : file.captures) {
            if (capture.sound.empty()) {
                Block& block = blockNamed(capture.frame, capture.line);
                // A frame capture needs a GUI half and a view description for its block.
                if (!block.gui || !block.found->view) fail(capture.line, "block \"" + capture.frame + "\" has no view");
                try {
                    checkExtension(capture.file, {".png"});
                } catch (const HostError& e) {
                    fail(capture.line, e.what());
                }
                continue;
            }
            const std::filesystem::path out = options.outDir / capture.file;
            const auto channels = int32_t(capture.sound.size());
            try {
                SoundFileWriter::checkName(capture.file);
            } catch (const HostError& e) {
                fail(capture.line, e.what());
            }
            // Only formats with a limit return one. The asked length rounds up and the held one
            // down: for 1.2 s the message asks for "2 s".
            if (const auto most = SoundFileWriter::mostFrames(out, channels); most && length > *most) {
                const std::string asked = std::to_string(int64_t(std::ceil(double(length) / file.sampleRate)));
                const std::string held = std::to_string(int64_t(double(*most) / file.sampleRate));
                fail(capture.line, "a sound capture of " + asked + " s is too long for a " + out.extension().string() +
                                       " file, which holds at most " + held +
                                       " s of it (4 GB); a .flac or .ogg file has no such limit");
            }
            // The file is opened now (a folder that cannot be made fails the
            // run before it starts) and filled as the run goes.
            auto writer = std::make_unique<SoundFileWriter>(out, channels, float(file.sampleRate), file.blockSize,
                                                            streamedFrames);
            writers.push_back(std::move(writer));
        }
        for (const BlockEntry* entry : wiring->runOrder()) order.push_back(&blocks.at(entry->name));
        for (Block* node : order) patch.addDsp(*node->dsp);
        for (auto& writer : writers) patch.addDsp(*writer);
        // Only plug-in DspInstances get a start scheduled at sample 0; builtins and V2 nodes get
        // none.
        for (Block* node : order)
            if (dynamic_cast<DspInstance*>(node->dsp.get())) patch.scheduleStart(*node->dsp, 0);
        for (const Wire& w : wiring->wires()) connect(w);
        // Advances once per sound capture, matching the writers pushed in the first capture loop,
        // since both loops skip frame captures.
        size_t writer = 0;
        for (const CaptureEntry& capture : file.captures) {
            if (capture.sound.empty()) continue;
            for (size_t channel = 0; channel < capture.sound.size(); ++channel) {
                const Pin source = resolve(capture.sound[channel], capture.line);
                // Each captured channel must be an audio output on a DSP half.
                if (source.gui || source.pin->type != PinType::Audio || !sends(source.pin->direction)) {
                    // Appended, not added up: GCC 12 at -O3 warns falsely of an
                    // overlapping copy in `"\"" + text() + ...`.
                    std::string message = "\"";
                    message.append(capture.sound[channel].text()).append("\" is not an audio output");
                    fail(capture.line, message);
                }
                // Channel N of the capture feeds input N of its writer.
                patch.connect(*source.block->dsp, source.pin->index, *writers[writer], int32_t(channel));
            }
            ++writer;
        }
        // Each module's description defaults first, as a host gives them; then the patch's values.
        for (FirstValue& v : firstValues(*found, *wiring)) {
            Block& block = blocks.at(v.block->name());
            if (v.gui && v.line == 0)  // now, before any view opens: an open editor takes a changed band as its selection
                patch.share(*block.gui, v.pin->index, v.bytes);
            else
                place(0, Pin{&block, v.gui, v.pin}, std::move(v.bytes));
        }
        warnOfUnfedSampleRates();
        // Values at or past the end are still placed, only warned of. At 44100 Hz with a 10 s run,
        // a value at 12 s is sample 529200 ≥ 441000, so it is warned of.
        for (const ScheduledEntry& s : file.schedule) {
            const int64_t sample = s.at.toSamples(file.sampleRate);
            if (sample >= length)
                warnings.push_back(file.where(s.line) + "\"" + s.pin.text() + "\" is scheduled at " +
                                   seconds(double(sample) / file.sampleRate) + ", after the run's end (" +
                                   seconds(double(length) / file.sampleRate) + "): never delivered");
            const WireEnd end = wiring->resolve(s.pin, s.line);
            place(sample, pinOf(end), inputValue(*found, end, s.text, s.line));
        }
        // A stable sort keeps push order among equal samples. First values therefore precede
        // scheduled ones at sample 0, and of two values for one pin at one sample the later in the
        // file is delivered last.
        std::stable_sort(guiValues.begin(), guiValues.end(),
                         [](const Timed& a, const Timed& b) { return a.sample < b.sample; });
    }

    // A view that draws for another rate than the patch runs at, because
    // nothing gives it the patch's, draws curves the audio does not have.
    void warnOfUnfedSampleRates() {
        for (const PatchBlock& block : found->blocks()) {
            if (!block.gui) continue;
            for (const PinDescription& pin : block.gui->pins) {
                if (!takesSampleRate(pin)) continue;
                const auto& wires = wiring->wires();
                const auto& schedule = file.schedule;
                // A pin is fed if a wire ends on it or a schedule entry names it.
                const bool fed = std::any_of(wires.begin(), wires.end(), [&](const Wire& w) { return w.to.pin == &pin; }) ||
                                 std::any_of(schedule.begin(), schedule.end(), [&](const ScheduledEntry& s) {
                                     return s.pin.block == block.name() && block.gui->findPin(s.pin.pin) == &pin;
                                 });
                // The pin's current value is used only when no first value is queued for it, and
                // only if it is four bytes.
                const Bytes value = blocks.at(block.name()).gui->pinValue(pin.index);
                std::optional<float> first;
                // Later queued values overwrite earlier ones, so the last one queued for the pin
                // is what is compared.
                for (const Timed& t : guiValues)  // a "set" on it, delivered at the first block
                    if (t.pin.pin == &pin) first = floatOf(t.bytes);
                if (!first && value.size() == sizeof(float)) first = floatOf(value);
                // Warns only if the pin is unfed, its value is known and it differs from the
                // patch's rate, as with 48000 in a 44100 Hz patch.
                if (fed || !first || double(*first) == file.sampleRate) continue;
                warnings.push_back("\"" + block.name() + "." + pin.name + "\" is " + hertz(*first) +
                                   " and nothing feeds it, but the patch runs at " + hertz(file.sampleRate) +
                                   ": its view draws for the wrong rate. Set it to " + hertz(file.sampleRate) +
                                   " or wire the host's rate to it (a block { \"library\": \"hostclock\", \"plugin\": "
                                   "\"hostclock\" } and \"<that block>.SAMPLERATE -> " + block.name() + "." + pin.name + "\")");
            }
        }
    }

    // A scheduled value: a DSP input gets it at its sample, a GUI pin at the
    // start of the block holding it (carried along its connections).
    void place(int64_t sample, const Pin& pin, Bytes bytes) {
        // GUI values are not scheduled in the Patch; they wait in guiValues until
        // deliverGuiValuesDue reaches them.
        if (pin.gui)
            guiValues.push_back(Timed{sample, pin, std::move(bytes)});
        else
            patch.schedule(*pin.block->dsp, sample, pin.pin->index, bytes);
    }
};

// Builds at once, so a patch that cannot run throws PatchError from the constructor.
PatchRun::PatchRun(const PatchFile& patch, RunOptions options)
    : state_(std::make_unique<State>(patch, std::move(options))) {
    state_->build();
}

PatchRun::~PatchRun() = default;

const std::vector<std::string>& PatchRun::warnings() const { return state_->warnings; }

// Returns the pin's current value in the named block's GUI half, and throws HostError if there is
// no such block or pin.
Bytes PatchRun::guiPinValue(const std::string& block, const std::string& pin) const {
    const auto found = state_->blocks.find(block);
    if (found == state_->blocks.end() || !found->second.gui) throw HostError("no GUI block \"" + block + "\"");
    const PinDescription* described = found->second.gui->pins().findPin(pin);
    if (described == nullptr) throw HostError("block \"" + block + "\" has no GUI pin \"" + pin + "\"");
    return found->second.gui->pinValue(described->index);
}

std::vector<std::string> PatchRun::runOrder() const {
    std::vector<std::string> names;
    for (const Block* block : state_->order) names.push_back(block->found->name());
    return names;
}

Patch& PatchRun::patch() { return state_->patch; }
const PatchFile& PatchRun::file() const { return state_->file; }
int64_t PatchRun::length() const { return state_->length; }

// Lists blocks in the patch file's order, not the map's name order, skipping those without a GUI
// half.
std::vector<PatchRun::GuiBlock> PatchRun::guiBlocks() const {
    std::vector<GuiBlock> guis;
    for (const BlockEntry& entry : state_->file.blocks)
        if (const Block& block = state_->blocks.at(entry.name); block.gui)
            guis.push_back(GuiBlock{entry.name, block.gui.get(), block.found->view});
    return guis;
}

// Shares every queued value whose sample is at or before position. Since nextGuiValue only
// advances, positions must not go back. With blocks of 512, a value at 700 arrives at the block
// starting at 1024.
void PatchRun::deliverGuiValuesDue(int64_t position) {
    State& s = *state_;
    for (; s.nextGuiValue < s.guiValues.size() && s.guiValues[s.nextGuiValue].sample <= position; ++s.nextGuiValue) {
        const auto& v = s.guiValues[s.nextGuiValue];
        s.patch.share(*v.pin.block->gui, v.pin.pin->index, v.bytes);
    }
}

// Only the first sound capture's pins are returned; a patch without one gives an empty list.
std::vector<PatchRun::AudioPin> PatchRun::soundOut() const {
    State& s = *state_;
    for (const CaptureEntry& capture : s.file.captures) {
        if (capture.sound.empty()) continue;
        std::vector<AudioPin> pins;
        for (const PinRef& ref : capture.sound) {
            const Pin pin = s.resolve(ref, capture.line);
            pins.push_back(AudioPin{pin.block->dsp.get(), pin.pin->index});
        }
        return pins;
    }
    return {};
}

// Attaches a new writer to the pins from soundOut() in the live patch. Ownership stays in writers,
// and the reference stays valid because each writer is held by unique_ptr.
SoundFileWriter& PatchRun::record(const std::filesystem::path& file) {
    State& s = *state_;
    const auto pins = soundOut();
    if (pins.empty()) throw HostError("the patch captures no sound to record");
    // Ten seconds: the draining thread may stall that long (a window being
    // dragged, a slow disk) before the audio thread has to drop frames.
    const auto ringFrames = int64_t(10.0 * s.file.sampleRate);
    auto writer = std::make_unique<SoundFileWriter>(file, int32_t(pins.size()), float(s.file.sampleRate),
                                                    s.file.blockSize, ringFrames);
    s.patch.addDsp(*writer);
    for (size_t channel = 0; channel < pins.size(); ++channel)
        s.patch.connect(*pins[channel].node, pins[channel].pin, *writer, int32_t(channel));
    s.writers.push_back(std::move(writer));
    return *s.writers.back();
}

// Applies to every FilePlayer node in the patch.
void PatchRun::setLooping(bool looping) {
    for (auto& [name, block] : state_->blocks)
        if (auto* player = dynamic_cast<FilePlayer*>(block.dsp.get())) player->setLooping(looping);
}

// Also counts DSP nodes and GUI halves, times the run, and lists each file written in the summary.
RunSummary PatchRun::run() {
    State& s = *state_;
    RunSummary summary;
    summary.samples = s.length;
    summary.audioSeconds = double(s.length) / s.file.sampleRate;
    for (auto& [name, block] : s.blocks) {
        summary.dspNodes += block.dsp ? 1 : 0;
        summary.guiHalves += block.gui ? 1 : 0;
    }
    struct Frame {
        int64_t sample;
        const CaptureEntry* capture;
    };
    std::vector<Frame> frames;
    if (s.options.captureFrames)
        for (const CaptureEntry& capture : s.file.captures)
            if (capture.sound.empty()) {
                // A frame asked for past the end is clamped to the length and painted by the final
                // captureDue call.
                const int64_t at = std::min(capture.at.toSamples(s.file.sampleRate), s.length);
                if (at < capture.at.toSamples(s.file.sampleRate))
                    s.warnings.push_back(s.file.where(capture.line) + "frame \"" + capture.file +
                                         "\" is asked for after the run's end: captured at the end");
                frames.push_back(Frame{at, &capture});
                // build() has checked that the block exists and has a GUI half and a view. One
                // view per block serves all its frames.
                Block& block = s.blocks[capture.frame];
                if (!block.view)
                    block.view = std::make_unique<View>(*block.gui, block.found->view->width, block.found->view->height);
            }
    std::stable_sort(frames.begin(), frames.end(), [](const Frame& a, const Frame& b) { return a.sample < b.sample; });

    size_t nextFrame = 0;
    // Paints and saves every frame due at or before position; a view that yields no frame fails
    // the run.
    auto captureDue = [&](int64_t position) {
        for (; nextFrame < frames.size() && frames[nextFrame].sample <= position; ++nextFrame) {
            const CaptureEntry& capture = *frames[nextFrame].capture;
            View& view = *s.blocks[capture.frame].view;
            view.paint();
            const auto frame = view.frame();
            if (!frame) throw HostError("the view of \"" + capture.frame + "\" drew no frame for " + capture.file);
            savePng(*frame, s.options.outDir / capture.file);
            summary.written.push_back("frame " + (s.options.outDir / capture.file).string() + " (" +
                                      std::to_string(frame->width) + "x" + std::to_string(frame->height) + ", at " +
                                      seconds(double(frames[nextFrame].sample) / s.file.sampleRate) + ")");
        }
    };
    const auto started = std::chrono::steady_clock::now();
    try {
        // Each block start checks for interruption, then delivers GUI values before frames, so a
        // frame at a value's sample already shows it.
        for (int64_t position = 0; position < s.length;) {
            if (s.options.interrupted != nullptr && s.options.interrupted->load())
                throw HostError("interrupted at " + seconds(double(position) / s.file.sampleRate) + " of " +
                                seconds(summary.audioSeconds));
            deliverGuiValuesDue(position);
            captureDue(position);
            // The last block may be short: a length of 1000 with blocks of 512 runs 512 and then
            // 488.
            const auto count = int32_t(std::min<int64_t>(s.file.blockSize, s.length - position));
            s.patch.runBlock(count);
            // Every writer, offline or from record(), is asked after each block to make room for
            // the next.
            for (const auto& writer : s.writers) writer->makeRoom();
            position += count;
            ++summary.hostBlocks;
        }
        // The wall time covers only the blocks, not the final frame or finishing the writers.
        summary.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        captureDue(s.length);
        for (const auto& writer : s.writers) {
            writer->finish();
            summary.sounds.push_back(WrittenSound{writer->file(), writer->levels()});
            summary.written.push_back("sound " + writer->file().string() + " (" + std::to_string(writer->channels()) +
                                      " channels, " + std::to_string(int64_t(s.file.sampleRate)) + " Hz, " +
                                      std::to_string(writer->frames()) + " frames)");
        }
    } catch (const HostError& e) {
        // What a failed run leaves: the files finished before the fault, none half-written.
        std::string done;
        for (const auto& written : summary.written) done += "\n  " + written;
        throw HostError(std::string(e.what()) + (done.empty() ? "; nothing was written" : "; written before it:" + done));
    }
    // Views are released only after a run that succeeds.
    for (auto& [name, block] : s.blocks) block.view.reset();
    return summary;
}

}  // namespace host
