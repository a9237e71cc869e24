#include "link/tests/fake_serial_port.h"

#include <algorithm>
#include <cstring>

#include "link/serial_port.h"

namespace {

#ifdef _WIN32
const SerialPort::Handle kClosed = INVALID_HANDLE_VALUE;
const SerialPort::Handle kFakeHandle = reinterpret_cast<HANDLE>(0x1234);
#else
constexpr SerialPort::Handle kClosed = -1;
constexpr SerialPort::Handle kFakeHandle = 1234;
#endif

void Record(LineCall call) { FakeLine::Get().calls.push_back(std::move(call)); }

}  // namespace

FakeLine& FakeLine::Get() {
  static FakeLine line;
  return line;
}

void FakeLine::Reset() { *this = FakeLine(); }

std::vector<uint32_t> FakeLine::ReadCounts() const {
  std::vector<uint32_t> counts;
  for (const LineCall& call : calls) {
    if (call.kind == LineCall::kRead) counts.push_back(call.count);
  }
  return counts;
}

std::vector<uint32_t> FakeLine::Purges() const {
  std::vector<uint32_t> flags;
  for (const LineCall& call : calls) {
    if (call.kind == LineCall::kPurge) flags.push_back(call.flags);
  }
  return flags;
}

std::vector<Bytes> FakeLine::Writes() const {
  std::vector<Bytes> writes;
  for (const LineCall& call : calls) {
    if (call.kind == LineCall::kWrite) writes.push_back(call.bytes);
  }
  return writes;
}

#ifdef _WIN32
SerialPort::SerialPort() : handle(kClosed) {}
#else
SerialPort::SerialPort() : handle(kClosed), timeouts() {}
#endif

SerialPort::~SerialPort() { Close(); }

bool SerialPort::Open(const char* path) {
  FakeLine& line = FakeLine::Get();
  Record({LineCall::kOpen, Bytes(path, path + std::strlen(path))});
  line.openedPath = path;
  handle = line.deviceExists ? kFakeHandle : kClosed;
  return handle != kClosed;
}

void SerialPort::Close() {
  if (handle == kClosed) return;
  Record({LineCall::kClose, {}});
  handle = kClosed;
}

void SerialPort::SetLineState(uint32_t flags, uint32_t baudRate, uint8_t byteSize, uint8_t parity,
                              uint8_t stopBits) {
  if (handle == kClosed) return;
  FakeLine& line = FakeLine::Get();
  LineCall call{LineCall::kSetLineState, {}};
  call.flags = flags;
  Record(call);
  line.lineFlags = flags;
  line.baudRate = baudRate;
  line.byteSize = byteSize;
  line.parity = parity;
  line.stopBits = stopBits;
}

bool SerialPort::SetTimeouts(const COMMTIMEOUTS& newTimeouts) {
  if (handle == kClosed) return false;
  Record({LineCall::kSetTimeouts, {}});
  FakeLine::Get().timeouts = newTimeouts;
#ifndef _WIN32
  timeouts = newTimeouts;  // kept as the POSIX backend keeps them
#endif
  return true;
}

uint32_t SerialPort::Read(void* buffer, uint32_t count) {
  if (handle == kClosed) return 0;
  FakeLine& line = FakeLine::Get();
  LineCall call{LineCall::kRead, {}};
  call.count = count;
  call.frameOffset = size_t(static_cast<const uint8_t*>(buffer) - line.lastWriteBuffer);

  uint32_t done = 0;
  if (!line.pending.empty()) {
    Bytes& batch = line.pending.front();
    done = uint32_t(std::min<size_t>(count, batch.size()));
    std::copy_n(batch.begin(), done, static_cast<uint8_t*>(buffer));
    call.bytes.assign(batch.begin(), batch.begin() + done);
    batch.erase(batch.begin(), batch.begin() + done);
    if (batch.empty()) line.pending.pop_front();
  }
  if (done < count) {
    line.waitedMs += uint64_t(line.timeouts.ReadTotalTimeoutMultiplier) * count +
                     line.timeouts.ReadTotalTimeoutConstant;
  }
  Record(call);
  return done;
}

uint32_t SerialPort::Write(const void* buffer, uint32_t count) {
  if (handle == kClosed) return 0;
  FakeLine& line = FakeLine::Get();
  const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
  LineCall call{LineCall::kWrite, Bytes(bytes, bytes + count)};
  call.count = count;
  Record(call);
  line.lastWriteBuffer = bytes;
  if (line.onWrite) {
    for (const Bytes& batch : line.onWrite(call.bytes))
      line.pending.push_back(batch);
  }
  return count;
}

void SerialPort::Purge(uint32_t flags) {
  if (handle == kClosed) return;
  FakeLine& line = FakeLine::Get();
  LineCall call{LineCall::kPurge, {}};
  call.flags = flags;
  Record(call);
  if (flags & (PURGE_RXCLEAR | PURGE_RXABORT)) line.pending.clear();
}
