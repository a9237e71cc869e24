// Timing helpers for tests that run natively and under Wine alike.
#pragma once

#include <chrono>
#include <thread>

inline void PauseMs(unsigned ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

class Stopwatch {
 public:
  Stopwatch() : start_(std::chrono::steady_clock::now()) {}
  long long ElapsedMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start_)
        .count();
  }

 private:
  std::chrono::steady_clock::time_point start_;
};

// How long a test waits for something that is bound to come: long enough
// for a loaded machine, short enough to end a test that would hang.
constexpr long long kConditionWaitMs = 20000;
constexpr unsigned kConditionPollMs = 5;

// Waits until `holds` is true, up to `waitMs`; whether it is.
template <typename Condition>
bool PollUntil(Condition holds, long long waitMs = kConditionWaitMs) {
  const Stopwatch clock;
  while (!holds()) {
    if (clock.ElapsedMs() > waitMs) return holds();
    PauseMs(kConditionPollMs);
  }
  return true;
}
