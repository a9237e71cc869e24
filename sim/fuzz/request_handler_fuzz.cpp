// Fuzz target: arbitrary frames to the simulated transmitters of a bus
// (one unit or more), straight or as bytes through the request framer,
// with faults switched on by the input and by control commands among the
// frames, aimed at one unit or not (request_fuzz_input.h). Checks what
// the transmitters promise whatever arrives: a reply only from the unit at
// the frame's address, intact and of the size its function gives; nothing
// carried out by a frame dropped or refused, nor by any other unit; a
// write stores exactly its values; the validated registers stay within
// their ranges unless a command forced them; only valid settings become
// active, and only at a restart; a command aimed at one unit leaves the
// others as they were. On the bus's line: a frame is merged exactly when
// it began within t3.5 of the line's last byte, and a merged frame reaches
// no unit.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "cmdline/number_value.h"
#include "runtime/time_units.h"
#include "sim/bus.h"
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

constexpr size_t kHoldingWords = [] {
  size_t words = 0;
  for (const zv3::RegisterBlock& block : zv3::kHoldingBlocks)
    words += block.count;
  return words;
}();
// The holding registers block by block, in a fixed array: taken before and
// after every frame of every unit, so nothing is allocated for them.
using Holdings = std::array<uint16_t, kHoldingWords>;
constexpr size_t kNotHolding = kHoldingWords;

// Where a holding register is kept in Holdings; kNotHolding for none.
size_t PlaceOf(uint32_t number) {
  size_t place = 0;
  for (const zv3::RegisterBlock& block : zv3::kHoldingBlocks) {
    if (block.Contains(number)) return place + (number - block.first);
    place += block.count;
  }
  return kNotHolding;
}

Holdings ReadAll(const sim::DeviceModel& model) {
  Holdings holdings;
  size_t place = 0;
  for (const zv3::RegisterBlock& block : zv3::kHoldingBlocks) {
    FUZZ_CHECK(model.ReadHoldings(block.first, block.count, holdings.data() + place) ==
               modbus::kNoException);
    place += block.count;
  }
  return holdings;
}

