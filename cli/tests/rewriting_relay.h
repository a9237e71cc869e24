// RewritingRelay: a cable between zv3 and the simulator with a hand on it.
// It hears each request whole at zv3's end, passes it on to the simulator,
// reads the simulator's reply whole, and hands zv3 what the test's rewrite
// makes of it: another address, another function, the reply before, or
// nothing. Natively only.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "link/serial_port.h"
#include "tests/support/modbus_frames.h"
#include "tests/support/pty_link.h"

class RewritingRelay {
 public:
  // What zv3 gets for `request`, which the simulator answered with `reply`
  // (empty when it did not); empty: no answer.
  using Rewrite = std::function<Bytes(const Bytes& request, const Bytes& reply)>;

  RewritingRelay(const std::string& simLink, Rewrite rewrite);
  ~RewritingRelay();
  RewritingRelay(const RewritingRelay&) = delete;
  RewritingRelay& operator=(const RewritingRelay&) = delete;

  bool ok() const { return opened; }
  // The port zv3 opens.
  std::string link() const { return cable.path(0); }

 private:
  void Serve();
  bool ReadRequest(Bytes& request);
  bool ReadReply(Bytes& reply);
  // `count` more bytes into `frame`; false when they do not all come.
  bool ReadMore(SerialPort& port, Bytes& frame, size_t count);

  PtyLink cable;
  SerialPort zv3Side, simSide;
  Rewrite rewrite;
  bool opened = false;
  std::atomic<bool> stopping{false};
  std::thread thread;
};

// The frame with the byte at `at` set to `value` and its CRC made anew.
Bytes WithByte(const Bytes& frame, size_t at, uint8_t value);
