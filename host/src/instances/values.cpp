/*
 * Converts pin values between text, typed numbers and the raw bytes the modules exchange, and
 * converts UTF-8 to UTF-16 for names. Numbers are copied as host-order bytes, and decoding insists
 * on the exact byte count. Parsing and formatting choose the form by pin type, and parse failures
 * go through notA with a message naming what the type expects.
 */
#include "host/values.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/error.h"

namespace host {

namespace {

template <typename T>
Bytes rawBytes(T value) {
    Bytes bytes(sizeof(T));
    std::memcpy(bytes.data(), &value, sizeof(T));
    return bytes;
}

template <typename T>
T fromBytes(std::span<const uint8_t> bytes, const char* type) {
    // For example, three bytes given as a float throw "a float value has 4 bytes, not 3".
    if (bytes.size() != sizeof(T))
        throw HostError("a " + std::string(type) + " value has " + std::to_string(sizeof(T)) + " bytes, not " +
                        std::to_string(bytes.size()));
    T value;
    std::memcpy(&value, bytes.data(), sizeof(T));
    return value;
}

[[noreturn]] void notA(PinType type, std::string_view text) {
    const char* expected = "a value of the pin's type";
    switch (type) {
        case PinType::Float:
        case PinType::Audio: expected = "a number"; break;
        case PinType::Int:
        case PinType::Choice: expected = "an integer"; break;
        case PinType::Bool: expected = "true or false"; break;
        case PinType::Blob: expected = "hexadecimal bytes"; break;
    }
    throw HostError("\"" + std::string(text) + "\" is not " + expected);
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

Bytes bytesOf(float value) { return rawBytes(value); }
Bytes bytesOf(int32_t value) { return rawBytes(value); }
// A bool is a single byte, 1 or 0, and boolOf takes any nonzero byte as true.
Bytes bytesOf(bool value) { return Bytes{uint8_t(value ? 1 : 0)}; }

float floatOf(std::span<const uint8_t> bytes) { return fromBytes<float>(bytes, "float"); }
int32_t intOf(std::span<const uint8_t> bytes) { return fromBytes<int32_t>(bytes, "int"); }
bool boolOf(std::span<const uint8_t> bytes) { return fromBytes<uint8_t>(bytes, "bool") != 0; }

Bytes parseValue(PinType type, std::string_view text) {
    const std::string s(text);
    switch (type) {
        case PinType::Float:
        case PinType::Audio: {
            char* end = nullptr;
            const float value = std::strtof(s.c_str(), &end);
            // The whole text must be a number: "1.5" parses, while "1.5x" and "" do not.
            if (s.empty() || *end != '\0') notA(type, text);
            return bytesOf(value);
        }
        case PinType::Int:
        case PinType::Choice: {
            char* end = nullptr;
            // Base 0 lets the prefix choose, so "0x10" is 16 and "010" is octal 8; results outside
            // int32 are refused rather than wrapped.
            const long long value = std::strtoll(s.c_str(), &end, 0);
            if (s.empty() || *end != '\0' || value < INT32_MIN || value > INT32_MAX) notA(type, text);
            return bytesOf(int32_t(value));
        }
        case PinType::Bool:
            if (s == "true" || s == "1") return bytesOf(true);
            if (s == "false" || s == "0") return bytesOf(false);
            // notA never returns, so control does not fall into the blob case.
            notA(type, text);
        case PinType::Blob: {
            // Each byte takes two hex digits in either case, e.g. "0aFF" gives {0x0a, 0xff}; empty
            // text gives an empty blob.
            if (s.size() % 2 != 0) notA(type, text);
            Bytes bytes;
            for (size_t i = 0; i < s.size(); i += 2) {
                const int high = hexValue(s[i]), low = hexValue(s[i + 1]);
                if (high < 0 || low < 0) notA(type, text);
                bytes.push_back(uint8_t(high * 16 + low));
            }
            return bytes;
        }
    }
    // Reached only for a type value outside the listed cases.
    notA(type, text);
}

std::string formatValue(PinType type, std::span<const uint8_t> bytes) {
    char buffer[64];
    switch (type) {
        case PinType::Float:
        case PinType::Audio:
            // A value of the wrong size breaks out to the hex form below, e.g. two bytes on an int
            // pin print as "bytes:0102".
            if (bytes.size() != 4) break;
            std::snprintf(buffer, sizeof buffer, "%.9g", double(floatOf(bytes)));
            return buffer;
        case PinType::Int:
        case PinType::Choice:
            if (bytes.size() != 4) break;
            return std::to_string(intOf(bytes));
        case PinType::Bool:
            if (bytes.size() != 1) break;
            return bytes[0] != 0 ? "true" : "false";
        case PinType::Blob:
            break;
    }
    // Blobs, and values of an unexpected size: their bytes in hexadecimal.
    std::string hex = type == PinType::Blob ? "" : "bytes:";
    for (uint8_t b : bytes) {
        std::snprintf(buffer, sizeof buffer, "%02x", b);
        hex += buffer;
    }
    return hex;
}

std::u16string toUtf16(std::string_view utf8) {
    std::u16string result;
    for (size_t i = 0; i < utf8.size();) {
        const auto c = uint8_t(utf8[i]);
        uint32_t code = 0;
        int extra = 0;
        // The lead byte sets how many continuation bytes follow and supplies the top bits; e.g. C3
        // A9 gives 3, then (3<<6)|0x29 = 0xE9.
        if (c < 0x80) code = c;
        else if ((c >> 5) == 0x6) code = c & 0x1f, extra = 1;
        else if ((c >> 4) == 0xe) code = c & 0x0f, extra = 2;
        else if ((c >> 3) == 0x1e) code = c & 0x07, extra = 3;
        else throw HostError("text is not UTF-8");
        // All continuation bytes must lie inside the text.
        if (i + size_t(extra) >= utf8.size()) throw HostError("text is not UTF-8");
        for (int k = 1; k <= extra; ++k) {
            const auto next = uint8_t(utf8[i + size_t(k)]);
            if ((next >> 6) != 0x2) throw HostError("text is not UTF-8");
            code = (code << 6) | (next & 0x3f);
        }
        i += size_t(extra) + 1;
        // Code points above the 16-bit range become a surrogate pair: U+1F600 leaves 0xF600, which
        // splits into 0xD83D and 0xDE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            result.push_back(char16_t(0xd800 + (code >> 10)));
            result.push_back(char16_t(0xdc00 + (code & 0x3ff)));
        } else {
            result.push_back(char16_t(code));
        }
    }
    return result;
}

}  // namespace host
