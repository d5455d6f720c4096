#include "lv2bridge/bundle_writer.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <utility>

#include "host/error.h"
#include "host/patch_blocks.h"
#include "host/patch_file.h"
#include "lv2bridge/bundle_layout.h"
#include "lv2bridge/port_table.h"
#include "turtle.h"

namespace lv2bridge {

namespace fs = std::filesystem;

namespace {

// What --out may name: a folder that does not exist yet or is empty, or
// (with --force) a bundle this command wrote before. Anything else is left
// as it is.
void checkTarget(const fs::path& target, bool force) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(target, error);
    if (!fs::exists(status)) return;
    if (fs::is_directory(status) && fs::is_empty(target, error) && !error) return;
    if (!fs::is_directory(status))
        throw host::HostError(target.string() + " exists and is not a folder: suitehost lv2 writes a bundle's folder and replaces nothing else");
    if (!fs::exists(target / layout::mark, error))
        throw host::HostError(target.string() + " exists and is not a bundle suitehost lv2 wrote: nothing in it is touched (name a new folder)");
    if (!force) throw host::HostError(target.string() + " holds a bundle suitehost lv2 wrote: give --force to replace it");
}

// A sibling of the target that nothing else uses: "<dir>/.<name>.<what>-<pid>-<n>".
fs::path freshSibling(const fs::path& target, const char* what) {
    for (int n = 0;; ++n) {
        const fs::path candidate = target.parent_path() / ("." + target.filename().string() + "." + what + "-" +
                                                           std::to_string(getpid()) + "-" + std::to_string(n));
        std::error_code error;
        if (fs::create_directory(candidate, error)) return candidate;
        if (error || n > 1000) throw host::HostError("cannot write " + target.string() + ": " + error.message());
    }
}

// The bundle being written, in a folder of its own beside the target; renamed
// to the target once complete, removed unless it was.
class PartialBundle {
public:
    explicit PartialBundle(fs::path target) : target_(std::move(target)), path_(freshSibling(target_, "part")) {
        std::error_code error;
        fs::create_directory(path_ / layout::modules, error);
        if (error) fail(layout::modules, error.message());
    }
    ~PartialBundle() {
        std::error_code ignored;
        if (!done_) fs::remove_all(path_, ignored);
    }
    PartialBundle(const PartialBundle&) = delete;
    PartialBundle& operator=(const PartialBundle&) = delete;

    // Every fault names the bundle as the user named it, not the folder it is written in.
    [[noreturn]] void fail(const fs::path& inside, const std::string& why) const {
        throw host::HostError("cannot write " + (inside.empty() ? target_ : target_ / inside).string() + ": " + why);
    }

    void copy(const fs::path& from, const fs::path& to, BundleSummary& summary) {
        std::error_code error;
        fs::copy_file(from, path_ / to, fs::copy_options::overwrite_existing, error);
        if (error) throw host::HostError("cannot copy " + from.string() + " into the bundle: " + error.message());
        summary.files.push_back(to.string());
    }
    void write(const fs::path& to, const std::string& text, BundleSummary& summary) {
        std::ofstream out(path_ / to, std::ios::binary);
        out << text;
        if (!out.flush()) fail(to, "the file cannot be written");
        summary.files.push_back(to.string());
    }
    const fs::path& path() const { return path_; }

    // The finished bundle in the target's place; an earlier bundle there
    // (checkTarget allowed it) is moved aside first and removed last.
    void complete() {
        std::error_code error;
        fs::path old;
        if (fs::exists(target_, error) && !fs::is_empty(target_, error)) {
            old = freshSibling(target_, "old");
            fs::remove(old, error);
            fs::rename(target_, old, error);
            if (error) fail("", error.message());
        }
        fs::rename(path_, target_, error);
        if (error) {
            if (!old.empty()) fs::rename(old, target_, error);
            fail("", error.message());
        }
        done_ = true;
        if (!old.empty()) fs::remove_all(old, error);
    }

private:
    fs::path target_, path_;
    bool done_ = false;
};

}  // namespace

