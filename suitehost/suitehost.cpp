// suitehost: loads the suite's plug-in libraries as a host would and drives
// them from the command line. A table of commands; each parses its command
// line, runs, and prints.
//
// Results go to standard output, diagnostics to standard error as
// "suitehost: <what went wrong>". Exit status: 0 success, 1 a failed check or
// run, 2 bad usage.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands.h"
#include "host/patch_file.h"

namespace {

using namespace suitehost;

void printMainHelp(FILE* to) {
    std::fputs("usage: suitehost <command> [options]\n\ncommands:\n", to);
    for (const Command* command : commandTable()) std::fprintf(to, "  %s\n", command->synopsis);
    std::fputs("\n'suitehost <command> --help' tells more.\n", to);
}

const Command* find(const std::string& name) {
    for (const Command* command : commandTable())
        if (name == command->name) return command;
    return nullptr;
}

// A command's results that could not all be written (a full disk, a closed
// pipe) make it a failed one, whatever it found.
int finished(int status) {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return status;
    std::fprintf(stderr, "suitehost: cannot write the results to standard output: %s\n", std::strerror(errno));
    return status == exitOk ? exitFailed : status;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string name = argc > 1 ? argv[1] : "";
    if (name == "--help" || name == "-h" || name == "help") return printMainHelp(stdout), exitOk;
    const Command* command = find(name);
    if (command == nullptr) {
        std::fprintf(stderr, "suitehost: %s\n", name.empty() ? "no command given" : ("unknown command \"" + name + "\"").c_str());
        printMainHelp(stderr);
        return exitUsage;
    }
    const CommandLine line(std::vector<std::string>(argv + 2, argv + argc));
    if (line.wantsHelp()) return std::fputs(command->help, stdout), finished(exitOk);
    try {
        return finished(command->run(line));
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
