// RequestFramer: cuts the bytes from the line into request frames. The
// function code gives a request's length (8 bytes for 3, 4 and 6; 9 plus
// the byte count for 16); a frame of any other function ends with a silence
// of the resync gap. After a frame with a bad CRC everything up to the next
// silence is thrown away, so the next frame starts in step.
//
// Heard as a bus hears it (paced bytes, whose times are the wire's), a
// frame that begins less than t3.5 after the line's last byte ended, the
// last byte of a request or of a reply sent on the line, is merged with
// the frame before: it is framed as any other and marked so.
#pragma once

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <deque>

#include "sim/frame.h"

namespace sim {

// The length of the request that `bytes` begin, 0 while it cannot be told.
size_t RequestSize(const uint8_t* bytes, size_t size);

class RequestFramer {
 public:
  explicit RequestFramer(int64_t gapUs) : gapUs(gapUs) {}

  void SetGap(int64_t newGapUs) { gapUs = newGapUs; }
  // The merge rule at a rate's character time and t3.5; a silence of 0
  // turns it off.
  void HearAsBus(int64_t characterUs, int64_t silenceUs);
  // A frame sent on the line ended at `endUs`.
  void LineBusyUntil(int64_t endUs) { lineEndUs = std::max(lineEndUs, endUs); }
  // Bytes that arrived at `nowUs`: the last bit of each, when heard as a
  // bus, which takes one byte at a time.
  void Receive(const uint8_t* bytes, size_t count, int64_t nowUs);
  // The line has been quiet up to `nowUs`: after a gap, a partial frame is
  // handed on as it is and discarding ends.
  void Idle(int64_t nowUs);
  // When Idle has something to do; INT64_MAX when nothing waits.
  int64_t DeadlineUs() const;

  // The next frame; `merged`, when given, says whether the merge rule
  // marked it.
  bool Next(Frame& frame, bool* merged = nullptr);
  bool Discarding() const { return discarding; }

 private:
  void Emit();

  struct Framed {
    Frame frame;
    bool merged = false;
  };

  int64_t gapUs;
  int64_t lastByteUs = 0;
  int64_t characterUs = 0;
  int64_t silenceUs = 0;  // 0: no merge rule
  int64_t lineEndUs = INT64_MIN / 2;
  Frame partial;
  bool partialMerged = false;
  bool discarding = false;
  std::deque<Framed> frames;
};

}  // namespace sim
