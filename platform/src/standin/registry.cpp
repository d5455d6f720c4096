// The registry, for reading: keys under HKEY_LOCAL_MACHINE and
// HKEY_CURRENT_USER with REG_SZ values. Key and value names compare without
// regard to case, as on Windows; values enumerate in the order they were set.
// The system's own keys: the Fonts key lists the installed fonts.
#include <algorithm>
#include <cstring>
#include <cwctype>

#include "installed_fonts.h"
#include "state.h"

namespace platform::detail {

// What the host's control interface uses too (state.h).
std::wstring folded(std::wstring_view name) {
    std::wstring out;
    for (wchar_t c : name) out += static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return out;
}

// Splits on backslashes and drops empty parts, folding each part, so "\\Software\\\\Fonts\\" gives
// {"software", "fonts"}. An empty path gives no parts, which every caller treats as the starting
// key itself.
std::vector<std::wstring> keyParts(std::wstring_view path) {
    std::vector<std::wstring> parts;
    std::wstring part;
    for (wchar_t c : path) {
        if (c == L'\\') {
            if (!part.empty()) parts.push_back(folded(part));
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) parts.push_back(folded(part));
    return parts;
}

// Only these two predefined handles are roots; every other handle must be an id that RegOpenKeyExW
// issued.
bool isRoot(HKEY key) { return key == HKEY_LOCAL_MACHINE || key == HKEY_CURRENT_USER; }

// Never fails: subKeys[part] inserts an empty pointer for a missing name, and the next line fills
// it, so each missing level is made on the way down.
RegistryKey& createdKey(RegistryKey& from, std::wstring_view path) {
    RegistryKey* current = &from;
    for (const std::wstring& part : keyParts(path)) {
        auto& sub = current->subKeys[part];
        if (!sub) sub = std::make_unique<RegistryKey>();
        current = sub.get();
    }
    return *current;
}

// Compares folded names one by one. A matching value keeps its first spelling and its place, and
// only its data changes. A new name goes to the end, which keeps enumeration in the order values
// were first set.
void setValue(RegistryKey& key, const std::wstring& name, const std::wstring& data) {
    for (auto& [existing, value] : key.values) {
        if (folded(existing) == folded(name)) {
            value = data;
            return;
        }
    }
    key.values.emplace_back(name, data);
}

// The keys the system keeps itself, made with their root.
void addSystemKeys(HKEY root, RegistryKey& key) {
    // Only HKEY_LOCAL_MACHINE gets system keys; HKEY_CURRENT_USER starts empty.
    if (root != HKEY_LOCAL_MACHINE) return;
    RegistryKey& fonts = createdKey(key, fontsKeyPath);
    // Because setValue replaces on a folded match, two faces whose names differ only in case leave
    // one entry: it keeps the first one's place and takes the last one's file.
    for (const auto& [name, file] : installedFonts()) setValue(fonts, name, file);
}

// Roots are made on first use, keyed by the handle's value. System keys are added only then, so
// the font list is read once, when the root is first touched.
RegistryKey& rootKey(HKEY root) {
    auto& slot = state().registryRoots[reinterpret_cast<UINT_PTR>(root)];
    if (!slot) {
        slot = std::make_unique<RegistryKey>();
        addSystemKeys(root, *slot);
    }
    return *slot;
}

// Walks the same way as createdKey but makes nothing: it returns null at the first part that is
// missing. The root itself is still created if it did not exist.
RegistryKey* existingKey(HKEY root, std::wstring_view path) {
    RegistryKey* current = &rootKey(root);
    for (const std::wstring& part : keyParts(path)) {
        auto found = current->subKeys.find(part);
        if (found == current->subKeys.end()) return nullptr;
        current = found->second.get();
    }
    return current;
}

namespace {

// Pointers in openKeys point into the tree that the roots' unique_ptrs own. An id that was never
// issued, or that has been closed, yields null.
RegistryKey* openedKey(HKEY key) {
    if (isRoot(key)) return &rootKey(key);
    auto& open = state().openKeys;
    auto found = open.find(reinterpret_cast<std::uintptr_t>(key));
    return found == open.end() ? nullptr : found->second;
}

// Byte size including the terminating null: for "Arial" this is (5 + 1) * sizeof(WCHAR), which is
// 12 with a two-byte WCHAR.
DWORD stringBytes(const std::wstring& text) { return static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR)); }

}  // namespace
}  // namespace platform::detail

using namespace platform::detail;

