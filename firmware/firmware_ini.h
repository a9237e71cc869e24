// The [firmware] section of zv3config.ini (ini_text.h): unlock_word_1,
// unlock_word_2 and restart_command, each a 16-bit number in decimal or in
// hexadecimal with 0x. A setting the file leaves out keeps the value it is
// read over; the window tool's [lines] are its own reader's.
//
// Everything else is refused, with the line: a misspelt name would
// otherwise leave the build's value in place, and the transmitter would
// refuse the unlock with no hint why.
#pragma once

#include <string>

#include "firmware/ini_text.h"
#include "transmitter/firmware_codes.h"

constexpr const char* kFirmwareSettingNames[] = {"unlock_word_1", "unlock_word_2",
                                                 "restart_command"};

// Reads `text` over `codes`. False with `problem` set, and `codes`
// untouched, for a text that is not a firmware file.
bool ReadFirmwareIni(const std::string& text, FirmwareCodes& codes, FirmwareFileProblem& problem);

// "unlock_word_1, unlock_word_2, restart_command", for messages.
std::string FirmwareSettingList();
