// What is wrong with a firmware file, in one English sentence for the
// command-line programs.
#pragma once

#include <string>

#include "firmware/firmware_file.h"

std::string FirmwareProblemText(const FirmwareFile& file);
