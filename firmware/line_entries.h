// The [lines] section of zv3config.ini (ini_text.h): the lines the window
// tool lists in its port box after the COM ports, one a line, in the
// file's order, as NAME = URL:
//
//   [lines]
//   Rozvaděč 2 = tcp://10.0.0.7:4001
//   Brána = modbus-tcp://[fd00::7]
//   Stanice = COM3
//
// The URL is any line ParseLineAddress takes, a COM port too. An entry
// that cannot be used (a URL that names no line, a name that is no UTF-8,
// that the box cannot show in its code page, Windows-1250, or longer than
// it takes, a name given before) is left out and told, and the others are
// listed all the same. The file's own rules are the
// firmware reader's: a file that breaks them is refused whole.
#pragma once

#include <string>
#include <vector>

#include "firmware/ini_text.h"
#include "link/line_address_refusal.h"

// The longest name, in characters: as many as a message quotes whole.
constexpr size_t kMaxLineNameLength = kMaxQuotedLength;

struct LineEntry {
  std::string name;   // UTF-8, as the file gives it
  std::string shown;  // the same in Windows-1250, as the box shows it
  LineAddress address;
  int line = 0;
};

struct LineEntryProblem {
  enum class Kind {
    kBadAddress,    // `refusal` says why
    kNotUtf8,       // a byte of no UTF-8 character at `column`
    kNameNotShown,  // the name holds `character`, of no byte of Windows-1250, or a control
    kNameTooLong,   // more than kMaxLineNameLength characters
    kRepeatedName,  // the name of the entry on `firstLine`, A-Z case-blind
  };
  Kind kind = Kind::kBadAddress;
  int line = 0;
  // Quoted cut, as the file's problems are; bytes of no UTF-8 character
  // are U+FFFD.
  std::string name;
  LineAddressRefusal refusal;
  std::string character;  // UTF-8
  int column = 0;
  int firstLine = 0;
};

struct LineEntries {
  std::vector<LineEntry> lines;
  std::vector<LineEntryProblem> problems;  // in the file's order
};

// False with `problem` set for a text that is no settings file. Otherwise
// true, with each entry of [lines] in `entries`: among its lines, or among
// its problems. Serial ports are named as `naming` opens them.
bool ReadLineEntries(const std::string& text, DeviceNaming naming, LineEntries& entries,
                     FirmwareFileProblem& problem);
