// Ser2netProcess: a real serial device server, ser2net (unpacked into the
// build's tools by the set-up, never a service of the system), started by
// a test in front of a serial device, a simulator's pseudo-terminal
// mostly. It runs in the foreground with a configuration of its own in a
// fresh temporary folder, takes no UUCP lock and writes no pid file, and
// listens on 127.0.0.1 at a port the system chooses, which is read back
// from its own listening socket: no other program can have taken it.
// Stopped with SIGTERM when it goes.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "link/line_address.h"

// How clients reach the device: the bytes as they are, or telnet with the
// remote serial port's option (rfc2217://), whose rate and parity they set.
enum class Ser2netAccepter { kRaw, kRfc2217 };

class Ser2netProcess {
 public:
  // The serial port of `device` at `serial` in ser2net's terms ("19200e81":
  // rate, parity n/o/e/m, data bits, stop bits) until a client sets it
  // otherwise. With `at`, it listens there: as the one before it did.
  // `options`: the connection's options beyond ser2net's defaults, one
  // "name: value" a line ("chardelay-min: 100").
  Ser2netProcess(Ser2netAccepter accepter, const std::string& device,
                 const std::string& serial = "19200e81", uint16_t at = 0,
                 const std::string& options = "");
  ~Ser2netProcess();
  Ser2netProcess(const Ser2netProcess&) = delete;
  Ser2netProcess& operator=(const Ser2netProcess&) = delete;

  // It listens.
  bool ready() const { return port_ > 0; }
  uint16_t port() const { return port_; }
  // tcp:// or rfc2217:// at its port.
  LineAddress Address() const;
  // What it has said on its standard output and error so far.
  std::string Said() const;
  // SIGTERM, then waits: the exit status, or -1 when it did not end.
  int Stop();
  // SIGKILL, as a server that dies without closing anything itself.
  void Kill();

 private:
  // The port of the socket it listens on, once it does; 0 before.
  uint16_t ListeningPort() const;

  Ser2netAccepter accepter_;
  pid_t pid_ = -1;
  uint16_t port_ = 0;
  std::string folder_;
};
