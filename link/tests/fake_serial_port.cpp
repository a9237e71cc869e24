/*
 * Plays a serial port in simulated time: a FakePort acts on one shared FakeLine, which holds the
 * clock, the settings, the bytes on their way and a log of calls. Writing hands the frame to
 * onWrite, whose batches are queued with arrival times; reading takes those due before its
 * time-out and moves the clock on. Only reads and sleeps move that clock. The line outlives its
 * ports, so its state and log carry over until Reset.
 */
#include "link/tests/fake_serial_port.h"

#include <algorithm>
#include <cstring>

#include "link/tests/system_tick.h"
#include "runtime/time_units.h"

namespace {

constexpr int kFakeGoneCode = 5;
constexpr int64_t kForever = INT64_MAX;

void Record(LineCall call) {
  FakeLine& line = FakeLine::Get();
  // A read is stamped when it begins, a sleep with when it ends.
  if (call.kind != LineCall::kSleep && call.kind != LineCall::kRead &&
      call.kind != LineCall::kReadArrived) {
    call.atUs = line.nowUs;
  }
  line.calls.push_back(std::move(call));
}

// The field is a pointer to member, so one loop serves every list below; values keep the order of
// the calls.
template <typename Value>
std::vector<Value> Collect(const std::vector<LineCall>& calls, LineCall::Kind kind,
                           Value LineCall::*field) {
  std::vector<Value> values;
  for (const LineCall& call : calls) {
    if (call.kind == kind) values.push_back(call.*field);
  }
  return values;
}

}  // namespace

int64_t FakePort::NowUs() const { return FakeLine::Get().nowUs; }

void FakePort::SleepUntilUs(int64_t untilUs) {
  FakeLine& line = FakeLine::Get();
  LineCall call{LineCall::kSleep, {}};
  call.atUs = untilUs;
  Record(call);
  // The clock never runs back: sleeping until a moment already past is logged but leaves the time
  // as it is.
  line.nowUs = std::max(line.nowUs, untilUs);
}

FakeLine& FakeLine::Get() {
  static FakeLine line;
  return line;
}

void FakeLine::Reset() { *this = FakeLine(); }

std::vector<uint32_t> FakeLine::ReadCounts() const {
  // Reads that take only what has arrived are logged as kReadArrived, so they are not counted
  // here.
  return Collect(calls, LineCall::kRead, &LineCall::count);
}

std::vector<uint32_t> FakeLine::Purges() const {
  return Collect(calls, LineCall::kPurge, &LineCall::flags);
}

std::vector<Bytes> FakeLine::Writes() const {
  return Collect(calls, LineCall::kWrite, &LineCall::bytes);
}

std::vector<int64_t> FakeLine::WriteTimes() const {
  return Collect(calls, LineCall::kWrite, &LineCall::atUs);
}

std::vector<int64_t> FakeLine::Sleeps() const {
  return Collect(calls, LineCall::kSleep, &LineCall::atUs);
}

FakePort::~FakePort() { Close(); }

bool FakePort::Open(const char* path) {
  FakeLine& line = FakeLine::Get();
  // Logged before the outcome is known, so a failed open shows in the log too.
  Record({LineCall::kOpen, Bytes(path, path + std::strlen(path))});
  line.openedPath = path;
  open = line.deviceExists;
  error = line.deviceExists ? PortError() : line.openError;
  return open;
}

void FakePort::Close() {
  // A port that is not open logs no close, so the destructor adds nothing after an explicit Close.
  if (!open) return;
  Record({LineCall::kClose, {}});
  open = false;
}

bool FakePort::SetLineState(uint32_t flags, uint32_t baudRate, uint8_t byteSize, uint8_t parity,
                            uint8_t stopBits) {
  if (!open) return false;
  FakeLine& line = FakeLine::Get();
  LineCall call{LineCall::kSetLineState, {}};
  call.flags = flags;
  // A refused attempt is logged as well, while the line keeps its earlier settings.
  Record(call);
  if (line.refusedSettings.kind != PortError::kNone) {
    error = line.refusedSettings;
    return false;
  }
  line.lineFlags = flags;
  line.baudRate = baudRate;
  line.byteSize = byteSize;
  line.parity = parity;
  line.stopBits = stopBits;
  // A setting was taken: an earlier refusal no longer holds.
  if (error.kind == PortError::kSettingsRefused || error.kind == PortError::kNoRtsToggle)
    error = PortError();
  return true;
}

bool FakePort::SetTimeouts(const COMMTIMEOUTS& newTimeouts) {
  if (!open) return false;
  Record({LineCall::kSetTimeouts, {}});
  FakeLine::Get().timeouts = newTimeouts;
  return true;
}

