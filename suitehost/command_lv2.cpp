// suitehost lv2: a patch with a "plugin" section as an LV2 bundle.
#include <cstdio>
#include <filesystem>

#include "lv2bridge/bundle_writer.h"
#include "commands.h"

namespace suitehost {

namespace {

// Turns a patch file into an LV2 bundle folder. runLv2 fills lv2bridge::BundleOptions from the
// command line, starting from the installed or build folders. It hands the patch and those options
// to lv2bridge::writeBundle and prints the summary that call returns. lv2Command pairs the
// function with this help text under the name the command table lists.
const char* const lv2Help =
    "usage: suitehost lv2 PATCH --out DIR [options]\n"
    "\n"
    "Writes the patch as an LV2 plug-in bundle into the folder DIR (by convention\n"
    "NAME.lv2): manifest.ttl, plugin.ttl, the bridge's DSP library (and its X11 UI\n"
    "where it was built and the patch has a view), the platform library, the patch\n"
    "and every module library, description and shader it uses. The bundle holds no\n"
    "path outside itself: copy it anywhere LV2 hosts look (~/.lv2). The patch's\n"
    "\"plugin\" section names the plug-in (uri, name) and the pins that face\n"
    "outside: audio inputs (a player's outputs, which the host's audio replaces),\n"
    "audio outputs and controls (DSP value inputs, their ranges, defaults, units\n"
    "and choices from the descriptions), each with its LV2 symbol. The DSP side is\n"
    "read from the finished bundle as an instance reads it, as a check.\n"
    "\n"
    "DIR must not exist yet, or hold a bundle this command wrote (it leaves a mark\n"
    "inside): that one is replaced with --force. Nothing else is ever removed or\n"
    "replaced: an existing file or another folder is refused.\n"
    "\n"
    "options:\n"
    "  --out DIR              the bundle's folder (required)\n"
    "  --force                replace the bundle this command wrote in DIR before\n"
    "  --plugins DIR          where libraries named in the patch are found (default:\n"
    "                         the plug-ins installed with suitehost, or the build's)\n"
    "  --bridge DIR           where the bridge's libraries are (default: installed\n"
    "                         with suitehost, or the build's lv2bridge folder)\n"
    "\n"
    "Exit status 2 for a patch that cannot be a plug-in as written (the message\n"
    "gives its file and line), 1 for a bundle that cannot be written.\n";

int runLv2(const CommandLine& line) {
    lv2bridge::BundleOptions options;
    // Defaults are set before parsing so that the --plugins and --bridge handlers, which run
    // inside parse, replace them. The bridge folder defaults to the lv2bridge folder under
    // suiteFilesDir().
    options.pluginDir = defaultPluginDir();
    options.bridgeDir = suiteFilesDir() / "lv2bridge";
    // Exactly one positional argument, the patch, is accepted; the option handlers write straight
    // into options.
    const auto positional =
        line.parse(1, 1, "PATCH",
                   {
                       {"--out", true, [&](const std::string& v) { options.out = v; }},
                       {"--force", false, [&](const std::string&) { options.force = true; }},
                       {"--plugins", true, [&](const std::string& v) { options.pluginDir = v; }},
                       {"--bridge", true, [&](const std::string& v) { options.bridgeDir = v; }},
                   });
    // --out has no default, so an empty path means the option was never given. This is a usage
    // error (exit 2), not a failed write.
    if (options.out.empty()) throw UsageError("give the bundle's folder with --out DIR");
    const auto summary = lv2bridge::writeBundle(positional[0], options);
    // The UI column picks one of three texts: summary.ui set gives "X11 UI"; otherwise uiBuilt
    // tells a patch without a view apart from a UI library that was not built.
    std::printf("wrote bundle %s: \"%s\" <%s>, %zu audio in, %zu audio out, %zu controls, %s\n",
                options.out.string().c_str(), summary.name.c_str(), summary.uri.c_str(), summary.audioInputs,
                summary.audioOutputs, summary.controls, summary.ui ? "X11 UI" : summary.uiBuilt ? "no UI (the patch has no view)" : "no UI (its library was not built)");
    // Every file the summary lists is printed on its own indented line, after the one-line
    // summary.
    for (const auto& file : summary.files) std::printf("  %s\n", file.c_str());
    return exitOk;
}

}  // namespace

const Command lv2Command{"lv2", "lv2 PATCH --out DIR    write a patch as an LV2 plug-in bundle", lv2Help, runLv2};

}  // namespace suitehost
