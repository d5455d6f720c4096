// suitehost run: a patch file over real audio, and what it captures.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>

#include "commands.h"
#include "host/blocks/sound_levels.h"
#include "host/patch_run.h"

namespace suitehost {

// Runs a patch file through host::PatchRun and reports what it did. runPatch builds RunOptions
// from the command line, then loads the file and constructs the run. interruptRun handles SIGINT
// and SIGTERM only around run(), and the interrupted flag is the one state the handler and the run
// share. suiteFilesDir and defaultPluginDir find suitehost's own files from the running
// executable's location; the other commands use them too.
const char* const runHelp =
    "usage: suitehost run PATCH [options]\n"
    "\n"
    "Builds the patch the file describes (blocks of the suite's plug-ins and of the\n"
    "host's own: player, follower; their pin values, connections,\n"
    "scheduled values and captures) and runs it: the DSP halves block by block in\n"
    "an order that respects the connections, values to GUI halves after each\n"
    "block, GUI values to DSP halves at the next block, views opened at their\n"
    "natural size and painted at the capture times. Prints a summary: the blocks\n"
    "run, the real-time factor and the captures written, then the message boxes.\n"
    "README.md describes the file; examples/ holds patches to start from.\n"
    "\n"
    "options:\n"
    "  --out DIR              where captures are written (default: the current folder)\n"
    "  --plugins DIR          where libraries named in the patch are found (default:\n"
    "                         the build's plugins folder beside suitehost's own)\n"
    "  --no-frames            open no views and save no frames (for timing)\n"
    "  --allow-errors         an \"ERROR\" box does not fail the run\n"
    "\n"
    "Exit status 2 for a patch that cannot be built as written (the message gives\n"
    "its file and line), 1 for a run that fails.\n";

std::filesystem::path suiteFilesDir() {
    std::error_code error;
    // The executable's own path is read from /proc/self/exe; where that link cannot be read, the
    // current folder is used.
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return ".";
    // Installed: PREFIX/bin/suitehost and PREFIX/lib/suite; in a build: BUILD/suitehost/suitehost and BUILD.
    const std::filesystem::path up = self.parent_path().parent_path();
    // Example: /usr/bin/suitehost gives up = /usr. If /usr/lib/suite/plugins is a folder the
    // result is /usr/lib/suite; otherwise it is up itself, which is BUILD for
    // BUILD/suitehost/suitehost.
    if (std::filesystem::is_directory(up / "lib" / "suite" / "plugins", error)) return up / "lib" / "suite";
    return up;
}

std::filesystem::path defaultPluginDir() { return suiteFilesDir() / "plugins"; }

namespace {

// Ctrl-C or a termination request stops the run between blocks, so that the
// files it was writing are removed; a second one ends the process at once.
std::atomic<bool> interrupted{false};

extern "C" void interruptRun(int signal) {
    interrupted = true;
    // Restoring the default disposition makes a second signal of the same kind end the process
    // instead of setting the flag again.
    std::signal(signal, SIG_DFL);
}

}  // namespace

int runPatch(const CommandLine& line) {
    host::RunOptions options;
    // The run reads this flag between blocks; it is a namespace-scope atomic, so it outlives
    // run().
    options.interrupted = &interrupted;
    options.pluginDir = defaultPluginDir();
    bool allowErrors = false;
    const auto positional =
        line.parse(1, 1, "PATCH",
                   {
                       {"--out", true, [&](const std::string& v) { options.outDir = v; }},
                       {"--plugins", true, [&](const std::string& v) { options.pluginDir = v; }},
                       {"--no-frames", false, [&](const std::string&) { options.captureFrames = false; }},
                       {"--allow-errors", false, [&](const std::string&) { allowErrors = true; }},
                   });
    const host::PatchFile file = host::PatchFile::load(positional[0]);
    // Handlers are installed only after the run is constructed, so a signal while the patch is
    // being built still ends the process at once.
    host::PatchRun run(file, options);
    std::signal(SIGINT, interruptRun);
    std::signal(SIGTERM, interruptRun);
    const host::RunSummary summary = run.run();
    // Default handling returns as soon as run() returns, so a signal during the printing below
    // ends the process.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    for (const auto& warning : run.warnings()) std::fprintf(stderr, "suitehost: warning: %s\n", warning.c_str());
    std::string order;
    // The names are joined with arrows: two names a and b give "a -> b".
    for (const auto& name : run.runOrder()) order += (order.empty() ? "" : " -> ") + name;
    std::printf("ran %lld blocks of %d samples (%.2f s of audio at %g Hz): %d DSP blocks (%s), %d GUI %s\n",
                static_cast<long long>(summary.hostBlocks), file.blockSize, summary.audioSeconds, file.sampleRate,
                summary.dspNodes, order.c_str(), summary.guiHalves, summary.guiHalves == 1 ? "half" : "halves");
    // The factor is audio seconds over wall seconds: 10 s of audio in 0.5 s prints 20x. A zero
    // wall time prints 0x instead of dividing by zero.
    std::printf("real-time factor %.0fx (%.3f s)\n",
                summary.wallSeconds > 0 ? summary.audioSeconds / summary.wallSeconds : 0.0, summary.wallSeconds);
    for (const auto& written : summary.written) std::printf("wrote %s\n", written.c_str());
    for (const auto& sound : summary.sounds) printSoundLevels("sound " + sound.file.string(), sound.levels);
    // Message boxes are always printed; an error box fails the run unless --allow-errors was
    // given.
    if (printMessageBoxes() && !allowErrors) {
        std::fprintf(stderr, "suitehost: a plug-in showed an error box (--allow-errors to go on)\n");
        return exitFailed;
    }
    return exitOk;
}

const Command runCommand{"run",
                         "run PATCH [--out DIR]  run a patch file over real audio and save what it captures",
                         runHelp, runPatch};

}  // namespace suitehost
