// What the window tool says, in Czech, about a firmware file it cannot
// use. UTF-8, as the file's path comes.
#pragma once

#include <string>

#include "firmware/firmware_file.h"

std::string FirmwareMessage(const FirmwareFile& file);