uint16_t ValueOf(const Holdings& holdings, uint16_t number) {
  const size_t place = PlaceOf(number);
  if (place == kNotHolding) FuzzCheckFailed("a holding register", __FILE__, __LINE__);
  return holdings[place];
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
    const size_t place = PlaceOf(number);
    if (place != kNotHolding)
      holdings[place] = zv3::InBlocks(zv3::kCommandBlocks, number) ? 0 : value;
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

// One unit as the checks see it, before or after a frame or a command.
struct UnitState {
  Holdings holdings;
  CommSettings active;
  sim::Faults faults;
  bool operator==(const UnitState& other) const {
    return holdings == other.holdings && active.address == other.active.address &&
           active.baudIndex == other.active.baudIndex &&
           active.parityIndex == other.active.parityIndex && faults == other.faults;
  }
};

class Units {
 public:
  explicit Units(const sim_fuzz::Setup& setup)
      : bus(sim::DeviceSettings(), setup.units, Catalogue()), forced(setup.units, false) {
    for (size_t i = 0; i < bus.Size(); ++i)
      bus[i].faults = setup.faults;
  }

  // One line of the control channel, which ends lines at a newline.
  void Command(const Bytes& bytes, int64_t nowMs) {
    const std::string text(bytes.begin(), bytes.end());
    const std::string line = text.substr(0, text.find('\n'));
    const std::vector<UnitState> before = States();
    const std::string answer = sim::RunControlCommand(line, bus, nowMs);
    FUZZ_CHECK(answer == "ok" || answer.rfind("error ", 0) == 0);
    FUZZ_CHECK(answer.find('\n') == std::string::npos);
    const std::vector<UnitState> after = States();
    for (size_t i = 0; i < bus.Size(); ++i)
      CheckActive(before[i].active, after[i].active, false, after[i].holdings);

    sim::AimedCommand aimed;
    std::string why;
    if (!sim::ParseAimedCommand(line, aimed, why)) {
      FUZZ_CHECK(answer == "error " + why);
      return;
    }
    const sim::Unit* target = aimed.aimed ? bus.At(aimed.address) : nullptr;
    if (aimed.aimed && target == nullptr) FUZZ_CHECK(answer.rfind("error ", 0) == 0);
    if (answer != "ok") return;
    for (size_t i = 0; i < bus.Size(); ++i) {
      const bool reached = !aimed.aimed || &bus[i] == target;
      if (!reached) FUZZ_CHECK(after[i] == before[i]);
      // Writes no request could make.
      if (reached && aimed.command.words[0] == "set") forced[i] = true;
      if (reached && aimed.command.words[0] == "serial") {
        uint64_t serial = 0;
        FUZZ_CHECK(ParseNumber(aimed.command.Argument(0), 0, UINT32_MAX, serial));
        FUZZ_CHECK(SerialNumber(bus[i]) == uint32_t(serial + (aimed.aimed ? 0 : i)));
      }
    }
  }

  sim::Outcome Handle(const Bytes& frame, int64_t nowMs, bool merged = false) {
    const std::vector<UnitState> before = States();
    // The unit the frame addresses, as the line stood when it came.
    sim::Unit* addressed = merged || frame.empty() ? nullptr : bus.At(frame[0]);
    const size_t index = IndexOf(addressed);
    const bool restarting = addressed != nullptr && addressed->Model().Restarting(nowMs);
    const uint8_t address = addressed != nullptr ? addressed->Address() : 0;

    const sim::Outcome out = bus.Handle(frame.data(), frame.size(), nowMs, merged);
    const Bytes reply(out.reply.bytes, out.reply.bytes + out.reply.size);
    CheckLogLines(frame, out, nowMs);
    const std::vector<UnitState> after = States();
    FUZZ_CHECK(out.unit == address);
    FUZZ_CHECK(reply.size() <= sim::kMaxFrameSize);
    if (merged) FUZZ_CHECK(out.drop == sim::DropReason::kMerged);
    for (size_t i = 0; i < bus.Size(); ++i) {
      if (i != index) FUZZ_CHECK(after[i] == before[i]);
    }
    if (addressed == nullptr) {
      FUZZ_CHECK(out.drop != sim::DropReason::kNone && reply.empty());
      return out;
    }
    const Holdings& held = before[index].holdings;
    const Holdings& holds = after[index].holdings;
    if (!forced[index]) CheckRanges(Catalogue(), holds);
    CheckActive(before[index].active, after[index].active, out.drop == sim::DropReason::kRestart,
                holds);

    if (out.drop != sim::DropReason::kNone) {
      FUZZ_CHECK(reply.empty());
      FUZZ_CHECK(holds == held);
      if (out.drop == sim::DropReason::kRestart) FUZZ_CHECK(addressed->Model().Restarting(nowMs));
      return out;
    }
    // Answered: it heard the frame, it was whole, and it was meant for it.
    const sim::Faults& faults = addressed->faults;
    FUZZ_CHECK(!restarting);
    FUZZ_CHECK(frame.size() >= sim::kMinFrameSize && frame.size() <= sim::kMaxFrameSize);
    FUZZ_CHECK(sim::CrcIntact(frame.data(), frame.size()));
    FUZZ_CHECK(addressed->AnswersAt(frame[0]));

    if (out.exception != modbus::kNoException) {
      FUZZ_CHECK(holds == held);
      FUZZ_CHECK(out.exception <= sim::kLockedException || out.exception == faults.exceptionCode);
    }
    if (ReplyCorrupted(faults)) return out;
    FUZZ_CHECK(sim::CrcIntact(reply.data(), reply.size()));
    FUZZ_CHECK(reply[0] == frame[0]);
    if (out.exception != modbus::kNoException) {
      FUZZ_CHECK(reply.size() == 3 + modbus::kCrcSize);
      FUZZ_CHECK(reply[1] == (frame[1] | modbus::kExceptionBit));
      FUZZ_CHECK(reply[2] == out.exception);
      return out;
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
        FUZZ_CHECK(holds == held);
        break;
      }
      case modbus::kWriteSingleRegister:
      case modbus::kWriteMultipleRegisters:
        FUZZ_CHECK(reply.size() == sim::kFixedRequestSize);
        FUZZ_CHECK(Bytes(reply.begin(), reply.begin() + 6) ==
                   Bytes(frame.begin(), frame.begin() + 6));
        FUZZ_CHECK(holds == AfterWrite(held, frame));
        break;
      default: FuzzCheckFailed("a known function answered normally", __FILE__, __LINE__);
    }
    return out;
  }

  // The line's: the first unit's.
  const CommSettings& ActiveComm() const { return bus[0].Model().ActiveComm(); }

 private:
  static const SensorCatalogue& Catalogue() {
    static const SensorCatalogue catalogue;
    return catalogue;
  }

  static uint32_t SerialNumber(sim::Unit& unit) {
    uint16_t words[2];
    FUZZ_CHECK(unit.Model().ReadInputs(zv3::kSerialNumberRegister, 2, words, kStartMs) ==
               modbus::kNoException);
    return uint32_t(words[1]) << 16 | words[0];
  }

  size_t IndexOf(const sim::Unit* unit) const {
    for (size_t i = 0; i < bus.Size(); ++i) {
      if (&bus[i] == unit) return i;
    }
    return bus.Size();
  }

  std::vector<UnitState> States() const {
    std::vector<UnitState> states(bus.Size());
    for (size_t i = 0; i < bus.Size(); ++i)
      states[i] = {ReadAll(bus[i].Model()), bus[i].Model().ActiveComm(), bus[i].faults};
    return states;
  }

  sim::Bus bus;
  std::vector<bool> forced;  // of each unit: a register set past its validation
};

