/*
 * Takes the firmware option out of the command line, then loads the file it names and puts that
 * file's codes into use. The path passes from the first step to the second as an optional, where
 * no value means the file beside the program. Both steps report failure by returning false with a
 * message in `error`.
 */
#include "cli/firmware_option.h"

#include "cli/help_text.h"
#include "firmware/firmware_file.h"
#include "firmware/firmware_problem_text.h"
#include "texts/hex_text.h"

namespace {

constexpr char kOption[] = "--firmware";

constexpr int kWordDigits = 4;

std::string Hex(uint16_t word) { return HexNumber(word, kWordDigits); }

}  // namespace

// `path` must come in empty, or the first option counts as a repeat. {"read", "--firmware",
// "a.ini", "5"} leaves {"read", "5"} and the path "a.ini". After a failure `args` may already lack
// an earlier option.
bool TakeFirmwareOption(std::vector<std::string>& args, std::optional<std::string>& path,
                        std::string& error) {
  const std::string withValue = std::string(kOption) + "=";
  for (size_t i = 0; i < args.size();) {
    std::optional<std::string> value;
    size_t taken = 1;
    if (args[i] == kOption) {
      if (i + 1 == args.size() || args[i + 1].empty()) {
        error = std::string(kOption) + " needs the path of a firmware file";
        return false;
      }
      value = args[i + 1];
      taken = 2;
    } else if (args[i].rfind(withValue, 0) == 0) {
      // May be empty, as in "--firmware="; that is refused below.
      value = args[i].substr(withValue.size());
    }
    if (!value) {
      ++i;
      continue;
    }
    if (path) {
      error = std::string(kOption) + " is given twice";
      return false;
    }
    if (value->empty()) {
      error = std::string(kOption) + " needs the path of a firmware file";
      return false;
    }
    path = value;
    // `i` stays put, as the next argument has moved into its place.
    args.erase(args.begin() + std::ptrdiff_t(i), args.begin() + std::ptrdiff_t(i + taken));
  }
  return true;
}

// Call it before anything goes to the device, since the error text says that nothing was sent. The
// codes in use change only once the file has proved usable.
bool UseFirmwareFile(const std::optional<std::string>& path, std::string& error) {
  const FirmwareFile file = path ? ReadFirmwareFile(*path) : ReadFirmwareFileBesideProgram();
  if (!file.Usable()) {
    error = FirmwareProblemText(file) + "; nothing was sent";
    return false;
  }
  UseFirmwareCodes(file.codes);
  return true;
}

std::string FirmwareOptionHelp() {
  const FirmwareCodes& built = kBuiltFirmwareCodes;
  return cmdline::OptionHelp(std::string(kOption) + " FILE",
                             "the firmware's unlock value and restart command, from an\n"
                             "ini file: [" +
                                 std::string(kFirmwareSection) +
                                 "] with unlock_word_1, unlock_word_2,\n"
                                 "restart_command, each decimal or 0x hexadecimal.\n"
                                 "Without it, " +
                                 kFirmwareFileName +
                                 " beside zv3, if there is one;\n"
                                 "what neither names is the build's: " +
                                 Hex(built.unlock[0]) + " " + Hex(built.unlock[1]) + ",\nrestart " +
                                 Hex(built.restart) + ". Any command takes it.",
                             kOptionColumn);
}
