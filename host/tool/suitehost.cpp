// suitehost: loads the suite's plug-in libraries as a host would and drives
// them from the command line. A table of commands; each parses its command
// line, runs, and prints.
//
// Results go to standard output, diagnostics to standard error as
// "suitehost: <what went wrong>". Exit status: 0 success, 1 a failed check or
// run, 2 bad usage.
#include <cstdio>
#include <string>
#include <vector>

#include "commands.h"
#include "host/patch_file.h"
#include "platform/control.h"

namespace {

using namespace suitehost;

// The table that main searches by name. printMainHelp lists the synopses in this order, and the
// live entry exists only in builds that define SUITEHOST_LIVE.
const Command commands[] = {
    {"info", "info LIBRARY...        describe libraries and check that each plug-in kind can be made", infoHelp,
     runInfo},
    {"dsp", "dsp LIBRARY ID ...     run a plug-in's DSP half and print the values it sends", dspHelp, runDsp},
    {"render", "render LIBRARY ID ...  open a plug-in's view, drive it and save what it draws", renderHelp,
     runRender},
    {"gui", "gui LIBRARY ...        set a version-2 module's GUI pins and print them all", guiHelp, runGui},
    {"run", "run PATCH [--out DIR]  run a patch file over real audio and save what it captures", runHelp,
     runPatch},
    {"validate", "validate LIBRARY...    run libraries through a host's checks (--level, --seed, --junit)",
     validateHelp, runValidate},
#ifdef SUITEHOST_LIVE
    {"live", "live PATCH             play a patch in real time in desktop windows (or LIBRARY ID: a view)",
     liveHelp, runLive},
#endif
};

// Goes to stdout when help is asked for (exit 0), and to stderr after an empty or unknown command
// name.
void printMainHelp(FILE* to) {
    std::fputs("usage: suitehost <command> [options]\n\ncommands:\n", to);
    for (const Command& command : commands) std::fprintf(to, "  %s\n", command.synopsis);
    std::fputs("\n'suitehost <command> --help' tells more.\n", to);
}

// Compares names exactly, in table order; it returns nullptr when nothing matches, including for
// an empty name.
const Command* find(const std::string& name) {
    for (const Command& command : commands)
        if (name == command.name) return &command;
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    // With no arguments the name is empty, so find fails and main reports "no command given" with
    // exit status 2.
    const std::string name = argc > 1 ? argv[1] : "";
    if (name == "--help" || name == "-h" || name == "help") return printMainHelp(stdout), exitOk;
    const Command* command = find(name);
    if (command == nullptr) {
        std::fprintf(stderr, "suitehost: %s\n", name.empty() ? "no command given" : ("unknown command \"" + name + "\"").c_str());
        printMainHelp(stderr);
        return exitUsage;
    }
    // Everything after the command name goes to the command; argc is at least 2 here because an
    // empty name never matches.
    const CommandLine line(std::vector<std::string>(argv + 2, argv + argc));
    // The help check comes before run, so asking for help never runs the command.
    if (line.wantsHelp()) return std::fputs(command->help, stdout), exitOk;
    // Usage and patch-file errors exit 2, any other std::exception exits 1. The narrower handlers
    // come first, so they are reached before the general one.
    try {
        return command->run(line);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "suitehost: %s: %s\n", command->name, e.what());
        return exitUsage;
    } catch (const host::PatchError& e) {
        std::fprintf(stderr, "suitehost: %s\n", e.what());
        return exitUsage;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "suitehost: %s\n", e.what());
        return exitFailed;
    }
}

namespace suitehost {

// Non-ASCII characters print as '?'. The result is true if any caption is "ERROR" or "SHUTDOWN
// ERROR". The boxes are cleared afterwards, so a later call reports only new ones.
bool printMessageBoxes() {
    bool error = false;
    for (const auto& box : platform::messageBoxes()) {
        std::string caption, text;
        for (wchar_t c : box.caption) caption += c < 0x80 ? char(c) : '?';
        for (wchar_t c : box.text) text += c < 0x80 ? char(c) : '?';
        std::printf("message box \"%s\": %s\n", caption.c_str(), text.c_str());
        error = error || caption == "ERROR" || caption == "SHUTDOWN ERROR";
    }
    platform::clearMessageBoxes();
    return error;
}

}  // namespace suitehost
