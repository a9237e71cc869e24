// Fuzz target: arbitrary frames to the simulated transmitter's request
// handling, straight or as bytes through the request framer, with faults
// switched on by the input and by control commands among the frames
// (request_fuzz_input.h). Checks what the transmitter promises whatever
// arrives: a reply only to its own address, intact and of the size its
// function gives; nothing carried out by a frame it drops or refuses; a
// write stores exactly its values; the validated registers stay within
// their ranges unless a command forced them; only valid settings become
// active, and only at a restart.
#include <sstream>
#include <string>
#include <vector>

#include "runtime/time_units.h"
#include "sim/control_commands.h"
#include "sim/device_model.h"
#include "sim/fuzz/request_fuzz_input.h"
#include "sim/line_timing.h"
#include "sim/request_framer.h"
#include "sim/request_handler.h"
#include "sim/request_log.h"
#include "tests/support/fuzz_check.h"
#include "transmitter/comm_settings.h"
#include "transmitter/register_map.h"

namespace {

constexpr int64_t kStartMs = 1000;

struct Register {
  uint16_t number;
  uint16_t value;
  bool operator==(const Register&) const = default;
};
using Holdings = std::vector<Register>;

Holdings ReadAll(const sim::DeviceModel& model) {
  Holdings holdings;
  for (const zv3::RegisterBlock& block : zv3::kHoldingBlocks) {
    uint16_t words[modbus::kMaxReadCount];
    FUZZ_CHECK(model.ReadHoldings(block.first, block.count, words) == modbus::kNoException);
    for (uint16_t i = 0; i < block.count; ++i)
      holdings.push_back({uint16_t(block.first + i), words[i]});
  }
  return holdings;
}

uint16_t ValueOf(const Holdings& holdings, uint16_t number) {
  for (const Register& reg : holdings) {
    if (reg.number == number) return reg.value;
  }
  FuzzCheckFailed("a holding register", __FILE__, __LINE__);
}

uint16_t WordAt(const Bytes& frame, size_t at) { return uint16_t(frame[at] << 8 | frame[at + 1]); }

bool KnownSensorCode(const SensorCatalogue& catalogue, uint16_t code) {
  bool known = false;
  catalogue.ForEach([&](const SensorType& type) { known = known || type.Code() == code; });
  return known;
}

bool ValidAddress(uint16_t value) { return value >= kMinSlaveAddress && value <= kMaxSlaveAddress; }
bool ValidBaudIndex(uint16_t value) { return value < kBaudIndexCount; }
bool ValidParityIndex(uint16_t value) { return value < kParityIndexCount; }

// What the transmitter validates on every write holds whatever was written.
void CheckRanges(const SensorCatalogue& catalogue, const Holdings& holdings) {
  FUZZ_CHECK(ValueOf(holdings, zv3::kFilterRegister) <= zv3::kMaxFilterSeconds);
  FUZZ_CHECK(ValidAddress(ValueOf(holdings, zv3::kAddressRegister)));
  FUZZ_CHECK(ValidBaudIndex(ValueOf(holdings, zv3::kBaudIndexRegister)));
  FUZZ_CHECK(ValidParityIndex(ValueOf(holdings, zv3::kParityIndexRegister)));
  FUZZ_CHECK(KnownSensorCode(catalogue, ValueOf(holdings, zv3::kSensorCodeRegister)));
  FUZZ_CHECK(ValueOf(holdings, zv3::kWiringRegister) < zv3::kWiringCount);
}

// Settings change only at a restart, each to its register's value when
// that is valid; one forced out of range stays as it was.
void CheckActive(const CommSettings& before, const CommSettings& after, bool restarted,
                 const Holdings& holdings) {
  FUZZ_CHECK(ValidAddress(after.address) && ValidBaudIndex(after.baudIndex) &&
             ValidParityIndex(after.parityIndex));
  const uint16_t address = ValueOf(holdings, zv3::kAddressRegister);
  const uint16_t baudIndex = ValueOf(holdings, zv3::kBaudIndexRegister);
  const uint16_t parityIndex = ValueOf(holdings, zv3::kParityIndexRegister);
  FUZZ_CHECK(after.address == (restarted && ValidAddress(address) ? address : before.address));
  FUZZ_CHECK(after.baudIndex ==
             (restarted && ValidBaudIndex(baudIndex) ? baudIndex : before.baudIndex));
  FUZZ_CHECK(after.parityIndex ==
             (restarted && ValidParityIndex(parityIndex) ? parityIndex : before.parityIndex));
}

bool ReplyCorrupted(const sim::Faults& faults) {
  return faults.badCrc || faults.extraBytes != 0 || faults.cutAfter != 0;
}

// The registers after a write of `frame` (function 6 or 16) that went
// through: its values stored, commands reading 0, the rest as before.
Holdings AfterWrite(Holdings holdings, const Bytes& frame) {
  const uint16_t first = WordAt(frame, 2);
  const bool single = frame[1] == modbus::kWriteSingleRegister;
  const uint16_t count = single ? 1 : WordAt(frame, 4);
  for (uint16_t i = 0; i < count; ++i) {
    const uint16_t number = uint16_t(first + i);
    const uint16_t value =
        single ? WordAt(frame, 4) : WordAt(frame, sim::kWriteMultipleHeaderSize + 2 * i);
    for (Register& reg : holdings) {
      if (reg.number == number) reg.value = zv3::InBlocks(zv3::kCommandBlocks, number) ? 0 : value;
    }
  }
  return holdings;
}

// The simulator logs every frame and what became of it, one line each.
void CheckLogLines(const Bytes& frame, const sim::Outcome& out, int64_t nowMs) {
  const double t = double(nowMs) / kMsPerSecond;
  const std::string lines[] = {sim::FormatReceived(t, frame.data(), frame.size(), out.request),
                               out.drop == sim::DropReason::kNone
                                   ? sim::FormatReply(t, out)
                                   : sim::FormatDrop(t, frame.data(), frame.size(), out)};
  for (const std::string& line : lines) {
    FUZZ_CHECK(line.front() == '{' && line.back() == '}');
    FUZZ_CHECK(line.find('\n') == std::string::npos);
  }
}

class Transmitter {
 public:
  explicit Transmitter(const sim::Faults& faults)
      : model(sim::DeviceSettings(), Catalogue()), faults(faults), handler(model, this->faults) {}

