// The clock of the serial backend, which the serial line gives its master
// for request deadlines and the silence between frames: monotonic, in
// microseconds from an arbitrary start. The stand-in for the Win32 calls
// brings a clock of its own, whose waits move it instead of sleeping.
#pragma once

#include <cstdint>

int64_t MonotonicUs();
// Returns once MonotonicUs() has reached `untilUs`; at once if it has.
void SleepUntilUs(int64_t untilUs);