BundleSummary writeBundle(const fs::path& patchFile, const BundleOptions& options) {
    const host::PatchFile patch = host::PatchFile::load(patchFile);
    if (!patch.plugin)
        throw host::PatchError(patch.where(1) + "the patch has no \"plugin\" section (what faces outside: uri, name, "
                                                "audioInputs, audioOutputs, controls)");
    const fs::path target = fs::absolute(options.out).lexically_normal();
    if (!target.has_filename() || target.filename() == "." || target.filename() == "..")
        throw host::HostError("--out names the bundle's folder, not \"" + options.out.string() + "\"");
    checkTarget(target, options.force);
    std::error_code error;
    fs::create_directories(target.parent_path(), error);
    if (error) throw host::HostError("cannot write " + target.string() + ": " + error.message());
    PartialBundle bundle(target);
    BundleSummary summary;

    // The libraries as `suitehost run` finds them, each copied once by its stem.
    const host::PatchBlocks found(patch, host::LibraryPlace{host::LibraryLookup::NameInFolderOrPath, options.pluginDir,
                                                            layout::moduleSuffix, host::Version2Modules::Refused});
    std::map<std::string, fs::path> copied;  // by stem: the bundle finds each library by it
    bool sharedPrograms = false;
    for (const host::PatchBlock& block : found.blocks()) {
        if (block.kind != host::BlockKind::Library) continue;
        const fs::path& library = block.library;
        const std::string stem = library.stem().string();
        if (const auto [first, fresh] = copied.emplace(stem, library); !fresh) {
            if (fs::weakly_canonical(first->second) != fs::weakly_canonical(library))
                throw host::PatchError(patch.where(block.entry->line) + "two libraries named \"" + stem + "\" (" +
                                       first->second.string() + " and " + library.string() +
                                       "): a bundle holds one library of a name");
            continue;
        }
        bundle.copy(library, fs::path(layout::modules) / (stem + layout::moduleSuffix), summary);
        bundle.copy(library.parent_path() / (library.stem().string() + ".json"), fs::path(layout::modules) / (stem + ".json"), summary);
        bool view = false;
        for (const char* shader : {".vert", ".frag"})
            if (const fs::path own = library.parent_path() / (library.stem().string() + shader); fs::exists(own)) {
                bundle.copy(own, fs::path(layout::modules) / (stem + shader), summary);
                view = true;
            }
        if (view && !std::exchange(sharedPrograms, true))  // the toolkit's shared programs, beside every view's library
            for (const auto& entry : fs::directory_iterator(library.parent_path()))
                if (const std::string name = entry.path().filename().string(); name.starts_with("qz_"))
                    bundle.copy(entry.path(), fs::path(layout::modules) / name, summary);
    }
    bundle.copy(patchFile, layout::patch, summary);
    bundle.copy(options.bridgeDir / layout::dspBinary, layout::dspBinary, summary);
    bundle.copy(options.bridgeDir / layout::platformLibrary, layout::platformLibrary, summary);
    // The UI shows the first view the patch has: without one there is no UI to declare.
    const bool hasView = std::any_of(found.blocks().begin(), found.blocks().end(),
                                     [](const host::PatchBlock& block) { return block.gui && block.view; });
    summary.uiBuilt = fs::exists(options.bridgeDir / layout::uiBinary);
    summary.ui = summary.uiBuilt && hasView;
    if (summary.ui) bundle.copy(options.bridgeDir / layout::uiBinary, layout::uiBinary, summary);

    // The bundle's own patch read as an instance reads it: every fault of the
    // patch (a pin, a value out of range, a port that cannot face outside) is
    // found here, not in a host. No module code runs.
    const PortTable ports = PortTable::build(patch, bundle.path() / layout::modules);
    summary.uri = ports.uri();
    summary.name = ports.name();
    for (const Port& port : ports.ports()) {
        summary.audioInputs += port.kind == PortKind::AudioIn;
        summary.audioOutputs += port.kind == PortKind::AudioOut;
        summary.controls += port.kind == PortKind::Control;
    }
    bundle.write(layout::manifest, manifestTurtle(ports, summary.ui), summary);
    bundle.write(layout::pluginTurtle, pluginTurtle(ports, summary.ui), summary);
    if (!ports.presets().empty()) bundle.write(layout::presetsTurtle, presetsTurtle(ports), summary);
    bundle.write(layout::mark, "This LV2 bundle was written by suitehost lv2 from " + patchFile.filename().string() +
                                   "; suitehost lv2 --force may replace it.\n", summary);
    bundle.complete();
    return summary;
}

}  // namespace lv2bridge
