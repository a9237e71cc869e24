// The simulator's command line.
#pragma once

#include <string>
#include <vector>

#include "sim/device_settings.h"
#include "transmitter/sensor_catalogue.h"

namespace sim {

struct Options {
  DeviceSettings device;
  std::string tty;              // empty: a pseudo-terminal of our own
  std::string link;             // symbolic link to the terminal, made once serving
  std::string control;          // control socket path
  int controlTcpPort = -1;      // loopback TCP control port; 0: a free one; -1: none
  std::string controlPortFile;  // where the TCP port taken is written
  std::string log;              // request log: a path, or "-" for the standard output
  bool stdinControl = false;
  bool stdinAuto = true;  // read commands from the standard input when it is a terminal
  bool pace = false;
  // Hear only requests sent at the active rate and parity; on a
  // pseudo-terminal, as its user end is set.
  bool lineCheck = false;
  bool help = false;
  bool version = false;
  // Fault options, as control commands run before serving.
  std::vector<std::string> startCommands;
};

// False with `error` set for a bad command line.
bool ParseOptions(int argc, char** argv, const SensorCatalogue& catalogue, Options& options,
                  std::string& error);

// "none", "odd", "even", "mark" by parity index.
const char* ParityName(uint8_t parityIndex);

std::string HelpText(const SensorCatalogue& catalogue);

// "pt100", "ni1000-6180": the key of a catalogue entry, from its name.
std::string SensorKey(const SensorType& type);

}  // namespace sim
