/*
 * Reads a patch file: the text is parsed with line tracking, then checked and copied key by key
 * into a PatchFile. Reader walks the document from the root, building each item's slash path
 * ("/blocks/eq/set/band1Gain") as it goes. The same paths index the line table, so every failure
 * names the file and the line of the item at fault. Reading stops at the first fault rather than
 * collecting them. Pin names are checked only for their block.pin shape, not against any block's
 * pins.
 */
#include "host/patch_file.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "host/blocks/builtin_registry.h"
#include "json_lines.h"

namespace host {

namespace {

using json = nlohmann::ordered_json;

// Reads the document into a PatchFile, failing at the first fault with its line.
class Reader {
public:
    // Holds references only, so both the document and the patch must live while read runs.
    Reader(const JsonWithLines& document, PatchFile& patch) : document_(document), patch_(patch) {}

    void read() {
        const json& root = document_.root;
        // Fails at path "", the root, whose line is that of its opening brace.
        if (!root.is_object()) fail("", "a patch is a JSON object");
        for (const auto& [key, value] : root.items()) {
            const std::string at = "/" + key;
            if (key == "sampleRate") {
                patch_.sampleRate = number(at, value);
                // The range is tested before the whole-number check, so 0.5 fails on its range.
                if (!(patch_.sampleRate >= 1.0 && patch_.sampleRate <= 1e6))
                    fail(at, "sampleRate must lie in 1..1000000");
                // Sound files and hosts count the rate in whole Hz: 44100.5 would be written as 44100.
                if (patch_.sampleRate != std::floor(patch_.sampleRate))
                    fail(at, "sampleRate is a whole number of Hz, not " + numberText(patch_.sampleRate));
            } else if (key == "blockSize") {
                // whole checks the range 1..65536 first, so the value fits int32_t before the
                // cast.
                patch_.blockSize = int32_t(whole(at, value, 1, 65536));
            } else if (key == "duration") {
                patch_.duration = time(at, value);
                // Both 0 seconds and { "samples": 0 } fail here.
                if (patch_.duration->value == 0.0) fail(at, "\"duration\" is 0: a run lasts at least one sample");
            } else if (key == "blocks") {
                blocks(at, value);
            } else if (key == "connections") {
                // Each list item gets its index as a path segment, such as "/connections/3",
                // matching the line table.
                for (const auto& [i, item] : items(at, value)) connection(at + "/" + i, item);
            } else if (key == "schedule") {
                for (const auto& [i, item] : items(at, value)) scheduled(at + "/" + i, item);
            } else if (key == "captures") {
                for (const auto& [i, item] : items(at, value)) capture(at + "/" + i, item);
            } else if (key == "plugin") {
                plugin(at, value);
            } else if (key != "comment") {
                fail(at, "unknown key \"" + key +
                             "\" (sampleRate, blockSize, duration, blocks, connections, "
                             "schedule, captures, plugin, comment)");
            }
        }
        // Checked after all keys are read, so a missing "blocks" and an empty one both fail at the
        // root's line.
        if (patch_.blocks.empty()) fail("", "the patch has no blocks");
    }

private:
    [[noreturn]] void fail(const std::string& at, const std::string& message) const {
        // Prefixes "file:line: " to the message and throws; it never returns.
        throw PatchError(patch_.where(line(at)) + message);
    }
    int line(const std::string& at) const {
        const auto found = document_.lines.find(at);
        return found == document_.lines.end() ? 1 : found->second;
    }

