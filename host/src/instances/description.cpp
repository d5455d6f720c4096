/*
 * Reads a library's JSON description into library, plug-in, kind and pin descriptions, checking
 * each field as it goes. It throws a HostError prefixed with the origin at the first field that is
 * missing, of the wrong type or out of range. parse walks root, plug-ins, kinds and pins in that
 * order, passing down a growing `where` phrase so a message names the exact plug-in, kind and pin.
 * The same name tables serve both parsing and toString, and the lookup methods search the parsed
 * lists linearly.
 */
#include "host/description.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <set>

#include <nlohmann/json.hpp>

#include "host/error.h"

namespace host {

namespace {

using nlohmann::json;

// A pair of the name written in the file and the type it means.
struct NamedType {
    std::string_view name;
    PinType type;
};
// Shared by the type lookup in parseKind and by toString; "choice" is found here but still refused
// as unknown outside generation 2.
constexpr NamedType pinTypes[] = {
    {"bool", PinType::Bool}, {"audio", PinType::Audio}, {"float", PinType::Float},
    {"int", PinType::Int},   {"blob", PinType::Blob}, {"choice", PinType::Choice},
};

struct NamedDirection {
    std::string_view name;
    PinDirection direction;
};
// Shared the same way for directions; "inout" is a single token, not a combination of the other
// two.
constexpr NamedDirection pinDirections[] = {
    {"in", PinDirection::In}, {"out", PinDirection::Out}, {"inout", PinDirection::InOut}};

// Marked noreturn so callers such as member and parse can go on using a value after a failing
// check, with no path that falls through.
[[noreturn]] void fail(const std::string& origin, const std::string& what) {
    throw HostError(origin + ": " + what);
}

// Fails both when the key is absent and when `object` is not a JSON object at all, so a pin
// written as a number or string is reported as lacking its first required key.
const json& member(const json& object, const char* key, const std::string& origin, const std::string& where) {
    if (!object.is_object() || !object.contains(key)) fail(origin, where + " has no \"" + key + "\"");
    return object.at(key);
}

// Only a JSON string passes; a number is not converted to text.
std::string text(const json& object, const char* key, const std::string& origin, const std::string& where) {
    const json& value = member(object, key, origin, where);
    if (!value.is_string()) fail(origin, where + ": \"" + key + "\" is not a string");
    return value.get<std::string>();
}

// An optional field: absent gives nullopt, present but not a number fails; integers are read as
// double, so "min": 3 yields 3.0.
std::optional<double> number(const json& pin, const char* key, const std::string& origin, const std::string& where) {
    if (!pin.contains(key)) return std::nullopt;
    const json& value = pin.at(key);
    if (!value.is_number()) fail(origin, where + ": \"" + key + "\" is not a number");
    return value.get<double>();
}

// "default", "min", "max", "unit" and "choices": what a host shows and
// delivers for a pin that carries a value.
void parseValueFacts(const json& pin, PinDescription& p, const std::string& origin, const std::string& where) {
    // A pin type that carries no value may not mention any of these keys; the first one found
    // names the failure.
    const bool valued = carriesValue(p.type);
    for (const char* key : {"default", "min", "max", "unit", "choices"})
        if (!valued && pin.contains(key))
            fail(origin, where + ": an " + std::string(toString(p.type)) + " pin has no \"" + key + "\"");
    // A bool pin's default must be a JSON boolean and is stored as 1.0 or 0.0; when it is absent
    // the else branch leaves defaultValue empty, because number returns nullopt.
    if (p.type == PinType::Bool && pin.contains("default")) {
        if (!pin.at("default").is_boolean()) fail(origin, where + ": a bool pin's \"default\" is true or false");
        p.defaultValue = pin.at("default").get<bool>() ? 1.0 : 0.0;
    } else {
        p.defaultValue = number(pin, "default", origin, where);
    }
    p.min = number(pin, "min", origin, where);
    p.max = number(pin, "max", origin, where);
    // Equal bounds pass: min 2 with max 2 is accepted, min 3 with max 2 fails.
    if (p.min && p.max && *p.min > *p.max) fail(origin, where + ": \"min\" is above \"max\"");
    if (pin.contains("unit")) p.unit = text(pin, "unit", origin, where);
    if (!pin.contains("choices")) return;
    const json& choices = pin.at("choices");
    if (!choices.is_array()) fail(origin, where + ": \"choices\" is not a list");
    // Any value-carrying type may list choices, not only choice pins; duplicate values are not
    // refused, and choiceLabel then answers with the first label listed.
    for (const json& choice : choices) {
        const json& value = member(choice, "value", origin, where + " choice");
        // Checked as int64 before narrowing, so 3000000000 fails here instead of wrapping in
        // get<int32_t>.
        if (!value.is_number_integer() || value.get<int64_t>() < INT32_MIN || value.get<int64_t>() > INT32_MAX)
            fail(origin, where + ": a choice's \"value\" is not a whole number");
        p.choices.push_back(PinChoice{value.get<int32_t>(), text(choice, "label", origin, where + " choice")});
    }
}

KindDescription parseKind(const json& kind, int generation, const std::string& origin, const std::string& where) {
    KindDescription result;
    const json& pins = member(kind, "pins", origin, where);
    if (!pins.is_array()) fail(origin, where + ": \"pins\" is not a list");
    // Indexes seen in this kind only: the dsp and gui kinds are parsed separately, so both may use
    // index 0.
    std::set<int32_t> seen;
    for (const json& pin : pins) {
        PinDescription p;
        const json& index = member(pin, "index", origin, where + " pin");
        if (!index.is_number_integer() || index.get<int64_t>() < 0 || index.get<int64_t>() > INT32_MAX)
            fail(origin, where + ": a pin index is not a whole number from 0");
        p.index = index.get<int32_t>();
        // Built only once the index is known, which is why errors about the index itself say just
        // "pin".
        const std::string pinWhere = where + " pin " + std::to_string(p.index);
        if (!seen.insert(p.index).second) fail(origin, pinWhere + " is listed twice");
        p.name = text(pin, "name", origin, pinWhere);

        const std::string type = text(pin, "type", origin, pinWhere);
        const auto* t = std::find_if(std::begin(pinTypes), std::end(pinTypes),
                                     [&](const NamedType& n) { return n.name == type; });
        // A choice pin in a generation-3 description gets the same "unknown type" message as a
        // misspelt name.
        if (t == std::end(pinTypes) || (t->type == PinType::Choice && generation != 2))
            fail(origin, pinWhere + ": unknown type \"" + type + "\"");
        p.type = t->type;
        // Flags are read only at generation 2; at generation 3 the key is ignored, not refused.
        if (generation == 2 && pin.contains("flags")) {
            const json& flags = pin.at("flags");
            if (!flags.is_number_integer() || flags.get<int64_t>() < 0 || flags.get<int64_t>() > INT32_MAX)
                fail(origin, pinWhere + ": \"flags\" is not a whole number from 0");
            p.flags = flags.get<int32_t>();
        }

        const std::string direction = text(pin, "direction", origin, pinWhere);
        const auto* d = std::find_if(std::begin(pinDirections), std::end(pinDirections),
                                     [&](const NamedDirection& n) { return n.name == direction; });
        if (d == std::end(pinDirections)) fail(origin, pinWhere + ": unknown direction \"" + direction + "\"");
        p.direction = d->direction;
        parseValueFacts(pin, p, origin, pinWhere);
        result.pins.push_back(std::move(p));
    }
    // The view is optional, but when present both width and height are required, each from 1 to
    // 16384 pixels.
    if (kind.contains("view")) {
        const json& view = kind.at("view");
        auto side = [&](const char* key) {
            const json& value = member(view, key, origin, where + " view");
            if (!value.is_number_integer() || value.get<int64_t>() < 1 || value.get<int64_t>() > 16384)
                fail(origin, where + ": the view's \"" + key + "\" is not a size in pixels");
            return value.get<int32_t>();
        };
        result.view = ViewSize{side("width"), side("height")};
    }
    return result;
}

}  // namespace

std::string_view toString(PinType type) {
    for (const auto& n : pinTypes)
        if (n.type == type) return n.name;
    // Reached only for an enum value absent from the table.
    return "?";
}

std::string_view toString(PinDirection direction) {
    for (const auto& n : pinDirections)
        if (n.direction == direction) return n.name;
    return "?";
}

// Returns an empty view when no choice has this value.
std::string_view PinDescription::choiceLabel(int32_t value) const {
    for (const auto& choice : choices)
        if (choice.value == value) return choice.label;
    return {};
}

const PinDescription* KindDescription::findPin(int32_t index) const {
    for (const auto& pin : pins)
        if (pin.index == index) return &pin;
    return nullptr;
}

// A name match wins over an index: the text "3" finds a pin named "3" before the pin with index 3.
// Otherwise the whole text must parse as a number, so "3x", an empty text or a value out of int32
// range finds nothing.
const PinDescription* KindDescription::findPin(std::string_view nameOrIndex) const {
    for (const auto& pin : pins)
        if (pin.name == nameOrIndex) return &pin;
    int32_t index = 0;
    const char* end = nameOrIndex.data() + nameOrIndex.size();
    const auto [ptr, ec] = std::from_chars(nameOrIndex.data(), end, index);
    if (ec == std::errc{} && ptr == end) return findPin(index);
    return nullptr;
}

const PluginDescription* LibraryDescription::findPlugin(std::string_view id) const {
    for (const auto& plugin : plugins)
        if (plugin.id == id) return &plugin;
    return nullptr;
}

LibraryDescription LibraryDescription::load(const std::filesystem::path& file) {
    // Read in binary so the bytes reach the JSON parser unchanged; the path becomes the origin of
    // every error message.
    std::ifstream in(file, std::ios::binary);
    if (!in) throw HostError(file.string() + ": cannot read the description file");
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return parse(content, file.string());
}

LibraryDescription LibraryDescription::parse(std::string_view content, const std::string& origin) {
    json root;
    try {
        root = json::parse(content);
    } catch (const json::exception& e) {  // syntax, or a number too large for any type
        fail(origin, std::string("not valid JSON: ") + e.what());
    }
    LibraryDescription result;
    result.library = text(root, "library", origin, "the description");
    const json& generation = member(root, "generation", origin, "the description");
    // Only 2 and 3 are accepted; the generation stored here also decides, in parseKind, whether
    // choice types and flags are allowed.
    if (!generation.is_number_integer() || (generation.get<int>() != 2 && generation.get<int>() != 3))
        fail(origin, "\"generation\" is neither 2 nor 3");
    result.generation = generation.get<int>();

    const json& plugins = member(root, "plugins", origin, "the description");
    if (!plugins.is_array()) fail(origin, "\"plugins\" is not a list");
    for (const json& plugin : plugins) {
        PluginDescription p;
        p.id = text(plugin, "id", origin, "a plug-in");
        const std::string where = "plug-in \"" + p.id + "\"";
        // Checked against the plug-ins already pushed, so the second entry with an id is the one
        // that fails.
        if (result.findPlugin(p.id)) fail(origin, where + " is listed twice");
        // Without a name, the id serves as the name.
        p.name = plugin.contains("name") ? text(plugin, "name", origin, where) : p.id;
        const json& kinds = member(plugin, "kinds", origin, where);
        if (!kinds.is_object()) fail(origin, where + ": \"kinds\" is not an object");
        // Only "dsp" and "gui" are known kinds and any other key fails; a plug-in needs at least
        // one of the two, checked after the loop.
        for (const auto& [kind, body] : kinds.items()) {
            if (kind == "dsp")
                p.dsp = parseKind(body, result.generation, origin, where + " dsp");
            else if (kind == "gui")
                p.gui = parseKind(body, result.generation, origin, where + " gui");
            else
                fail(origin, where + ": unknown kind \"" + kind + "\"");
        }
        if (!p.dsp && !p.gui) fail(origin, where + " has no kind");
        result.plugins.push_back(std::move(p));
    }
    return result;
}

}  // namespace host
