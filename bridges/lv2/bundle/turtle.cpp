#include "turtle.h"

#include <cmath>
#include <cstdio>

#include "lv2bridge/bundle_layout.h"

namespace lv2bridge {

namespace {

constexpr char prefixes[] =
    "@prefix atom:   <http://lv2plug.in/ns/ext/atom#> .\n"
    "@prefix bufsz:  <http://lv2plug.in/ns/ext/buf-size#> .\n"
    "@prefix doap:   <http://usefulinc.com/ns/doap#> .\n"
    "@prefix lv2:    <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix opts:   <http://lv2plug.in/ns/ext/options#> .\n"
    "@prefix pprops: <http://lv2plug.in/ns/ext/port-props#> .\n"
    "@prefix rdf:    <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix rdfs:   <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix rsz:    <http://lv2plug.in/ns/ext/resize-port#> .\n"
    "@prefix state:  <http://lv2plug.in/ns/ext/state#> .\n"
    "@prefix ui:     <http://lv2plug.in/ns/extensions/ui#> .\n"
    "@prefix units:  <http://lv2plug.in/ns/extensions/units#> .\n"
    "@prefix urid:   <http://lv2plug.in/ns/ext/urid#> .\n\n";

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
    static const std::pair<const char*, const char*> known[] = {
        {"Hz", "units:hz"}, {"dB", "units:db"}, {"octaves", "units:oct"}, {"s", "units:s"},
        {"ms", "units:ms"}, {"%", "units:pc"},  {"semitones", "units:semitone12TET"}};
    for (const auto& [from, to] : known)
        if (name == from) return to;
    return "[ a units:Unit ; rdfs:label " + quoted(name) + " ; units:symbol " + quoted(name) + " ; units:render " +
           quoted("%f " + name) + " ]";
}

std::string controlPort(const Port& port) {
    const host::PinDescription& pin = port.description;
    std::string t = "a lv2:InputPort , lv2:ControlPort ;\n";
    t += "\t\tlv2:default " + number(port.defaultValue) + " ;\n";
    if (pin.type == host::PinType::Bool) {
        t += "\t\tlv2:minimum 0.0 ;\n\t\tlv2:maximum 1.0 ;\n\t\tlv2:portProperty lv2:toggled ;\n";
    } else {
        double low = pin.min.value_or(0.0), high = pin.max.value_or(1.0);
        for (const auto& choice : pin.choices) {
            if (!pin.min) low = std::min(low, double(choice.value));
            if (!pin.max) high = std::max(high, double(choice.value));
        }
        if (pin.min || !pin.choices.empty()) t += "\t\tlv2:minimum " + number(low) + " ;\n";
        if (pin.max || !pin.choices.empty()) t += "\t\tlv2:maximum " + number(high) + " ;\n";
        if (pin.type != host::PinType::Float) t += "\t\tlv2:portProperty lv2:integer ;\n";
        if (!pin.choices.empty()) {
            t += "\t\tlv2:portProperty lv2:enumeration ;\n\t\tlv2:scalePoint ";
            for (size_t i = 0; i < pin.choices.size(); ++i)
                t += std::string(i ? " , " : "") + "[ rdfs:label " + quoted(pin.choices[i].label) + " ; rdf:value " +
                     number(pin.choices[i].value) + " ]";
            t += " ;\n";
        }
        if (pin.unit == "Hz" && low > 0.0) t += "\t\tlv2:portProperty pprops:logarithmic ;\n";
    }
    if (!pin.unit.empty()) t += "\t\tunits:unit " + unit(pin.unit) + " ;\n";
    return t;
}

std::string port(const Port& p) {
    std::string t = "[\n\t\t";
    switch (p.kind) {
        case PortKind::AudioIn: t += "a lv2:AudioPort , lv2:InputPort ;\n"; break;
        case PortKind::AudioOut: t += "a lv2:AudioPort , lv2:OutputPort ;\n"; break;
        case PortKind::Control: t += controlPort(p); break;
        case PortKind::Latency:
            t += "a lv2:OutputPort , lv2:ControlPort ;\n\t\tlv2:designation lv2:latency ;\n"
                 "\t\tlv2:portProperty lv2:reportsLatency , lv2:connectionOptional ;\n\t\tlv2:minimum 0.0 ;\n"
                 "\t\tunits:unit units:frame ;\n";
            break;
        case PortKind::ControlAtoms:
            t += "a atom:AtomPort , lv2:InputPort ;\n\t\tatom:bufferType atom:Sequence ;\n\t\tatom:supports atom:Object ;\n"
                 "\t\tlv2:designation lv2:control ;\n\t\tlv2:portProperty lv2:connectionOptional ;\n";
            break;
        case PortKind::NotifyAtoms:
            t += "a atom:AtomPort , lv2:OutputPort ;\n\t\tatom:bufferType atom:Sequence ;\n\t\tatom:supports atom:Object ;\n"
                 "\t\trsz:minimumSize " + std::to_string(notifyMinimumSize) + " ;\n\t\tlv2:portProperty lv2:connectionOptional ;\n";
            break;
    }
    t += "\t\tlv2:index " + std::to_string(p.index) + " ;\n\t\tlv2:symbol " + quoted(p.symbol) + " ;\n\t\tlv2:name " +
         quoted(p.name) + "\n\t]";
    return t;
}

std::string uiUri(const PortTable& ports) { return ports.uri() + layout::uiSuffix; }

}  // namespace

