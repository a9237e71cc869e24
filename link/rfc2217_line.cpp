#include "link/rfc2217_line.h"

#include <cstring>

#include "link/monotonic_clock.h"
#include "runtime/time_units.h"

namespace {

// How long a server may take to confirm the line settings, and to say
// whether it takes the com port option at all: it answers at once when it
// does, whatever its serial port's rate.
constexpr int64_t kAnswerWaitUs = 1000 * kUsPerMs;
// What the server takes; the line's 8 data bits and one stop bit.
constexpr uint8_t kDataSize = 8;
constexpr uint8_t kOneStopBit = 1;
// The option's parities are the transmitter's (0 none, 1 odd, 2 even,
// 3 mark) counted from 1.
constexpr uint8_t kParityOffset = 1;

struct Setting {
  uint8_t command;
  uint8_t value[4];
  uint8_t size;
};

}  // namespace

bool Rfc2217Line::Wrap(const uint8_t* frame, uint16_t size, std::vector<uint8_t>& out) {
  TelnetStream::AppendData(frame, size, out);
  return true;
}

void Rfc2217Line::Unwrap(const uint8_t* bytes, uint32_t count) {
  answers.clear();
  telnet.Take(bytes, count, Received(), answers);
  if (!answers.empty())
    SendRaw(answers.data(), uint32_t(answers.size()), MonotonicUs() + kAnswerWaitUs);
}

bool Rfc2217Line::Greet() {
  commands.clear();
  telnet.Begin(commands);
  return SendRaw(commands.data(), uint32_t(commands.size()), MonotonicUs() + kAnswerWaitUs);
}

template <typename Done>
bool Rfc2217Line::ReceiveUntil(Done done, int64_t deadlineUs) {
  while (!done() && ReceiveSome(deadlineUs)) {
  }
  return done();
}

bool Rfc2217Line::Apply(const LineSettings& settings, int& code) {
  const int64_t deadlineUs = MonotonicUs() + kAnswerWaitUs;
  // Its commands only once the server has taken the option.
  const auto decided = [this] { return telnet.ComPort() != TelnetStream::Agreement::kAsked; };
  if (!ReceiveUntil(decided, deadlineUs)) {
    code = tcp_socket::kNoAnswerCode;
    return false;
  }
  if (telnet.ComPort() != TelnetStream::Agreement::kYes) {
    code = tcp_socket::kNotTakenCode;
    return false;
  }
  const uint32_t rate = settings.baudRate;
  const Setting wanted[] = {
      {telnet::kSetBaudRate,
       {uint8_t(rate >> 24), uint8_t(rate >> 16), uint8_t(rate >> 8), uint8_t(rate)},
       4},
      {telnet::kSetDataSize, {kDataSize}, 1},
      {telnet::kSetParity, {uint8_t(settings.parity + kParityOffset)}, 1},
      {telnet::kSetStopSize, {kOneStopBit}, 1},
  };
  telnet.ForgetAnswers();
  commands.clear();
  for (const Setting& setting : wanted)
    TelnetStream::AppendComPortCommand(setting.command, setting.value, setting.size, commands);
  if (!SendRaw(commands.data(), uint32_t(commands.size()), deadlineUs)) {
    code = tcp_socket::kNoAnswerCode;
    return false;
  }
  std::vector<uint8_t> value;
  const auto confirmed = [&] {
    for (const Setting& setting : wanted) {
      if (!telnet.Answer(setting.command, value)) return false;
    }
    return true;
  };
  if (!ReceiveUntil(confirmed, deadlineUs)) {
    code = tcp_socket::kNoAnswerCode;
    return false;
  }
  // A server answers with what its port took, which may not be what was asked.
  for (const Setting& setting : wanted) {
    telnet.Answer(setting.command, value);
    if (value.size() != setting.size ||
        std::memcmp(value.data(), setting.value, setting.size) != 0) {
      code = tcp_socket::kNotTakenCode;
      return false;
    }
  }
  return true;
}
