// The simulator's command line, on the rule engine zv3 has too.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "sim/device_settings.h"
#include "sim/gateway.h"
#include "transmitter/sensor_catalogue.h"

namespace sim {

struct Options {
  DeviceSettings device;  // of the first unit
  // Units at consecutive addresses from the first's, serial numbers
  // counting up from its.
  unsigned units = 1;
  std::string tty;                           // empty: a pseudo-terminal of our own
  std::string link;                          // symbolic link to the terminal, made once serving
  std::string control;                       // control socket path
  std::optional<gid_t> controlGroup;         // that may use it too
  int controlTcpPort = -1;                   // loopback TCP control port; 0: a free one; -1: none
  std::string controlPortFile;               // where the TCP port taken is written
  std::string modbusTcp;                     // "HOST:PORT" of the Modbus TCP gateway; empty: none
  std::string modbusTcpPortFile;             // where the gateway's port taken is written
  std::optional<uint32_t> gatewayTimeoutMs;  // absent: kDefaultGatewayTimeoutMs
  std::string log;                           // request log: a path, or "-" for the standard output
  bool stdinControl = false;
  bool stdinAuto = true;  // read commands from the standard input when it is a terminal
  bool pace = false;
  // Hear only requests sent at the active rate and parity; on a
  // pseudo-terminal, as its user end is set.
  bool lineCheck = false;
  bool help = false;
  bool version = false;
  // --fault and its shorthands, as control commands run before serving,
  // in the order given.
  std::vector<std::string> startCommands;
};

// False with `error` set for a bad command line.
bool ParseOptions(int argc, char** argv, const SensorCatalogue& catalogue, Options& options,
                  std::string& error);

std::string HelpText(const SensorCatalogue& catalogue);

}  // namespace sim
