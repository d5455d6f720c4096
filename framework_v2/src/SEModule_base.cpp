/*
 * Base of a version-2 module: the constructor fills m_struct, the record the host holds, with a
 * pointer back to this object and with static entries that find the object again through it.
 * dispatcherEntry and eventEntry forward to dispatch and processEvent, which route opcodes and
 * events to virtual hooks a module overrides; seffOpen builds the pin array from the host's pin
 * count and the module's pin properties. The module calls the host only through callHost.
 * setProcess and runAt turn pointers to member functions into plain code addresses with codeOf, so
 * the host can call them without knowing the class.
 */
#include "se/SEModule_base.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "se/check.h"

namespace {

// A pointer to member function as the Itanium C++ ABI lays it out (GCC and
// clang, on Linux and in MinGW alike): for a non-virtual function the code's
// address, for a virtual one 1 + the byte offset of its slot in the virtual
// table; then the adjustment of the object, always 0 here since the modules
// derive singly from SEModule_base. A null pointer has 0 in the first word.
struct MemberFunctionRecord {
    uintptr_t function;
    ptrdiff_t adjustment;
};

// The code of a routine for this object, called with the object as a member
// function is (SE_MEMBER_CALL): a virtual routine is looked up in the
// object's own table, as a call through the pointer would.
template <class Routine>
void* codeOf(SEModule_base* object, Routine routine) {
    // The copy below reads both words of the pointer, so a pointer of any other size must not
    // compile.
    static_assert(sizeof(Routine) == sizeof(MemberFunctionRecord));
    MemberFunctionRecord record;
    std::memcpy(&record, &routine, sizeof record);
    // An even first word is the code address itself (null for a null pointer); an odd one names a
    // virtual slot, so a first word of 17 reads the entry at byte 16 of the table.
    if ((record.function & 1) == 0) return reinterpret_cast<void*>(record.function);
    // In this ABI the object's first word points to its virtual table.
    const auto* table = *reinterpret_cast<const unsigned char* const*>(object);
    void* code;
    std::memcpy(&code, table + (record.function - 1), sizeof code);
    return code;
}

SEProcessEntry entryOf(SEModule_base* object, SEModule_base::ProcessRoutine routine) {
    return reinterpret_cast<SEProcessEntry>(codeOf(object, routine));
}
void* entryOf(SEModule_base* object, SEModule_base::DeferredRoutine routine) { return codeOf(object, routine); }

using DeferredEntry = void(SE_MEMBER_CALL*)(SEModule_base* object);

// The library's one answer record for dispatcher opcode 13.
SEProcessInfo processInfo{};

}  // namespace

// processEntry starts as the code of m_process's value at construction; setProcess keeps it in
// step later.
SEModule_base::SEModule_base(seaudioMasterFunction callback, void* hostPointer) : m_callback(callback) {
    m_struct.magic = SE_MODULE_MAGIC;
    m_struct.version = 1;
    m_struct.hostPointer = hostPointer;
    m_struct.object = this;
    m_struct.dispatcher = &SEModule_base::dispatcherEntry;
    m_struct.processEntry = entryOf(this, m_process);
    m_struct.eventEntry = &SEModule_base::eventEntry;
}

SEModule_base::~SEModule_base() = default;

void SEModule_base::onPinStatusChanged(SEPin*) {}

void SEModule_base::processEvent(SEEvent* e) {
    // Checked builds ask the host for the clock here, so an event must be handled at the very
    // sample it was stamped with.
    se::check([&] { return e->time_stamp == SampleClock(); }, "e->time_stamp == SampleClock()");
    switch (e->eventType) {
        case UET_STAT_CHANGE: {
            // A status for a pin the module does not have is dropped: the
            // module is never told of a pin outside its array.
            const intptr_t index = reinterpret_cast<intptr_t>(e->ptrParam);
            if (index < 0 || index >= m_pinCount) break;
            SEPin* pin = &m_pins[index];
            pin->setStatus(e->intParam1);
            onPinStatusChanged(pin);
            // A status of 1 is shown to onPinStatusChanged once, then cleared on the pin to 0.
            if (e->intParam1 == 1) pin->setStatus(0);
            break;
        }
        case UET_SHORT_EVENT:
            // Only the low 16 bits of intParam2 reach the module, read as signed, so 0x18000
            // arrives as -32768.
            onShortEvent(e->time_stamp, e->intParam1, static_cast<int16_t>(e->intParam2));
            break;
        case UET_DEFERRED_CALL:
            // ptrParam holds the code address that runAt stored, and it is called with this object
            // as its target.
            if (e->ptrParam != nullptr) reinterpret_cast<DeferredEntry>(e->ptrParam)(this);
            break;
        default:
            break;
    }
}

