#include "sim/control_commands.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "transmitter/registers.h"

namespace sim {

const char kControlCommandHelp[] =
    "  silence on|off        no replies; requests are not carried out\n"
    "  delay MS              every reply MS ms late (0: off)\n"
    "  late [COUNT]|off      the next COUNT replies (default 1) come 500 ms late,\n"
    "                        after the master's time-out\n"
    "  drop [COUNT]|off      the next COUNT requests (default 1) are lost on the\n"
    "                        line: not carried out and not answered\n"
    "  cut N                 replies end after N bytes (0: off)\n"
    "  crc on|off            replies with a wrong CRC\n"
    "  extra N               N extra bytes after each reply's CRC (0: off)\n"
    "  dribble MS            each reply byte MS ms after the one before, as on a\n"
    "                        line that stalls (0: off)\n"
    "  exception CODE REG [writes]\n"
    "                        requests touching register REG get exception CODE\n"
    "                        (with writes: only writes, as for a value refused)\n"
    "  exception off\n"
    "  identity [TEXT]       another identity text (none: the start-up one)\n"
    "  nan J                 a NaN in coefficient aj of the table (J 0-9)\n"
    "  set REG VALUE         holding register REG to VALUE, bypassing validation\n"
    "                        (address 0 or 248, baud index 8, wiring 3, filter 31,\n"
    "                        an unknown sensor code, ...)\n"
    "  broken on|off         broken sensor: temperature and resistance all ones\n"
    "  temperature C         the simulated temperature in degrees C\n"
    "  unplug MS             the line goes away (a USB adapter pulled out) and comes\n"
    "                        back MS ms later as another terminal behind the link\n"
    "  hangup [MS]           the terminal hangs up under its user, as a pulled\n"
    "                        adapter's does; the link stays, and MS ms later\n"
    "                        (default 0) another terminal answers behind it\n"
    "  clear                 every fault above off (line faults, exception,\n"
    "                        identity, broken sensor); register contents stay\n";

namespace {

constexpr uint32_t kQuietNanBits = 0x7FC00000u;
constexpr uint32_t kDefaultLateReplies = 1;  // and lost requests
constexpr uint8_t kMaxExceptionCode = 0xFF;
constexpr uint32_t kMaxDelayMs = 600000;  // ten minutes

std::vector<std::string> Words(const std::string& line) {
  std::istringstream stream(line);
  std::vector<std::string> words;
  for (std::string word; stream >> word;)
    words.push_back(word);
  return words;
}

// A whole number in decimal or 0x hex, no larger than `max`.
bool ParseNumber(const std::string& text, uint32_t max, uint32_t& value) {
  if (text.empty() || text[0] == '-') return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long parsed = std::strtoul(text.c_str(), &end, 0);
  if (errno != 0 || *end != '\0' || parsed > max) return false;
  value = uint32_t(parsed);
  return true;
}

bool ParseOnOff(const std::string& text, bool& on) {
  if (text == "on")
    on = true;
  else if (text == "off")
    on = false;
  else
    return false;
  return true;
}

const std::string kOk = "ok";

std::string Error(const std::string& why) { return "error " + why; }

}  // namespace

std::string RunControlCommand(const std::string& line, DeviceModel& model, Faults& faults,
                              int64_t nowMs) {
  const std::vector<std::string> words = Words(line);
  if (words.empty()) return Error("empty command");
  const std::string& name = words[0];
  const size_t args = words.size() - 1;
  const std::string arg = args >= 1 ? words[1] : "";
  uint32_t number = 0;
  bool on = false;

  if (name == "silence" || name == "crc" || name == "broken") {
    if (args != 1 || !ParseOnOff(arg, on)) return Error(name + " takes on or off");
    if (name == "silence") faults.silent = on;
    if (name == "crc") faults.badCrc = on;
    if (name == "broken") model.SetBroken(on);
    return kOk;
  }
  if (name == "delay" || name == "cut" || name == "extra" || name == "dribble") {
    const uint32_t max =
        name == "delay" || name == "dribble" ? kMaxDelayMs : uint32_t(kMaxFrameSize);
    if (args != 1 || !ParseNumber(arg, max, number)) {
      return Error(name + " takes a number up to " + std::to_string(max));
    }
    if (name == "delay") faults.delayMs = number;
    if (name == "cut") faults.cutAfter = number;
    if (name == "extra") faults.extraBytes = number;
    if (name == "dribble") faults.dribbleMs = number;
    return kOk;
  }
  if (name == "late" || name == "drop") {
    if (args == 0)
      number = kDefaultLateReplies;
    else if (args == 1 && arg == "off")
      number = 0;
    else if (args != 1 || !ParseNumber(arg, UINT32_MAX, number)) {
      return Error(name + " takes a count or off");
    }
    (name == "late" ? faults.lateReplies : faults.dropRequests) = number;
    return kOk;
  }
  if (name == "exception") {
    if (args == 1 && arg == "off") {
      faults.exceptionCode = 0;
      return kOk;
    }
    uint32_t reg = 0;
    const bool writesOnly = args == 3 && words[3] == "writes";
    if ((args != 2 && !writesOnly) || !ParseNumber(arg, kMaxExceptionCode, number) || number == 0 ||
        !ParseNumber(words[2], UINT16_MAX, reg)) {
      return Error("exception takes CODE (1-255) and REG, and writes for writes only; or off");
    }
    faults.exceptionCode = uint8_t(number);
    faults.exceptionRegister = uint16_t(reg);
    faults.exceptionWritesOnly = writesOnly;
    return kOk;
  }
  if (name == "identity") {
    if (args == 0) {
      model.RestoreIdentity();
      return kOk;
    }
    // The rest of the line, spaces and all.
    const std::string text = line.substr(line.find(arg));
    if (!model.SetIdentity(text)) return Error("identity takes up to 8 characters");
    return kOk;
  }
  if (name == "nan") {
    if (args != 1 || !ParseNumber(arg, kSensorTableSize - 1, number)) {
      return Error("nan takes a coefficient number 0-9");
    }
    const uint16_t reg = uint16_t(zv3::kSensorTableRegister + 2 * number);
    model.SetRaw(reg, uint16_t(kQuietNanBits & 0xFFFF), nowMs);
    model.SetRaw(uint16_t(reg + 1), uint16_t(kQuietNanBits >> 16), nowMs);
    return kOk;
  }
  if (name == "set") {
    uint32_t reg = 0;
    if (args != 2 || !ParseNumber(arg, UINT16_MAX, reg) ||
        !ParseNumber(words[2], UINT16_MAX, number)) {
      return Error("set takes REG and VALUE (0-65535)");
    }
    if (!model.SetRaw(uint16_t(reg), uint16_t(number), nowMs)) {
      return Error("register " + std::to_string(reg) + " is no configuration register");
    }
    return kOk;
  }
  if (name == "temperature") {
    char* end = nullptr;
    const double value = args == 1 ? std::strtod(arg.c_str(), &end) : NAN;
    if (args != 1 || *end != '\0' || !std::isfinite(value)) {
      return Error("temperature takes degrees C");
    }
    model.SetTemperature(float(value), nowMs);
    return kOk;
  }
  if (name == "clear") {
    if (args != 0) return Error("clear takes nothing");
    faults = Faults();
    model.SetBroken(false);
    model.RestoreIdentity();
    return kOk;
  }
  return Error("unknown command " + name);
}

}  // namespace sim
