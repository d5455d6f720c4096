// suitehost live: a patch played in real time in desktop windows, the views
// driven by the mouse and the audio through the sound card.
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>

#include "commands.h"
#include "host/blocks/sound_file_writer.h"
#include "host/library.h"
#include "host/patch.h"
#include "host/patch_run.h"
#include "host/pin_range.h"
#include "host/thread_crossing.h"
#include "live_audio.h"
#include "live_replay.h"
#include "live_window.h"

namespace suitehost {

// Help text for the live command. The Command at the end of the file pairs it with runLive.
const char* const liveHelp =
    "usage: suitehost live PATCH [options]\n"
    "       suitehost live LIBRARY ID [options]\n"
    "\n"
    "Plays the patch in real time: one window per view, at the view's natural\n"
    "size, the audio of the patch's first sound capture through the sound card.\n"
    "The DSP halves run on the audio thread, the GUI halves and the views on this\n"
    "one; values cross between them through queues that never make the audio\n"
    "thread wait. The mouse (with Shift, Ctrl and left Alt) drives the views.\n"
    "Space pauses, L loops the recording, Q or closing a window quits. Prints\n"
    "each GUI pin value a module changes once you use the mouse (block, pin\n"
    "index, name, value), and at the end how often the audio thread would have\n"
    "had to wait. With LIBRARY and ID: that plug-in's view alone, without audio.\n"
    "\n"
    "options:\n"
    "  --audio none|default|DRIVER  the sound card (default), an SDL audio driver\n"
    "                         by name, or none: the patch runs on the clock alone\n"
    "  --quit-after SECONDS   quit after this much real time\n"
    "  --loop                 start with the recording looping\n"
    "  --record FILE          write what is played as a sound file\n"
    "  --replay FILE          write a patch file that replays the session: the GUI\n"
    "                         values as the audio side took them, scheduled at their\n"
    "                         samples, for `suitehost run`\n"
    "  --shots DIR            the S key saves each window as DIR/BLOCK-N.png\n"
    "  --all-writes           print every GUI pin value written, from the start and\n"
    "                         unchanged ones too\n"
    "  --stats                print the audio thread's time per block and the time\n"
    "                         from a mouse move to its frame on screen\n"
    "  --plugins DIR          where libraries named in the patch are found\n"
    "\n"
    "Exit status 1 without a display (DISPLAY unset) or without a sound card\n"
    "(unless --audio none).\n";

namespace {

using Clock = std::chrono::steady_clock;

// Which of the values the GUI halves write are printed: those that change a
// pin from the user's first click in a view on (the modules' own start-up
// writes, which set pins to the values they have, are not), or every one.
enum class WritesShown { Changes, All };

// Defaults: the default sound card, no time limit, no looping, and only changed GUI writes
// printed. Empty paths mean no recording, replay or shots.
struct LiveOptions {
    std::string audio = "default";
    std::optional<double> quitAfter;
    bool loop = false, stats = false;
    WritesShown writes = WritesShown::Changes;
    std::filesystem::path record, replay, shots;
    std::filesystem::path pluginDir;
};

// SDL's video for the length of the command.
struct SdlVideo {
    // Throws before SDL is touched when DISPLAY is unset or empty, so runLive ends without opening
    // any window.
    SdlVideo() {
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || *display == '\0')
            throw host::HostError("no display to open a window on (DISPLAY is not set)");
        // Windows are drawn by SDL's software renderer into X's own buffers:
        // the stand-in's GL is the only GL in the process.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
        // The hints above are set before SDL_Init so that they apply to every renderer created
        // later.
        if (SDL_Init(SDL_INIT_VIDEO) != 0) throw host::HostError(std::string("cannot open the display: ") + SDL_GetError());
    }
    // runLive declares this object before the Session, so windows and renderers are destroyed
    // before SDL_Quit runs.
    ~SdlVideo() { SDL_Quit(); }
};

// Formats seconds as minutes and tenths. For example, 125.3 gives 2 minutes and 5.3 s, printed as
// "2:05.3".
std::string minutes(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%d:%04.1f", int(seconds) / 60, seconds - 60 * (int(seconds) / 60));
    return text;
}

// A live session: the windows, and for a patch its run and audio side.
struct Session {
    // Exactly one of two set-ups is filled in. single is used for LIBRARY ID. run, crossing and
    // audio are used for a patch, plus replay and recording when asked for. guis and recording
    // point into objects owned elsewhere.
    LiveOptions options;
    std::string title;
    std::unique_ptr<host::GuiInstance> single;  // LIBRARY ID: the one GUI half
    std::unique_ptr<host::PatchRun> run;
    std::unique_ptr<host::ThreadCrossing> crossing;
    std::unique_ptr<LiveAudio> audio;
    host::SoundFileWriter* recording = nullptr;
    std::unique_ptr<LiveReplay> replay;
    std::vector<std::pair<std::string, host::GuiInstance*>> guis;
    std::vector<std::unique_ptr<LiveWindow>> windows;
    int shots = 0;
    bool userActed = false;  // a mouse button has been pressed in a view
    std::map<std::pair<const host::GuiInstance*, int32_t>, host::Bytes> written;  // each pin's last value

