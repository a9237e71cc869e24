#include "sim/simulator.h"

#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <vector>

#include "runtime/time_units.h"
#include "sim/control_commands.h"
#include "sim/free_place.h"
#include "sim/line_timing.h"

namespace sim {

namespace {
// A full terminal buffer: try again this much later.
constexpr int64_t kWriteRetryUs = 1000;
constexpr size_t kReadChunk = 512;
// How often a job in the background looks whether it has the terminal.
constexpr int64_t kForegroundCheckUs = 500 * kUsPerMs;

// Takes the signals that came; true when one of them ends the run, that is
// any but SIGCONT.
bool StopSignalCame(int signals) {
  bool stop = false;
  signalfd_siginfo info;
  while (read(signals, &info, sizeof info) == ssize_t(sizeof info)) {
    if (info.ssi_signo != SIGCONT) stop = true;
  }
  return stop;
}

}  // namespace

Simulator::Simulator(const Options& options, const SensorCatalogue& catalogue)
    : options(options),
      bus(options.device, options.units, catalogue),
      framer(ResyncGapUs(BaudRateTable[options.device.comm.baudIndex])),
      gateway([this](const Adu& request, int64_t nowUs) { return ForwardTcp(request, nowUs); },
              [this](const Forwarded& forwarded, const std::vector<uint8_t>& adu, int64_t nowUs) {
                SentTcp(forwarded, adu, nowUs);
              }),
      startUs(0) {
  SetLineTiming();
  startUs = NowUs();
}

const std::string& Simulator::DevicePath() const { return line.DevicePath(); }

int64_t Simulator::NowUs() const {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec) * kUsPerSecond + now.tv_nsec / kNsPerUs;
}

uint32_t Simulator::ActiveRate() const { return BaudRateTable[ActiveComm().baudIndex]; }

void Simulator::SetLineTiming() {
  const uint32_t rate = ActiveRate();
  framer.SetGap(ResyncGapUs(rate));
  if (options.pace) framer.HearAsBus(CharacterUs(rate), SilentIntervalUs(rate));
}

std::string Simulator::Command(const std::string& text) {
  return RunControlCommand(text, bus, NowUs() / kUsPerMs, this);
}

bool Simulator::Unplug(uint32_t ms, bool keepLink) {
  if (!options.tty.empty() || line.Fd() < 0) return false;
  if (keepLink) {
    line.HangUp();
  } else {
    line.Close();
  }
  transmission.reset();
  inbound.clear();
  late.Clear();
  framer = RequestFramer(ResyncGapUs(ActiveRate()));  // what was half received is gone
  SetLineTiming();
  replugAtUs = NowUs() + int64_t(ms) * kUsPerMs;
  return true;
}

void Simulator::Replug(int64_t nowUs) {
  if (replugAtUs < 0 || nowUs < replugAtUs) return;
  replugAtUs = -1;
  std::string error;
  if (!line.OpenPty(error) || (!options.link.empty() && !line.Link(options.link, error))) {
    std::fprintf(stderr, "zv3sim: could not plug the line in again: %s\n", error.c_str());
  }
}

GatewayFaults* Simulator::Gateway() {
  return options.modbusTcp.empty() ? nullptr : &gateway.Faults();
}

void Simulator::FollowLine(const CommSettings& before) {
  const CommSettings& after = ActiveComm();
  if (after.baudIndex != before.baudIndex || after.parityIndex != before.parityIndex) {
    line.Configure(after);
    SetLineTiming();
  }
}

Forwarded Simulator::ForwardTcp(const Adu& request, int64_t nowUs) {
  GatewayTiming timing;
  timing.timeoutUs =
      int64_t(options.gatewayTimeoutMs.value_or(kDefaultGatewayTimeoutMs)) * kUsPerMs;
  timing.pacedRate = options.pace ? ActiveRate() : 0;
  const CommSettings before = ActiveComm();
  const Forwarded out = Forward(request, bus, gateway.Faults(), timing, nowUs);
  const std::vector<uint8_t> adu = EncodeAdu(request);
  log.Write(FormatTcpReceived(Seconds(nowUs), adu, out.outcome.request, request.transaction));
  if (out.forwarded && out.outcome.drop != DropReason::kNone)
    log.Write(FormatTcpDrop(Seconds(nowUs), adu, out.outcome, request.transaction));
  FollowLine(before);
  return out;
}

void Simulator::SentTcp(const Forwarded& forwarded, const std::vector<uint8_t>& adu,
                        int64_t nowUs) {
  Outcome shown = forwarded.outcome;
  if (forwarded.gatewayException != 0) {
    // The gateway's own answer: no unit gave it.
    shown = Outcome();
    shown.request = forwarded.outcome.request;
    shown.exception = forwarded.gatewayException;
  }
  log.Write(FormatTcpReply(Seconds(nowUs), shown, adu, forwarded.reply->transaction));
}