uint32_t FakePort::Read(void* buffer, uint32_t count) {
  lineErrors = 0;
  if (!open) return 0;
  FakeLine& line = FakeLine::Get();
  LineCall call{LineCall::kRead, {}};
  call.count = count;
  call.atUs = line.nowUs;
  // The first read after a write sets the base that later offsets count from: reads into buffer
  // and then buffer + 3 give 0 and 3. The pieces of one reply must therefore go into the same
  // buffer.
  if (!line.readSinceWrite) line.readBase = static_cast<const uint8_t*>(buffer);
  line.readSinceWrite = true;
  call.frameOffset = size_t(static_cast<const uint8_t*>(buffer) - line.readBase);
  const COMMTIMEOUTS& t = line.timeouts;
  // With a multiplier of 2, a constant of 50 and a count of 8, this is 66 ms, or 66000 us. The
  // cast comes first so that the product is made in 64 bits.
  const int64_t totalUs =
      (int64_t(t.ReadTotalTimeoutMultiplier) * count + t.ReadTotalTimeoutConstant) * kUsPerMs;
  // Win32's setting for a read that returns at once with whatever has arrived.
  const bool immediate = t.ReadIntervalTimeout == MAXDWORD && totalUs == 0;
  if (immediate) call.kind = LineCall::kReadArrived;
  if (line.hungUp) {
    error = {PortError::kGone, kFakeGoneCode};
    call.doneUs = line.nowUs;
    Record(call);
    return 0;
  }
  int64_t endUs = immediate ? line.nowUs : totalUs == 0 ? kForever : line.nowUs + totalUs;
  if (line.tickUs > 0 && !immediate && endUs != kForever) {
    endUs = TickEndUs(line.nowUs, endUs, line.tickUs);
  }

  uint8_t* into = static_cast<uint8_t*>(buffer);
  uint32_t done = 0;
  int64_t lastUs = line.nowUs;
  // Takes batches from the front, so they must be queued in order of arrival. For 6 bytes, with 3
  // due at 1000 and 5 at 4000, it takes 3 and 3, leaves 2 queued and ends at 4000.
  while (done < count && !line.pending.empty() && line.pending.front().atUs <= endUs) {
    Batch& batch = line.pending.front();
    const uint32_t take = uint32_t(std::min<size_t>(count - done, batch.bytes.size()));
    std::copy_n(batch.bytes.begin(), take, into + done);
    call.bytes.insert(call.bytes.end(), batch.bytes.begin(), batch.bytes.begin() + take);
    batch.bytes.erase(batch.bytes.begin(), batch.bytes.begin() + take);
    // Bytes that came before the read began must not set the clock back.
    lastUs = std::max(lastUs, batch.atUs);
    done += take;
    if (batch.bytes.empty()) line.pending.pop_front();
  }
  // Short: the read waited out its time-out (a read without one would wait
  // for ever; the stand-in returns instead).
  line.nowUs = done == count ? lastUs : endUs == kForever ? line.nowUs : endUs;
  call.doneUs = line.nowUs;
  Record(call);
  // Errors are handed over once, by a waiting read that came up short; full or immediate reads
  // leave them for later.
  if (done < count && line.lineErrors != 0 && !immediate) {
    // The driver failed the read, and ClearCommError named the errors.
    lineErrors = line.lineErrors;
    line.lineErrors = 0;
  }
  return done;
}

uint32_t FakePort::Write(const void* buffer, uint32_t count) {
  if (!open) return 0;
  FakeLine& line = FakeLine::Get();
  const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
  LineCall call{LineCall::kWrite, Bytes(bytes, bytes + count)};
  call.count = count;
  // Record gets a copy, so call.bytes is still there for onWrite.
  Record(call);
  line.readSinceWrite = false;
  if (line.hungUp) {
    error = {PortError::kGone, kFakeGoneCode};
    return 0;
  }
  if (line.onWrite) {
    // At time 10000 with a delay of 2000 and a gap of 500, three batches arrive at 12000, 12500
    // and 13000.
    int64_t atUs = line.nowUs + line.replyDelayUs;
    for (const Bytes& batch : line.onWrite(call.bytes)) {
      line.pending.push_back({batch, atUs});
      atUs += line.batchGapUs;
    }
  }
  return count;
}

void FakePort::SetRts(bool on) {
  if (!open) return;
  LineCall call{LineCall::kSetRts, {}};
  call.flags = on ? 1 : 0;
  Record(call);
}

void FakePort::Purge(uint32_t flags) {
  if (!open) return;
  FakeLine& line = FakeLine::Get();
  LineCall call{LineCall::kPurge, {}};
  call.flags = flags;
  Record(call);
  // Only what has arrived: bytes still on their way come after the purge.
  if (flags & (PURGE_RXCLEAR | PURGE_RXABORT)) {
    // Stops at the first batch still to come, relying on the queue's order of arrival.
    while (!line.pending.empty() && line.pending.front().atUs <= line.nowUs)
      line.pending.pop_front();
  }
}

uint32_t FakePort::Queued() {
  if (!open) return 0;
  const FakeLine& line = FakeLine::Get();
  uint32_t queued = 0;
  for (const Batch& batch : line.pending) {
    if (batch.atUs <= line.nowUs) queued += uint32_t(batch.bytes.size());
  }
  return queued;
}