    // Prints what the GUI halves wrote since the last turn (see WritesShown),
    // then forgets it: a session keeps no more than each pin's last value.
    void printWrites() {
        // The stored last value is updated even when nothing is printed. Change detection then
        // compares against what each pin really held, start-up writes included.
        const bool print = options.writes == WritesShown::All || userActed;
        for (auto& [name, gui] : guis) {
            for (const auto& value : gui->sentValues()) {
                host::Bytes& last = written[{gui, value.pinIndex}];
                const bool changed = last != value.bytes;
                last = value.bytes;
                if (!print || (options.writes == WritesShown::Changes && !changed)) continue;
                const host::PinDescription* pin = gui->pins().findPin(value.pinIndex);
                std::printf("%s: pin %d %s = %s\n", name.c_str(), value.pinIndex,
                            pin ? pin->name.c_str() : "(undescribed)",
                            host::formatValue(pin ? pin->type : host::PinType::Blob, value.bytes).c_str());
            }
            // Clearing after each pass leaves only new writes in sentValues for the next turn.
            gui->clearRecords();
        }
    }

    // When looping, the position is taken modulo the length. For example, 3,000,000 samples at
    // 48000 Hz with a 2,400,000 length shows "0:12.5 / 0:50.0". audio is dereferenced here because
    // the patch set-up creates it together with run.
    void updateTitles() {
        std::string text = title;
        if (run) {
            const double rate = run->file().sampleRate;
            int64_t at = run->patch().position();
            if (audio->looping && run->length() > 0) at %= run->length();
            text += "  " + minutes(double(std::min(at, run->length())) / rate) + " / " +
                    minutes(double(run->length()) / rate);
            char load[48];
            std::snprintf(load, sizeof load, "  audio %.1f%%", 100.0 * audio->load());
            text += load;
            if (audio->paused) text += "  paused";
            if (audio->looping) text += "  loop";
        }
        // The window name is appended only when there is more than one window.
        for (auto& window : windows) window->setTitle(windows.size() > 1 ? text + " - " + window->name() : text);
    }

    // One press saves every window under the same counter value N. N then goes up once per press,
    // not once per window.
    void saveShots() {
        if (options.shots.empty()) return;
        std::filesystem::create_directories(options.shots);
        for (auto& window : windows) {
            const auto file = options.shots / (window->name() + "-" + std::to_string(shots) + ".png");
            window->saveShot(file);
            std::printf("saved shot %s\n", file.string().c_str());
        }
        ++shots;
    }

    // Returns false when asked to quit.
    bool handle(const SDL_Event& event) {
        switch (event.type) {
            case SDL_QUIT: return false;
            // Closing any one window ends the whole session.
            case SDL_WINDOWEVENT: return event.window.event != SDL_WINDOWEVENT_CLOSE;
            case SDL_KEYDOWN:
                switch (event.key.keysym.sym) {
                    case SDLK_q: return false;
                    case SDLK_SPACE:
                        // With LIBRARY ID there is no audio, so Space and L do nothing.
                        if (audio) audio->paused = !audio->paused;
                        break;
                    case SDLK_l:
                        if (audio) audio->looping = !audio->looping;
                        break;
                    case SDLK_s: saveShots(); break;
                    default: break;
                }
                return true;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
            case SDL_MOUSEMOTION:
                // Motion events carry their window in motion.windowID and button events in
                // button.windowID. Only the window with that id receives the event.
                for (auto& window : windows)
                    if (window->id() == (event.type == SDL_MOUSEMOTION ? event.motion.windowID : event.button.windowID)) {
                        // printWrites runs while userActed is still false. It absorbs the start-up
                        // writes into written without printing them, so the first click is then
                        // judged against those values.
                        if (event.type == SDL_MOUSEBUTTONDOWN && !userActed) {
                            printWrites();  // takes in, unprinted, what came before: the start-up's
                            userActed = true;
                        }
                        window->handle(event);
                    }
                return true;
            default: return true;
        }
    }

