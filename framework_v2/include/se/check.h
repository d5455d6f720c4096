// Checked builds (assertions on, no NDEBUG) stop at a broken programming rule
// with the rule's condition text and the stem of the source file it sits in;
// release builds do not test the rules at all (the condition is not even
// evaluated, so it may ask the host).
#pragma once

namespace se {

#ifdef NDEBUG
inline constexpr bool checkedBuild = false;
#else
inline constexpr bool checkedBuild = true;
#endif

// Prints "<stem>: assertion failed: <condition>" to standard error and aborts.
// `file` is the path of the source file holding the rule. (The compilers'
// __builtin_FILE serves where std::source_location is missing: clang 14 with
// this library has none.)
[[noreturn]] void failCheck(const char* condition, const char* file);

// `holds` is called only in checked builds.
template <class Condition>
inline void check(Condition holds, const char* condition, const char* file = __builtin_FILE()) {
    if constexpr (checkedBuild) {
        if (!holds()) failCheck(condition, file);
    }
}

}  // namespace se
