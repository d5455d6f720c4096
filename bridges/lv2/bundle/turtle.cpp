/*
 * Builds the Turtle text of an LV2 bundle from a PortTable: the manifest, the plug-in description
 * and the presets. Each public function only appends to a string, and none keeps state between
 * calls. Small helpers format literals (quoted, number), describe one port (controlPort, port) and
 * place audio ports in port groups. Preset subjects come from presetUri in both manifestTurtle and
 * presetsTurtle, so the two files name the same resources. State properties come from stateKey in
 * both pluginTurtle and presetsTurtle, so each key a preset stores is also declared as a property.
 */
#include "turtle.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "lv2bridge/bundle_layout.h"
#include "lv2bridge/uris.h"

namespace lv2bridge {

namespace {

// Only pluginTurtle uses this full set. The manifest and presets files declare just the prefixes
// they use.
constexpr char prefixes[] =
    "@prefix atom:   <http://lv2plug.in/ns/ext/atom#> .\n"
    "@prefix bufsz:  <http://lv2plug.in/ns/ext/buf-size#> .\n"
    "@prefix doap:   <http://usefulinc.com/ns/doap#> .\n"
    "@prefix foaf:   <http://xmlns.com/foaf/0.1/> .\n"
    "@prefix lv2:    <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix opts:   <http://lv2plug.in/ns/ext/options#> .\n"
    "@prefix pg:     <http://lv2plug.in/ns/ext/port-groups#> .\n"
    "@prefix pprops: <http://lv2plug.in/ns/ext/port-props#> .\n"
    "@prefix rdf:    <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix rdfs:   <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix rsz:    <http://lv2plug.in/ns/ext/resize-port#> .\n"
    "@prefix state:  <http://lv2plug.in/ns/ext/state#> .\n"
    "@prefix ui:     <http://lv2plug.in/ns/extensions/ui#> .\n"
    "@prefix units:  <http://lv2plug.in/ns/extensions/units#> .\n"
    "@prefix urid:   <http://lv2plug.in/ns/ext/urid#> .\n\n";

// Escapes a double quote or backslash with a backslash and turns a newline into \n. Other
// characters, tabs and carriage returns included, are copied as they are. For example, say "hi"
// becomes "say \"hi\"".
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out + "\"";
}

// Whole values below 1e15 are printed with one decimal, so Turtle reads them as decimals and not
// integers: 3 gives 3.0. Everything else uses %.9g: -0.5 gives -0.5, and 1e20 gives 1e+20, which
// Turtle reads as a double. Both forms fit well within the 40-character buffer.
std::string number(double value) {
    char text[40];
    if (std::nearbyint(value) == value && std::abs(value) < 1e15)
        std::snprintf(text, sizeof text, "%.1f", value);
    else
        std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

// A description's unit as LV2's units vocabulary names it, or a unit of its own.
std::string unit(const std::string& name) {
    // Unknown names become a blank-node unit that uses the name as label and symbol. For example,
    // cents gives [ a units:Unit ; rdfs:label "cents" ; units:symbol "cents" ; units:render "%f
    // cents" ].
    static const std::pair<const char*, const char*> known[] = {
        {"Hz", "units:hz"}, {"dB", "units:db"}, {"octaves", "units:oct"}, {"s", "units:s"},
        {"ms", "units:ms"}, {"%", "units:pc"},  {"semitones", "units:semitone12TET"}};
    for (const auto& [from, to] : known)
        if (name == from) return to;
    return "[ a units:Unit ; rdfs:label " + quoted(name) + " ; units:symbol " + quoted(name) + " ; units:render " +
           quoted("%f " + name) + " ]";
}

// An integer with the two choices 0 and 1 (OFF, ON) is a switch.
bool isSwitch(const host::PinDescription& pin) {
    // The choices must come in the order 0 then 1, so a pin whose choices are listed as 1, 0 is
    // shown as an enumeration instead. Bool pins never reach this test from controlPort, because
    // its Bool branch comes first.
    return pin.type != host::PinType::Float && pin.choices.size() == 2 && pin.choices[0].value == 0 && pin.choices[1].value == 1;
}

// Writes one lv2:scalePoint predicate whose objects are a comma-separated list of blank nodes,
// each holding a label and a value.
std::string scalePoints(const host::PinDescription& pin) {
    std::string t = "\t\tlv2:scalePoint ";
    for (size_t i = 0; i < pin.choices.size(); ++i)
        t += std::string(i ? " , " : "") + "[ rdfs:label " + quoted(pin.choices[i].label) + " ; rdf:value " +
             number(pin.choices[i].value) + " ]";
    return t + " ;\n";
}

// Output control ports get no default. A Bool pin becomes a 0..1 toggle; a 0/1 integer switch
// becomes a toggle that also keeps its two labelled points; any other pin gets a range, integer
// and enumeration properties, and scale points.
std::string controlPort(const Port& port) {
    const host::PinDescription& pin = port.description;
    const bool output = port.kind == PortKind::ControlOut;
    std::string t = output ? "a lv2:OutputPort , lv2:ControlPort ;\n" : "a lv2:InputPort , lv2:ControlPort ;\n";
    if (!output) t += "\t\tlv2:default " + number(port.defaultValue) + " ;\n";
    if (port.enabled) t += "\t\tlv2:designation lv2:enabled ;\n";
    if (pin.type == host::PinType::Bool) {
        t += "\t\tlv2:minimum 0.0 ;\n\t\tlv2:maximum 1.0 ;\n\t\tlv2:portProperty lv2:toggled ;\n";
    } else if (isSwitch(pin)) {
        t += "\t\tlv2:minimum 0.0 ;\n\t\tlv2:maximum 1.0 ;\n\t\tlv2:portProperty lv2:integer , lv2:toggled ;\n" + scalePoints(pin);
    } else {
        // When min or max is missing, the choices widen the fallback range. For example, with no
        // min or max and choice values 2 and 5, low is min(0, 2) = 0 and high is max(1, 5) = 5.
        double low = pin.min.value_or(0.0), high = pin.max.value_or(1.0);
        for (const auto& choice : pin.choices) {
            if (!pin.min) low = std::min(low, double(choice.value));
            if (!pin.max) high = std::max(high, double(choice.value));
        }
        // With neither a min nor any choices, no lv2:minimum is written at all. The same holds for
        // the maximum.
        if (pin.min || !pin.choices.empty()) t += "\t\tlv2:minimum " + number(low) + " ;\n";
        if (pin.max || !pin.choices.empty()) t += "\t\tlv2:maximum " + number(high) + " ;\n";
        if (pin.type != host::PinType::Float) t += "\t\tlv2:portProperty lv2:integer ;\n";
        if (!pin.choices.empty()) t += "\t\tlv2:portProperty lv2:enumeration ;\n" + scalePoints(pin);
        // A logarithmic scale needs a positive lower end. This means a Hz pin without a min (so
        // low stays 0) is shown linear.
        if (pin.unit == "Hz" && low > 0.0) t += "\t\tlv2:portProperty pprops:logarithmic ;\n";
    }
    if (!pin.unit.empty()) t += "\t\tunits:unit " + unit(pin.unit) + " ;\n";
    return t;
}

// The group of a plug-in's audio inputs or outputs: a stereo pair (left,
// right), or one channel.
struct AudioGroup {
    // Used both as the group URI's fragment and as the group's lv2:symbol.
    const char* symbol;
    const char* label;
    size_t channels;
};

// The group's subject is the plug-in URI with the symbol as fragment, for example <uri#in>.
std::string groupUri(const PortTable& ports, const AudioGroup& group) { return "<" + ports.uri() + "#" + group.symbol + ">"; }

std::string groupKind(const AudioGroup& group) {
    // With two channels the group is stereo, with one it is mono, and with none or three or more
    // it is a plain group.
    return group.channels == 2 ? "pg:StereoGroup" : group.channels == 1 ? "pg:MonoGroup" : "pg:Group";
}

// An audio port's place in its group (the k-th of the group's channels).
std::string inGroup(const PortTable& ports, const AudioGroup& group, size_t k) {
    std::string t = "\t\tpg:group " + groupUri(ports, group) + " ;\n";
    // In a stereo group, channel 0 is left and any other channel is right. Groups of other sizes
    // get no channel designation.
    if (group.channels == 2) t += k == 0 ? "\t\tlv2:designation pg:left ;\n" : "\t\tlv2:designation pg:right ;\n";
    if (group.channels == 1) t += "\t\tlv2:designation pg:center ;\n";
    return t;
}

size_t countOf(const PortTable& ports, PortKind kind) {
    return size_t(std::count_if(ports.ports().begin(), ports.ports().end(), [&](const Port& p) { return p.kind == kind; }));
}
AudioGroup inputs(const PortTable& ports) { return {"in", "Input", countOf(ports, PortKind::AudioIn)}; }
AudioGroup outputs(const PortTable& ports) { return {"out", "Output", countOf(ports, PortKind::AudioOut)}; }

std::string port(const PortTable& ports, const Port& p) {
    std::string t = "[\n\t\t";
    // Gives the position of the first port of a kind in the table. The lambda is only called for
    // the kind of the port being written, so that kind is always present.
    const auto firstOf = [&](PortKind kind) {
        return size_t(std::find_if(ports.ports().begin(), ports.ports().end(), [&](const Port& q) { return q.kind == kind; }) -
                      ports.ports().begin());
    };
    switch (p.kind) {
        case PortKind::AudioIn:
            // The channel number is the port's index minus the position of the first port of its
            // kind. For ports Control(0), AudioIn(1), AudioIn(2), the port with index 2 gets k =
            // 1, which is pg:right. This counts channels correctly only while each kind's ports
            // sit together and each index equals the port's position in the table.
            t += "a lv2:AudioPort , lv2:InputPort ;\n" + inGroup(ports, inputs(ports), p.index - firstOf(PortKind::AudioIn));
            break;
        case PortKind::AudioOut:
            t += "a lv2:AudioPort , lv2:OutputPort ;\n" + inGroup(ports, outputs(ports), p.index - firstOf(PortKind::AudioOut));
            break;
        case PortKind::Control:
        case PortKind::ControlOut: t += controlPort(p); break;
        case PortKind::Latency:
            // The latency output is optional to connect and is measured in frames, starting at 0.
            t += "a lv2:OutputPort , lv2:ControlPort ;\n\t\tlv2:designation lv2:latency ;\n"
                 "\t\tlv2:portProperty lv2:reportsLatency , lv2:connectionOptional ;\n\t\tlv2:minimum 0.0 ;\n"
                 "\t\tunits:unit units:frame ;\n";
            break;
        case PortKind::ControlAtoms:
            // The atom input sequence is designated as the plug-in's control port and carries atom
            // objects.
            t += "a atom:AtomPort , lv2:InputPort ;\n\t\tatom:bufferType atom:Sequence ;\n\t\tatom:supports atom:Object ;\n"
                 "\t\tlv2:designation lv2:control ;\n\t\tlv2:portProperty lv2:connectionOptional ;\n";
            break;
        case PortKind::NotifyAtoms:
            // The notify output asks hosts for a buffer of at least notifyMinimumSize bytes.
            t += "a atom:AtomPort , lv2:OutputPort ;\n\t\tatom:bufferType atom:Sequence ;\n\t\tatom:supports atom:Object ;\n"
                 "\t\trsz:minimumSize " + std::to_string(notifyMinimumSize) + " ;\n\t\tlv2:portProperty lv2:connectionOptional ;\n";
            break;
    }
    // Every port ends with its index, symbol and name. The name has no trailing ; because it
    // closes the blank node.
    t += "\t\tlv2:index " + std::to_string(p.index) + " ;\n\t\tlv2:symbol " + quoted(p.symbol) + " ;\n\t\tlv2:name " +
         quoted(p.name) + "\n\t]";
    return t;
}

// Used in both the manifest and plugin.ttl, so both files describe one UI subject.
std::string uiUri(const PortTable& ports) { return ports.uri() + layout::uiSuffix; }

// "<https://...#preset-vocal-presence>" for "Vocal Presence".
std::string presetUri(const PortTable& ports, const Preset& preset) {
    // Letters and digits are lowercased, each run of other characters becomes a single dash, and
    // leading and trailing dashes are dropped. For example, "  A & B! " gives a-b.
    std::string slug;
    for (const char c : preset.label) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u))
            slug += char(std::tolower(u));
        else if (!slug.empty() && slug.back() != '-')
            slug += '-';
    }
    while (!slug.empty() && slug.back() == '-') slug.pop_back();
    return "<" + ports.uri() + "#preset-" + slug + ">";
}