bool Simulator::Start(std::string& error) {
  // First: a path of anyone else's is refused before anything is made.
  if ((!options.link.empty() && !LinkPlaceFree(options.link, "", error)) ||
      (!options.control.empty() && !PlaceFree(options.control, SocketPlace(), error))) {
    refused = true;
    return false;
  }
  if (!options.log.empty() && !log.Open(options.log)) {
    error = options.log + ": cannot open the request log";
    return false;
  }
  for (const std::string& command : options.startCommands) {
    const std::string answer = Command(command);
    if (answer != "ok") {
      // A fault of the command line, told as the option's own error is.
      const std::string refusal = "error ";
      error = command + ": " +
              (answer.rfind(refusal, 0) == 0 ? answer.substr(refusal.size()) : answer) +
              " (see --help)";
      refused = true;
      return false;
    }
  }
  const bool opened =
      options.tty.empty() ? line.OpenPty(error) : line.OpenTty(options.tty, ActiveComm(), error);
  if (!opened) return false;
  if (!options.control.empty() && !control.Listen(options.control, options.controlGroup, error))
    return false;
  if (options.controlTcpPort >= 0 &&
      !control.ListenTcp(uint16_t(options.controlTcpPort), options.controlPortFile, error)) {
    return false;
  }
  if (!options.modbusTcp.empty() &&
      !gateway.Listen(options.modbusTcp, options.modbusTcpPortFile, error)) {
    return false;
  }
  const bool stdinIsTerminal = isatty(STDIN_FILENO);
  if (options.stdinControl || (options.stdinAuto && stdinIsTerminal)) control.ReadStdin();
  // Last: whoever waits for the link finds everything serving.
  return options.link.empty() || line.Link(options.link, error);
}

void Simulator::HandleFrames(int64_t nowUs) {
  Frame frame;
  bool merged = false;
  while (!transmission && framer.Next(frame, &merged)) {
    const CommSettings before = ActiveComm();
    const Outcome outcome = bus.Handle(frame.bytes, frame.size, nowUs / kUsPerMs, merged);
    log.Write(FormatReceived(Seconds(nowUs), frame.bytes, frame.size, outcome.request));
    if (outcome.drop != DropReason::kNone) {
      log.Write(FormatDrop(Seconds(nowUs), frame.bytes, frame.size, outcome));
    } else {
      Transmission next;
      next.startUs =
          nowUs + outcome.delayMs * kUsPerMs + (options.pace ? SilentIntervalUs(ActiveRate()) : 0);
      next.outcome = outcome;
      next.unit = bus.At(outcome.unit);
      transmission = next;
    }
    FollowLine(before);
  }
}

int64_t Simulator::ByteSpacingUs() const {
  const int64_t paced = options.pace ? CharacterUs(ActiveRate()) : 0;
  return std::max(paced, int64_t(transmission->unit->faults.dribbleMs) * kUsPerMs);
}

int64_t Simulator::ByteDueUs(size_t index) const {
  // Paced, a byte is on the user's side once its last bit has crossed.
  const int64_t characters = int64_t(index) + (options.pace ? 1 : 0);
  return transmission->startUs + characters * ByteSpacingUs();
}

int64_t Simulator::NextByteDueUs() const {
  if (!transmission) return INT64_MAX;
  return std::max(ByteDueUs(transmission->sent), transmission->retryUs);
}

void Simulator::Transmit(int64_t nowUs) {
  if (!transmission || nowUs < NextByteDueUs()) return;
  Transmission& t = *transmission;
  if (!t.logged) {
    log.Write(FormatReply(Seconds(nowUs), t.outcome));
    t.logged = true;
  }
  const Frame& reply = t.outcome.reply;
  // Paced or dribbling: every byte whose time has come; otherwise all at once.
  size_t due = t.sent;
  while (due < reply.size && ByteDueUs(due) <= nowUs)
    ++due;
  if (due > t.sent) {
    const ssize_t put = PutReply(reply.bytes + t.sent, due - t.sent, nowUs);
    if (put > 0) {
      t.sent += size_t(put);
      // Its last bit is on the wire now: the line is busy until then.
      framer.LineBusyUntil(nowUs);
    } else {
      t.retryUs = nowUs + kWriteRetryUs;
    }
  }
  if (t.sent >= reply.size) transmission.reset();
}

ssize_t Simulator::PutReply(const uint8_t* bytes, size_t count, int64_t nowUs) {
  // Behind bytes still held, so that the master gets them in the wire's order.
  if (late.DelayUs() == 0 && late.Empty()) return line.Write(bytes, count);
  late.Hold(bytes, count, nowUs);
  return ssize_t(count);
}

