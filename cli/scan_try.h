// The tries of a scan: an identity request to one address at one rate and
// parity, with the scan's short time-out, and the confirmation at the
// master's own of each address an answer came from.
//
// A reply names its sender in its first byte. A USB adapter holds a short
// reply for its latency timer (16 ms by default on common chips) before it
// hands it over, so the answer of one address may come in the try for a
// later one: the master takes it for a stray, and it counts for the address
// it names, never for the try's. One that reaches the driver between two
// tries is read before the next request drops what is queued, and counts
// the same way.
// Each address is judged once at a rate and parity, however many of its
// answers come.
#pragma once

#include <bitset>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "cli/scan_plan.h"
#include "transmitter/transmitter.h"

// "19200 bit/s, Even parity".
std::string LineSettingText(const LineSetting& setting);

class ScanTry {
 public:
  // `beforeTelling` clears whatever the caller shows before a line is told.
  ScanTry(Transmitter& transmitter, uint32_t waitMs, std::function<void()> beforeTelling = {})
      : transmitter(transmitter), waitMs(waitMs), beforeTelling(std::move(beforeTelling)) {}

  // One try at `address`, after the tries at lower addresses at the same
  // `setting` (another setting, or a lower address, starts afresh). The
  // addresses confirmed as ZV3s after it, in the order their answers came:
  // mostly none, or the try's own address. Leaves the transmitter at
  // `setting`.
  std::vector<uint8_t> Try(const LineSetting& setting, uint8_t address);

 private:
  enum class Judgement { kSilent, kZv3, kOther };

  // A reply that names `sender` came: its address is asked again, unless
  // it has been judged, or has not been tried at this setting yet.
  void Heard(uint8_t sender);
  // After a failed identity request: whether it heard a stray, whose
  // sender is then heard.
  bool HeardStray();
  // After any request: a late reply that came between the tries, and that
  // the request dropped before it went out, is heard for its sender.
  void HeardLate();
  // Asks `address` again at the master's own time-outs.
  Judgement Confirm(uint8_t address);
  void TellLate();

  Transmitter& transmitter;
  const uint32_t waitMs;
  const std::function<void()> beforeTelling;
  LineSetting setting = {};
  uint8_t lastTried = 0;  // at `setting`; 0 before its first try
  std::bitset<kMaxSlaveAddress + 1> judged;
  std::deque<uint8_t> heard;  // to be confirmed, in the order heard
  bool lateTold = false;
};