// A kept value as a typed literal, which hosts restore as the atom of the pin's type.
std::string stateLiteral(const host::PinDescription& pin, double value) {
    switch (pin.type) {
        // A float is quoted through number(), so 0.25 gives "0.25"^^xsd:float. A Bool is true from
        // 0.5 up. Other types are rounded, so 2.6 gives "3"^^xsd:int.
        case host::PinType::Float: return quoted(number(value)) + "^^xsd:float";
        case host::PinType::Bool: return std::string(value >= 0.5 ? "\"true\"" : "\"false\"") + "^^xsd:boolean";
        default: return quoted(std::to_string(std::lround(value))) + "^^xsd:int";
    }
}

}  // namespace

std::string manifestTurtle(const PortTable& ports, bool withUi) {
    std::string t = "@prefix lv2:  <http://lv2plug.in/ns/lv2core#> .\n"
                    "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
                    "@prefix ui:   <http://lv2plug.in/ns/extensions/ui#> .\n\n";
    // The plug-in's binary and the seeAlso pointer to plugin.ttl are all a host needs before it
    // loads the full description.
    t += "<" + ports.uri() + ">\n\ta lv2:Plugin ;\n\tlv2:binary <" + layout::dspBinary + "> ;\n\trdfs:seeAlso <" +
         layout::pluginTurtle + "> .\n";
    if (withUi)
        t += "\n<" + uiUri(ports) + ">\n\ta ui:X11UI ;\n\tui:binary <" + layout::uiBinary + "> ;\n\trdfs:seeAlso <" +
             layout::pluginTurtle + "> .\n";
    // No presets prefix is declared in this file, so the preset class is written as a full IRI.
    for (const Preset& preset : ports.presets())
        t += "\n" + presetUri(ports, preset) + "\n\ta <http://lv2plug.in/ns/ext/presets#Preset> ;\n\tlv2:appliesTo <" +
             ports.uri() + "> ;\n\trdfs:label " + quoted(preset.label) + " ;\n\trdfs:seeAlso <" + layout::presetsTurtle +
             "> .\n";
    return t;
}

