// Checks of a version-3 library's factory: its interfaces, its description
// of the SDK into buffers of every size, the kinds it creates and refuses,
// and the reference counts of the objects it makes.
#include <algorithm>
#include <tuple>
#include <vector>

#include "host/dsp_instance.h"
#include "host/gui_instance.h"
#include "mp/abi/plugin_interfaces.h"
#include "validate_checks.h"

namespace host::validate {
namespace {

// The library's factory keeps no count: its addRef and release answer 16 and 1.
// An object that counts is some other object answering for the factory, and
// none of the factory's operations may be called on it.
std::string isTheFactory(mp::IMpFactory* factory) {
    const int32_t added = factory->addRef();
    const int32_t released = factory->release();
    if (added == 16 && released == 1) return {};
    return "the object MP_GetFactory gives is not the library's factory: its addRef returns " + std::to_string(added) +
           " and release " + std::to_string(released) + " (the factory's answer 16 and 1 and change nothing)";
}

std::string interfaceAnswers(mp::IMpFactory* factory) {
    for (const mp::MpGuid* iid : {&mp::MP_IID_UNKNOWN, &mp::MP_IID_FACTORY}) {
        void* object = nullptr;
        if (factory->queryInterface(iid, &object) != mp::MP_OK || object == nullptr)
            return "queryInterface refuses an interface the factory has";
        static_cast<mp::IMpUnknown*>(object)->release();
    }
    void* object = reinterpret_cast<void*>(1);
    const mp::MpGuid other = mp::makeGuid("01234567-89AB-CDEF-0123-456789ABCDEF");
    if (factory->queryInterface(&other, &object) != mp::MP_NOSUPPORT || object != nullptr)
        return "queryInterface answers an unknown interface (or leaves its pointer set)";
    return {};
}

// describeSdk into buffers of every size from 0: the text ends inside the
// buffer and nothing past it is written.
std::string describesIntoShortBuffers(mp::IMpFactory* factory) {
    constexpr char16_t guard = u'\xBEEF';
    for (int32_t size = 0; size <= 80; ++size) {
        std::vector<char16_t> buffer(size_t(size) + 8, guard);
        int32_t version = -1;
        factory->describeSdk(&version, size, buffer.data());
        if (!std::all_of(buffer.begin() + size, buffer.end(), [](char16_t c) { return c == guard; }))
            return "describeSdk writes past a buffer of " + std::to_string(size) + " code units";
        if (size > 0 && std::find(buffer.begin(), buffer.begin() + size, u'\0') == buffer.begin() + size)
            return "describeSdk leaves a buffer of " + std::to_string(size) + " code units unterminated";
    }
    return {};
}

std::string createsWhatIsDescribed(const std::shared_ptr<Library>& library) {
    for (const PluginDescription& plugin : library->description().plugins) {
        const int32_t dsp = DspInstance::creationStatus(library, plugin.id);
        const int32_t gui = GuiInstance::creationStatus(library, plugin.id);
        for (const auto& [what, described, status] :
             {std::tuple{"DSP", plugin.dsp.has_value(), dsp}, std::tuple{"GUI", plugin.gui.has_value(), gui}}) {
            if (described && status != mp::MP_OK)
                return "\"" + plugin.id + "\" " + what + " is described but createModule returns " +
                       std::to_string(status);
            if (!described && status == mp::MP_OK)
                return "\"" + plugin.id + "\" " + what + " is created but not described";
        }
    }
    return {};
}

std::string refusesOthers(const Library& library) {
    const std::string someId = library.description().plugins.empty() ? "" : library.description().plugins[0].id;
    const std::pair<std::string, int32_t> requests[] = {
        {"no such plug-in", mp::MP_KIND_DSP}, {"no such plug-in", mp::MP_KIND_GUI}, {"", mp::MP_KIND_DSP},
        {someId, 2}, {someId, -1}, {someId + "x", mp::MP_KIND_DSP}};
    for (const auto& [id, kind] : requests) {
        void* object = reinterpret_cast<void*>(1);
        const int32_t status = library.createModule(id, kind, nullptr, &object);
        if (status == mp::MP_OK && object != nullptr) static_cast<mp::IMpUnknown*>(object)->release();
        if (status != mp::MP_NOSUPPORT || object != nullptr)
            return "createModule(\"" + id + "\", " + std::to_string(kind) + ") returns " + std::to_string(status) +
                   " instead of refusing";
    }
    return {};
}

// Each described object, created and released many times, counts its
// references as a host expects: one for the creator, one more per addRef; and
// gives back every reference it took to the host's object.
std::string countReferences(mp::IMpUnknown* object, const std::string& id) {
    const int32_t added = object->addRef();
    const int32_t released = object->release();
    if (added != 2 || released != 1)
        return "\"" + id + "\": addRef returns " + std::to_string(added) + " and release " + std::to_string(released) +
               " on a new object (expected 2 and 1)";
    return {};
}

std::string countsReferences(const std::shared_ptr<Library>& library, int repeats) {
    for (const PluginDescription& plugin : library->description().plugins)
        for (int i = 0; i < repeats; ++i) {
            if (plugin.dsp) {
                auto dsp = DspInstance::create(library, plugin.id);
                if (auto fault = countReferences(dsp->plugin(), plugin.id); !fault.empty()) return fault;
            }
            if (plugin.gui) {
                auto gui = GuiInstance::create(library, plugin.id);
                if (auto fault = countReferences(gui->userInterface(), plugin.id); !fault.empty()) return fault;
            }
        }
    return {};
}

}  // namespace

bool checkFactory(Checks& checks, const std::shared_ptr<Library>& library) {
    mp::IMpFactory* factory = library->factory();
    std::string fault = factory == nullptr ? "no factory" : isTheFactory(factory);
    checks.run("factory-interfaces", [&](auto&) {
        return fault.empty() ? interfaceAnswers(factory) : fault;
    });
    if (!fault.empty()) return false;
    checks.run("describe-sdk", [&](auto&) { return describesIntoShortBuffers(factory); });
    checks.run("creates-described", [&](auto&) { return createsWhatIsDescribed(library); });
    checks.run("refuses-others", [&](auto&) { return refusesOthers(*library); });
    checks.run("reference-counts", [&](auto&) { return countsReferences(library, 5 * checks.level()); });
    return true;
}

}  // namespace host::validate
