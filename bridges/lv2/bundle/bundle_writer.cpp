#include "lv2bridge/bundle_writer.h"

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

// The folder being written, removed unless it was completed.
class PartialFolder {
public:
    explicit PartialFolder(fs::path path) : path_(std::move(path)) {
        fs::remove_all(path_);
        fs::create_directories(path_ / layout::modules);
    }
    ~PartialFolder() {
        std::error_code ignored;
        if (!done_) fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }
    void completeAs(const fs::path& target) {
        fs::remove_all(target);
        fs::rename(path_, target);
        done_ = true;
    }

private:
    fs::path path_;
    bool done_ = false;
};

class Writer {
public:
    Writer(const fs::path& bundle, BundleSummary& summary) : bundle_(bundle), summary_(summary) {}

    void copy(const fs::path& from, const fs::path& to) {
        std::error_code error;
        fs::copy_file(from, bundle_ / to, fs::copy_options::overwrite_existing, error);
        if (error) throw host::HostError("cannot copy " + from.string() + " into the bundle: " + error.message());
        summary_.files.push_back(to.string());
    }
    void write(const fs::path& to, const std::string& text) {
        std::ofstream out(bundle_ / to, std::ios::binary);
        out << text;
        if (!out.flush()) throw host::HostError("cannot write " + (bundle_ / to).string());
        summary_.files.push_back(to.string());
    }

private:
    fs::path bundle_;
    BundleSummary& summary_;
};

}  // namespace

BundleSummary writeBundle(const fs::path& patchFile, const BundleOptions& options) {
    const host::PatchFile patch = host::PatchFile::load(patchFile);
    if (!patch.plugin)
        throw host::PatchError(patch.where(1) + "the patch has no \"plugin\" section (what faces outside: uri, name, "
                                                "audioInputs, audioOutputs, controls)");
    const fs::path target = fs::absolute(options.out).lexically_normal();
    if (!target.has_filename()) throw host::HostError("--out names the bundle's folder, not \"" + options.out.string() + "\"");
    fs::create_directories(target.parent_path());
    PartialFolder folder(target.string() + ".part");
    BundleSummary summary;
    Writer writer(folder.path(), summary);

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
        writer.copy(library, fs::path(layout::modules) / (stem + layout::moduleSuffix));
        writer.copy(library.parent_path() / (library.stem().string() + ".json"), fs::path(layout::modules) / (stem + ".json"));
        bool view = false;
        for (const char* shader : {".vert", ".frag"})
            if (const fs::path own = library.parent_path() / (library.stem().string() + shader); fs::exists(own)) {
                writer.copy(own, fs::path(layout::modules) / (stem + shader));
                view = true;
            }
        if (view && !std::exchange(sharedPrograms, true))  // the toolkit's shared programs, beside every view's library
            for (const auto& entry : fs::directory_iterator(library.parent_path()))
                if (const std::string name = entry.path().filename().string(); name.starts_with("qz_"))
                    writer.copy(entry.path(), fs::path(layout::modules) / name);
    }
    writer.copy(patchFile, layout::patch);
    writer.copy(options.bridgeDir / layout::dspBinary, layout::dspBinary);
    writer.copy(options.bridgeDir / layout::platformLibrary, layout::platformLibrary);
    summary.ui = fs::exists(options.bridgeDir / layout::uiBinary);
    if (summary.ui) writer.copy(options.bridgeDir / layout::uiBinary, layout::uiBinary);

    // The bundle's own patch read as an instance reads it: every fault of the
    // patch (a pin, a value out of range, a port that cannot face outside) is
    // found here, not in a host. No module code runs.
    const PortTable ports = PortTable::build(patch, folder.path() / layout::modules);
    summary.uri = ports.uri();
    summary.name = ports.name();
    for (const Port& port : ports.ports()) {
        summary.audioInputs += port.kind == PortKind::AudioIn;
        summary.audioOutputs += port.kind == PortKind::AudioOut;
        summary.controls += port.kind == PortKind::Control;
    }
    writer.write(layout::manifest, manifestTurtle(ports, summary.ui));
    writer.write(layout::pluginTurtle, pluginTurtle(ports, summary.ui));
    folder.completeAs(target);
    return summary;
}

}  // namespace lv2bridge
