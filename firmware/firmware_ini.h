// The firmware file's text: an ini file whose one section [firmware] may
// name unlock_word_1, unlock_word_2 and restart_command, each a 16-bit
// number in decimal or in hexadecimal with 0x. Section and setting names
// are case-blind, as in Windows' own ini files; a line that begins with ';'
// or '#' is a comment. A setting the file leaves out keeps the value it is
// read over.
//
// Lines end at LF, CR LF or a lone CR, as the editors that save them do.
// Everything else is refused, with the line: a misspelt name would
// otherwise leave the build's value in place, and the transmitter would
// refuse the unlock with no hint why.
#pragma once

#include <string>

#include "transmitter/firmware_codes.h"

constexpr char kFirmwareFileName[] = "zv3config.ini";
constexpr char kFirmwareSection[] = "firmware";
constexpr const char* kFirmwareSettingNames[] = {"unlock_word_1", "unlock_word_2",
                                                 "restart_command"};
// The quoted text of a problem is cut to this many characters.
constexpr size_t kMaxQuotedLength = 40;

struct FirmwareFileProblem {
  enum class Kind {
    kNone,
    kUnreadable,       // the file could not be read; `text` is why
    kTooLarge,         // larger than `text`, the limit ("1 MiB")
    kWideText,         // saved as UTF-16
    kNulByte,          // a NUL byte at `line`, `column` of a file that is no UTF-16
    kNotALine,         // `text` is no section, setting, comment or blank line
    kUnknownSection,   // [`name`]
    kOutsideSection,   // `name` = ... before [firmware]
    kUnknownSetting,   // `name` in [firmware]
    kRepeatedSetting,  // `name`, set twice
    kBadNumber,        // `name` = `text`, not a 16-bit number; `text` empty: no value
  };
  Kind kind = Kind::kNone;
  int line = 0;  // 1-based; 0 for the file as a whole
  std::string name;
  std::string text;
  int column = 0;  // 1-based, in characters, where a column is told
};

// Reads `text` over `codes`. False with `problem` set, and `codes`
// untouched, for a text that is not a firmware file.
bool ReadFirmwareIni(const std::string& text, FirmwareCodes& codes, FirmwareFileProblem& problem);

// "unlock_word_1, unlock_word_2, restart_command", for messages.
std::string FirmwareSettingList();
