// Test-only libraries whose MP_GetFactory hands out the wrong thing, built once
// per fault (WRONG_FACTORY names it):
//   nofactory     answers success but gives no object;
//   notfactory    gives a counted object that is no factory, yet answers the
//                 factory's identifier with itself;
//   otherfactory  gives a factory whose answer to the factory's identifier is
//                 another object.
// A host that trusted any of them would call through a table that is not a
// factory's; the validator must refuse them with a reason instead.
#include <string_view>

#include "mp/abi/plugin_interfaces.h"

namespace {

constexpr std::string_view fault = WRONG_FACTORY;

// A counted object with nothing but the object conventions. It answers every
// identifier it is asked for with itself.
class Counted final : public mp::IMpUnknown {
public:
    int32_t MP_STDCALL queryInterface(const mp::MpGuid*, void** object) override {
        *object = this;
        addRef();
        return mp::MP_OK;
    }
    int32_t MP_STDCALL addRef() override { return ++count_; }
    int32_t MP_STDCALL release() override { return --count_; }

private:
    int32_t count_ = 1;
};

// A factory that makes nothing; what it answers for IMpFactory is `other`.
class Factory final : public mp::IMpFactory {
public:
    explicit Factory(mp::IMpFactory* other) : other_(other) {}

    int32_t MP_STDCALL queryInterface(const mp::MpGuid* iid, void** object) override {
        *object = nullptr;
        if (*iid == mp::MP_IID_UNKNOWN) *object = this;
        if (*iid == mp::MP_IID_FACTORY) *object = other_ == nullptr ? this : other_;
        return *object == nullptr ? mp::MP_NOSUPPORT : mp::MP_OK;
    }
    int32_t MP_STDCALL addRef() override { return 16; }
    int32_t MP_STDCALL release() override { return 1; }
    int32_t MP_STDCALL createModule(const char16_t*, int32_t, mp::IMpUnknown*, void** object) override {
        *object = nullptr;
        return mp::MP_NOSUPPORT;
    }
    int32_t MP_STDCALL describeSdk(int32_t* version, int32_t size, char16_t* buffer) override {
        *version = 30400;
        if (size > 0) buffer[0] = 0;
        return mp::MP_OK;
    }

private:
    mp::IMpFactory* other_;
};

Counted counted;
Factory otherFactory(nullptr);
Factory factory(&otherFactory);

}  // namespace

extern "C" __attribute__((visibility("default"))) int32_t MP_GetFactory(void** object) {
    *object = nullptr;
    if (fault == "notfactory") *object = &counted;
    if (fault == "otherfactory") *object = static_cast<mp::IMpUnknown*>(&factory);
    return mp::MP_OK;
}
