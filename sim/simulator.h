// Simulator: the transmitters on their line. One thread and one poll loop
// over the line, the control channel, the Modbus TCP gateway (with
// --modbus-tcp) and the stop signals. Frames are
// handled one at a time: while a reply is on its way (delayed, or paced at
// the active rate) further requests wait in the framer's queue. The line
// runs at the first unit's rate and parity.
//
// Paced, the line has its wire time both ways: a pseudo-terminal carries a
// request at once, but the transmitters take each byte only a character
// time after the one before, so a request is handled when its last byte
// would have arrived on a cable. They hear as a bus does: a request that
// begins within t3.5 of the line's last frame is merged with it.
//
// With a latency, replies reach the master that much after they have
// crossed the line, as through a USB adapter; the line's timing (the
// pacing, the bus rule, when the next request is heard) stays the wire's.
#pragma once

#include <signal.h>

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "runtime/time_units.h"
#include "sim/bus.h"
#include "sim/control_channel.h"
#include "sim/control_commands.h"
#include "sim/late_delivery.h"
#include "sim/options.h"
#include "sim/request_framer.h"
#include "sim/request_log.h"
#include "sim/serial_line.h"
#include "sim/tcp_gateway.h"
#include "transmitter/sensor_catalogue.h"

namespace sim {

class Simulator : private LineControl {
 public:
  Simulator(const Options& options, const SensorCatalogue& catalogue);

  // Opens the line, the control channel and the log, runs the start-up
  // commands and makes the link last. False with `error` when any fails.
  bool Start(std::string& error);
  // Whether Start failed at what the command line asked for (a start
  // command that cannot be, a link's path that is someone else's): then
  // nothing was made.
  bool Refused() const { return refused; }
  // Serves until one of `stopSignals` (blocked by the caller) arrives: 0;
  // or until the line goes away: 1.
  int Run(const sigset_t& stopSignals);
  // The terminal the transmitter is on.
  const std::string& DevicePath() const;

 private:
  struct Transmission {
    Outcome outcome;
    Unit* unit = nullptr;  // that answered
    size_t sent = 0;
    int64_t startUs = 0;  // when the first byte is due
    int64_t retryUs = 0;  // not before this, after the terminal was full
    bool logged = false;
  };

  int64_t NowUs() const;
  double Seconds(int64_t us) const { return double(us - startUs) / 1e6; }
  // The line's: the first unit's.
  const CommSettings& ActiveComm() const { return bus[0].Model().ActiveComm(); }
  uint32_t ActiveRate() const;
  // The framer's gaps at the active rate.
  void SetLineTiming();
  void HandleFrames(int64_t nowUs);
  void Transmit(int64_t nowUs);
  // When byte `index` of the reply in transmission goes to the user.
  int64_t ByteDueUs(size_t index) const;
  int64_t NextByteDueUs() const;
  // Between reply bytes: a character time when paced, the dribble fault's
  // time (of the unit that answers) when longer; 0 sends a reply at once.
  int64_t ByteSpacingUs() const;
  void ReadLine(int64_t nowUs);
  // Hands the framer the request bytes whose arrival time has come.
  void DeliverInbound(int64_t nowUs);
  // Request bytes as they arrive, back to the master, with the echo on.
  void EchoBytes(const uint8_t* bytes, size_t count);
  int64_t NextInboundUs() const;
  // Bytes sent at another rate or parity: garbled on a real line, unheard.
  void DropOtherLine(const uint8_t* bytes, size_t size, int64_t nowUs);
  std::string Command(const std::string& line);
  // The unplug and hangup commands: a pseudo-terminal of its own only.
  bool Unplug(uint32_t ms, bool keepLink) override;
  void Echo(bool on) override { echo = on; }
  void Latency(uint32_t ms) override { late.SetDelayUs(int64_t(ms) * kUsPerMs); }
  GatewayFaults* Gateway() override;
  // A request over Modbus TCP, passed on to the bus, and its reply as it goes back.
  Forwarded ForwardTcp(const Adu& request, int64_t nowUs);
  void SentTcp(const Forwarded& forwarded, const std::vector<uint8_t>& adu, int64_t nowUs);
  // After a frame the bus carried out: the line at the settings it took.
  void FollowLine(const CommSettings& before);
  // Reply bytes as they cross the line at `nowUs`: to the master, or held
  // for the latency; how many were taken.
  ssize_t PutReply(const uint8_t* bytes, size_t count, int64_t nowUs);
  void Replug(int64_t nowUs);

  struct InboundByte {
    uint8_t byte;
    int64_t atUs;  // when it would have arrived on a cable
  };
  std::deque<InboundByte> inbound;

  int64_t replugAtUs = -1;  // while unplugged: when the line comes back
  const Options& options;
  Bus bus;
  bool echo = false;
  LateDelivery late;
  RequestFramer framer;
  SerialLine line;
  bool refused = false;
  ControlChannel control;
  RequestLog log;
  TcpGateway gateway;
  std::optional<Transmission> transmission;
  int64_t startUs;
};

}  // namespace sim
