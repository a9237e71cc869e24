// RequestFramer: cuts the bytes from the line into request frames. The
// function code gives a request's length (8 bytes for 3, 4 and 6; 9 plus
// the byte count for 16); a frame of any other function ends with a silence
// of the resync gap. After a frame with a bad CRC everything up to the next
// silence is thrown away, so the next frame starts in step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "sim/frame.h"

namespace sim {

class RequestFramer {
 public:
  explicit RequestFramer(int64_t gapUs) : gapUs(gapUs) {}

  void SetGap(int64_t newGapUs) { gapUs = newGapUs; }
  // Bytes that arrived at `nowUs`.
  void Receive(const uint8_t* bytes, size_t count, int64_t nowUs);
  // The line has been quiet up to `nowUs`: after a gap, a partial frame is
  // handed on as it is and discarding ends.
  void Idle(int64_t nowUs);
  // When Idle has something to do; INT64_MAX when nothing waits.
  int64_t DeadlineUs() const;

  bool Next(Frame& frame);
  bool Discarding() const { return discarding; }

 private:
  // The length of the frame in `partial`, 0 while it cannot be told.
  size_t ExpectedSize() const;
  void Emit();

  int64_t gapUs;
  int64_t lastByteUs = 0;
  Frame partial;
  bool discarding = false;
  std::deque<Frame> frames;
};

}  // namespace sim
