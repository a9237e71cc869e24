#include "sim/control_channel.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "sim/free_place.h"
#include "sim/terminal_job.h"

namespace sim {

namespace {

constexpr size_t kChunk = 1024;
// A line longer than this is no command: the client is cut off.
constexpr size_t kMaxLineLength = 4096;
// The control socket with --control-group: its owner's and the group's.
constexpr mode_t kGroupMode = S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP;

void WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t put = write(fd, text.data() + done, text.size() - done);
    if (put > 0) {
      done += size_t(put);
    } else if (put < 0 && (errno == EINTR || errno == EAGAIN)) {
      pollfd entry = {fd, POLLOUT, 0};
      poll(&entry, 1, 100);
    } else {
      return;
    }
  }
}

}  // namespace

ControlChannel::~ControlChannel() {
  for (const Client& client : clients) {
    if (client.in != STDIN_FILENO) close(client.in);
  }
  if (listener >= 0) close(listener);
  // Only while it is still ours: someone may have put another there.
  struct stat info;
  if (!socketPath.empty() && lstat(socketPath.c_str(), &info) == 0 &&
      FileId{info.st_dev, info.st_ino} == socketFile) {
    unlink(socketPath.c_str());
  }
  if (tcpListener >= 0) close(tcpListener);
}

bool ControlChannel::Listen(const std::string& path, std::optional<gid_t> group,
                            std::string& error) {
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) {
    error = path + ": path too long for a socket";
    return false;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  // Only a socket left by a simulator that has ended gives way; bind
  // replaces nothing, so whatever is put there meanwhile stays.
  if (!PlaceFree(path, SocketPlace(), error)) return false;
  unlink(path.c_str());
  listener = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (listener < 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  // Whoever may connect drives the transmitters. bind makes the socket's
  // file with the umask taken off: with one that leaves only the owner's
  // read and write, it is never open wider, not even for the moment
  // before a chmod. The group gets it after the chown, so no moment has it
  // open to the default group either; the simulator has one thread, so
  // nothing else is made under this umask.
  const mode_t umaskBefore = umask(S_IXUSR | S_IRWXG | S_IRWXO);
  const bool bound = bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  umask(umaskBefore);
  if (!bound) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  socketPath = path;
  struct stat made;
  if (lstat(path.c_str(), &made) == 0) socketFile = {made.st_dev, made.st_ino};
  if (group &&
      (chown(path.c_str(), uid_t(-1), *group) != 0 || chmod(path.c_str(), kGroupMode) != 0)) {
    error = path + ": cannot give the socket to group " + std::to_string(*group) + ": " +
            std::strerror(errno);
    return false;
  }
  if (listen(listener, SOMAXCONN) != 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool ControlChannel::ListenTcp(uint16_t port, const std::string& portFile, std::string& error) {
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  tcpListener = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  const int reuse = 1;
  if (tcpListener >= 0) setsockopt(tcpListener, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
  socklen_t length = sizeof address;
  if (tcpListener < 0 ||
      bind(tcpListener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(tcpListener, SOMAXCONN) != 0 ||
      getsockname(tcpListener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    error = "control port " + std::to_string(port) + ": " + std::strerror(errno);
    return false;
  }
  if (!portFile.empty()) {
    std::FILE* file = std::fopen(portFile.c_str(), "w");
    if (file == nullptr) {
      error = portFile + ": " + std::strerror(errno);
      return false;
    }
    std::fprintf(file, "%u\n", unsigned(ntohs(address.sin_port)));
    std::fclose(file);
  }
  return true;
}

void ControlChannel::Accept(int from) {
  const int client = accept4(from, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (client >= 0) clients.push_back({client, client, ""});
}

void ControlChannel::AddPollFds(std::vector<pollfd>& fds) {
  if (stdinOpen) {
    clients.push_back({STDIN_FILENO, STDOUT_FILENO, ""});
    stdinOpen = false;
  }
  firstFd = fds.size();
  if (listener >= 0) fds.push_back({listener, POLLIN, 0});
  if (tcpListener >= 0) fds.push_back({tcpListener, POLLIN, 0});
  stdinWaiting = false;
  for (const Client& client : clients) {
    // poll passes over a negative descriptor: its place stays, unready.
    const bool waiting = client.in == STDIN_FILENO && !MayReadNow(STDIN_FILENO);
    stdinWaiting = stdinWaiting || waiting;
    fds.push_back({waiting ? -1 : client.in, POLLIN, 0});
  }
}

void ControlChannel::Service(const std::vector<pollfd>& fds, const Runner& run) {
  size_t at = firstFd;
  for (int from : {listener, tcpListener}) {
    if (from < 0) continue;
    if (fds[at].revents & POLLIN) Accept(from);
    ++at;
  }
  // Clients accepted just now have no entry yet.
  const size_t polled = fds.size() - at;
  std::vector<Client> kept;
  for (size_t i = 0; i < clients.size(); ++i) {
    const bool ready = i < polled && fds[at + i].revents != 0;
    if (ready && !Receive(clients[i], run)) {
      if (clients[i].in != STDIN_FILENO) close(clients[i].in);
      continue;
    }
    kept.push_back(std::move(clients[i]));
  }
  clients = std::move(kept);
}

bool ControlChannel::Receive(Client& client, const Runner& run) {
  char buffer[kChunk];
  const ssize_t got = read(client.in, buffer, sizeof buffer);
  if (got < 0) {
    // Sent to the background since the poll: not now, rather than gone.
    if (errno == EIO && client.in == STDIN_FILENO && !MayReadNow(STDIN_FILENO)) return true;
    return errno == EAGAIN || errno == EINTR;
  }
  if (got == 0) return false;
  client.pending.append(buffer, size_t(got));
  size_t end;
  while ((end = client.pending.find('\n')) != std::string::npos) {
    std::string line = client.pending.substr(0, end);
    client.pending.erase(0, end + 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    WriteAll(client.out, run(line) + "\n");
  }
  return client.pending.size() <= kMaxLineLength;
}

}  // namespace sim
