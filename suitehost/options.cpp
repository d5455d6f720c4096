/*
 * Reads one command's arguments and turns option values into typed results. CommandLine::parse
 * walks the arguments once: each "--" word is matched against the declared options and its handler
 * is called with the value that follows it, and every other word is kept as positional. The value
 * parsers each check one kind of text and throw UsageError that names the option and what it
 * accepts; pinValue turns the host's parse and range faults into UsageError as well.
 */
#include "options.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "host/pin_range.h"

namespace suitehost {

bool CommandLine::wantsHelp() const {
    // All arguments are searched, values included, so "--out --help" counts as a request for help.
    for (const auto& a : arguments_)
        if (a == "--help" || a == "-h") return true;
    return false;
}

std::vector<std::string> CommandLine::parse(size_t least, size_t most, const std::string& what,
                                            const std::vector<Option>& options) const {
    // Positional arguments may stand before, between or after the options
    // (a value that belongs to an option is taken by it).
    std::vector<std::string> positional;
    size_t next = 0;
    while (next < arguments_.size()) {
        const std::string& name = arguments_[next++];
        // Any word not starting with "--" is positional, "-h" and "-3" included, unless an option
        // has just taken it as its value.
        if (!name.starts_with("--")) {
            positional.push_back(name);
            continue;
        }
        // Handlers run in the order the arguments are given; an option given twice calls its
        // handler twice.
        const auto option =
            std::find_if(options.begin(), options.end(), [&](const Option& o) { return o.name == name; });
        if (option == options.end()) throw UsageError("unknown option " + name);
        if (!option->takesValue) {
            option->handle({});
            continue;
        }
        if (next >= arguments_.size()) throw UsageError(name + " needs a value");
        option->handle(arguments_[next++]);
    }
    if (positional.size() < least) throw UsageError("needs " + what);
    // With most=1 and the arguments "a b", the message names "b".
    if (positional.size() > most) throw UsageError("unexpected argument \"" + positional[most] + "\"");
    return positional;
}

long long wholeNumber(const std::string& option, const std::string& text, long long low, long long high) {
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < low || value > high)
        throw UsageError(option + " takes a whole number from " + std::to_string(low) + " to " + std::to_string(high) +
                         ", not \"" + text + "\"");
    return value;
}

float number(const std::string& option, const std::string& text) {
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    // isfinite refuses "inf" and "nan", and also values too large for a float, such as "1e99", for
    // which strtof returns infinity.
    if (text.empty() || *end != '\0' || !std::isfinite(value))
        throw UsageError(option + " takes a number, not \"" + text + "\"");
    return value;
}

float sampleRate(const std::string& option, const std::string& text) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // The negated form also refuses NaN, since every comparison with NaN is false.
    if (text.empty() || *end != '\0' || !(value >= 1.0 && value <= 1e6))
        throw UsageError(option + " takes a sample rate from 1 to 1000000 Hz (as a patch's \"sampleRate\"), not \"" +
                         text + "\"");
    return float(value);
}

std::pair<int32_t, int32_t> viewSize(const std::string& text) {
    // The first 'x' splits the text: "640x480" gives 640 and 480, while "640x" fails on its empty
    // height.
    const auto x = text.find('x');
    if (x == std::string::npos) throw UsageError("--size takes WxH, not \"" + text + "\"");
    return {int32_t(wholeNumber("--size's width", text.substr(0, x), 1, 16384)),
            int32_t(wholeNumber("--size's height", text.substr(x + 1), 1, 16384))};
}

PinSetting pinSetting(const std::string& text, bool withSample) {
    const auto equals = text.find('=');
    if (equals == std::string::npos || equals == 0)
        throw UsageError(withSample ? "--set takes PIN=VALUE@SAMPLE" : "--set takes PIN=VALUE");
    PinSetting setting{text.substr(0, equals), text.substr(equals + 1), 0};
    if (withSample) {
        // The search starts at '=', so "gain=0.5@48000" gives value "0.5" and sample 48000;
        // without withSample the whole "0.5@48000" is the value.
        const auto at = text.find('@', equals);
        if (at != std::string::npos) {
            setting.sample = wholeNumber("--set's @SAMPLE", text.substr(at + 1), 0, INT64_MAX / 2);
            setting.value = text.substr(equals + 1, at - equals - 1);
        }
    }
    return setting;
}

host::Bytes pinValue(const host::PinDescription& pin, const std::string& text) {
    host::Bytes bytes;
    try {
        bytes = host::parseValue(pin.type, text);
    } catch (const host::HostError& e) {
        throw UsageError("pin \"" + pin.name + "\": " + e.what());
    }
    if (const auto why = host::outOfRange(pin, bytes)) throw UsageError(*why);
    return bytes;
}

MouseStep mouseStep(const std::string& text) {
    const auto at = text.find('@');
    // When '@' is missing, find from npos also returns npos, so one check covers both.
    const auto comma = text.find(',', at);
    if (at == std::string::npos || comma == std::string::npos) throw UsageError("--mouse takes ACTION@X,Y[+KEY...]");
    MouseStep step{};
    const std::string action = text.substr(0, at);
    if (action == "down")
        step.action = host::MouseAction::Down;
    else if (action == "move")
        step.action = host::MouseAction::Move;
    else if (action == "up")
        step.action = host::MouseAction::Up;
    else
        throw UsageError("--mouse's ACTION is down, move or up, not \"" + action + "\"");
    // "move@10,20+shift+ctrl" gives x 10, y 20 and shift and control held; without '+' the count
    // npos makes substr take the rest of the text as Y.
    const auto plus = text.find('+', comma);
    step.x = int32_t(wholeNumber("--mouse's X", text.substr(at + 1, comma - at - 1), -32768, 32767));
    step.y = int32_t(wholeNumber("--mouse's Y", text.substr(comma + 1, plus - comma - 1), -32768, 32767));
    for (auto key = plus; key != std::string::npos;) {
        // Each key name lies between this '+' and the next, so a trailing '+' gives an empty name,
        // which is refused.
        const auto next = text.find('+', key + 1);
        const std::string name = text.substr(key + 1, next - key - 1);
        if (name == "shift")
            step.modifiers.shift = true;
        else if (name == "ctrl")
            step.modifiers.control = true;
        else if (name == "alt")
            step.modifiers.alt = true;
        else
            throw UsageError("--mouse's keys are shift, ctrl and alt, not \"" + name + "\"");
        key = next;
    }
    return step;
}

}  // namespace suitehost
