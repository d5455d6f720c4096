// suitehost's commands: each reads its command line, runs, and prints its
// results on standard output. Exit status: 0 success, 1 a failed check or
// run, 2 bad usage (a UsageError; a PatchError for `run`).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>

#include "options.h"

namespace host {
struct PinDescription;
struct SoundLevels;
}

namespace suitehost {

constexpr int exitOk = 0, exitFailed = 1, exitUsage = 2;

struct Command {
    const char* name;
    const char* synopsis;  // the line of the main help
    const char* help;      // `suitehost <name> --help`
    int (*run)(const CommandLine& line);
};

// The commands, each defined beside its work.
extern const Command infoCommand, dspCommand, renderCommand, guiCommand, runCommand, validateCommand, liveCommand;
// `suitehost lv2` (command_lv2.cpp): this machine's build only.
extern const Command lv2Command;
// The commands this build offers, in the order the main help lists them.
std::span<const Command* const> commandTable();

int runInfo(const CommandLine& line);
int runDsp(const CommandLine& line);
int runRender(const CommandLine& line);
int runGui(const CommandLine& line);
int runPatch(const CommandLine& line);
int runValidate(const CommandLine& line);
int runLive(const CommandLine& line);

extern const char* const infoHelp;
extern const char* const dspHelp;
extern const char* const renderHelp;
extern const char* const guiHelp;
extern const char* const runHelp;
extern const char* const validateHelp;
extern const char* const liveHelp;

// The folder of suitehost's own files: PREFIX/lib/suite where it is
// installed (PREFIX/bin/suitehost), the build folder in a build.
std::filesystem::path suiteFilesDir();
// Its plugins folder (where a patch's libraries named without a path are found).
std::filesystem::path defaultPluginDir();

// The number of heap allocations the whole process has made so far, for the
// validator; none where they are not counted.
std::function<int64_t()> processAllocations();

// Prints the message boxes plug-ins showed since the last call; true when one
// of them reports an error ("ERROR", "SHUTDOWN ERROR").
bool printMessageBoxes();

// A pin's default, range, unit and choices from its description, as `info`
// prints them ("default 1 (HIGH PASS), takes 0..6 (0 LOW PASS, ...)"); empty
// for a pin without a default.
std::string valueFacts(const host::PinDescription& pin);

// Prints the peak in dBFS and the count of samples over full scale of a sound
// written or played (`what` names it), and a warning when there are any.
void printSoundLevels(const std::string& what, const host::SoundLevels& levels);

}  // namespace suitehost
