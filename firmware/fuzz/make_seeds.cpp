// Writes the seed corpus of firmware_ini_fuzz into the folder given:
//   firmware_ini_fuzz_seeds firmware/fuzz/corpus
// Firmware files as people write them, with each kind of line end, a UTF-8
// mark and comments; saved as UTF-16 either way; files with each fault
// the reader tells; and the window tool's [lines], good and bad.
#include <string>
#include <vector>

#include "tests/support/seed_files.h"

namespace {

Bytes BytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

const std::string kWhole =
    "; firmware 2.x\n[firmware]\nunlock_word_1 = 0x1234\nunlock_word_2 = 0xABCD\n"
    "restart_command = 255\n";

std::string WithLineEnds(const std::string& text, const std::string& lineEnd) {
  std::string converted;
  for (char c : text)
    converted += c == '\n' ? lineEnd : std::string(1, c);
  return converted;
}

// UTF-16 of ASCII text, with its byte order mark.
std::string Wide(const std::string& text, bool bigEndian) {
  std::string wide = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char c : text)
    wide += bigEndian ? std::string(1, '\0') + c : std::string(1, c) + '\0';
  return wide;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<SeedFile> seeds = {
      {"whole", BytesOf(kWhole)},
      {"crlf-utf8-mark", BytesOf("\xEF\xBB\xBF" + WithLineEnds(kWhole, "\r\n"))},
      {"cr-line-ends", BytesOf(WithLineEnds(kWhole, "\r"))},
      {"case-blind-blanks", BytesOf("# notes\n\n  [ FIRMWARE ]  \n\tRestart_Command\t=\t010\n")},
      {"utf16-le", BytesOf(Wide(kWhole, false))},
      {"utf16-be", BytesOf(Wide(kWhole, true))},
      {"nul-byte", BytesOf("[firmware]\nunlock_word_1=1" + std::string(1, '\0') + "\n")},
      {"faults", BytesOf("unlock_word_1=1\n[firmware]\nunlock_word1=2\nrestart_command=0x10000\n"
                         "restart_command=\n[port]\n[firmware\n= 5\n")},
      {"repeated", BytesOf("[firmware]\nunlock_word_2=7\nUNLOCK_WORD_2=7\n")},
      {"lines", BytesOf(kWhole + "[lines]\nRozvad\xC4\x9B\xC4\x8D 2 = tcp://10.0.0.7:4001\n"
                                 "Br\xC3\xA1na = modbus-tcp://[fd00::7]\nStanice = COM3\n"
                                 "brána = tcp://x:1\nHala = tcp://x\nZ\xE1r = COM4\n")},
  };
  return WriteSeedFiles(argc, argv, seeds);
}
