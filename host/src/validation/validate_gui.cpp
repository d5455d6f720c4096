// Checks of a version-3 GUI half: values and notices on every pin (and refusals
// beyond them), what it writes back (described pins only, finite numbers, no
// endless exchange under a host that delivers each write back to its pin), and
// its own view opened, painted and closed many times while the DSP half of the
// same id processes, leaving no window, GL context, window class or timer
// behind and showing no message box.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <map>
#include <tuple>

#include "host/dsp_instance.h"
#include "host/gui_instance.h"
#include "host/pin_range.h"
#include "host/view.h"
#include "validate_checks.h"

namespace host::validate {
namespace {

// Deliveries an echoing host makes after one value before it calls the
// exchange endless.
constexpr int echoLimit = 1000;

// Whether a host that compares values would see `bytes` as a change of the pin.
bool changes(const PinDescription& pin, const Bytes& before, const Bytes& bytes) {
    if (before.size() != bytes.size()) return true;
    if (pin.type == PinType::Float && bytes.size() == sizeof(float)) {
        float a, b;
        std::memcpy(&a, before.data(), sizeof a);
        std::memcpy(&b, bytes.data(), sizeof b);
        return !(a == b);  // a NaN is never the value a pin already has
    }
    return before != bytes;
}

std::string exercisePins(GuiInstance& gui, bool hostile, int rounds, std::mt19937_64& random) {
    const KindDescription& pins = gui.pins();
    std::map<int32_t, Bytes> values;
    std::deque<SentGuiValue> echoes;
    std::string fault;
    gui.setListener([&](const SentGuiValue& sent) {
        const PinDescription* pin = pins.findPin(sent.pinIndex);
        if (pin == nullptr) {
            if (fault.empty()) fault = "writes to pin " + std::to_string(sent.pinIndex) + ", which is not described";
            return;
        }
        if (!hostile && !finiteValue(pin->type, sent.bytes.data(), sent.bytes.size()) && fault.empty())
            fault = "writes a value that is not a finite number to pin \"" + pin->name + "\"";
        if (changes(*pin, values[sent.pinIndex], sent.bytes)) echoes.push_back(sent);
        values[sent.pinIndex] = sent.bytes;
    });
    // A host's first values are the description's defaults.
    if (!hostile)
        for (const auto& [index, bytes] : defaultValues(pins)) {
            values[index] = bytes;
            if (const int32_t status = gui.deliver(index, bytes); status != mp::MP_OK)
                return "the default of pin \"" + pins.findPin(index)->name + "\" returns " + std::to_string(status);
        }
    for (int round = 0; round < rounds && fault.empty(); ++round)
        for (const PinDescription& pin : pins.pins) {
            const Bytes value = randomValue(pin.type, hostile, random);
            values[pin.index] = value;
            const int32_t status = gui.deliver(pin.index, value);
            if (!hostile && status != mp::MP_OK)
                return "a value on pin \"" + pin.name + "\" returns " + std::to_string(status);
            int delivered = 0;
            while (!echoes.empty() && fault.empty()) {
                if (++delivered > echoLimit)
                    return "writes without end under a host that delivers each write back (pin \"" +
                           pins.findPin(echoes.front().pinIndex)->name + "\")";
                const SentGuiValue echo = echoes.front();
                echoes.pop_front();
                gui.deliver(echo.pinIndex, echo.bytes);
            }
        }
    gui.setListener({});
    return fault;
}

std::string refusesUndescribedPins(GuiInstance& gui) {
    int32_t beyond = 0;
    for (const PinDescription& pin : gui.pins().pins) beyond = std::max(beyond, pin.index + 1);
    for (int32_t index : {beyond, beyond + 100, -1}) {
        const float value = 1.0f;
        if (gui.userInterface()->receivePinValue(index, 0, sizeof value, &value) != mp::MP_FAIL ||
            gui.userInterface()->receivePinNotice(index, 0) != mp::MP_FAIL)
            return "pin " + std::to_string(index) + " is not described but is not refused";
    }
    return {};
}

// What `after` has more of than `before`, as "3 windows, 1 timer"; empty when
// nothing.
std::string leftBehind(const platform::LiveCounts& before, const platform::LiveCounts& after) {
    std::string text;
    for (const auto& [what, was, is] : {std::tuple{"windows", before.windows, after.windows},
                                        std::tuple{"GL contexts", before.glContexts, after.glContexts},
                                        std::tuple{"window classes", before.windowClasses, after.windowClasses},
                                        std::tuple{"timers", before.timers, after.timers}})
        if (is > was) text += (text.empty() ? "" : ", ") + std::to_string(is - was) + " " + what;
    return text;
}

// Opens, paints and closes the view `repeats` times in one parent window of
// the host: every open shows a frame, and once the view is closed nothing it
// made is left, counted while the host's parent window still stands (so a
// window the view leaves inside it counts); then, once the objects are gone,
// nothing at all. A window class the library registers at its first view may
// stay while the library is loaded.
std::string viewsOpenAndClose(const std::shared_ptr<Library>& library, const PluginDescription& plugin, int repeats,
                              std::mt19937_64& random) {
    const platform::LiveCounts before = *systemCounts();
    platform::LiveCounts allowed = before;
    std::string fault;
    const auto note = [&](const std::string& what) {
        if (fault.empty()) fault = what;
    };
    {
        auto gui = GuiInstance::create(library, plugin.id);
        std::unique_ptr<DspInstance> dsp;
        if (plugin.dsp) {
            dsp = DspInstance::create(library, plugin.id);
            dsp->activate();
        }
        EventList events;
        View view(*gui, plugin.gui->view->width, plugin.gui->view->height, 0, 0, ViewOpening::Later);
        platform::LiveCounts withParent = *systemCounts();
        for (int i = 0; i < repeats; ++i) {
            view.reopen();
            for (const PinDescription& pin : plugin.gui->pins)
                if (random() % 2 == 0) gui->deliver(pin.index, randomValue(pin.type, false, random));
            if (dsp) dsp->runBlock(64, events), dsp->clearRecords();
            view.advance(40);
            view.paint();
            if (!view.frame()) note("the view shows no frame after painting");
            view.close();
            if (i == 0) {
                withParent.windowClasses = std::max(withParent.windowClasses, systemCounts()->windowClasses);
                allowed.windowClasses = withParent.windowClasses;
            }
        }
        if (const std::string left = leftBehind(withParent, *systemCounts()); !left.empty())
            fault = "left behind once the view is closed (the host's window still open): " + left +
                    (fault.empty() ? "" : "; " + fault);
    }
    if (const std::string left = leftBehind(allowed, *systemCounts()); !left.empty())
        note("left behind once the view and the module are gone: " + left);
    return fault;
}

std::string noMessageBox(const std::vector<std::string>& captions) {
    if (captions.empty()) return {};
    return std::to_string(captions.size()) + " message boxes, the first \"" + captions.front() + "\"";
}

}  // namespace

void checkGui(Checks& checks, const std::shared_ptr<Library>& library, const PluginDescription& plugin) {
    if (systemCounts()) takeMessageBoxes();  // what came before is not this half's
    checks.run("gui-values", [&](std::mt19937_64& random) {
        auto gui = GuiInstance::create(library, plugin.id);
        if (auto fault = refusesUndescribedPins(*gui); !fault.empty()) return fault;
        return exercisePins(*gui, false, 5 * checks.level(), random);
    });
    if (plugin.gui->view)
        checks.run("gui-view", [&](std::mt19937_64& random) {
            return viewsOpenAndClose(library, plugin, 2 + checks.level(), random);
        });
    checks.run("gui-message-box", [&](auto&) { return noMessageBox(*takeMessageBoxes()); });
    // A hostile value may well be answered with a message box.
    checks.run("gui-hostile", [&](std::mt19937_64& random) {
        auto gui = GuiInstance::create(library, plugin.id);
        return exercisePins(*gui, true, 5 * checks.level(), random);
    });
    if (systemCounts()) takeMessageBoxes();
}

}  // namespace host::validate