    std::vector<std::pair<std::string, const json*>> items(const std::string& at, const json& value) const {
        // The message drops the leading slash, so "/connections" reads as "\"connections\" is a
        // list".
        if (!value.is_array()) fail(at, std::string("\"").append(at, 1) + "\" is a list");
        std::vector<std::pair<std::string, const json*>> result;
        for (size_t i = 0; i < value.size(); ++i) result.emplace_back(std::to_string(i), &value[i]);
        return result;
    }
    // Each connection is one string; its two ends are checked only for the block.pin shape.
    void connection(const std::string& at, const json* item) {
        const std::string text = string(at, *item);
        // Splits at the first "->": "mix.out -> eq.in" gives "mix.out " and " eq.in", which pinRef
        // trims.
        const auto arrow = text.find("->");
        if (arrow == std::string::npos) fail(at, "a connection is \"block.pin -> block.pin\", not \"" + text + "\"");
        patch_.connections.push_back(
            ConnectionEntry{pinRef(at, text.substr(0, arrow)), pinRef(at, text.substr(arrow + 2)), line(at)});
    }
    void scheduled(const std::string& at, const json* item) {
        object(at, *item, {"at", "pin", "value"});
        ScheduledEntry entry;
        entry.at = time(at + "/at", member(at, *item, "at"));
        entry.pin = pinRef(at + "/pin", string(at + "/pin", member(at, *item, "pin")));
        entry.text = valueText(at + "/value", member(at, *item, "value"));
        // The entry's line points at its pin, not at the enclosing object.
        entry.line = line(at + "/pin");
        patch_.schedule.push_back(entry);
    }
    void capture(const std::string& at, const json* item) {
        object(at, *item, {"frame", "at", "sound", "file"});
        CaptureEntry entry;
        entry.line = line(at);
        entry.file = string(at + "/file", member(at, *item, "file"));
        // "out/" has no file name and "out/." ends in "/."; both fail.
        if (!std::filesystem::path(entry.file).has_filename() || entry.file.ends_with("/."))
            fail(at + "/file", "a capture's \"file\" names a file, not \"" + entry.file + "\"");
        // A capture has exactly one of "frame" and "sound"; both, or neither, fail.
        if (item->contains("frame") == item->contains("sound"))
            fail(at, "a capture is either a \"frame\" or a \"sound\"");
        if (item->contains("frame")) {
            entry.frame = string(at + "/frame", (*item)["frame"]);
            entry.at = time(at + "/at", member(at, *item, "at"));
        } else {
            const json& sound = (*item)["sound"];
            // A single pin may be a plain string instead of a list.
            if (sound.is_string())
                entry.sound.push_back(pinRef(at + "/sound", sound.get<std::string>()));
            else
                for (const auto& [i, pin] : items(at + "/sound", sound))
                    entry.sound.push_back(pinRef(at + "/sound/" + i, string(at + "/sound/" + i, *pin)));
            // An empty list fails, and so does a list of three or more pins.
            if (entry.sound.empty() || entry.sound.size() > 2)
                fail(at + "/sound", "a sound capture takes one or two audio outputs");
            if (item->contains("at")) fail(at + "/at", "a sound capture runs the whole patch; it takes no \"at\"");
        }
        patch_.captures.push_back(entry);
    }
    // Fills a local PluginSection and assigns it whole at the end, so a failure leaves
    // patch_.plugin as it was.
    void plugin(const std::string& at, const json& value) {
        object(at, value, {"uri", "name", "class", "version", "license", "maintainer", "audioInputs", "audioOutputs",
                           "controls", "outputs", "latency", "presets", "inlineDisplay"});
        PluginSection section;
        section.line = line(at);
        section.uri = absoluteUri(at + "/uri", member(at, value, "uri"));
        section.name = string(at + "/name", member(at, value, "name"));
        if (value.contains("class")) {
            section.pluginClass = string(at + "/class", value["class"]);
            if (!isLv2PluginClass(section.pluginClass))
                fail(at + "/class", "\"" + section.pluginClass + "\" is not one of LV2's plug-in classes (Plugin, EQPlugin, "
                                                                  "ParaEQPlugin, AnalyserPlugin, FilterPlugin, ...)");
        }
        if (value.contains("version")) {
            const std::string text = string(at + "/version", value["version"]);
            int minor = -1, micro = -1;
            char end = 0;
            // Accepts exactly two numbers with nothing after them. "1.2" passes; "1" and "1.2.3"
            // fail, and so does "1.2 ", because the trailing space is read as a third field.
            if (std::sscanf(text.c_str(), "%d.%d%c", &minor, &micro, &end) != 2 || minor < 0 || micro < 0)
                fail(at + "/version", "a version is MINOR.MICRO (LV2's minor and micro version), not \"" + text + "\"");
            section.minorVersion = minor, section.microVersion = micro;
        }
        if (value.contains("license")) section.license = absoluteUri(at + "/license", value["license"]);
        if (value.contains("maintainer")) {
            const std::string here = at + "/maintainer";
            const json& m = value["maintainer"];
            object(here, m, {"name", "homepage", "email"});
            PluginMaintainer maintainer;
            maintainer.name = string(here + "/name", member(here, m, "name"));
            if (m.contains("homepage")) maintainer.homepage = absoluteUri(here + "/homepage", m["homepage"]);
            if (m.contains("email")) maintainer.email = string(here + "/email", m["email"]);
            section.maintainer = maintainer;
        }
        std::map<std::string, int> symbols{{"control", 0}, {"notify", 0}};  // the bridge's own ports
        const auto onePort = [&](const std::string& here, const json& item, bool control) {
            if (control)
                object(here, item, {"symbol", "pin", "name", "designation"});
            else
                object(here, item, {"symbol", "pin", "name"});
            PluginPort port;
            port.line = line(here);
            port.symbol = string(here + "/symbol", member(here, item, "symbol"));
            // For example, "gain_1" passes, while "1gain", "" and "band-gain" fail.
            const bool identifier = !port.symbol.empty() && !std::isdigit(static_cast<unsigned char>(port.symbol[0])) &&
                                    std::all_of(port.symbol.begin(), port.symbol.end(), [](char c) {
                                        return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                               (c >= '0' && c <= '9');
                                    });
            if (!identifier) fail(here + "/symbol", "a symbol is letters, digits and _, not starting with a digit: \"" + port.symbol + "\"");
            // One table serves every port list, latency included, so a symbol cannot appear twice
            // across them.
            if (!symbols.emplace(port.symbol, port.line).second)
                fail(here + "/symbol", "the symbol \"" + port.symbol + "\" is taken" +
                                           (symbols[port.symbol] > 0 ? " (line " + std::to_string(symbols[port.symbol]) + ")" : " by the bridge"));
            port.pin = pinRef(here + "/pin", string(here + "/pin", member(here, item, "pin")));
            if (item.contains("name")) port.name = string(here + "/name", item["name"]);
            if (item.contains("designation")) {
                port.designation = string(here + "/designation", item["designation"]);
                if (port.designation != "enabled")
                    fail(here + "/designation", "a control's designation is \"enabled\" (the host's bypass switch), not \"" +
                                                    port.designation + "\"");
            }
            return port;
        };
        // An absent list is left empty; a present one must be a list.
        const auto ports = [&](const char* key, std::vector<PluginPort>& into, bool control) {
            if (!value.contains(key)) return;
            const std::string list = at + "/" + key;
            for (const auto& [i, item] : items(list, value[key])) into.push_back(onePort(list + "/" + i, *item, control));
        };
        ports("audioInputs", section.audioInputs, false);
        ports("audioOutputs", section.audioOutputs, false);
        ports("controls", section.controls, true);
        ports("outputs", section.outputs, false);
        // Latency is a single port object, not a list, and it takes no designation.
        if (value.contains("latency")) section.latency = onePort(at + "/latency", value["latency"], false);
        if (section.audioInputs.empty() && section.audioOutputs.empty() && section.controls.empty())
            fail(at, "a plug-in has at least one audio input, audio output or control");
        // Counted after all ports are read, so the error points at the controls list rather than
        // at the second switch.
        if (std::count_if(section.controls.begin(), section.controls.end(),
                          [](const PluginPort& p) { return p.designation == "enabled"; }) > 1)
            fail(at + "/controls", "only one control is the host's bypass switch (\"designation\": \"enabled\")");
        if (value.contains("inlineDisplay")) {
            const std::string here = at + "/inlineDisplay";
            object(here, value["inlineDisplay"], {"response"});
            section.inlineDisplayBlock = string(here + "/response", member(here, value["inlineDisplay"], "response"));
            // The block name is kept as written; it is not checked against the patch's blocks
            // here.
            section.inlineDisplayLine = line(here);
        }
        if (value.contains("presets"))
            for (const auto& [i, item] : items(at + "/presets", value["presets"])) section.presets.push_back(preset(at + "/presets/" + i, *item));
        patch_.plugin = section;
    }
    PluginPreset preset(const std::string& at, const json& item) const {
        object(at, item, {"label", "controls", "settings"});
        PluginPreset preset;
        preset.line = line(at);
        preset.label = string(at + "/label", member(at, item, "label"));
        // An empty label fails even when the key is present.
        if (preset.label.empty()) fail(at + "/label", "a preset's label is not empty");
        const auto values = [&](const char* key) {
            std::vector<std::pair<std::string, std::string>> found;
            if (!item.contains(key)) return found;
            const json& map = item[key];
            if (!map.is_object()) fail(at + "/" + key, std::string("\"") + key + "\" maps names to values");
            // Values keep their document order, and each is turned into text by valueText.
            for (const auto& [name, v] : map.items()) found.emplace_back(name, valueText(at + "/" + key + "/" + name, v));
            return found;
        };
        preset.controls = values("controls");
        // Settings keys name pins ("eq.band1Gain") and are split into pin references; control keys
        // stay plain names.
        for (auto& [pin, text] : values("settings")) preset.settings.emplace_back(pinRef(at + "/settings/" + pin, pin), text);
        return preset;
    }
    std::string absoluteUri(const std::string& at, const json& value) const {
        const std::string uri = string(at, value);
        // Only a scheme before a colon is required: "urn:x" passes, while "x", ":x" and any text
        // containing a space or one of the listed characters fail.
        const auto colon = uri.find(':');
        if (colon == std::string::npos || colon == 0 || uri.find_first_of(" <>\"{}|\\^`") != std::string::npos)
            fail(at, "\"" + uri + "\" is not an absolute URI (scheme:rest, no spaces)");
        return uri;
    }
    // Entries are appended in document order, and PatchBlocks keeps that order.
    void blocks(const std::string& at, const json& value) {
        if (!value.is_object()) fail(at, "\"blocks\" maps block names to blocks");
        for (const auto& [name, block] : value.items()) {
            const std::string here = at + "/" + name;
            // A "." or "->" inside a name would make "block.pin -> block.pin" strings ambiguous.
            if (name.empty() || name.find('.') != std::string::npos || name.find("->") != std::string::npos)
                fail(here, "a block name has no \".\" or \"->\" and is not empty: \"" + name + "\"");
            object(here, block, {"builtin", "library", "plugin", "file", "set", "view"});
            BlockEntry entry;
            entry.name = name;
            entry.line = line(here);
            // A block has exactly one of "builtin" and "library"; a library block also needs
            // "plugin", which member demands below.
            if (block.contains("builtin") == block.contains("library"))
                fail(here, "block \"" + name + "\" needs either \"builtin\" or \"library\" and \"plugin\"");
            if (block.contains("builtin")) {
                entry.builtin = string(here + "/builtin", block["builtin"]);
                const BuiltinKind* kind = findBuiltin(entry.builtin);
                if (kind == nullptr)
                    fail(here + "/builtin",
                         "unknown built-in block \"" + entry.builtin + "\" (" + builtinNames() +
                             "; the equaliser is the plug-in eqcore)");
                // A "file" is required exactly when the built-in kind takes one.
                if (kind->takesFile != block.contains("file"))
                    fail(here, kind->takesFile ? "a " + entry.builtin + " needs a \"file\""
                                               : "only a player takes a \"file\"");
                if (block.contains("file")) entry.file = string(here + "/file", block["file"]);
            } else {
                entry.library = string(here + "/library", block["library"]);
                entry.plugin = string(here + "/plugin", member(here, block, "plugin"));
                if (block.contains("file")) fail(here + "/file", "only a player takes a \"file\"");
            }
            if (block.contains("set")) {
                const json& set = block["set"];
                if (!set.is_object()) fail(here + "/set", "\"set\" maps pins to values");
                // Each set value keeps its own line, so a bad value is reported where it is
                // written.
                for (const auto& [pin, v] : set.items())
                    entry.set.push_back(PatchValue{pin, valueText(here + "/set/" + pin, v), line(here + "/set/" + pin)});
            }
            if (block.contains("view")) {
                const json& view = block["view"];
                object(here + "/view", view, {"width", "height"});
                // Both width and height are required, each in 1..4096.
                entry.viewSize =
                    std::pair{int32_t(whole(here + "/view/width", member(here + "/view", view, "width"), 1, 4096)),
                              int32_t(whole(here + "/view/height", member(here + "/view", view, "height"), 1, 4096))};
            }
            patch_.blocks.push_back(entry);
        }
    }

