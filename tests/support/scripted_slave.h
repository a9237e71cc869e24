// ScriptedSlave: a Modbus RTU slave played by a test on the far end of a
// serial line. It reads each request frame whole and answers it as the
// test's script says: with some bytes, after a pause, or not at all.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "link/serial_port.h"
#include "tests/support/modbus_frames.h"
#include "tests/support/stopwatch.h"

struct SlaveAnswer {
  Bytes bytes;  // sent as they are; empty: no answer
  unsigned delayMs = 0;
};

using SlaveScript = std::function<SlaveAnswer(const Bytes& request)>;

class ScriptedSlave {
 public:
  // Opens `path` and serves `requests` requests on a thread of its own.
  ScriptedSlave(const char* path, int requests, SlaveScript script);
  ~ScriptedSlave();

  bool opened() const { return opened_; }
  // Waits until the slave has served its requests (or given up waiting).
  void Finish();
  // The requests received so far, in order.
  std::vector<Bytes> requests();
  // Answers sent so far (counting silent ones).
  int answered();

 private:
  void Serve(int requests);
  bool ReadRequest(Bytes& request);

  SerialPort port_;
  SlaveScript script_;
  bool opened_ = false;
  std::mutex lock_;
  std::vector<Bytes> requests_;
  int answered_ = 0;
  std::thread thread_;
};
