#include "sim/request_framer.h"

#include <climits>

#include "link/modbus_master.h"

namespace sim {

size_t RequestSize(const uint8_t* bytes, size_t size) {
  if (size < 2) return 0;
  switch (bytes[1]) {
    case modbus::kReadHoldingRegisters:
    case modbus::kReadInputRegisters:
    case modbus::kWriteSingleRegister: return kFixedRequestSize;
    case modbus::kWriteMultipleRegisters:
      if (size <= kByteCountAt) return 0;
      return kWriteMultipleHeaderSize + bytes[kByteCountAt] + modbus::kCrcSize;
    default: return 0;
  }
}

void RequestFramer::HearAsBus(int64_t newCharacterUs, int64_t newSilenceUs) {
  characterUs = newCharacterUs;
  silenceUs = newSilenceUs;
}

void RequestFramer::Emit() {
  frames.push_back({partial, partialMerged});
  partial.size = 0;
}

void RequestFramer::Receive(const uint8_t* bytes, size_t count, int64_t nowUs) {
  if (count == 0) return;
  Idle(nowUs);
  lastByteUs = nowUs;
  // A frame's first byte began a character time before its last bit; one
  // that follows another byte of the same burst began with no silence.
  const int64_t silentUs = nowUs - characterUs - lineEndUs;
  LineBusyUntil(nowUs);
  for (size_t i = 0; i < count && !discarding; ++i) {
    if (partial.size == 0) partialMerged = silenceUs > 0 && (i > 0 || silentUs < silenceUs);
    partial.bytes[partial.size++] = bytes[i];
    const size_t expected = RequestSize(partial.bytes, partial.size);
    if (expected != 0 && partial.size == expected) {
      discarding = !CrcIntact(partial.bytes, partial.size);
      Emit();
    } else if (partial.size == kMaxFrameSize) {
      // No request is this long: hand it on to be dropped, and resync.
      discarding = true;
      Emit();
    }
  }
}

void RequestFramer::Idle(int64_t nowUs) {
  if (nowUs - lastByteUs < gapUs) return;
  if (partial.size > 0) Emit();
  discarding = false;
}

int64_t RequestFramer::DeadlineUs() const {
  if (partial.size == 0 && !discarding) return INT64_MAX;
  return lastByteUs + gapUs;
}

bool RequestFramer::Next(Frame& frame, bool* merged) {
  if (frames.empty()) return false;
  frame = frames.front().frame;
  if (merged != nullptr) *merged = frames.front().merged;
  frames.pop_front();
  return true;
}

}  // namespace sim
