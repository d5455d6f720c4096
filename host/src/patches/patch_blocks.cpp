/*
 * Resolves each block of a loaded patch file to what it runs: a built-in kind, or a library
 * plug-in with its DSP and GUI pin descriptions and its view size. PatchBlocks keeps one
 * PatchBlock per entry, in file order, holding pointers back into the PatchFile, so that file must
 * outlive it. inputValue and firstValues build on it: firstValues lists each non-version-2 block's
 * default pin values, followed by the values set in the patch.
 */
#include "host/patch_blocks.h"

#include "host/pin_range.h"

namespace host {

namespace {

// "eqcore" for "eqcore", "eqcore.so" and "../lib/eqcore.so".
std::string stemOf(const std::string& library, const std::string& suffix) {
    const std::filesystem::path path(library);
    // With suffix ".so", both "eqcore.so" and "../lib/eqcore.so" give "eqcore"; a name without
    // that suffix keeps its whole file name.
    return path.extension() == suffix ? path.stem().string() : path.filename().string();
}

}  // namespace

PatchBlocks::PatchBlocks(const PatchFile& patch, const LibraryPlace& place) : patch_(&patch) {
    blocks_.reserve(patch.blocks.size());
    for (const BlockEntry& entry : patch.blocks) blocks_.push_back(lookUp(entry, place));
}

std::filesystem::path PatchBlocks::libraryFile(const BlockEntry& entry, const LibraryPlace& place) const {
    // StemInFolder ignores any folder in the library name, so "../lib/eqcore.so" becomes
    // folder/eqcore.so.
    if (place.lookup == LibraryLookup::StemInFolder) return place.folder / (stemOf(entry.library, place.suffix) + place.suffix);
    // A bare name gets the suffix appended inside the folder, so "eqcore" becomes
    // folder/eqcore.so.
    if (entry.library.find('/') == std::string::npos) return place.folder / (entry.library + place.suffix);
    const std::filesystem::path path(entry.library);
    // A name with a slash is used as given when absolute, and is otherwise taken relative to the
    // patch file's folder.
    return path.is_absolute() ? path : patch_->path.parent_path() / path;
}

PatchBlock PatchBlocks::lookUp(const BlockEntry& entry, const LibraryPlace& place) const {
    const auto fail = [&](const std::string& message) { throw PatchError(patch_->where(entry.line) + message); };
    PatchBlock block;
    block.entry = &entry;
    if (const BuiltinKind* kind = findBuiltin(entry.builtin)) {
        block.builtin = kind;
        block.dsp = kind->pins();
    } else {
        block.kind = BlockKind::Library;
        block.library = libraryFile(entry, place);
        std::error_code error;
        // The error_code form reports a failed check as "does not exist" instead of throwing.
        if (!std::filesystem::exists(block.library, error))
            fail("no library \"" + entry.library + "\" (" + block.library.string() + ": no such file)");
        std::filesystem::path descriptionFile = block.library;
        // The description lies beside the library with its extension changed, so eqcore.so pairs
        // with eqcore.json.
        descriptionFile.replace_extension(".json");
        const LibraryDescription description = LibraryDescription::load(descriptionFile);
        const PluginDescription* plugin = description.findPlugin(entry.plugin);
        if (plugin == nullptr) fail("no plug-in \"" + entry.plugin + "\" in " + block.library.string());
        block.generation = description.generation;
        // A version-2 plug-in runs only its DSP side; its GUI and view are not taken.
        if (block.version2()) {
            if (place.version2 == Version2Modules::Refused) fail("a version-2 module cannot run in a plug-in");
            if (!plugin->dsp) fail("\"" + entry.plugin + "\" has no processing object (a patch runs no version-2 GUI)");
            block.dsp = plugin->dsp;
        } else {
            block.dsp = plugin->dsp;
            block.gui = plugin->gui;
            if (block.gui) block.view = block.gui->view;
        }
    }
    // A "view" in the patch overrides the size from the GUI description, and applies to built-ins
    // too.
    if (entry.viewSize) block.view = ViewSize{entry.viewSize->first, entry.viewSize->second};
    return block;
}

const PatchBlock* PatchBlocks::find(std::string_view name) const {
    for (const PatchBlock& block : blocks_)
        if (block.name() == name) return &block;
    return nullptr;
}

const PatchBlock& PatchBlocks::at(std::string_view name) const {
    const PatchBlock* block = find(name);
    if (block == nullptr) throw HostError("no block \"" + std::string(name) + "\"");
    return *block;
}

std::map<std::string, BlockHalves, std::less<>> PatchBlocks::halves() const {
    std::map<std::string, BlockHalves, std::less<>> halves;
    for (const PatchBlock& block : blocks_)
        halves.emplace(block.name(), BlockHalves{block.dsp ? &*block.dsp : nullptr, block.gui ? &*block.gui : nullptr,
                                                 !block.version2()});
    return halves;
}

Bytes inputValue(const PatchBlocks& blocks, const WireEnd& end, const std::string& text, int line) {
    const PatchFile& patch = blocks.file();
    const auto fail = [&](const std::string& message) { throw PatchError(patch.where(line) + message); };
    // A value can be set only on a non-audio input of a module that is not version 2; the text is
    // then converted for that pin by patchValue.
    if (!receives(end.pin->direction)) fail("pin \"" + end.pin->name + "\" is an output");
    if (end.pin->type == PinType::Audio) fail("pin \"" + end.pin->name + "\" is an audio pin");
    if (blocks.at(end.block->name).version2()) fail("a version-2 module's inputs are not set by a patch");
    return patchValue(patch, *end.pin, text, line);
}

std::vector<FirstValue> firstValues(const PatchBlocks& blocks, const PatchWiring& wiring) {
    std::vector<FirstValue> values;
    for (const PatchBlock& block : blocks.blocks()) {
        if (block.version2()) continue;
        for (const auto* half : {&block.dsp, &block.gui})
            if (*half)
                for (auto& [index, bytes] : defaultValues(**half))
                    values.push_back(FirstValue{&block, half == &block.gui, (*half)->findPin(index), std::move(bytes), 0});
    }
    // Values from "set" follow every default in the list, so a pin's set value always comes after
    // its default.
    for (const PatchBlock& block : blocks.blocks())
        for (const PatchValue& v : block.entry->set) {
            const WireEnd end = wiring.resolve(PinRef{block.name(), v.pin}, v.line);
            values.push_back(FirstValue{&block, end.gui, end.pin, inputValue(blocks, end, v.text, v.line), v.line});
        }
    return values;
}

}  // namespace host