std::string presetsTurtle(const PortTable& ports) {
    std::string t = "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
                    "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
                    "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
                    "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                    "@prefix xsd:   <http://www.w3.org/2001/XMLSchema#> .\n";
    // preset.controls is read by position against this list, so the k-th value belongs to the k-th
    // control port.
    const std::vector<const Port*> controls = ports.controls();
    for (const Preset& preset : ports.presets()) {
        t += "\n" + presetUri(ports, preset) + "\n\ta pset:Preset ;\n\tlv2:appliesTo <" + ports.uri() +
             "> ;\n\trdfs:label " + quoted(preset.label) + " ;\n\tlv2:port ";
        for (size_t k = 0; k < controls.size(); ++k)
            t += std::string(k ? " , " : "") + "[\n\t\tlv2:symbol " + quoted(controls[k]->symbol) + " ;\n\t\tpset:value " +
                 number(preset.controls[k]) + "\n\t]";
        // Each setting refers to its kept pin by its index in keptPins. The last property ends
        // without ; so that the state node closes properly.
        if (!preset.settings.empty()) {
            t += " ;\n\tstate:state [\n";
            for (size_t i = 0; i < preset.settings.size(); ++i) {
                const KeptPin& kept = ports.keptPins()[preset.settings[i].kept];
                t += "\t\t<" + stateKey(kept.block, kept.pin.name) + "> " + stateLiteral(kept.pin, preset.settings[i].value) +
                     (i + 1 < preset.settings.size() ? " ;\n" : "\n");
            }
            t += "\t]";
        }
        t += " .\n";
    }
    return t;
}