    // Only rejects unknown keys; required members are demanded separately through member.
    void object(const std::string& at, const json& value, std::initializer_list<const char*> keys) const {
        if (!value.is_object()) fail(at, "expected an object");
        for (const auto& item : value.items()) {
            const std::string& key = item.key();
            if (std::none_of(keys.begin(), keys.end(), [&](const char* k) { return key == k; })) {
                std::string known;
                for (const char* k : keys) known += std::string(known.empty() ? "" : ", ") + k;
                // The message lists the known keys, for example "unknown key \"x\" (width,
                // height)".
                fail(at + "/" + key, "unknown key \"" + key + "\" (" + known + ")");
            }
        }
    }
    const json& member(const std::string& at, const json& object, const char* key) const {
        if (!object.contains(key)) fail(at, std::string("missing \"") + key + "\"");
        // Reached only when the key exists, which the const operator[] requires.
        return object[key];
    }
    std::string string(const std::string& at, const json& value) const {
        if (!value.is_string()) fail(at, "expected a string");
        return value.get<std::string>();
    }
    // Integers pass this test too and are read as doubles.
    double number(const std::string& at, const json& value) const {
        if (!value.is_number()) fail(at, "expected a number");
        return value.get<double>();
    }
    int64_t whole(const std::string& at, const json& value, int64_t low, int64_t high) const {
        // A non-integer such as 2.5 fails before any range test.
        if (!value.is_number_integer() || value.get<int64_t>() < low || value.get<int64_t>() > high)
            fail(at, "expected a whole number from " + std::to_string(low) + " to " + std::to_string(high));
        return value.get<int64_t>();
    }
    PatchTime time(const std::string& at, const json& value) const {
        // Appended, not added up: GCC 12 warns falsely of an overlapping copy in `"\"" + text + "\""`.
        std::string field = "\"";
        // Names the item by its last path segment, so "/schedule/0/at" gives "\"at\"".
        field.append(at, at.rfind('/') + 1).append("\"");
        if (value.is_number()) {
            const double seconds = value.get<double>();
            // The negated test fails NaN as well as negative values.
            if (!(seconds >= 0.0)) fail(at, field + " is " + numberText(seconds) + " s: a time in seconds is 0 or more");
            if (!(seconds < 1e7))
                fail(at, field + " is " + numberText(seconds) + " s: a time in seconds is below 10000000 (about 116 days)");
            return PatchTime{seconds, false};
        }
        if (value.is_object() && value.size() == 1 && value.contains("samples"))
            return PatchTime{double(whole(at + "/samples", value["samples"], 0, int64_t(1) << 40)), true};
        // fail never returns, so no value has to follow.
        fail(at, field + ": a time is seconds (a number) or { \"samples\": N }");
    }
    static std::string numberText(double value) {
        char text[32];
        // Uses nine significant digits: 44100.5 prints as "44100.5" and 1e-10 as "1e-10".
        std::snprintf(text, sizeof text, "%.9g", value);
        return text;
    }
    std::string valueText(const std::string& at, const json& value) const {
        if (value.is_string()) return value.get<std::string>();
        if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
        // Integers are written in full, as to_string gives them; other numbers go through %.9g, so
        // 0.1 becomes "0.1".
        if (value.is_number_integer()) return std::to_string(value.get<int64_t>());
        if (value.is_number()) {
            char text[40];
            std::snprintf(text, sizeof text, "%.9g", value.get<double>());
            return text;
        }
        // Objects, arrays and null fail here.
        fail(at, "a value is a number, true/false or a string");
    }
    PinRef pinRef(const std::string& at, std::string text) const {
        const auto trim = [](std::string s) {
            // Only spaces and tabs are trimmed; an all-blank text becomes empty and fails below.
            s.erase(0, s.find_first_not_of(" \t"));
            s.erase(s.find_last_not_of(" \t") + 1);
            return s;
        };
        text = trim(text);
        // Splits at the first dot: "eq.band1Gain" gives "eq" and "band1Gain", and "a.b.c" gives
        // "a" and "b.c". "eq." and ".gain" fail.
        const auto dot = text.find('.');
        if (dot == std::string::npos || dot == 0 || dot + 1 == text.size())
            fail(at, "a pin is \"block.pin\", not \"" + text + "\"");
        return PinRef{text.substr(0, dot), text.substr(dot + 1)};
    }

