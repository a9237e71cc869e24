// TcpSocket: one TCP connection to a server, for a line behind the network.
//
// A thin layer over the platform's sockets (POSIX, or winsock on Win32),
// chosen at build time. Connect resolves the host and tries each of its
// addresses in the resolver's order, all within one connect time-out of
// its own, since the system's own connect time-out (a minute or two) is
// far too long for a tool that says a server cannot be reached. Small
// frames go out at once (no Nagle delay), and keep-alive probes find a
// peer that went away while the line was idle. Transfers never block
// past their deadline, on the monotonic clock the master measures by.
#pragma once

#include <cstdint>
#include <string>

#include "link/port_error.h"

class TcpSocket {
 public:
#ifdef _WIN32
  using Handle = uintptr_t;  // SOCKET
#else
  using Handle = int;
#endif
  // A wait that ends only when bytes come or the connection goes.
  static constexpr int64_t kNoDeadline = INT64_MAX;

  TcpSocket();
  ~TcpSocket();
  TcpSocket(const TcpSocket&) = delete;
  TcpSocket& operator=(const TcpSocket&) = delete;

  // `host` is a name, a dotted IPv4 address or an IPv6 address without
  // brackets (with its zone after "%"). Called only while closed. False
  // with LastError: kRefused, kUnreachable, kTimedOut, kNameNotFound, or
  // kOther with the system's code.
  bool Connect(const std::string& host, uint16_t port, uint32_t timeoutMs);
  void Close();
  bool IsOpen() const;

  // The bytes that went out by `deadlineUs`: all of them, unless the
  // system's buffer stayed full until then or the connection has gone.
  uint32_t Send(const uint8_t* bytes, uint32_t count, int64_t deadlineUs);
  // Up to `count` of the bytes that have come, waiting for the first until
  // `deadlineUs`; 0 when none came by then, or the connection has gone.
  uint32_t Receive(uint8_t* into, uint32_t count, int64_t deadlineUs);
  // Bytes received and not read yet.
  uint32_t Pending();

  // Why the last Connect failed; after a successful one, kGone once the
  // peer has closed or reset the connection, else kNone.
  const PortError& LastError() const { return error; }

 private:
  void MarkGone(int code) { error = {PortError::kGone, code}; }

  Handle handle;
  PortError error;
};

namespace tcp_socket {

// What a failed connect's system error code (errno, or WSAGetLastError on
// Win32) tells of the server.
PortError ConnectError(int code);
// What a failed name resolution's status (getaddrinfo's) tells; `systemCode`
// is the system's error code where the resolver defers to it.
PortError ResolveError(int status, int systemCode);

// The system's codes for a server that did not answer in time, and for
// one that did not take what was asked of it.
extern const int kNoAnswerCode;
extern const int kNotTakenCode;

}  // namespace tcp_socket
