/*
 * Forwards the TCP socket's calls to winsock with arguments and results unchanged. Startup has to
 * succeed before the others can work, and most failures are told only as an error result whose
 * reason LastError gives, if asked before the next call.
 */
#include "link/win32_sockets.h"

namespace win32_sockets {

int Startup(WORD version, WSADATA* data) { return WSAStartup(version, data); }
// The returned value is itself the error code, 0 for success. Only then is `found` a list, which
// the caller must give back through FreeAddressInfo.
int GetAddressInfo(const char* node, const char* service, const addrinfo* hints, addrinfo** found) {
  return getaddrinfo(node, service, hints, found);
}
void FreeAddressInfo(addrinfo* found) { freeaddrinfo(found); }
SOCKET Socket(int family, int type, int protocol) { return socket(family, type, protocol); }
int IoctlSocket(SOCKET socket, long command, u_long* argument) {
  return ioctlsocket(socket, command, argument);
}
int Connect(SOCKET socket, const sockaddr* address, int length) {
  return connect(socket, address, length);
}
// Winsock ignores select's first argument.
int Select(fd_set* readable, fd_set* writable, fd_set* failed, timeval* limit) {
  // Select overwrites the sets with the sockets that are ready, so they must be filled again
  // before each call.
  return select(0, readable, writable, failed, limit);
}
int GetSockOpt(SOCKET socket, int level, int name, char* value, int* length) {
  return getsockopt(socket, level, name, value, length);
}
int SetSockOpt(SOCKET socket, int level, int name, const char* value, int length) {
  return setsockopt(socket, level, name, value, length);
}
int Send(SOCKET socket, const char* bytes, int count, int flags) {
  return send(socket, bytes, count, flags);
}
int Recv(SOCKET socket, char* into, int count, int flags) {
  return recv(socket, into, count, flags);
}
int CloseSocket(SOCKET socket) { return closesocket(socket); }
int LastError() { return WSAGetLastError(); }

}  // namespace win32_sockets
