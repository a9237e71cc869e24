// The --help texts of zv3 and of each of its commands.
#pragma once

#include <string>

#include "cli/arguments.h"
#include "transmitter/sensor_catalogue.h"

// Of the program for kNone, else of the command.
std::string HelpText(Command command, const SensorCatalogue& catalogue);