uint32_t RateOf(const CommSettings& comm) { return BaudRateTable[comm.baudIndex]; }
int64_t GapAt(const CommSettings& comm) { return sim::ResyncGapUs(RateOf(comm)); }

// The bytes of each record arrive on the line after its pause: at once, or
// on the bus's line one a character time after the other, behind those
// still on the wire, each reply taking its wire time after t3.5.
class BusLine {
 public:
  BusLine(Units& units, bool bus) : units(units), bus(bus), framer(GapAt(units.ActiveComm())) {
    SetTiming();
  }

  void Receive(const Bytes& bytes, int64_t nowMs) {
    received += bytes.size();
    if (!bus) {
      framer.Receive(bytes.data(), bytes.size(), nowMs * kUsPerMs);
      Deliver(nowMs * kUsPerMs, 0);
      return;
    }
    int64_t atUs = std::max(nowMs * kUsPerMs, lineEndUs);
    for (uint8_t byte : bytes) {
      atUs += characterUs;
      // A silence before it ends what came before.
      framer.Idle(atUs);
      Deliver(atUs, sent.size());
      sent.push_back({atUs - characterUs, lineEndUs, silenceUs});
      lineEndUs = std::max(lineEndUs, atUs);
      framer.Receive(&byte, 1, atUs);
      Deliver(atUs, sent.size());
    }
  }
  // The line falls silent for good.
  void End() {
    const int64_t deadline = framer.DeadlineUs();
    if (deadline != INT64_MAX) {
      framer.Idle(deadline);
      Deliver(deadline, sent.size());
    }
    FUZZ_CHECK(framer.DeadlineUs() == INT64_MAX);
  }

 private:
  // A byte on the bus's line: when it began, and the end of the line's
  // last byte before it, with the t3.5 of the rate then.
  struct Sent {
    int64_t beginUs = 0;
    int64_t lineEndUs = 0;
    int64_t silenceUs = 0;
  };

  void SetTiming() {
    const uint32_t rate = RateOf(units.ActiveComm());
    framer.SetGap(GapAt(units.ActiveComm()));
    characterUs = sim::CharacterUs(rate);
    silenceUs = sim::SilentIntervalUs(rate);
    if (bus) framer.HearAsBus(characterUs, silenceUs);
  }

  // The frames out so far; on the bus's line the last one ends with byte
  // `end` - 1.
  void Deliver(int64_t nowUs, size_t end) {
    sim::Frame frame;
    for (bool merged = false; framer.Next(frame, &merged);) {
      FUZZ_CHECK(frame.size >= 1 && frame.size <= sim::kMaxFrameSize);
      framed += frame.size;
      FUZZ_CHECK(framed <= received);
      if (bus) {
        // A frame is the bytes up to the one just taken, or before the
        // silence that ended it.
        FUZZ_CHECK(frame.size <= end);
        const Sent& first = sent[end - frame.size];
        FUZZ_CHECK(merged == (first.beginUs - first.lineEndUs < first.silenceUs));
      } else {
        FUZZ_CHECK(!merged);
      }
      const sim::Outcome out =
          units.Handle(Bytes(frame.bytes, frame.bytes + frame.size), nowUs / kUsPerMs, merged);
      if (bus && out.drop == sim::DropReason::kNone) {
        const int64_t replyEndUs = nowUs + int64_t(out.delayMs) * kUsPerMs + silenceUs +
                                   int64_t(out.reply.size) * characterUs;
        framer.LineBusyUntil(replyEndUs);
        lineEndUs = std::max(lineEndUs, replyEndUs);
      }
      // A restart at another rate changes what counts as a pause.
      SetTiming();
    }
  }

  Units& units;
  const bool bus;
  sim::RequestFramer framer;
  int64_t characterUs = 0;
  int64_t silenceUs = 0;
  int64_t lineEndUs = 0;
  std::vector<Sent> sent;  // on the bus's line: every byte received, in order
  size_t received = 0;
  size_t framed = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  sim_fuzz::InputReader reader(data, size);
  const sim_fuzz::Setup setup = reader.ReadSetup();
  Units units(setup);
  BusLine line(units, setup.bus);
  int64_t nowMs = kStartMs;
  for (sim_fuzz::Record record; reader.Next(record);) {
    nowMs += record.pauseMs;
    if (record.command) {
      units.Command(record.bytes, nowMs);
    } else if (setup.viaFramer) {
      line.Receive(record.bytes, nowMs);
    } else {
      units.Handle(record.bytes, nowMs);
    }
  }
  if (setup.viaFramer) line.End();
  return 0;
}