intptr_t SEModule_base::dispatch(int32_t opcode, int32_t index, int32_t value, void* ptr, float opt) {
    switch (opcode) {
        case seffOpen:
            open();
            return 0;
        case seffClose:
            close();
            // The object is destroyed here, so nothing after this line may touch a member.
            delete this;
            return 1;
        case seffSetSampleRate:
            setSampleRate(opt);
            return 0;
        case seffSetBlockSize:
            setBlockSize(value);
            return 0;
        case seffGetPinProperties: {
            if (ptr == nullptr) return 0;
            // The host gets 1 only when it gave a record and the module describes the pin at
            // `index`.
            if (!getPinProperties(index, static_cast<SEPinProperties*>(ptr))) return 0;
            // Checked builds require that a pin stored with the patch is private, an output, or a
            // UI-communication pin.
            se::check(
                [&] {
                    return (((SEPinProperties*)ptr)->flags & IO_PATCH_STORE) == 0 ||
                           (((SEPinProperties*)ptr)->flags & IO_PRIVATE) != 0 ||
                           ((SEPinProperties*)ptr)->direction == DR_OUT ||
                           (((SEPinProperties*)ptr)->flags & IO_UI_COMMUNICATION) != 0;
                },
                "(((SEPinProperties*)ptr)->flags & IO_PATCH_STORE) == 0 || (((SEPinProperties*)ptr)->flags & "
                "IO_PRIVATE) != 0 || ((SEPinProperties*)ptr)->direction == DR_OUT || ( ( "
                "(SEPinProperties*)ptr)->flags & IO_UI_COMMUNICATION) != 0");
            return 1;
        }
        case seffHostNotify:
            hostNotify();
            // A positive index is also handed on as a count.
            if (index > 0) hostNotifyCount(index);
            return 0;
        case seffHostMessage:
            onHostMessage(value, index, ptr);
            return 0;
        case seffGetProcessInfo:
            // The answer is one record shared by every instance in the library, so each query
            // overwrites it and points it at this instance's m_process.
            processInfo.version = 1;
            processInfo.recordSize = sizeof m_process;
            processInfo.record = &m_process;
            processInfo.tag = sizeof m_process == 8 ? 1002 : 0;
            return reinterpret_cast<intptr_t>(&processInfo);
        default:
            return 0;
    }
}

void SEModule_base::open() { buildPins(); }
void SEModule_base::close() {}
void SEModule_base::spareHook() {}
void SEModule_base::setSampleRate(float sampleRate) { m_sampleRate = sampleRate; }
void SEModule_base::setBlockSize(int32_t blockSize) { m_blockSize = blockSize; }
float SEModule_base::getSampleRate() { return m_sampleRate; }
int32_t SEModule_base::blockSize() { return m_blockSize; }
bool SEModule_base::getPinProperties(int32_t, SEPinProperties*) { return false; }
int32_t SEModule_base::spareQuery1() { return 0; }
int32_t SEModule_base::spareQuery2() { return 0; }
void SEModule_base::hostNotify() {}
void SEModule_base::hostNotifyCount(int32_t) {}
void SEModule_base::onShortEvent(uint32_t, int32_t, int32_t) {}
void SEModule_base::onHostMessage(int32_t, int32_t, void*) {}

intptr_t SEModule_base::callHost(int32_t opcode, int32_t index, int32_t value, void* ptr, float opt) {
    // Without a callback every host query answers 0, so SampleClock then reads 0.
    return m_callback == nullptr ? 0 : m_callback(&m_struct, opcode, index, value, ptr, opt);
}

