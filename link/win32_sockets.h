// The winsock calls of the TCP socket's Win32 backend, one function each.
// Programs link win32_sockets.cpp, which passes them to the system; tests
// link a recording stand-in instead, which answers as winsock documents,
// with the failures of real networks that a loopback under Wine never
// shows.
#pragma once

// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
// clang-format on

namespace win32_sockets {

int Startup(WORD version, WSADATA* data);
int GetAddressInfo(const char* node, const char* service, const addrinfo* hints, addrinfo** found);
void FreeAddressInfo(addrinfo* found);
SOCKET Socket(int family, int type, int protocol);
int IoctlSocket(SOCKET socket, long command, u_long* argument);
int Connect(SOCKET socket, const sockaddr* address, int length);
int Select(fd_set* readable, fd_set* writable, fd_set* failed, timeval* limit);
int GetSockOpt(SOCKET socket, int level, int name, char* value, int* length);
int SetSockOpt(SOCKET socket, int level, int name, const char* value, int length);
int Send(SOCKET socket, const char* bytes, int count, int flags);
int Recv(SOCKET socket, char* into, int count, int flags);
int CloseSocket(SOCKET socket);
int LastError();

}  // namespace win32_sockets
