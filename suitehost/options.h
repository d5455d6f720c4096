// The command line of one suitehost command: its positional arguments and
// options, read against the options the command declares, and one parser per
// kind of option value. Every fault here is bad usage (exit status 2).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/description.h"
#include "host/error.h"
#include "host/values.h"
#include "host/view.h"

namespace suitehost {

// A request the tool cannot carry out as given (exit status 2).
struct UsageError : host::HostError {
    using HostError::HostError;
};

// An option a command accepts: "--name VALUE", or a flag without a value.
struct Option {
    std::string name;
    bool takesValue;
    std::function<void(const std::string& value)> handle;
};

class CommandLine {
public:
    explicit CommandLine(std::vector<std::string> arguments) : arguments_(std::move(arguments)) {}

    bool wantsHelp() const;
    // Reads the arguments: the options in order, and the positional ones
    // wherever they stand (from `least` to `most` of them, named `what` in the
    // message when too few).
    std::vector<std::string> parse(size_t least, size_t most, const std::string& what,
                                   const std::vector<Option>& options) const;

private:
    std::vector<std::string> arguments_;
};

// The parsers, one per kind of value.
long long wholeNumber(const std::string& option, const std::string& text, long long low, long long high);
float number(const std::string& option, const std::string& text);
// A sample rate in Hz: 1 to 1000000, the range a patch's "sampleRate" takes.
float sampleRate(const std::string& option, const std::string& text);
std::pair<int32_t, int32_t> viewSize(const std::string& text);

// "PIN=VALUE" or, where a sample is taken, "PIN=VALUE@SAMPLE" (0 when left out).
struct PinSetting {
    std::string pin, value;
    long long sample = 0;
};
PinSetting pinSetting(const std::string& text, bool withSample);
// The value for a pin, checked against its type and its description's range
// (out-of-range values are refused, see host/pin_range.h): a fault names the
// pin and what it takes.
host::Bytes pinValue(const host::PinDescription& pin, const std::string& text);

struct MouseStep {
    host::MouseAction action;
    int32_t x, y;
    host::Modifiers modifiers;
};
MouseStep mouseStep(const std::string& text);

}  // namespace suitehost
