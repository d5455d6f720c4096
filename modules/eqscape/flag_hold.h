// A scoped guard for the editor's byte flags (the publish lock): set while
// the guard lives, cleared when it goes, on every way out of the scope.
#pragma once

#include <cstdint>

// Sets a byte flag for the lifetime of the guard, then clears it.
class FlagHold {
public:
    explicit FlagHold(uint8_t& flag) : flag_(flag) { flag_ = 1; }
    ~FlagHold() { flag_ = 0; }
    FlagHold(const FlagHold&) = delete;
    FlagHold& operator=(const FlagHold&) = delete;

private:
    uint8_t& flag_;
};
