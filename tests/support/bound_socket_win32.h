// A winsock socket of the loopback address, bound at a free port, for tests
// that need a port nobody listens at (a connection to it is refused, and no
// other program takes it) or one whose queue is full.
#pragma once

#include <winsock2.h>

#include <cstdint>

class BoundSocket {
 public:
  // Listening with `backlog`, or not at all.
  explicit BoundSocket(int backlog = -1) {
    WSADATA data;
    started = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    socket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    bound = socket != INVALID_SOCKET &&
            bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            (backlog < 0 || listen(socket, backlog) == 0) &&
            getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    port = bound ? ntohs(address.sin_port) : 0;
  }
  ~BoundSocket() {
    if (socket != INVALID_SOCKET) closesocket(socket);
    if (started) WSACleanup();
  }
  BoundSocket(const BoundSocket&) = delete;
  BoundSocket& operator=(const BoundSocket&) = delete;

  bool started;
  SOCKET socket;
  bool bound;
  uint16_t port;
};
