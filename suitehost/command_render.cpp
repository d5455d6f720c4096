// suitehost render: open a plug-in's view, drive it and save its frame.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <algorithm>

#include "commands.h"
#include "host/gui_instance.h"
#include "host/library.h"
#include "host/output_file.h"
#include "host/pin_range.h"
#include "host/png.h"
#include "host/view.h"

namespace suitehost {

// Opens a plug-in's GUI half, drives it from the command line and saves what its view draws.
// runRender first turns the options into data: --set values become pin settings, and --mouse and
// --advance become step closures kept in command-line order. It then creates the GUI instance,
// resolves the settings against its pin description, delivers defaults and opens a View. With the
// view open it delivers the settings, runs each step with an optional frame after each, and paints
// the final frame. Only after the view is closed does it print message boxes and sent values, save
// the PNG and choose the exit status.
const char* const renderHelp =
    "usage: suitehost render LIBRARY ID [options] --out FRAME.png\n"
    "\n"
    "Creates the GUI half of plug-in ID, opens its view in an editor window,\n"
    "delivers the description's pin defaults, then the --set values (each followed\n"
    "by its notice), replays the mouse and timer steps in the order given, paints,\n"
    "and saves the last frame as PNG.\n"
    "Prints the message boxes the plug-in showed, then every GUI pin value it\n"
    "wrote, in order (pin index, name, value). A box captioned \"ERROR\" or\n"
    "\"SHUTDOWN ERROR\" makes the exit status 1 unless --allow-errors is given.\n"
    "\n"
    "options:\n"
    "  --size WxH             the view's size (default: the description's, else 200x200)\n"
    "  --set PIN=VALUE        deliver VALUE to GUI input PIN (name or index); repeatable\n"
    "  --mouse ACTION@X,Y     ACTION is down, move or up, at view pixel X,Y; add\n"
    "                         +shift, +ctrl and +alt to hold those keys; repeatable\n"
    "  --advance MS           let MS milliseconds pass in 10 ms steps, so that a timer\n"
    "                         fires once per period; repeatable\n"
    "  --frames DIR           also save a frame after every step, as DIR/step-NNN.png\n"
    "                         (step-000 before the first)\n"
    "  --allow-errors         an error box does not fail the command\n"
    "  --out FRAME.png        where to save the frame (required)\n";

int runRender(const CommandLine& line) {
    std::optional<std::pair<int32_t, int32_t>> size;
    std::vector<PinSetting> settings;
    std::vector<std::function<void(host::View&)>> steps;
    std::string out, framesDir;
    bool allowErrors = false;
    const auto positional = line.parse(
        2, 2, "LIBRARY and ID",
        {
            {"--size", true, [&](const std::string& v) { size = viewSize(v); }},
            {"--set", true, [&](const std::string& v) { settings.push_back(pinSetting(v, false)); }},
            {"--mouse", true,
             [&](const std::string& v) {
                 // The argument is parsed while the command line is read, so a malformed step is a
                 // usage error before any library is loaded. The closure keeps its own copy of the
                 // parsed step.
                 const MouseStep step = mouseStep(v);
                 steps.push_back([step](host::View& view) { view.mouse(step.action, step.x, step.y, step.modifiers); });
             }},
            {"--advance", true,
             [&](const std::string& v) {
                 // 0 is accepted and makes a step that advances nothing, because the loop below
                 // then never runs.
                 const auto milliseconds = uint32_t(wholeNumber("--advance", v, 0, 86400000));
                 steps.push_back([milliseconds](host::View& view) {
                     // A window timer's messages coalesce: time passes in slices of the
                     // shortest period a timer can have.
                     constexpr uint32_t slice = 10;
                     // Example: --advance 25 advances 10, then 10, then 5 ms. std::min keeps the
                     // last slice from going past the requested total.
                     for (uint32_t done = 0; done < milliseconds; done += slice)
                         view.advance(std::min(slice, milliseconds - done));
                 });
             }},
            {"--allow-errors", false, [&](const std::string&) { allowErrors = true; }},
            {"--out", true, [&](const std::string& v) { out = v; }},
            {"--frames", true, [&](const std::string& v) { framesDir = v; }},
        });
    if (out.empty()) throw UsageError("needs --out FRAME.png");
    try {
        // The extension is checked before the library is opened. Its HostError is rethrown as a
        // UsageError, so a wrong file name exits with status 2.
        host::checkExtension(out, {".png"});
    } catch (const host::HostError& e) {
        throw UsageError(e.what());
    }

    auto gui = host::GuiInstance::create(host::Library::open(positional[0]), positional[1]);
    // Without --size the view description's own width and height are used; a GUI with no view
    // description gets 200x200.
    if (!size) {
        const auto& view = gui->pins().view;
        size = view ? std::pair{view->width, view->height} : std::pair{200, 200};
    }
    std::vector<std::pair<int32_t, host::Bytes>> values;
    // Each setting is checked and converted to bytes before the view opens. An unknown pin, an
    // output pin or a bad value therefore stops the command before anything is delivered.
    for (const auto& s : settings) {
        const host::PinDescription* pin = gui->pins().findPin(s.pin);
        if (pin == nullptr) throw UsageError("\"" + positional[1] + "\" has no GUI pin \"" + s.pin + "\"");
        if (pin->direction == host::PinDirection::Out)
            throw UsageError("pin \"" + pin->name + "\" is an output: only the plug-in writes it");
        values.emplace_back(pin->index, pinValue(*pin, s.value));
    }

    // The description's defaults first, as a host gives them to a new instance
    // before it opens the view; the --set values once the view is open.
    for (const auto& [index, bytes] : host::defaultValues(gui->pins())) gui->deliver(index, bytes);
    // Declared outside the block so the frame outlives the View, which is destroyed at the block's
    // end.
    std::optional<platform::Frame> frame;
    {
        host::View view(*gui, size->first, size->second);
        // Settings are delivered in command-line order once the view exists. pump then lets the
        // view handle what they caused before step 0 is saved.
        for (const auto& [pin, bytes] : values) gui->deliver(pin, bytes);
        view.pump();
        const auto keepFrame = [&](size_t n) {
            if (framesDir.empty()) return;
            view.paint();
            char name[32];
            // %03zu pads to three digits: step 0 is step-000.png and step 12 is step-012.png.
            std::snprintf(name, sizeof name, "step-%03zu.png", n);
            // A frame is saved only when the view returns one; a step without a frame is skipped
            // without a message.
            if (const auto made = view.frame()) host::savePng(*made, std::filesystem::path(framesDir) / name);
        };
        if (!framesDir.empty()) std::filesystem::create_directories(framesDir);
        keepFrame(0);
        for (size_t i = 0; i < steps.size(); ++i) {
            steps[i](view);
            keepFrame(i + 1);
        }
        // The final frame is painted again even when --frames already saved the last step.
        view.paint();
        frame = view.frame();
    }
    // Boxes are printed before the missing-frame check, so they appear even when that check fails
    // the command.
    const bool errorBox = printMessageBoxes();
    for (const auto& sent : gui->sentValues()) {
        // A sent value whose index has no description is labelled "(undescribed)" and formatted as
        // a blob.
        const host::PinDescription* pin = gui->pins().findPin(sent.pinIndex);
        std::printf("pin %d %s = %s\n", sent.pinIndex, pin ? pin->name.c_str() : "(undescribed)",
                    host::formatValue(pin ? pin->type : host::PinType::Blob, sent.bytes).c_str());
    }
    if (!frame) {
        std::fprintf(stderr, "suitehost: the view drew no frame\n");
        return exitFailed;
    }
    host::savePng(*frame, out);
    std::printf("saved %dx%d frame to %s\n", size->first, size->second, out.c_str());
    // This is checked after saving, so an error box still leaves the frame written.
    if (errorBox && !allowErrors) {
        std::fprintf(stderr, "suitehost: the plug-in showed an error box (--allow-errors to go on)\n");
        return exitFailed;
    }
    return exitOk;
}

const Command renderCommand{"render",
                            "render LIBRARY ID ...  open a plug-in's view, drive it and save what it draws",
                            renderHelp, runRender};

}  // namespace suitehost
