/*
 * Plays a Modbus slave on a thread of its own: it reads a request, records it, asks the script,
 * pauses if told to and writes the answer. The lock covers the recorded requests and the answer
 * count, which the test may fetch as copies meanwhile; the script runs on the slave's thread
 * without the lock.
 */
#include "tests/support/scripted_slave.h"

namespace {

constexpr uint32_t kRequestWaitMs = 5000;
constexpr uint32_t kMinRequestSize = 8;
constexpr size_t kByteCountAt = 6;
constexpr uint8_t kWriteMultiple = 16;
constexpr uint32_t kTestBaud = 19200;

}  // namespace

ScriptedSlave::ScriptedSlave(const char* path, int requests, SlaveScript script)
    : script_(std::move(script)) {
  opened_ = port_.Open(path);
  if (!opened_) return;
  port_.SetLineState(1, kTestBaud, 8, NOPARITY, ONESTOPBIT);
  COMMTIMEOUTS timeouts = {};
  timeouts.ReadTotalTimeoutConstant = kRequestWaitMs;
  timeouts.WriteTotalTimeoutConstant = kRequestWaitMs;
  port_.SetTimeouts(timeouts);
  port_.Purge(PURGE_RXCLEAR | PURGE_TXCLEAR);
  // Started last, when the port is set up and old bytes are purged.
  thread_ = std::thread([this, requests] { Serve(requests); });
}

ScriptedSlave::~ScriptedSlave() { Finish(); }

void ScriptedSlave::Finish() {
  if (thread_.joinable()) thread_.join();
}

std::vector<Bytes> ScriptedSlave::requests() {
  std::lock_guard<std::mutex> hold(lock_);
  return requests_;
}

int ScriptedSlave::answered() {
  std::lock_guard<std::mutex> hold(lock_);
  return answered_;
}

bool ScriptedSlave::ReadRequest(Bytes& request) {
  request.assign(kMinRequestSize, 0);
  if (port_.Read(request.data(), kMinRequestSize) != kMinRequestSize) return false;
  if (request[1] != kWriteMultiple) return true;
  // Function 16: the byte count says how much follows, then the CRC.
  const uint32_t rest = request[kByteCountAt] + 9 - kMinRequestSize;
  // A write of two registers has byte count 4: 4 + 9 - 8 = 5 more bytes, 13 in all.
  request.resize(kMinRequestSize + rest);
  return port_.Read(request.data() + kMinRequestSize, rest) == rest;
}

void ScriptedSlave::Serve(int requests) {
  for (int i = 0; i < requests; ++i) {
    Bytes request;
    // A request that is not whole when the read times out ends the service, so Finish does not
    // wait for the remaining ones.
    if (!ReadRequest(request)) return;
    {
      std::lock_guard<std::mutex> hold(lock_);
      requests_.push_back(request);
    }
    const SlaveAnswer answer = script_(request);
    if (answer.delayMs) PauseMs(answer.delayMs);
    if (!answer.bytes.empty()) port_.Write(answer.bytes.data(), uint32_t(answer.bytes.size()));
    std::lock_guard<std::mutex> hold(lock_);
    // Counted after the write, so the count trails the recorded requests while an answer is
    // pending.
    ++answered_;
  }
}
