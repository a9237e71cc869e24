/*
 * Spoils finished replies and works out their delay, marking in ReplyFaultMarks what was done.
 */
#include "sim/faults.h"

namespace sim {

void CorruptReply(const Faults& faults, Frame& reply, ReplyFaultMarks& marks) {
  if (faults.badCrc && reply.size >= modbus::kCrcSize) {
    reply.bytes[reply.size - 1] ^= 0xFF;
    marks.badCrc = true;
  }
  for (size_t i = 0; i < faults.extraBytes && reply.size < kMaxFrameSize; ++i) {
    reply.bytes[reply.size++] = kExtraByte;
    marks.extra = true;
  }
  // Cutting comes last and may remove the bytes just added: 9 bytes with 4 extra, cut after 9,
  // leave as 9 with both marks set.
  if (faults.cutAfter != 0 && faults.cutAfter < reply.size) {
    reply.size = faults.cutAfter;
    marks.cut = true;
  }
  marks.dribble = faults.dribbleMs != 0;
}

uint32_t TakeReplyDelayMs(Faults& faults, ReplyFaultMarks& marks) {
  uint32_t delay = faults.delayMs;
  if (faults.lateReplies > 0) {
    --faults.lateReplies;
    delay += kLateReplyMs;
    marks.late = true;
  }
  return delay;
}

}  // namespace sim