uint32_t SEModule_base::SampleClock() { return static_cast<uint32_t>(callHost(seaudioMasterGetSampleClock)); }

void SEModule_base::sleepRequest() { callHost(seaudioMasterSleepMode); }

SEPin* SEModule_base::getPin(int32_t index) {
    se::check([&] { return m_pins != 0; }, "m_pins != 0");
    // With no pins, or an index out of range, the caller still gets a usable pin: the spare one.
    if (m_pins == nullptr || index < 0 || index >= m_pinCount) return &m_sparePin;
    return &m_pins[index];
}

void SEModule_base::setProcess(ProcessRoutine routine) {
    // Setting the same routine again leaves the entry as it is and does not notify the host.
    if (routine == m_process) return;
    m_process = routine;
    m_struct.processEntry = entryOf(this, routine);
    callHost(seaudioMasterProcessChanged);
}

void SEModule_base::addEvent(uint32_t timeStamp, int32_t eventType, int32_t intParam1, int32_t intParam2,
                             void* ptrParam) {
    const uint32_t p_time_stamp = timeStamp;
    // Checked builds refuse an event stamped before the current sample clock.
    se::check([&] { return p_time_stamp >= SampleClock(); }, "p_time_stamp >= SampleClock()");
    SEEvent event{p_time_stamp, eventType, intParam1, intParam2, ptrParam, nullptr};
    callHost(seaudioMasterAddEvent, 0, 0, &event);
}

void SEModule_base::runAt(uint32_t timeStamp, DeferredRoutine routine) {
    // The routine's code address travels in ptrParam until processEvent calls it back.
    addEvent(timeStamp, UET_DEFERRED_CALL, 0, 0, entryOf(this, routine));
}

void SEModule_base::processNothing(int32_t, int32_t) {}

intptr_t SEModule_base::dispatcherEntry(SEModuleStruct* record, int32_t opcode, int32_t index, int32_t value,
                                        void* ptr, float opt) {
    // A missing record or object answers 0 instead of dispatching.
    if (record == nullptr || record->object == nullptr) return 0;
    return static_cast<SEModule_base*>(record->object)->dispatch(opcode, index, value, ptr, opt);
}

void SEModule_base::eventEntry(void* object, SEEvent* event) {
    if (object == nullptr || event == nullptr) return;
    static_cast<SEModule_base*>(object)->processEvent(event);
}

void SEModule_base::buildPins() {
    const intptr_t count = callHost(seaudioMasterGetPinCount);
    // A count no module could use is treated as none.
    if (count <= 0 || count > 0x10000) return;
    m_pins.reset(new SEPin[count]);
    m_pinCount = static_cast<int32_t>(count);

    SEPinProperties properties;
    int32_t slot = 0;
    int32_t declared = 0;
    // `slot` counts pins filled and `declared` counts properties asked for; GUI-only pins take no
    // slot. With a count of 3 and declarations A (DSP), B (GUI-only) and C (DSP): A fills slot 0,
    // B is skipped, C fills slot 1, and the query for pin 3 fails, leaving declared at 3.
    for (; slot < m_pinCount; ++declared) {
        std::memset(&properties, 0, sizeof properties);
        if (!getPinProperties(declared, &properties)) break;
        const bool guiOnly =
            (properties.flags & IO_UI_COMMUNICATION) != 0 && (properties.flags & IO_UI_WITH_DSP) == 0;
        if (guiOnly) continue;
        m_pins[slot].init(this, slot, properties.datatype, properties.variableAddress);
        ++slot;
    }
    if (declared == 0) return;

    std::memset(&properties, 0, sizeof properties);
    // The last pin asked for is read again (C in that example) to decide whether it repeats.
    getPinProperties(declared - 1, &properties);
    const bool guiOnly = (properties.flags & IO_UI_COMMUNICATION) != 0 && (properties.flags & IO_UI_WITH_DSP) == 0;
    if (guiOnly || (properties.flags & IO_REPEAT_LAST) == 0) return;
    // Each remaining slot takes the repeated pin's data type but no variable address.
    for (; slot < m_pinCount; ++slot) m_pins[slot].init(this, slot, properties.datatype, nullptr);
}
