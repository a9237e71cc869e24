#include "sim/options.h"

#include <getopt.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "firmware/firmware_file.h"
#include "firmware/firmware_problem_text.h"
#include "sim/control_commands.h"
#include "transmitter/comm_names.h"
#include "transmitter/registers.h"
#include "transmitter/sensor_names.h"

namespace sim {

namespace {

// The wiring option counts wires; the register holds 0 for two-wire.
constexpr unsigned long kFewestWires = 2;

enum Option {
  kTty = 256,
  kLink,
  kControl,
  kStdinControl,
  kNoStdinControl,
  kLog,
  kPace,
  kLineCheck,
  kAddress,
  kBaud,
  kParity,
  kSensor,
  kWiring,
  kFilter,
  kIdentity,
  kFirmware,
  kFirmwareFile,
  kSerial,
  kTemperature,
  kRestartMs,
  kSilence,
  kDelay,
  kLate,
  kCut,
  kBadCrc,
  kExtra,
  kException,
  kNan,
  kSet,
  kBroken,
  kHelp,
  kVersion,
  kAlsoAddress,
  kControlTcp,
  kControlPortFile,
};

const option kLongOptions[] = {
    {"tty", required_argument, nullptr, kTty},
    {"link", required_argument, nullptr, kLink},
    {"control", required_argument, nullptr, kControl},
    {"control-tcp", required_argument, nullptr, kControlTcp},
    {"control-port-file", required_argument, nullptr, kControlPortFile},
    {"stdin-control", no_argument, nullptr, kStdinControl},
    {"no-stdin-control", no_argument, nullptr, kNoStdinControl},
    {"log", required_argument, nullptr, kLog},
    {"pace", no_argument, nullptr, kPace},
    {"line-check", no_argument, nullptr, kLineCheck},
    {"address", required_argument, nullptr, kAddress},
    {"also-address", required_argument, nullptr, kAlsoAddress},
    {"baud", required_argument, nullptr, kBaud},
    {"parity", required_argument, nullptr, kParity},
    {"sensor", required_argument, nullptr, kSensor},
    {"wiring", required_argument, nullptr, kWiring},
    {"filter", required_argument, nullptr, kFilter},
    {"identity", required_argument, nullptr, kIdentity},
    {"firmware", required_argument, nullptr, kFirmware},
    {"firmware-file", required_argument, nullptr, kFirmwareFile},
    {"serial", required_argument, nullptr, kSerial},
    {"temperature", required_argument, nullptr, kTemperature},
    {"restart-ms", required_argument, nullptr, kRestartMs},
    {"silence", no_argument, nullptr, kSilence},
    {"delay", required_argument, nullptr, kDelay},
    {"late", required_argument, nullptr, kLate},
    {"cut", required_argument, nullptr, kCut},
    {"bad-crc", no_argument, nullptr, kBadCrc},
    {"extra", required_argument, nullptr, kExtra},
    {"exception", required_argument, nullptr, kException},
    {"nan", required_argument, nullptr, kNan},
    {"set", required_argument, nullptr, kSet},
    {"broken", no_argument, nullptr, kBroken},
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

std::string OptionName(int code) {
  for (const option& entry : kLongOptions) {
    if (entry.name != nullptr && entry.val == code) return std::string("--") + entry.name;
  }
  return "?";
}

bool Number(const char* text, unsigned long min, unsigned long max, unsigned long& value) {
  if (text[0] == '-' || text[0] == '\0') return false;
  errno = 0;
  char* end = nullptr;
  value = std::strtoul(text, &end, 0);
  return errno == 0 && *end == '\0' && value >= min && value <= max;
}

std::string Replace(std::string text, char from, char to) {
  for (char& c : text) {
    if (c == from) c = to;
  }
  return text;
}

}  // namespace

const char* ParityName(uint8_t parityIndex) { return ParityKeyword(parityIndex); }

std::string HelpText(const SensorCatalogue& catalogue) {
  const std::string sensors = SensorShortNames(catalogue);
  std::string rates;
  for (uint32_t rate : BaudRateTable) {
    if (!rates.empty()) rates += ", ";
    rates += std::to_string(rate);
  }
  return "usage: zv3sim [OPTION]...\n"
         "A ZV3 temperature transmitter on a serial line: a Modbus RTU slave with the\n"
         "transmitter's register map (function codes 3, 4, 6 and 16).\n"
         "\n"
         "Line:\n"
         "  --tty DEVICE          serve on this terminal (raw, at the active rate and\n"
         "                        parity); default: a pseudo-terminal of its own\n"
         "  --link PATH           symbolic link to the terminal, made once serving and\n"
         "                        removed on exit\n"
         "  --pace                the line's wire time at the active rate, both ways (a\n"
         "                        pseudo-terminal has no speed): a request is taken once\n"
         "                        its last byte would have arrived, 11 bits a character;\n"
         "                        a reply goes out after t3.5 of silence, as fast\n"
         "  --line-check          hear only requests sent at the active rate and parity;\n"
         "                        on a pseudo-terminal, as its user end is set (others\n"
         "                        are dropped as they would be garbled on a real line;\n"
         "                        a pseudo-terminal tells none from even parity only\n"
         "                        on a real line)\n"
         "\n"
         "Transmitter at start:\n"
         "  --address N           slave address 1-247 (default 1)\n"
         "  --also-address N      answer at address N too, as a second transmitter with\n"
         "                        the same registers on the line\n"
         "  --baud RATE           " +
         rates +
         " (default 19200)\n"
         "  --parity P            none, odd, even, mark (default even)\n"
         "  --sensor NAME         " +
         sensors +
         "\n"
         "                        (default pt100): code, resistance range and table\n"
         "  --wiring N            2, 3 or 4 wires (default 3)\n"
         "  --filter S            input filter time constant 0-30 s (default 2)\n"
         "  --identity TEXT       identity text, up to 8 characters (default ZV3)\n"
         "  --firmware WORD       firmware word, high byte major (default 0x0105)\n"
         "  --firmware-file FILE  the unlock value and restart command it expects, from\n"
         "                        the tools' firmware file (zv3config.ini); what it\n"
         "                        does not name is the build's\n"
         "  --serial N            serial number (default " +
         std::to_string(kDefaultSerialNumber) +
         ")\n"
         "  --temperature C       simulated temperature (default 21.5)\n"
         "  --restart-ms MS       silence after the restart command (default " +
         std::to_string(kDefaultRestartMs) +
         ")\n"
         "\n"
         "Faults at start (the control commands of the same name):\n"
         "  --silence  --delay MS  --late COUNT  --cut N  --bad-crc  --extra N\n"
         "  --exception CODE,REG  --nan J  --set REG=VALUE  --broken\n"
         "\n"
         "Control and log:\n"
         "  --control PATH        control socket (Unix stream socket) for the commands\n"
         "                        below, one a line, each answered \"ok\" or \"error ...\"\n"
         "  --control-tcp PORT    the same commands on 127.0.0.1:PORT (0: a free port),\n"
         "                        for programs without Unix sockets\n"
         "  --control-port-file PATH  where the TCP control port taken is written\n"
         "  --stdin-control       read commands from the standard input too (the\n"
         "                        default when it is a terminal); answers go to stdout\n"
         "  --no-stdin-control    never read the standard input\n"
         "  --log PATH            request log, one JSON line per frame received and per\n"
         "                        reply or drop; \"-\" for the standard output:\n"
         "    {\"t\":SECONDS,\"dir\":\"rx\"|\"tx\"|\"drop\",\"slave\":N,\"function\":N,\n"
         "     \"first\":N,\"count\":N,\"values\":[...],\"exception\":N,\"delay_ms\":N,\n"
         "     \"faults\":[...],\"reason\":R,\"hex\":\"01 03 ...\"}\n"
         "    reasons: restarting, silenced, malformed, bad-crc, broadcast,\n"
         "    other-slave, restart (the restart command is never answered),\n"
         "    other-line (--line-check)\n"
         "\n"
         "Control commands:\n" +
         std::string(kControlCommandHelp) +
         "\n"
         "Answers: exception 1 for an unknown function; 2 for registers outside the\n"
         "map or of the other kind; 3 for a count of 0 or over 125 (read) or 123\n"
         "(write), a byte count that disagrees, or a bad value (address, baud index,\n"
         "parity, wiring, filter, sensor code, restart word, unlock value); 4 for a\n"
         "guarded register (768-773, 784-803) written without the unlock sequence\n"
         "just before. Communication settings take effect at the restart command,\n"
         "after which the transmitter is silent for --restart-ms.\n"
         "\n"
         "  --help                this text\n"
         "  --version             the version\n"
         "SIGTERM or SIGINT end it cleanly.\n";
}

bool ParseOptions(int argc, char** argv, const SensorCatalogue& catalogue, Options& options,
                  std::string& error) {
  DeviceSettings& device = options.device;
  optind = 1;
  opterr = 0;
  int code;
  while ((code = getopt_long(argc, argv, "h", kLongOptions, nullptr)) != -1) {
    const char* arg = optarg;
    unsigned long value = 0;
    auto bad = [&](const std::string& why) {
      error = OptionName(code) + ": " + why;
      return false;
    };
    switch (code) {
      case kTty: options.tty = arg; break;
      case kLink: options.link = arg; break;
      case kControl: options.control = arg; break;
      case kControlTcp:
        if (!Number(arg, 0, 65535, value)) return bad("a port 0-65535");
        options.controlTcpPort = int(value);
        break;
      case kControlPortFile: options.controlPortFile = arg; break;
      case kStdinControl: options.stdinControl = true; break;
      case kNoStdinControl: options.stdinAuto = false; break;
      case kLog: options.log = arg; break;
      case kPace: options.pace = true; break;
      case kLineCheck: options.lineCheck = true; break;
      case kAddress:
        if (!Number(arg, kMinSlaveAddress, kMaxSlaveAddress, value)) return bad("address 1-247");
        device.comm.address = uint8_t(value);
        break;
      case kAlsoAddress:
        if (!Number(arg, kMinSlaveAddress, kMaxSlaveAddress, value)) return bad("address 1-247");
        device.alsoAddress = uint8_t(value);
        break;
      case kBaud: {
        bool found = false;
        for (uint8_t i = 0; i < kBaudIndexCount; ++i) {
          if (std::to_string(BaudRateTable[i]) == arg) {
            device.comm.baudIndex = i;
            found = true;
          }
        }
        if (!found) return bad("not a rate the transmitter speaks");
        break;
      }
      case kParity:
        if (!ParseParity(arg, device.comm.parityIndex)) return bad("none, odd, even or mark");
        break;
      case kSensor: {
        const SensorType* type = FindSensorByName(catalogue, arg);
        if (type == nullptr) return bad("unknown sensor (see --help)");
        for (int i = 0; i < kSensorTypeCount; ++i) {
          if (&catalogue.At(i) == type) device.sensorPosition = i;
        }
        break;
      }
      case kWiring:
        if (!Number(arg, kFewestWires, kFewestWires + zv3::kWiringCount - 1, value)) {
          return bad("2, 3 or 4 wires");
        }
        device.wiring = uint16_t(value - kFewestWires);
        break;
      case kFilter:
        if (!Number(arg, 0, zv3::kMaxFilterSeconds, value)) return bad("0-30 seconds");
        device.filterSeconds = uint16_t(value);
        break;
      case kIdentity:
        if (std::string(arg).size() > kMaxIdentityLength) return bad("up to 8 characters");
        device.identity = arg;
        break;
      case kFirmware:
        if (!Number(arg, 0, UINT16_MAX, value)) return bad("a 16-bit word");
        device.firmware = uint16_t(value);
        break;
      case kFirmwareFile: {
        const FirmwareFile file = ReadFirmwareFile(arg);
        if (!file.Usable()) return bad(FirmwareProblemText(file));
        device.codes = file.codes;
        break;
      }
      case kSerial:
        if (!Number(arg, 0, UINT32_MAX, value)) return bad("a 32-bit number");
        device.serialNumber = uint32_t(value);
        break;
      case kTemperature: {
        char* end = nullptr;
        const double t = std::strtod(arg, &end);
        if (*end != '\0' || !std::isfinite(t)) return bad("degrees C");
        device.temperature = float(t);
        break;
      }
      case kRestartMs:
        if (!Number(arg, 0, UINT32_MAX, value)) return bad("milliseconds");
        device.restartMs = uint32_t(value);
        break;
      case kSilence: options.startCommands.push_back("silence on"); break;
      case kDelay: options.startCommands.push_back(std::string("delay ") + arg); break;
      case kLate: options.startCommands.push_back(std::string("late ") + arg); break;
      case kCut: options.startCommands.push_back(std::string("cut ") + arg); break;
      case kBadCrc: options.startCommands.push_back("crc on"); break;
      case kExtra: options.startCommands.push_back(std::string("extra ") + arg); break;
      case kException:
        options.startCommands.push_back("exception " + Replace(arg, ',', ' '));
        break;
      case kNan: options.startCommands.push_back(std::string("nan ") + arg); break;
      case kSet: options.startCommands.push_back("set " + Replace(arg, '=', ' ')); break;
      case kBroken: options.startCommands.push_back("broken on"); break;
      case 'h':
      case kHelp: options.help = true; break;
      case kVersion: options.version = true; break;
      default:
        error = std::string("unknown option or missing value: ") +
                argv[optind - 1 < argc ? optind - 1 : argc - 1];
        return false;
    }
  }
  if (optind < argc) {
    error = std::string("unexpected argument ") + argv[optind];
    return false;
  }
  return true;
}

}  // namespace sim