    // The user-interface thread's loop: events, real time for the stand-in's
    // timers, values from the audio side, frames to the screen.
    void loop() {
        // titled starts a second in the past, so the first turn already sets the titles.
        const auto started = Clock::now();
        auto last = started, titled = started - std::chrono::seconds(1);
        for (bool going = true; going;) {
            SDL_Event event;
            // Waits at most 4 ms for an event, then drains the queue. Clock, values and frames
            // keep advancing even when no input arrives.
            if (SDL_WaitEventTimeout(&event, 4)) {
                going = handle(event);
                while (going && SDL_PollEvent(&event)) going = handle(event);
            }
            const auto now = Clock::now();
            // Only whole milliseconds are passed on, and last moves by exactly that amount. A 4.7
            // ms gap advances the clock by 4 and carries 0.7 ms into the next turn.
            const auto elapsed = uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(now - last).count());
            if (elapsed > 0) {
                last += std::chrono::milliseconds(elapsed);
                platform::advanceClock(elapsed);
            }
            if (recording) recording->drain();  // what the audio thread recorded, to the disk
            if (run) {
                // GUI values due up to the current patch position are delivered first. Then the
                // audio side's values are served, and the writes it took are added to the replay
                // when there is one.
                run->deliverGuiValuesDue(run->patch().position());
                crossing->serveGui(run->patch(), [&](const host::ThreadCrossing::Value& taken) {
                    if (replay) replay->add(taken);
                });
            }
            // Pending mouse moves are flushed to each view before it is pumped.
            for (auto& window : windows) window->flushMove(), window->view().pump();
            printWrites();
            for (auto& window : windows) window->show(now);
            // Titles are refreshed at most every 250 ms.
            if (now - titled > std::chrono::milliseconds(250)) updateTitles(), titled = now;
            if (options.quitAfter && std::chrono::duration<double>(now - started).count() >= *options.quitAfter)
                going = false;
            std::fflush(stdout);
        }
    }
};

// Percentages fall back to 0 when the block budget is zero, which avoids a division by zero.
void printStats(const Session& session) {
    if (session.audio) {
        const LiveAudio::Stats s = session.audio->stats();
        std::printf("audio: %lld blocks of %.2f ms: callback mean %.3f ms (%.2f%% of the budget), max %.3f ms (%.2f%%)\n",
                    static_cast<long long>(s.blocks), 1000 * s.budgetSeconds, 1000 * s.meanSeconds,
                    s.budgetSeconds > 0 ? 100 * s.meanSeconds / s.budgetSeconds : 0.0, 1000 * s.maxSeconds,
                    s.budgetSeconds > 0 ? 100 * s.maxSeconds / s.budgetSeconds : 0.0);
    }
    for (const auto& window : session.windows) {
        const LiveWindow::Latency l = window->latency();
        std::printf("%s: mouse move to frame shown: %lld moves, mean %.2f ms, median %.2f ms, 95th percentile "
                    "%.2f ms, max %.2f ms (the view's handling and painting: mean %.2f ms)\n",
                    window->name().c_str(), static_cast<long long>(l.count), 1000 * l.meanSeconds,
                    1000 * l.medianSeconds, 1000 * l.percentile95Seconds, 1000 * l.maxSeconds, 1000 * l.viewSeconds);
    }
}

}  // namespace