    const JsonWithLines& document_;
    PatchFile& patch_;
};

}  // namespace

int64_t PatchTime::toSamples(double sampleRate) const {
    // Seconds are rounded to the nearest sample: 0.5 s at 44100 Hz is 22050, while 0.00001 s is
    // 0.441 and rounds to 0.
    return samples ? int64_t(value) : int64_t(std::llround(value * sampleRate));
}

PatchFile PatchFile::load(const std::filesystem::path& file) {
    std::error_code error;
    // The error_code form gives false instead of throwing when the path cannot be checked, and the
    // open below then reports the problem.
    if (std::filesystem::is_directory(file, error)) throw PatchError(file.string() + ": is a folder, not a patch file");
    // Read in binary mode, so the text reaches the parser unchanged.
    std::ifstream in(file, std::ios::binary);
    if (!in) throw PatchError(file.string() + ": cannot read the patch file (no such file?)");
    std::stringstream text;
    text << in.rdbuf();
    return parse(text.str(), file);
}

PatchFile PatchFile::parse(const std::string& text, const std::filesystem::path& origin) {
    PatchFile patch;
    patch.path = origin;
    // The origin's text is the prefix of every message, for JSON errors and Reader faults alike.
    const JsonWithLines document = parseWithLines(text, origin.string());
    Reader(document, patch).read();
    return patch;
}

bool isLv2PluginClass(std::string_view name) {
    // Bare class names, matched exactly and case-sensitively: "EQPlugin" passes and "eqplugin"
    // fails.
    static constexpr std::string_view classes[] = {
        "Plugin", "DelayPlugin", "ReverbPlugin", "DistortionPlugin", "WaveshaperPlugin", "DynamicsPlugin",
        "AmplifierPlugin", "CompressorPlugin", "EnvelopePlugin", "ExpanderPlugin", "GatePlugin", "LimiterPlugin",
        "FilterPlugin", "AllpassPlugin", "BandpassPlugin", "CombPlugin", "EQPlugin", "MultiEQPlugin",
        "ParaEQPlugin", "HighpassPlugin", "LowpassPlugin", "GeneratorPlugin", "ConstantPlugin", "InstrumentPlugin",
        "OscillatorPlugin", "ModulatorPlugin", "ChorusPlugin", "FlangerPlugin", "PhaserPlugin", "SimulatorPlugin",
        "SpatialPlugin", "SpectralPlugin", "PitchPlugin", "UtilityPlugin", "AnalyserPlugin", "ConverterPlugin",
        "FunctionPlugin", "MixerPlugin", "MIDIPlugin"};
    return std::find(std::begin(classes), std::end(classes), name) != std::end(classes);
}

const BlockEntry* PatchFile::findBlock(const std::string& name) const {
    // A linear search; the first block with the name is returned.
    for (const BlockEntry& block : blocks)
        if (block.name == name) return &block;
    return nullptr;
}

// For example, "eq.json:12: ", ready for a message to follow.
std::string PatchFile::where(int line) const { return path.string() + ":" + std::to_string(line) + ": "; }

}  // namespace host
