// PymodbusGatewayProcess: a Modbus TCP to RTU gateway of another make than
// the simulator's, tests/support/pymodbus_gateway.py on Debian's Python and
// pymodbus, started by a test in front of a serial line (the simulator's
// pseudo-terminal) with its port file in a fresh temporary folder. Ready
// once it accepts connections; stopped with SIGTERM when it goes.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

struct PymodbusGatewaySetup {
  std::string line;  // the serial device it forwards to
  uint32_t rate = 19200;
  char parity = 'E';  // N, E or O
  int port = 0;       // where it listens on 127.0.0.1; 0: a free one
  // How long it waits for the line's reply before it answers 0x0B.
  int timeoutMs = 300;
};

class PymodbusGatewayProcess {
 public:
  explicit PymodbusGatewayProcess(const PymodbusGatewaySetup& setup);
  ~PymodbusGatewayProcess();
  PymodbusGatewayProcess(const PymodbusGatewayProcess&) = delete;
  PymodbusGatewayProcess& operator=(const PymodbusGatewayProcess&) = delete;

  // It listens and has taken a connection.
  bool ready() const { return ready_; }
  // The port it listens on; -1 when it never did.
  int Port() const { return port_; }
  int pid() const { return pid_; }

  // SIGTERM, then waits: the exit status (0 for a clean end), or -1 when
  // it did not end.
  int Stop();
  // SIGKILL, as a gateway that dies without closing anything itself.
  void Kill();

 private:
  bool AwaitListening();

  pid_t pid_ = -1;
  int port_ = -1;
  bool ready_ = false;
  std::string folder_;
};
