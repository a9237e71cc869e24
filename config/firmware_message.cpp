/*
 * Composes the text shown for an unusable firmware file: FirmwareMessage sets the heading, the
 * path and the closing sentence around the one sentence that What picks by the problem's kind. The
 * pieces are joined as plain bytes, so the path and the texts quoted from the file have to be
 * UTF-8 like the literals.
 */
#include "config/firmware_message.h"

namespace {

using Kind = FirmwareFileProblem::Kind;

// Built without the Windows-1250 execution character set: these literals
// are UTF-8 bytes, like the path.
constexpr char kHeading[] = "Soubor s hodnotami firmwaru nelze použít:";
constexpr char kClosing[] = "ZV3 config se ukončí. Opravte nebo odstraňte tento soubor.";

std::string What(const FirmwareFileProblem& problem) {
  const std::string& name = problem.name;
  switch (problem.kind) {
    case Kind::kUnreadable: return "Soubor nelze přečíst: " + problem.text;
    case Kind::kTooLarge: return "Soubor je větší než " + problem.text + ".";
    case Kind::kWideText:
      return "Soubor je uložen v kódování Unicode (UTF-16). Uložte jej jako ANSI nebo UTF-8.";
    case Kind::kNulByte:
      return "Soubor obsahuje ve sloupci " + std::to_string(problem.column) +
             " bajt NUL, který v textovém souboru nebývá. Uložte jej znovu jako ANSI nebo UTF-8.";
    case Kind::kNotALine:
      return "„" + problem.text +
             "“ není sekce [...], nastavení název = hodnota ani komentář začínající „;“.";
    case Kind::kUnknownSection:
      return "Neznámá sekce [" + name + "]; soubor má sekce " + IniSectionList("a") + ".";
    case Kind::kOutsideSection:
      return "Nastavení " + name + " stojí mimo sekci; patří do sekce " + IniSectionList("nebo") +
             ".";
    case Kind::kUnknownSetting:
      return "Neznámé nastavení " + name + " (známá jsou " + FirmwareSettingList() + ").";
    case Kind::kRepeatedSetting: return "Nastavení " + name + " je uvedeno podruhé.";
    case Kind::kBadNumber:
      // Tested first, since a missing value would otherwise be quoted as an empty pair of
      // quotation marks.
      if (problem.text.empty()) return "Nastavení " + name + " nemá hodnotu.";
      return "Hodnota „" + problem.text + "“ nastavení " + name +
             " není 16bitové číslo (0 až 65535, šestnáctkově 0x0000 až 0xFFFF).";
    case Kind::kNone: break;
  }
  // Reached for kNone, so a file without a problem gives an empty sentence between the heading and
  // the closing.
  return "";
}

}  // namespace

std::string FirmwareMessage(const FirmwareFile& file) {
  const int line = file.problem.line;
  return std::string(kHeading) + "\n" + file.path + "\n\n" +
         (line > 0 ? "Řádek " + std::to_string(line) + ": " : "") + What(file.problem) + "\n\n" +
         kClosing;
}
