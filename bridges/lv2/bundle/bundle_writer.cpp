#include "lv2bridge/bundle_writer.h"

#include <fstream>
#include <set>

#include "../dsp/dsp_graph.h"
#include "host/error.h"
#include "host/patch_file.h"
#include "lv2bridge/bundle_layout.h"
#include "lv2bridge/ports.h"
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

// The library file of a block: by name in the plug-in folder, or a path
// relative to the patch, as `suitehost run` finds it.
fs::path libraryFile(const host::PatchFile& patch, const host::BlockEntry& block, const fs::path& pluginDir) {
    const bool named = block.library.find('/') == std::string::npos;
    const fs::path path = named ? pluginDir / (block.library + layout::moduleSuffix)
                                : (fs::path(block.library).is_absolute() ? fs::path(block.library)
                                                                         : patch.path.parent_path() / block.library);
    if (!fs::exists(path))
        throw host::PatchError(patch.where(block.line) + "no library \"" + block.library + "\" (" + path.string() +
                               ": no such file)");
    return path;
}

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

    std::set<std::string> copied;
    bool views = false;
    for (const host::BlockEntry& block : patch.blocks) {
        if (block.library.empty()) continue;
        const std::string stem = libraryStem(block.library);
        if (!copied.insert(stem).second) continue;
        const fs::path library = libraryFile(patch, block, options.pluginDir);
        writer.copy(library, fs::path(layout::modules) / (stem + layout::moduleSuffix));
        writer.copy(library.parent_path() / (library.stem().string() + ".json"), fs::path(layout::modules) / (stem + ".json"));
        for (const char* shader : {".vert", ".frag"})
            if (const fs::path own = library.parent_path() / (library.stem().string() + shader); fs::exists(own)) {
                writer.copy(own, fs::path(layout::modules) / (stem + shader));
                views = true;
            }
        if (views && copied.insert("qz_").second)  // the toolkit's shared programs, beside every view's library
            for (const auto& entry : fs::directory_iterator(library.parent_path()))
                if (const std::string name = entry.path().filename().string(); name.starts_with("qz_"))
                    writer.copy(entry.path(), fs::path(layout::modules) / name);
    }
    writer.copy(patchFile, layout::patch);
    writer.copy(options.bridgeDir / layout::dspBinary, layout::dspBinary);
    writer.copy(options.bridgeDir / layout::platformLibrary, layout::platformLibrary);
    summary.ui = fs::exists(options.bridgeDir / layout::uiBinary);
    if (summary.ui) writer.copy(options.bridgeDir / layout::uiBinary, layout::uiBinary);

    const PortTable ports = PortTable::build(patch, folder.path() / layout::modules);
    summary.uri = ports.uri();
    summary.name = ports.name();
    for (const Port& port : ports.ports()) {
        summary.audioInputs += port.kind == PortKind::AudioIn;
        summary.audioOutputs += port.kind == PortKind::AudioOut;
        summary.controls += port.kind == PortKind::Control;
    }
    // What an instance will do, done once now: a patch the bridge cannot build fails here, not in a host.
    DspGraph(patch, ports, folder.path() / layout::modules, float(patch.sampleRate), 256);
    writer.write(layout::manifest, manifestTurtle(ports, summary.ui));
    writer.write(layout::pluginTurtle, pluginTurtle(ports, summary.ui));
    folder.completeAs(target);
    return summary;
}

}  // namespace lv2bridge
