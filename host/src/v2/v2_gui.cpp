/*
 * Hosts a version-2 module's GUI object. The constructor builds a pin list, gets a GUI record from
 * makeModule and may send the initialise opcode. Calls then go out through dispatch() and come
 * back through the static callback() into answer(). Pin values live here as 32-bit patterns and
 * texts. The set* methods store a value and then call notify(), which caps how deeply one change
 * may trigger another. writes_, requests_ and the counters log this traffic until clearRecords().
 */
#include "host/v2_gui.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "host/error.h"

namespace host {

namespace {

// memcpy moves the float's bit pattern into an integer without breaking aliasing rules;
// floatValue() does the reverse.
uint32_t bitsOf(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

// The texts a host hands out for pins it does not have.
const char emptyText[] = "";

}  // namespace

float V2GuiPin::floatValue() const {
    float value;
    std::memcpy(&value, &valueBits, 4);
    return value;
}

int32_t V2GuiPin::intValue() const { return static_cast<int32_t>(valueBits); }

std::unique_ptr<V2GuiInstance> V2GuiInstance::create(std::shared_ptr<Library> library, V2GuiOptions options) {
    return std::unique_ptr<V2GuiInstance>(new V2GuiInstance(std::move(library), options));
}

// Builds an object without the initialise call, and the unique_ptr destroys it at once. Only a
// HostError counts as failure; other exceptions propagate.
bool V2GuiInstance::makesGuiObject(std::shared_ptr<Library> library) {
    try {
        V2GuiOptions options;
        options.initialise = false;
        create(std::move(library), options);
        return true;
    } catch (const HostError&) {
        return false;
    }
}

// A restored object starts from the GUI half's pins; a fresh one starts from the DSP pins flagged
// IO_UI_COMMUNICATION, so indices follow that filtered order. answer() appends any pins the object
// adds.
V2GuiInstance::V2GuiInstance(std::shared_ptr<Library> library, V2GuiOptions options)
    : library_(std::move(library)), options_(options) {
    if (library_->makeModule() == nullptr) throw HostError(library_->path().string() + ": not a version-2 library");
    const auto& plugins = library_->description().plugins;
    if (!plugins.empty()) {
        const PluginDescription& plugin = plugins.front();
        auto seed = [&](const PinDescription& p) {
            V2GuiPin pin;
            pin.datatype = static_cast<int32_t>(p.type);
            pin.direction = p.direction == PinDirection::Out ? DR_OUT : DR_IN;
            pin.name = p.name;
            pins_.push_back(std::move(pin));
        };
        if (options_.restored && plugin.gui) {
            for (const auto& p : plugin.gui->pins) seed(p);
        } else if (!options_.restored && plugin.dsp) {
            for (const auto& p : plugin.dsp->pins)
                if ((p.flags & IO_UI_COMMUNICATION) != 0) seed(p);
        }
    }

    void* made = library_->makeModule()(0, SE_TYPE_GUI, options_.provideCallback ? &callback : nullptr, this);
    auto* record = static_cast<SEGUIStruct*>(made);
    if (record == nullptr) throw HostError(library_->path().string() + ": makeModule(0, 2) made no GUI object");
    if (record->magic != SE_GUI_MAGIC || record->dispatcher == nullptr)
        throw HostError(library_->path().string() + ": makeModule(0, 2) returned no GUI record");
    record_ = record;
    if (options_.initialise) dispatch(seGuiInitialise, options_.restored ? 1 : 0);
}

V2GuiInstance::~V2GuiInstance() {
    if (record_ != nullptr) close();
}

intptr_t V2GuiInstance::dispatch(int32_t opcode, int32_t index, int32_t value, void* ptr, float opt) {
    if (record_ == nullptr) throw HostError("the GUI object is gone");
    SEGUIStruct* record = record_;
    if (opcode == seGuiClose) record_ = nullptr;  // the object destroys itself in this call
    return record->dispatcher(record, opcode, index, value, ptr, opt);
}

// pin() is called only for its range check, which throws; find() then gives the writable entry.
// The set* methods notify the object, while store* changes the value silently.
void V2GuiInstance::setFloat(int32_t pinIndex, float value) {
    pin(pinIndex);
    find(pinIndex)->valueBits = bitsOf(value);
    notify(pinIndex);
}

void V2GuiInstance::setInt(int32_t pinIndex, int32_t value) {
    pin(pinIndex);
    find(pinIndex)->valueBits = static_cast<uint32_t>(value);
    notify(pinIndex);
}

void V2GuiInstance::storeFloat(int32_t pinIndex, float value) {
    pin(pinIndex);
    find(pinIndex)->valueBits = bitsOf(value);
}

void V2GuiInstance::storeInt(int32_t pinIndex, int32_t value) {
    pin(pinIndex);
    find(pinIndex)->valueBits = static_cast<uint32_t>(value);
}

void V2GuiInstance::setText(int32_t pinIndex, std::string_view text) {
    pin(pinIndex);
    find(pinIndex)->text = std::string(text);
    notify(pinIndex);
}

void V2GuiInstance::setWideText(int32_t pinIndex, std::u16string_view text) {
    pin(pinIndex);
    find(pinIndex)->wideText = std::u16string(text);
    notify(pinIndex);
}

const V2GuiPin& V2GuiInstance::pin(int32_t index) const {
    if (index < 0 || size_t(index) >= pins_.size()) throw HostError("no GUI pin " + std::to_string(index));
    return pins_[size_t(index)];
}

// Names win over numbers, so a pin called "2" is found by name first. An index must be the whole
// text and in range, so "3x", "-1" or a number past the last pin give -1.
int32_t V2GuiInstance::findPin(std::string_view nameOrIndex) const {
    for (size_t i = 0; i < pins_.size(); ++i)
        if (pins_[i].name == nameOrIndex) return int32_t(i);
    int32_t index = -1;
    const char* end = nameOrIndex.data() + nameOrIndex.size();
    const auto [ptr, ec] = std::from_chars(nameOrIndex.data(), end, index);
    if (ec == std::errc{} && ptr == end && index >= 0 && size_t(index) < pins_.size()) return index;
    return -1;
}

void V2GuiInstance::clearRecords() {
    writes_.clear();
    requests_.clear();
    notices_ = cutNotices_ = opcode22_ = 0;
    deepest_ = 0;
}

// The static entry the object calls back through; a record without the magic or a host pointer
// gets 0.
intptr_t V2GuiInstance::callback(void* record, int32_t opcode, int32_t index, int32_t value, void* ptr, float opt) {
    auto* gui = static_cast<SEGUIStruct*>(record);
    if (gui == nullptr || gui->magic != SE_GUI_MAGIC || gui->hostPointer == nullptr) return 0;
    return static_cast<V2GuiInstance*>(gui->hostPointer)->answer(opcode, index, value, ptr, opt);
}

// Unknown pin indices get harmless answers: 0, a placeholder text or zero bits. Text and value
// writes are logged with the current depth and then passed back through notify(), so the object's
// own changes can cascade up to maxNesting.
intptr_t V2GuiInstance::answer(int32_t opcode, int32_t index, int32_t value, void* ptr, float opt) {
    V2GuiPin* pin = find(index);
    switch (opcode) {
        case seGuiHostSetText:
            if (pin == nullptr) return 0;
            pin->text = ptr == nullptr ? std::string() : std::string(static_cast<const char*>(ptr));
            writes_.push_back({index, 0, 0.0f, depth_, true});
            notify(index);
            return 0;
        case seGuiHostGetText:
            return reinterpret_cast<intptr_t>(pin == nullptr ? emptyText : pin->text.c_str());
        case seGuiHostAddPin: {
            V2GuiPin added;
            added.datatype = index;
            added.direction = value;
            added.name = ptr == nullptr ? std::string() : std::string(static_cast<const char*>(ptr));
            pins_.push_back(std::move(added));
            return 0;
        }
        case seGuiHostGetValue:
            if (ptr != nullptr) {
                const uint32_t bits = pin == nullptr ? 0 : pin->valueBits;
                std::memcpy(ptr, &bits, 4);
            }
            return 0;
        case seGuiHostSetValue:
            if (pin == nullptr) return 0;
            // A float pin takes its bits from opt, any other pin from value.
            pin->valueBits = pin->datatype == DT_FLOAT_VALUE ? bitsOf(opt) : static_cast<uint32_t>(value);
            writes_.push_back({index, value, opt, depth_, false});
            notify(index);
            return 0;
        case seGuiHostSetChoiceList:
            if (pin != nullptr)
                pin->choices = ptr == nullptr ? std::string() : std::string(static_cast<const char*>(ptr));
            return 0;
        // Copies at most value char16_t units, adds no terminator and returns the full length, so
        // a call with value 0 just measures the text.
        case seGuiHostGetWideText: {
            if (pin == nullptr) return 0;
            const auto length = static_cast<intptr_t>(pin->wideText.size());
            if (ptr != nullptr && value > 0)
                std::memcpy(ptr, pin->wideText.data(), size_t(std::min<intptr_t>(value, length)) * sizeof(char16_t));
            return length;
        }
        case seGuiHostRequest18:
        case seGuiHostRequest19:
            requests_.emplace_back(opcode, ptr);
            return 0;
        case seGuiHostQuery20:
            requests_.emplace_back(opcode, ptr);
            return options_.query20Answer;
        case seGuiHostNotify22:
            ++opcode22_;
            return 0;
        default:
            return 0;
    }
}

V2GuiPin* V2GuiInstance::find(int32_t index) {
    if (index < 0 || size_t(index) >= pins_.size()) return nullptr;
    return &pins_[size_t(index)];
}

// Nothing is sent after close. With maxNesting 2, a set notifies at depth 1, a write the object
// makes in response notifies at depth 2, and a write made inside that is only counted in
// cutNotices_.
void V2GuiInstance::notify(int32_t pinIndex) {
    if (record_ == nullptr) return;
    if (depth_ >= options_.maxNesting) {
        ++cutNotices_;
        return;
    }
    ++depth_;
    deepest_ = std::max(deepest_, depth_);
    ++notices_;
    dispatch(seGuiPinChanged, pinIndex);
    --depth_;
}

}  // namespace host
