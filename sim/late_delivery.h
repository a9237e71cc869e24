// LateDelivery: reply bytes handed to the master a while after they have
// crossed the line, as a USB adapter holds what it receives until its
// latency timer runs out (16 ms by default on common chips). The line is
// free once the bytes have crossed it; only their hand-over is late.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>

namespace sim {

class LateDelivery {
 public:
  // Takes bytes and returns how many it took: none when the terminal is full.
  using Writer = std::function<long(const uint8_t* bytes, size_t count)>;

  // 0: every byte is handed over as it crosses the line.
  void SetDelayUs(int64_t us) { delayUs = us; }
  int64_t DelayUs() const { return delayUs; }
  // `count` bytes that crossed the line at `nowUs`.
  void Hold(const uint8_t* bytes, size_t count, int64_t nowUs);
  // Writes the bytes whose time has come by `nowUs`, oldest first; what
  // the terminal does not take is tried again a little later.
  void HandOver(int64_t nowUs, const Writer& write);
  // When HandOver has something to do; INT64_MAX when nothing is held.
  int64_t NextDueUs() const;
  bool Empty() const { return held.empty(); }
  // A line pulled out loses what it held.
  void Clear() { held.clear(); }

 private:
  struct Held {
    uint8_t byte;
    int64_t dueUs;
  };
  std::deque<Held> held;
  int64_t delayUs = 0;
  int64_t retryUs = 0;  // not before this, after the terminal was full
};

}  // namespace sim
