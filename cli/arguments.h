// The command line of zv3: which command, and its options checked by the
// command's rules. Pure: nothing here touches a port, so a command line is
// accepted or refused as a whole before anything is sent.
#pragma once

#include <any>
#include <string>
#include <vector>

#include "cli/command.h"
#include "transmitter/sensor_catalogue.h"

struct Arguments {
  const CommandRow* command = nullptr;  // null: the program's help or version
  std::any options;                     // of the command, as its row reads them
  bool help = false;                    // of `command`, or of the program
  bool version = false;

  template <typename Options>
  const Options& Of() const {
    return std::any_cast<const Options&>(options);
  }
};

// `args` without the program name. False with `error` set (one sentence,
// naming the option) for a command line that is not accepted.
bool ParseArguments(const std::vector<std::string>& args, const SensorCatalogue& catalogue,
                    Arguments& arguments, std::string& error);
