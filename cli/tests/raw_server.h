// RawServer: ser2net, started by the test on a loopback port with a
// configuration of its own, serving the simulator's terminal as a serial
// device server in raw mode serves its serial port: one client at a time,
// its bytes passed on as they are. Stopped when it goes.
#pragma once

#include <sys/types.h>

#include <string>

class RawServer {
 public:
  // In front of the terminal at `terminal`, at `rate` bit/s and `parity`
  // ('e', 'o', 'n'); its configuration in `folder`.
  RawServer(const std::string& terminal, const std::string& folder, unsigned rate = 19200,
            char parity = 'e');
  ~RawServer();
  RawServer(const RawServer&) = delete;
  RawServer& operator=(const RawServer&) = delete;

  // The port it listens on; 0 when it did not start.
  int port() const { return port_; }
  // "tcp://127.0.0.1:PORT".
  std::string Url() const;

 private:
  // Starts it on a free port; false when it does not listen there.
  bool Start(const std::string& terminal, const std::string& folder, unsigned rate, char parity);
  void Stop();

  pid_t pid = -1;
  int port_ = 0;
};
