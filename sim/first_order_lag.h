// A first-order lag on wall-clock time: the transmitter's input filter.
// The output follows the input with time constant tau; tau 0 passes the
// input straight through.
#pragma once

#include <cmath>
#include <cstdint>

#include "runtime/time_units.h"

namespace sim {

class FirstOrderLag {
 public:
  explicit FirstOrderLag(double value) : output(value) {}

  // Moves the output on to `nowMs`, with the input and time constant that
  // held since the last call.
  void Advance(double input, double tauSeconds, int64_t nowMs) {
    if (tauSeconds <= 0) {
      output = input;
    } else if (started && nowMs > lastMs) {
      const double dt = double(nowMs - lastMs) / double(kMsPerSecond);
      output += (input - output) * (1 - std::exp(-dt / tauSeconds));
    }
    if (!started || nowMs > lastMs) lastMs = nowMs;
    started = true;
  }
  void Settle(double value) { output = value; }
  double Output() const { return output; }

 private:
  double output;
  int64_t lastMs = 0;
  bool started = false;
};

}  // namespace sim