void Simulator::ReadLine(int64_t nowUs) {
  uint8_t bytes[kReadChunk];
  for (;;) {
    const ssize_t got = line.Read(bytes, sizeof bytes);
    if (got <= 0) return;
    // Told when the bytes come, since the user may set the line otherwise
    // before they are framed.
    if (options.lineCheck && !line.UserEndAt(ActiveComm())) {
      EchoBytes(bytes, size_t(got));
      DropOtherLine(bytes, size_t(got), nowUs);
    } else if (options.pace) {
      const int64_t characterUs = CharacterUs(ActiveRate());
      int64_t atUs = inbound.empty() ? nowUs : std::max(nowUs, inbound.back().atUs);
      for (ssize_t i = 0; i < got; ++i) {
        atUs += characterUs;
        inbound.push_back({bytes[i], atUs});
      }
    } else {
      EchoBytes(bytes, size_t(got));
      framer.Receive(bytes, size_t(got), nowUs);
    }
  }
}

void Simulator::EchoBytes(const uint8_t* bytes, size_t count) {
  // On a real adapter the echo is the line itself: what does not fit the
  // terminal now is lost, as noise would garble it.
  if (echo) line.Write(bytes, count);
}

void Simulator::DeliverInbound(int64_t nowUs) {
  // A byte at a time, at its own time: the bus rule looks at when each
  // frame began.
  while (!inbound.empty() && inbound.front().atUs <= nowUs) {
    const InboundByte next = inbound.front();
    inbound.pop_front();
    EchoBytes(&next.byte, 1);
    framer.Receive(&next.byte, 1, next.atUs);
  }
}

int64_t Simulator::NextInboundUs() const {
  return inbound.empty() ? INT64_MAX : inbound.front().atUs;
}

void Simulator::DropOtherLine(const uint8_t* bytes, size_t size, int64_t nowUs) {
  // A slow read may find several requests waiting: each is told apart.
  while (size > 0) {
    size_t part = RequestSize(bytes, size);
    if (part == 0 || part > size) part = size;
    Outcome outcome;
    outcome.request = ParseRequest(bytes, part);
    outcome.drop = DropReason::kOtherLine;
    log.Write(FormatReceived(Seconds(nowUs), bytes, part, outcome.request));
    log.Write(FormatDrop(Seconds(nowUs), bytes, part, outcome));
    bytes += part;
    size -= part;
  }
}

int Simulator::Run(const sigset_t& stopSignals) {
  // The shell's fg and bg: a job may have been given the terminal, or have
  // lost it. Blocked, SIGCONT still continues the process.
  sigset_t continued;
  sigemptyset(&continued);
  sigaddset(&continued, SIGCONT);
  sigprocmask(SIG_BLOCK, &continued, nullptr);
  sigset_t watched = stopSignals;
  sigaddset(&watched, SIGCONT);
  const int signals = signalfd(-1, &watched, SFD_CLOEXEC | SFD_NONBLOCK);
  if (signals < 0) return 1;
  for (;;) {
    int64_t now = NowUs();
    Replug(now);
    DeliverInbound(now);
    // Not while request bytes are still on their way.
    if (inbound.empty()) framer.Idle(now);
    HandleFrames(now);
    Transmit(now);
    HandleFrames(now);
    gateway.Progress(now);
    late.HandOver(
        now, [this](const uint8_t* bytes, size_t count) { return long(line.Write(bytes, count)); });

    std::vector<pollfd> fds = {{signals, POLLIN, 0}, {line.Fd(), POLLIN, 0}};
    gateway.AddPollFds(fds, now);
    control.AddPollFds(fds, now);  // last
    int64_t wake = std::min({framer.DeadlineUs(), NextByteDueUs(), NextInboundUs(),
                             late.NextDueUs(), control.DeadlineUs(), gateway.DeadlineUs()});
    if (replugAtUs >= 0) wake = std::min(wake, replugAtUs);
    // A shell that gives a job the terminal without continuing it is seen too.
    if (control.StdinWaiting()) wake = std::min(wake, now + kForegroundCheckUs);
    timespec timeout = {};
    timespec* limit = nullptr;
    if (wake != INT64_MAX) {
      const int64_t waitUs = std::max<int64_t>(0, wake - now);
      timeout.tv_sec = waitUs / kUsPerSecond;
      timeout.tv_nsec = long(waitUs % kUsPerSecond * kNsPerUs);
      limit = &timeout;
    }
    if (ppoll(fds.data(), fds.size(), limit, nullptr) < 0 && errno != EINTR) break;
    now = NowUs();
    if ((fds[0].revents & POLLIN) && StopSignalCame(signals)) break;
    if (fds[1].revents & POLLIN) ReadLine(now);
    if (fds[1].revents & (POLLERR | POLLHUP | POLLNVAL) && !(fds[1].revents & POLLIN)) {
      // A serial adapter pulled out: nothing more will come.
      std::fprintf(stderr, "zv3sim: %s has gone\n", line.DevicePath().c_str());
      close(signals);
      return 1;
    }
    gateway.Service(fds, now);
    control.Service(fds, now, [this](const std::string& text) { return Command(text); });
  }
  close(signals);
  return 0;
}

}  // namespace sim