  // One line of the control channel, which ends lines at a newline.
  void Command(const Bytes& bytes, int64_t nowMs) {
    const std::string text(bytes.begin(), bytes.end());
    const std::string line = text.substr(0, text.find('\n'));
    const CommSettings active = model.ActiveComm();
    const std::string answer = sim::RunControlCommand(line, model, faults, nowMs);
    FUZZ_CHECK(answer == "ok" || answer.rfind("error ", 0) == 0);
    FUZZ_CHECK(answer.find('\n') == std::string::npos);
    CheckActive(active, model.ActiveComm(), false, ReadAll(model));
    std::string name;
    std::istringstream(line) >> name;
    // Writes no request could make.
    if (answer == "ok" && name == "set") forced = true;
  }

  void Handle(const Bytes& frame, int64_t nowMs) {
    const Holdings before = ReadAll(model);
    const CommSettings active = model.ActiveComm();
    const uint8_t address = active.address;
    const bool restarting = model.Restarting(nowMs);

    const sim::Outcome out = handler.Handle(frame.data(), frame.size(), nowMs);
    const Bytes reply(out.reply.bytes, out.reply.bytes + out.reply.size);
    CheckLogLines(frame, out, nowMs);
    const Holdings after = ReadAll(model);
    if (!forced) CheckRanges(Catalogue(), after);
    CheckActive(active, model.ActiveComm(), out.drop == sim::DropReason::kRestart, after);
    FUZZ_CHECK(reply.size() <= sim::kMaxFrameSize);

    if (out.drop != sim::DropReason::kNone) {
      FUZZ_CHECK(reply.empty());
      FUZZ_CHECK(after == before);
      if (out.drop == sim::DropReason::kRestart) FUZZ_CHECK(model.Restarting(nowMs));
      return;
    }
    // Answered: it heard the frame, it was whole, and it was meant for it.
    FUZZ_CHECK(!restarting);
    FUZZ_CHECK(frame.size() >= sim::kMinFrameSize && frame.size() <= sim::kMaxFrameSize);
    FUZZ_CHECK(sim::CrcIntact(frame.data(), frame.size()));
    FUZZ_CHECK(frame[0] == address);

    if (out.exception != modbus::kNoException) {
      FUZZ_CHECK(after == before);
      FUZZ_CHECK(out.exception <= sim::kLockedException || out.exception == faults.exceptionCode);
    }
    if (ReplyCorrupted(faults)) return;
    FUZZ_CHECK(sim::CrcIntact(reply.data(), reply.size()));
    FUZZ_CHECK(reply[0] == address);
    if (out.exception != modbus::kNoException) {
      FUZZ_CHECK(reply.size() == 3 + modbus::kCrcSize);
      FUZZ_CHECK(reply[1] == (frame[1] | modbus::kExceptionBit));
      FUZZ_CHECK(reply[2] == out.exception);
      return;
    }
    FUZZ_CHECK(reply[1] == frame[1]);
    switch (frame[1]) {
      case modbus::kReadHoldingRegisters:
      case modbus::kReadInputRegisters: {
        const uint16_t count = WordAt(frame, 4);
        FUZZ_CHECK(frame.size() == sim::kFixedRequestSize);
        FUZZ_CHECK(count >= 1 && count <= modbus::kMaxReadCount);
        FUZZ_CHECK(reply.size() == 3 + 2 * size_t(count) + modbus::kCrcSize);
        FUZZ_CHECK(reply[2] == 2 * count);
        FUZZ_CHECK(out.readCount == count);
        for (uint16_t i = 0; i < count; ++i)
          FUZZ_CHECK(WordAt(reply, 3 + 2 * i) == out.readWords[i]);
        FUZZ_CHECK(after == before);
        break;
      }
      case modbus::kWriteSingleRegister:
      case modbus::kWriteMultipleRegisters:
        FUZZ_CHECK(reply.size() == sim::kFixedRequestSize);
        FUZZ_CHECK(Bytes(reply.begin(), reply.begin() + 6) ==
                   Bytes(frame.begin(), frame.begin() + 6));
        FUZZ_CHECK(after == AfterWrite(before, frame));
        break;
      default: FuzzCheckFailed("a known function answered normally", __FILE__, __LINE__);
    }
  }

