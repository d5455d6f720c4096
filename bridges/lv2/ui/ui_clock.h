// The stand-in's clock for the UIs of this process: it follows real time,
// one clock however many UIs a host has open (as Windows has one), so that
// the views' timers fire when a person expects them to.
#pragma once

namespace lv2bridge {

// Moves the stand-in's virtual clock on to the real time passed since the
// first call (never back). The caller then pumps the messages that fall due.
void followRealTime();

}  // namespace lv2bridge
