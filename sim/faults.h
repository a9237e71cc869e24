// Faults injected into the transmitter's answers, each switched on and off
// at start or while it runs. All off is a healthy transmitter.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sim/frame.h"

namespace sim {

// Past the master's read time-out at every rate the transmitter speaks.
constexpr uint32_t kLateReplyMs = 500;
// The filler of extra trailing bytes.
constexpr uint8_t kExtraByte = 0x55;

struct Faults {
  bool silent = false;        // requests go unanswered and are not carried out
  uint32_t delayMs = 0;       // every reply
  size_t cutAfter = 0;        // replies end after this many bytes; 0: whole
  bool badCrc = false;        // the CRC of every reply is wrong
  uint8_t exceptionCode = 0;  // requests touching exceptionRegister get it; 0: off
  uint16_t exceptionRegister = 0;
  bool exceptionWritesOnly = false;
  uint32_t lateReplies = 0;   // the next this many replies come kLateReplyMs late
  size_t extraBytes = 0;      // appended to every reply, after its CRC
  uint32_t dribbleMs = 0;     // each reply byte this long after the one before; 0: off
  uint32_t dropRequests = 0;  // the next this many requests are lost: not carried out, unanswered
  bool operator==(const Faults&) const = default;
};

// What the reply faults did to one reply, for the log.
struct ReplyFaultMarks {
  bool badCrc = false;
  bool extra = false;
  bool cut = false;
  bool late = false;
  bool dribble = false;
};

// Applies the CRC, trailing-byte and cut faults to a finished reply.
void CorruptReply(const Faults& faults, Frame& reply, ReplyFaultMarks& marks);

// The delay before the next reply, using up one late reply.
uint32_t TakeReplyDelayMs(Faults& faults, ReplyFaultMarks& marks);

}  // namespace sim
