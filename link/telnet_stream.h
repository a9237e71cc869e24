// TelnetStream: the client's side of a telnet connection to a remote
// serial port (RFC 854, with the COM-PORT-OPTION of RFC 2217), for a line
// whose bytes are the serial port's. Pure: no I/O.
//
// It asks for binary transmission both ways (no byte is special but IAC)
// and for the com port option, and refuses every other option as telnet
// requires: DONT for a WILL, WONT for a DO, and no answer to what only
// confirms a state already held, so that no two ends can loop. In the
// stream that comes in, a data byte 0xFF is doubled; commands and
// subnegotiations are taken out with a state machine that keeps its place
// across calls, so a command split anywhere between reads is still one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace telnet {

constexpr uint8_t kIac = 255;
constexpr uint8_t kDont = 254;
constexpr uint8_t kDo = 253;
constexpr uint8_t kWont = 252;
constexpr uint8_t kWill = 251;
constexpr uint8_t kSb = 250;
constexpr uint8_t kSe = 240;

constexpr uint8_t kBinary = 0;
constexpr uint8_t kComPort = 44;

// The com port option's commands, as the client sends them; the server
// answers each with the command plus kServerOffset and the value it took.
constexpr uint8_t kSetBaudRate = 1;
constexpr uint8_t kSetDataSize = 2;
constexpr uint8_t kSetParity = 3;
constexpr uint8_t kSetStopSize = 4;
constexpr uint8_t kServerOffset = 100;
constexpr uint8_t kCommandCount = 13;  // 0 (signature) to 12

}  // namespace telnet

class TelnetStream {
 public:
  // Where an option the client wants stands.
  enum class Agreement { kNo, kAsked, kYes };

  // What the client says first on a new connection, after `out`'s bytes.
  void Begin(std::vector<uint8_t>& out);
  // Bytes as they came: the serial port's data to `data`, what must be
  // answered to `answers`.
  void Take(const uint8_t* bytes, size_t count, std::vector<uint8_t>& data,
            std::vector<uint8_t>& answers);

  // Whether the server takes the com port option's commands.
  Agreement ComPort() const { return usComPort; }
  // The value of the server's last answer to com port command `command`
  // since ForgetAnswers; false when none came.
  bool Answer(uint8_t command, std::vector<uint8_t>& value) const;
  void ForgetAnswers();

  // Data for the serial port, with IAC doubled, after `out`'s bytes.
  static void AppendData(const uint8_t* bytes, size_t count, std::vector<uint8_t>& out);
  // A com port command with its value, after `out`'s bytes.
  static void AppendComPortCommand(uint8_t command, const uint8_t* value, size_t size,
                                   std::vector<uint8_t>& out);

 private:
  enum class State { kData, kCommand, kOption, kSubOption, kSub, kSubIac };
  // The agreement of our side (for DO and DONT) or the server's (for WILL
  // and WONT) on `option`; null for an option the client does not want.
  Agreement* Wanted(uint8_t verb, uint8_t option);
  void Negotiate(uint8_t verb, uint8_t option, std::vector<uint8_t>& answers);
  void EndSubnegotiation();

  // A subnegotiation longer than any the com port option sends is cut.
  static constexpr size_t kMaxSubnegotiation = 64;

  State state = State::kData;
  uint8_t verb = 0;
  uint8_t subOption = 0;
  std::vector<uint8_t> sub;
  Agreement usBinary = Agreement::kNo;
  Agreement himBinary = Agreement::kNo;
  Agreement usComPort = Agreement::kNo;
  bool answered[telnet::kCommandCount] = {};
  std::vector<uint8_t> comPortAnswers[telnet::kCommandCount];
};
