// NetworkLine: a Line over one TCP connection to a server, for the lines
// behind the network (tcp://, rfc2217://, modbus-tcp://). Each carries the
// master's RTU frames in its protocol's wrapping; the kinds differ only in
// that wrapping (Wrap on the way out, Unwrap on the way in), in what they
// say once connected (Greet) and in how they take line settings (Apply).
//
// Receive assembles what it asks for across segments, until the deadline:
// a server may pass a reply on in pieces down to single bytes. Drain reads
// and drops whatever has arrived, without waiting, so that a late reply is
// never taken for the next request's.
//
// A connection dropped (the peer closed or reset it) while a request is
// out makes LastError kGone and ends that request at once. The next
// request (Send) connects again, once, and sends on the new connection: a
// gateway or a device server that dropped us (a restart, a fault, an idle
// time-out of its own) is mostly back by the next request, and a tool that
// sends one request a second should not need to be started again for it.
// A connection dropped between requests is made again the same way, and
// no request fails for it. A reconnect that fails leaves kGone; longer
// outages are for the caller's own retries (the log opens its line again
// once a second).
#pragma once

#include <cstdint>
#include <vector>

#include "link/line.h"
#include "link/network_options.h"
#include "link/tcp_socket.h"

class NetworkLine : public Line {
 public:
  explicit NetworkLine(const NetworkOptions& options);
  ~NetworkLine() override;
  NetworkLine(const NetworkLine&) = delete;
  NetworkLine& operator=(const NetworkLine&) = delete;

  bool Open(const LineAddress& address) override;
  void Close() override;
  bool IsOpen() const override { return open; }
  // Kept for each connection; false when the open line's server refuses
  // them (LastError kSettingsRefused). On a connection that has gone they
  // are kept for the next.
  bool Configure(const LineSettings& settings) override;
  uint32_t Send(const uint8_t* frame, uint16_t size, int64_t wireEndUs) override;
  uint32_t Receive(uint8_t* into, uint32_t count, int64_t deadlineUs) override;
  uint32_t ReceiveArrived(uint8_t* into, uint32_t count) override;
  void Drain(Drop what) override;
  uint32_t Pending() override;

  const PortError& LastError() const override { return error; }
  uint32_t LineErrors() const override { return 0; }
  int64_t NowUs() const override;
  void SleepUntilUs(int64_t untilUs) override;
  int64_t ReplyAllowanceUs() const override;

 protected:
  // The bytes that carry `frame` to the server, after `out`'s; false when
  // the frame cannot go (nothing is sent then).
  virtual bool Wrap(const uint8_t* frame, uint16_t size, std::vector<uint8_t>& out) = 0;
  // Bytes as they came off the connection: the RTU bytes among them go to
  // Received().
  virtual void Unwrap(const uint8_t* bytes, uint32_t count) = 0;
  // A new connection, before anything else goes over it: what the protocol
  // says first. False when it cannot be said.
  virtual bool Greet() { return true; }
  // The line settings on the connection: false, with `code` (the system's
  // error code to show), when the server refuses them.
  virtual bool Apply(const LineSettings& settings, int& code);
  // Forgets what belonged to the connection before.
  virtual void Restart() {}

  // What has come and is not taken yet, as the master reads it.
  std::vector<uint8_t>& Received() { return received; }
  // Bytes to the server as they are, by `deadlineUs`; false when not all
  // went out.
  bool SendRaw(const uint8_t* bytes, uint32_t count, int64_t deadlineUs);
  // Waits until `deadlineUs` for bytes off the connection and unwraps
  // them; false when none came by then, or the connection has gone.
  bool ReceiveSome(int64_t deadlineUs);
  bool Connected() const { return socket.IsOpen() && socket.LastError().kind != PortError::kGone; }

 private:
  bool Connect();
  // After kGone: a new connection, set up as the last one was.
  bool Reconnect();
  void NoteGone();
  // The read budget of `count` bytes from now, with the network's
  // allowance; kNoDeadline while there is none.
  int64_t BudgetDeadlineUs(uint32_t count) const;
  int64_t WriteDeadlineUs(uint16_t size) const;

  static constexpr uint32_t kChunkSize = 512;
  // How long the connection must stay quiet for a line out of step to be
  // in step again: t3.5 at 19200 bit/s, far longer than a server takes
  // between what it writes and its close.
  static constexpr int64_t kOutOfStepQuietUs = 2000;
  static constexpr int64_t kOutOfStepBoundUs = 100000;

  NetworkOptions options;
  LineAddress address;
  TcpSocket socket;
  PortError error;
  bool open = false;
  bool configured = false;  // settings to take to each new connection
  bool requestOut = false;  // sent, and the next request not begun
  LineSettings settings;
  std::vector<uint8_t> received;
  std::vector<uint8_t> outgoing;
  uint8_t chunk[kChunkSize];
};