// Parses the options, opens SDL video, and builds either a single GUI window or a patch run with
// its audio thread. It then loops until quit and prints the session's results. Returns failure
// when printMessageBoxes reports an error box.
int runLive(const CommandLine& line) {
    LiveOptions options;
    options.pluginDir = defaultPluginDir();
    const auto positional = line.parse(
        1, 2, "PATCH, or LIBRARY and ID",
        {
            {"--audio", true, [&](const std::string& v) { options.audio = v; }},
            {"--quit-after", true, [&](const std::string& v) { options.quitAfter = number("--quit-after", v); }},
            {"--loop", false, [&](const std::string&) { options.loop = true; }},
            {"--record", true, [&](const std::string& v) { options.record = v; }},
            {"--replay", true, [&](const std::string& v) { options.replay = v; }},
            {"--shots", true, [&](const std::string& v) { options.shots = v; }},
            {"--stats", false, [&](const std::string&) { options.stats = true; }},
            {"--all-writes", false, [&](const std::string&) { options.writes = WritesShown::All; }},
            {"--plugins", true, [&](const std::string& v) { options.pluginDir = v; }},
        });
    // Written as !(x >= 0) so that NaN is rejected along with negative values.
    if (options.quitAfter && !(*options.quitAfter >= 0)) throw UsageError("--quit-after takes seconds (0 or more)");
    const bool onePlugin = positional.size() == 2;
    if (onePlugin && (!options.record.empty() || !options.replay.empty()))
        throw UsageError("--record and --replay need a patch");

    // Line buffering makes each printed line appear at once, even when stdout is a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // Constructed before the Session so that it is destroyed after it.
    SdlVideo video;
    Session session;
    session.options = options;
    if (onePlugin) {
        session.single = host::GuiInstance::create(host::Library::open(positional[0]), positional[1]);
        // The description's defaults, as a host gives them before it opens the view.
        for (const auto& [index, bytes] : host::defaultValues(session.single->pins())) session.single->deliver(index, bytes);
        // A view without a described size opens at 200 by 200.
        const auto size = session.single->pins().view.value_or(host::ViewSize{200, 200});
        session.title = positional[1];
        session.guis.emplace_back(positional[1], session.single.get());
        session.windows.push_back(std::make_unique<LiveWindow>(positional[1], *session.single, size));
    } else {
        const host::PatchFile file = host::PatchFile::load(positional[0]);
        host::RunOptions runOptions;
        runOptions.pluginDir = options.pluginDir;
        session.title = std::filesystem::path(positional[0]).stem().string();
        session.run = std::make_unique<host::PatchRun>(file, runOptions);
        for (const auto& warning : session.run->warnings())
            std::fprintf(stderr, "suitehost: warning: %s\n", warning.c_str());
        // The GUI writes the audio thread took come back only for a replay.
        session.crossing = std::make_unique<host::ThreadCrossing>(
            256, options.replay.empty() ? host::TakenWrites::Forgotten : host::TakenWrites::EchoedToGui);
        // The crossing is attached before LiveAudio is built and started, so the audio thread
        // never runs without it.
        session.run->patch().setCrossing(session.crossing.get());
        session.audio = std::make_unique<LiveAudio>(*session.run, *session.crossing, options.audio);
        session.audio->looping = options.loop;
        if (!options.record.empty()) session.recording = &session.run->record(options.record);
        if (!options.replay.empty()) session.replay = std::make_unique<LiveReplay>(*session.run);
        for (const auto& gui : session.run->guiBlocks()) {
            session.guis.emplace_back(gui.name, gui.gui);
            if (gui.view) session.windows.push_back(std::make_unique<LiveWindow>(gui.name, *gui.gui, *gui.view));
        }
        // A patch with no view is an error: the session would have no window to take input or to
        // close.
        if (session.windows.empty()) throw host::HostError("the patch has no view to open a window for");
        // The values due at sample 0 are delivered and served once before the audio starts. What
        // the audio side takes in this first exchange is not added to the replay.
        session.run->deliverGuiValuesDue(0);
        session.crossing->serveGui(session.run->patch(), [](const host::ThreadCrossing::Value&) {});
        // Started last, after the windows, recording and replay are all in place.
        session.audio->start();
    }
    session.loop();
    // Audio stops before the final serve, so no new values arrive while the last ones are
    // collected.
    if (session.audio) session.audio->stop();
    // The last values from the audio side, and the writes they lead to.
    if (session.run)
        session.crossing->serveGui(session.run->patch(), [&](const host::ThreadCrossing::Value& taken) {
            if (session.replay) session.replay->add(taken);
        });
    session.printWrites();
    const bool errorBox = printMessageBoxes();
    if (session.crossing)
        std::printf("values the audio thread dropped: %llu (sent towards a view while the GUI side was busy; the "
                    "audio is untouched and the next value follows), GUI writes held back: %llu\n",
                    static_cast<unsigned long long>(session.crossing->audioDrops()),
                    static_cast<unsigned long long>(session.crossing->guiHeldBack()));
    if (options.stats) printStats(session);
    if (session.audio) printSoundLevels("the sound played", session.audio->played());
    if (session.recording) {
        // Finished before its channel and frame counts are reported.
        session.recording->finish();
        std::printf("wrote sound %s (%d channels, %lld frames)\n", options.record.string().c_str(),
                    session.recording->channels(), static_cast<long long>(session.recording->frames()));
        if (session.recording->dropped() > 0)
            std::fprintf(stderr,
                         "suitehost: warning: the recording misses %lld frames: the disk did not keep up\n",
                         static_cast<long long>(session.recording->dropped()));
        printSoundLevels("sound " + options.record.string(), session.recording->levels());
    }
    if (session.replay) {
        // The replay covers the session up to the patch's final position.
        session.replay->write(positional[0], options.replay, session.run->patch().position());
        std::printf("wrote replay %s\n", options.replay.string().c_str());
        // A looped session is replayed once only, so the warning notes that the two differ.
        if (session.audio->looped())
            std::fprintf(stderr, "suitehost: warning: the session looped the recording; the replay plays it once\n");
    }
    return errorBox ? exitFailed : exitOk;
}

// Registers the live command with its summary, help text and runLive.
const Command liveCommand{"live",
                          "live PATCH             play a patch in real time in desktop windows (or LIBRARY ID: a view)",
                          liveHelp, runLive};

}  // namespace suitehost
