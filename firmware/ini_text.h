// The text of the settings file zv3config.ini, as every section's reader
// takes it: an ini file of the sections [firmware] (the transmitter's
// firmware codes) and [lines] (named lines for the window tool's port box).
// Section and setting names are case-blind, as in Windows' own ini files;
// a line that begins with ';' or '#' is a comment.
//
// Lines end at LF, CR LF or a lone CR, as the editors that save them do. A
// UTF-8 mark at the start is no character of the first line. A file saved
// as UTF-16, a NUL byte, a line that is no section, setting, comment or
// blank, a section of another name and a setting before any section are
// refused, with the line: each reader keeps the same rules, so a file one
// of them takes is a file the other takes too.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

constexpr char kFirmwareFileName[] = "zv3config.ini";
constexpr char kFirmwareSection[] = "firmware";
constexpr char kLinesSection[] = "lines";
constexpr const char* kIniSections[] = {kFirmwareSection, kLinesSection};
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
    kOutsideSection,   // `name` = ... before any section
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

// One `name = value` line of a section, both trimmed of blanks.
struct IniSetting {
  const char* section;  // one of kIniSections
  std::string name;
  std::string value;
  int line;
  // Where the name and the value begin on their line, in characters from 1.
  int nameColumn;
  int valueColumn;
};

// Takes a setting, or returns false with `problem` set, which ends the
// reading.
using IniVisitor = std::function<bool(const IniSetting& setting, FirmwareFileProblem& problem)>;

// Hands each setting of `text` to `visit`, in the file's order. False with
// `problem` set for a text that is no such file, or at the first setting
// `visit` refuses.
bool ScanIni(const std::string& text, const IniVisitor& visit, FirmwareFileProblem& problem);

// The problem of `kind` on the setting's line, its name and text cut to the
// quoted length.
FirmwareFileProblem SettingProblem(FirmwareFileProblem::Kind kind, const IniSetting& setting,
                                   const std::string& name, const std::string& text);

// "[firmware] and [lines]", for messages.
std::string IniSectionList(const char* conjunction);

// `text` with A-Z as a-z, for the file's case-blind names.
std::string IniLowerCase(std::string text);