extern "C" {

// Options and access rights are ignored. Each success issues a new id, even for the same key or an
// empty subKey, so each handle needs its own RegCloseKey. Any failure leaves *result null.
LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM, PHKEY result) {
    if (result == nullptr) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    RegistryKey* current = openedKey(key);
    if (current == nullptr) return ERROR_INVALID_HANDLE;
    for (const std::wstring& part : keyParts(subKey != nullptr ? subKey : L"")) {
        auto found = current->subKeys.find(part);
        if (found == current->subKeys.end()) return ERROR_FILE_NOT_FOUND;
        current = found->second.get();
    }
    auto& s = state();
    // Ids start at 0x1000 and only grow, so a closed handle's id is never issued again.
    const std::uintptr_t id = s.nextKeyId++;
    s.openKeys[id] = current;
    *result = reinterpret_cast<HKEY>(id);
    return ERROR_SUCCESS;
}

LSTATUS RegCloseKey(HKEY key) {
    if (isRoot(key)) return ERROR_SUCCESS;
    // Closing an id a second time returns ERROR_INVALID_HANDLE, because the first close erased it.
    return state().openKeys.erase(reinterpret_cast<std::uintptr_t>(key)) != 0 ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LSTATUS RegQueryInfoKeyW(HKEY key, LPWSTR className, LPDWORD classNameLength, LPDWORD, LPDWORD subKeys,
                         LPDWORD maxSubKeyLength, LPDWORD maxClassLength, LPDWORD values,
                         LPDWORD maxValueNameLength, LPDWORD maxValueLength, LPDWORD securityDescriptor,
                         void*) {
    const RegistryKey* current = openedKey(key);
    if (current == nullptr) return ERROR_INVALID_HANDLE;
    // Keys have no class; the empty class name is written only when the buffer has room for its
    // terminator.
    if (className != nullptr && classNameLength != nullptr && *classNameLength > 0) className[0] = 0;
    if (classNameLength != nullptr) *classNameLength = 0;
    if (subKeys != nullptr) *subKeys = static_cast<DWORD>(current->subKeys.size());
    if (maxSubKeyLength != nullptr) {
        std::size_t longest = 0;
        for (const auto& [name, sub] : current->subKeys) longest = std::max(longest, name.size());
        *maxSubKeyLength = static_cast<DWORD>(longest);
    }
    if (maxClassLength != nullptr) *maxClassLength = 0;
    if (values != nullptr) *values = static_cast<DWORD>(current->values.size());
    // These lengths are computed even when both outputs are null. A key with no values reports 0
    // for both.
    std::size_t longestName = 0;
    DWORD longestData = 0;
    for (const auto& [name, data] : current->values) {
        longestName = std::max(longestName, name.size());
        longestData = std::max(longestData, stringBytes(data));
    }
    if (maxValueNameLength != nullptr) *maxValueNameLength = static_cast<DWORD>(longestName);  // characters, no terminator
    if (maxValueLength != nullptr) *maxValueLength = longestData;  // bytes, terminator included
    if (securityDescriptor != nullptr) *securityDescriptor = 0;
    return ERROR_SUCCESS;
}

// The index counts into the values vector, so values come back in the order they were set.
LSTATUS RegEnumValueW(HKEY key, DWORD index, LPWSTR valueName, LPDWORD valueNameLength, LPDWORD, LPDWORD type,
                      LPBYTE data, LPDWORD dataLength) {
    const RegistryKey* current = openedKey(key);
    if (current == nullptr) return ERROR_INVALID_HANDLE;
    if (valueName == nullptr || valueNameLength == nullptr) return ERROR_INVALID_PARAMETER;
    if (index >= current->values.size()) return ERROR_NO_MORE_ITEMS;
    const auto& [name, text] = current->values[index];
    // The name needs room for its terminator: a 5-character name needs *valueNameLength of at
    // least 6, and 5 is reported on success. Nothing is written when the buffer is short.
    if (*valueNameLength <= name.size()) return ERROR_MORE_DATA;
    std::wmemcpy(valueName, name.c_str(), name.size() + 1);
    *valueNameLength = static_cast<DWORD>(name.size());
    if (type != nullptr) *type = REG_SZ;
    // With dataLength null, data is skipped. With data null, only the size is reported. When the
    // buffer is too small, the needed size comes back with ERROR_MORE_DATA, after the name and
    // type have already been written.
    const DWORD needed = stringBytes(text);
    if (dataLength != nullptr) {
        if (data != nullptr) {
            if (*dataLength < needed) {
                *dataLength = needed;
                return ERROR_MORE_DATA;
            }
            std::memcpy(data, text.c_str(), needed);
        }
        *dataLength = needed;
    }
    return ERROR_SUCCESS;
}

}  // extern "C"