std::string manifestTurtle(const PortTable& ports, bool withUi) {
    std::string t = "@prefix lv2:  <http://lv2plug.in/ns/lv2core#> .\n"
                    "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
                    "@prefix ui:   <http://lv2plug.in/ns/extensions/ui#> .\n\n";
    t += "<" + ports.uri() + ">\n\ta lv2:Plugin ;\n\tlv2:binary <" + layout::dspBinary + "> ;\n\trdfs:seeAlso <" +
         layout::pluginTurtle + "> .\n";
    if (withUi)
        t += "\n<" + uiUri(ports) + ">\n\ta ui:X11UI ;\n\tui:binary <" + layout::uiBinary + "> ;\n\trdfs:seeAlso <" +
             layout::pluginTurtle + "> .\n";
    return t;
}

std::string pluginTurtle(const PortTable& ports, bool withUi) {
    std::string t = prefixes;
    t += "<" + ports.uri() + ">\n\ta lv2:Plugin ;\n\tdoap:name " + quoted(ports.name()) + " ;\n";
    // Without urid:map (lv2apply) the plug-in runs its audio and controls alone;
    // the options tell it the size of the atom buffers it reads within.
    t += "\tlv2:optionalFeature lv2:hardRTCapable , urid:map , opts:options ;\n";
    t += "\topts:supportedOption bufsz:sequenceSize ;\n";
    t += "\tlv2:extensionData state:interface ;\n";
    if (withUi) t += "\tui:ui <" + uiUri(ports) + "> ;\n";
    t += "\tlv2:port ";
    for (size_t i = 0; i < ports.ports().size(); ++i) t += (i ? " , " : "") + port(ports.ports()[i]);
    t += " .\n";
    if (withUi) {
        t += "\n<" + uiUri(ports) + ">\n\ta ui:X11UI ;\n";
        t += "\tlv2:requiredFeature urid:map , ui:idleInterface ;\n";
        t += "\tlv2:optionalFeature ui:parent , ui:resize ;\n";
        t += "\tlv2:extensionData ui:idleInterface , ui:resize ;\n";
        t += "\tui:portNotification [\n\t\tui:plugin <" + ports.uri() +
             "> ;\n\t\tlv2:symbol \"notify\" ;\n\t\tui:notifyType atom:Object\n\t] .\n";
    }
    return t;
}

}  // namespace lv2bridge