std::string pluginTurtle(const PortTable& ports, bool withUi) {
    std::string t = prefixes;
    const host::PluginSection& section = ports.section();
    // The class is appended unless it is empty or Plugin, since lv2:Plugin is always written
    // first.
    t += "<" + ports.uri() + ">\n\ta lv2:Plugin" +
         (section.pluginClass.empty() || section.pluginClass == "Plugin" ? "" : " , lv2:" + section.pluginClass) +
         " , doap:Project ;\n\tdoap:name " + quoted(ports.name()) + " ;\n";
    if (!section.license.empty()) t += "\tdoap:license <" + section.license + "> ;\n";
    // The maintainer is a blank node that holds a name and, when given, a homepage and a mailto
    // address.
    if (section.maintainer) {
        t += "\tdoap:maintainer [\n\t\tfoaf:name " + quoted(section.maintainer->name);
        if (!section.maintainer->homepage.empty()) t += " ;\n\t\tfoaf:homepage <" + section.maintainer->homepage + ">";
        if (!section.maintainer->email.empty()) t += " ;\n\t\tfoaf:mbox <mailto:" + section.maintainer->email + ">";
        t += "\n\t] ;\n";
    }
    t += "\tlv2:minorVersion " + std::to_string(section.minorVersion) + " ;\n\tlv2:microVersion " +
         std::to_string(section.microVersion) + " ;\n";
    // Without urid:map (lv2apply) the plug-in runs its audio and controls alone;
    // the options tell it the size of the atom buffers it reads within.
    t += "\tlv2:optionalFeature lv2:hardRTCapable , urid:map , opts:options ;\n";
    // Declares that the sequence buffer size can be passed in as an option.
    t += "\topts:supportedOption bufsz:sequenceSize ;\n";
    // Advertises the state interface, through which hosts save and restore the kept values
    // declared below.
    t += "\tlv2:extensionData state:interface ;\n";
    // The inline-display extension and its queue_draw feature are declared only when the section
    // names a block to draw.
    if (!section.inlineDisplayBlock.empty())  // Ardour's mixer strip draws it
        t += "\tlv2:extensionData <http://harrisonconsoles.com/lv2/inlinedisplay#interface> ;\n"
             "\tlv2:optionalFeature <http://harrisonconsoles.com/lv2/inlinedisplay#queue_draw> ;\n";
    if (withUi) t += "\tui:ui <" + uiUri(ports) + "> ;\n";
    // Main input and output are named only for groups that have channels.
    for (const AudioGroup& group : {inputs(ports), outputs(ports)})
        if (group.channels > 0)
            t += std::string("\t") + (group.symbol == std::string("in") ? "pg:mainInput " : "pg:mainOutput ") +
                 groupUri(ports, group) + " ;\n";
    t += "\tlv2:port ";
    // All ports, in table order, form one comma-separated lv2:port list ended by a single full
    // stop.
    for (size_t i = 0; i < ports.ports().size(); ++i) t += (i ? " , " : "") + port(ports, ports.ports()[i]);
    t += " .\n";
    // Types the inline-display IRIs, so hosts recognise them as an extension and a feature.
    if (!section.inlineDisplayBlock.empty())
        t += "\n<http://harrisonconsoles.com/lv2/inlinedisplay#interface>\n\ta lv2:ExtensionData .\n"
             "\n<http://harrisonconsoles.com/lv2/inlinedisplay#queue_draw>\n\ta lv2:Feature .\n";
    // The properties of the plug-in's state: the values the UI keeps.
    for (const KeptPin& kept : ports.keptPins())
        t += "\n<" + stateKey(kept.block, kept.pin.name) + ">\n\ta rdf:Property ;\n\trdfs:label " +
             quoted(kept.block + " " + kept.pin.name) + " ;\n\trdfs:range " +
             (kept.pin.type == host::PinType::Float  ? "atom:Float"
              : kept.pin.type == host::PinType::Bool ? "atom:Bool"
                                                     : "atom:Int") +
             " .\n";
    const AudioGroup in = inputs(ports);
    for (const AudioGroup& group : {in, outputs(ports)}) {
        if (group.channels == 0) continue;
        const bool input = group.symbol == std::string("in");
        t += "\n" + groupUri(ports, group) + "\n\ta " + groupKind(group) + (input ? " , pg:InputGroup" : " , pg:OutputGroup") +
             " ;\n\tlv2:symbol " + quoted(group.symbol) + " ;\n\trdfs:label " + quoted(group.label);
        // An output group names the input group as its source only when the channel counts match.
        // Stereo in and stereo out are linked; mono in and stereo out are not.
        if (!input && in.channels == group.channels) t += " ;\n\tpg:source " + groupUri(ports, in);
        t += " .\n";
    }
    if (withUi) {
        t += "\n<" + uiUri(ports) + ">\n\ta ui:X11UI ;\n";
        // The UI needs urid:map and the idle interface; embedding in a parent window and resizing
        // are optional.
        t += "\tlv2:requiredFeature urid:map , ui:idleInterface ;\n";
        t += "\tlv2:optionalFeature ui:parent , ui:resize ;\n";
        t += "\tlv2:extensionData ui:idleInterface , ui:resize ;\n";
        // Asks the host to forward atom objects from the port with symbol notify to the UI.
        t += "\tui:portNotification [\n\t\tui:plugin <" + ports.uri() +
             "> ;\n\t\tlv2:symbol \"notify\" ;\n\t\tui:notifyType atom:Object\n\t] .\n";
    }
    return t;
}

}  // namespace lv2bridge
