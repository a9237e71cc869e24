// The clock that request deadlines are measured on: monotonic, in
// microseconds from an arbitrary start. It belongs to the serial backend, so
// a stand-in for the port brings a clock of its own.
#pragma once

#include <cstdint>

int64_t MonotonicUs();
