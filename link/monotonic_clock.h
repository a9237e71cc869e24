// The clock that request deadlines and the silence between frames are
// measured on: monotonic, in microseconds from an arbitrary start. It
// belongs to the serial backend, so a stand-in for the port brings a clock
// of its own, and its waits move that clock instead of sleeping.
#pragma once

#include <cstdint>

int64_t MonotonicUs();
// Returns once MonotonicUs() has reached `untilUs`; at once if it has.
void SleepUntilUs(int64_t untilUs);
