#include "cli/set_check.h"

#include "cli/value_text.h"
#include "transmitter/comm_settings.h"
#include "transmitter/registers.h"

namespace {

// One value: what was written against what was read (absent: not read).
template <typename Value, typename Name>
void Compare(std::vector<std::string>& problems, const char* what,
             const std::optional<Value>& written, const std::optional<Value>& read, Name name) {
  if (!written) return;
  if (!read) {
    problems.push_back(std::string("the ") + what + " could not be read back");
  } else if (*read != *written) {
    problems.push_back(std::string("the ") + what + " reads back as " + name(*read) + ", not " +
                       name(*written));
  }
}

template <typename T>
std::optional<uint16_t> Widened(const std::optional<T>& value) {
  if (!value) return {};
  return uint16_t(*value);
}

}  // namespace

std::vector<std::string> ChangeTexts(const SetOptions& changes) {
  std::vector<std::string> texts;
  if (changes.wiring) texts.push_back("wiring " + WiringName(*changes.wiring));
  if (changes.sensor) texts.push_back(std::string("sensor ") + changes.sensor->Name());
  if (changes.filter) texts.push_back("filter " + IntText(*changes.filter) + " s");
  if (changes.newAddress) texts.push_back("address " + IntText(*changes.newAddress));
  if (changes.newBaudIndex) texts.push_back("baud rate " + BaudName(*changes.newBaudIndex));
  if (changes.newParityIndex) texts.push_back("parity " + ParityName(*changes.newParityIndex));
  return texts;
}

std::vector<std::string> ReadBackProblems(const SetOptions& written, const ReadBackValues& values) {
  std::vector<std::string> problems;
  Compare(problems, "wiring", written.wiring, values.wiring, WiringName);
  if (written.sensor != nullptr) {
    if (!values.sensorTableRead) {
      problems.push_back("the sensor could not be read back");
    } else if (values.sensor != written.sensor) {
      problems.push_back(std::string("the sensor reads back as ") +
                         (values.sensor ? values.sensor->Name() : kUnknownTableText) + ", not " +
                         written.sensor->Name());
    }
  }
  Compare(problems, "filter", written.filter, values.filter,
          [](uint16_t seconds) { return IntText(seconds) + " s"; });
  std::optional<uint16_t> address, baud, parity;
  if (values.comm) {
    address = values.comm->address;
    baud = values.comm->baudIndex;
    parity = values.comm->parityIndex;
  }
  Compare(problems, "address", Widened(written.newAddress), address,
          [](uint16_t value) { return IntText(value); });
  Compare(problems, "baud rate", Widened(written.newBaudIndex), baud, BaudName);
  Compare(problems, "parity", Widened(written.newParityIndex), parity, ParityName);
  return problems;
}

std::string HeldText(const ReadBackValues& values, const CommSettings& reached) {
  const std::string notRead = "not read";
  std::string text = "wiring " + (values.wiring ? WiringName(*values.wiring) : notRead);
  text += ", sensor ";
  text += !values.sensorTableRead ? notRead
          : values.sensor         ? std::string(values.sensor->Name())
                                  : std::string(kUnknownTableText);
  text += ", filter " + (values.filter ? IntText(*values.filter) + " s" : notRead);
  if (!values.comm) return text + ", address, baud rate and parity " + notRead;
  const CommRegisters& comm = *values.comm;
  auto pending = [](bool differs) { return differs ? std::string(" (after restart)") : ""; };
  return text + ", address " + IntText(comm.address) + pending(comm.address != reached.address) +
         ", baud rate " + BaudName(comm.baudIndex) + pending(comm.baudIndex != reached.baudIndex) +
         ", parity " + ParityName(comm.parityIndex) +
         pending(comm.parityIndex != reached.parityIndex);
}

CommSettings CommAfterRestart(const std::optional<CommRegisters>& registers,
                              const CommSettings& current) {
  CommSettings after = current;
  if (!registers) return after;
  if (registers->address >= kMinSlaveAddress && registers->address <= kMaxSlaveAddress) {
    after.address = uint8_t(registers->address);
  }
  if (registers->baudIndex < kBaudIndexCount) after.baudIndex = uint8_t(registers->baudIndex);
  if (registers->parityIndex < kParityIndexCount) {
    after.parityIndex = uint8_t(registers->parityIndex);
  }
  return after;
}