  const CommSettings& ActiveComm() const { return model.ActiveComm(); }

 private:
  static const SensorCatalogue& Catalogue() {
    static const SensorCatalogue catalogue;
    return catalogue;
  }

  sim::DeviceModel model;
  sim::Faults faults;
  sim::RequestHandler handler;
  bool forced = false;  // a register set past its validation
};

int64_t GapAt(const CommSettings& comm) { return sim::ResyncGapUs(BaudRateTable[comm.baudIndex]); }

// The bytes of each record arrive on the line at once, after its pause.
class Line {
 public:
  explicit Line(Transmitter& transmitter)
      : transmitter(transmitter), framer(GapAt(transmitter.ActiveComm())) {}

  void Receive(const Bytes& bytes, int64_t nowMs) {
    framer.Receive(bytes.data(), bytes.size(), nowMs * kUsPerMs);
    received += bytes.size();
    Deliver(nowMs);
  }
  // The line falls silent for good.
  void End(int64_t nowMs) {
    framer.Idle(framer.DeadlineUs() == INT64_MAX ? nowMs * kUsPerMs : framer.DeadlineUs());
    Deliver(nowMs);
    FUZZ_CHECK(framer.DeadlineUs() == INT64_MAX);
  }

 private:
  void Deliver(int64_t nowMs) {
    for (sim::Frame frame; framer.Next(frame);) {
      FUZZ_CHECK(frame.size >= 1 && frame.size <= sim::kMaxFrameSize);
      framed += frame.size;
      FUZZ_CHECK(framed <= received);
      transmitter.Handle(Bytes(frame.bytes, frame.bytes + frame.size), nowMs);
      // A restart at another rate changes what counts as a pause.
      framer.SetGap(GapAt(transmitter.ActiveComm()));
    }
  }

  Transmitter& transmitter;
  sim::RequestFramer framer;
  size_t received = 0;
  size_t framed = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  sim_fuzz::InputReader reader(data, size);
  const sim_fuzz::Setup setup = reader.ReadSetup();
  Transmitter transmitter(setup.faults);
  Line line(transmitter);
  int64_t nowMs = kStartMs;
  for (sim_fuzz::Record record; reader.Next(record);) {
    nowMs += record.pauseMs;
    if (record.command) {
      transmitter.Command(record.bytes, nowMs);
    } else if (setup.viaFramer) {
      line.Receive(record.bytes, nowMs);
    } else {
      transmitter.Handle(record.bytes, nowMs);
    }
  }
  if (setup.viaFramer) line.End(nowMs);
  return 0;
}
