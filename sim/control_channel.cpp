#include "sim/control_channel.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <utility>

#include "runtime/time_units.h"
#include "sim/free_place.h"
#include "sim/terminal_job.h"

namespace sim {

namespace {

constexpr size_t kChunk = 1024;
// The control socket with --control-group: its owner's and the group's.
constexpr mode_t kGroupMode = S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP;
// How long new connections wait after accept found no descriptor left.
constexpr int64_t kAcceptPauseUs = 500 * kUsPerMs;

}  // namespace

ControlChannel::ControlChannel(Notice notice) : notice(std::move(notice)) {}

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
  // getsockname overwrites `address` with what was bound. With port 0 the system chooses, and this
  // is how the number is learnt.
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

void ControlChannel::Tell(const std::string& text) const {
  if (notice) {
    notice(text);
  } else {
    std::fprintf(stderr, "zv3sim: %s\n", text.c_str());
  }
}

int64_t ControlChannel::DeadlineUs() const {
  return acceptAgainUs == INT64_MIN ? INT64_MAX : acceptAgainUs;
}

void ControlChannel::Accept(int from, int64_t nowUs) {
  const int client = accept4(from, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (client >= 0) {
    clients.emplace_back(client, client);
    toldNoDescriptors = false;  // a later lack is told again
    return;
  }
  if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
    acceptAgainUs = nowUs + kAcceptPauseUs;
    if (!toldNoDescriptors) {
      Tell(std::string("no descriptor left for a control connection (") + std::strerror(errno) +
           "): new connections wait");
      toldNoDescriptors = true;
    }
  }
}

void ControlChannel::AddPollFds(std::vector<pollfd>& fds, int64_t nowUs) {
  if (stdinOpen) {
    clients.emplace_back(STDIN_FILENO, STDOUT_FILENO);
    stdinOpen = false;
  }
  const bool accepting = nowUs >= acceptAgainUs;
  if (accepting) acceptAgainUs = INT64_MIN;
  listenerAt = tcpListenerAt = kNotPolled;
  for (auto [from, at] :
       {std::pair{listener, &listenerAt}, std::pair{tcpListener, &tcpListenerAt}}) {
    if (from < 0 || !accepting) continue;
    *at = fds.size();
    fds.push_back({from, POLLIN, 0});
  }
  stdinWaiting = false;
  for (Client& client : clients) {
    const short out = client.unsent.empty() ? 0 : POLLOUT;
    client.inAt = client.outAt = kNotPolled;
    // A job in the background leaves its terminal alone.
    const bool waiting = client.in == STDIN_FILENO && !MayReadNow(STDIN_FILENO);
    stdinWaiting = stdinWaiting || (waiting && !client.inputEnded);
    if (!client.inputEnded && !waiting) {
      client.inAt = fds.size();
      fds.push_back({client.in, short(POLLIN | (client.Socket() ? out : 0)), 0});
    }
    if (out != 0 && (!client.Socket() || client.inAt == kNotPolled)) {
      client.outAt = fds.size();
      fds.push_back({client.out, out, 0});
    } else if (out != 0) {
      client.outAt = client.inAt;
    }
  }
}

void ControlChannel::Service(const std::vector<pollfd>& fds, int64_t nowUs, const Runner& run) {
  for (auto [from, at] : {std::pair{listener, listenerAt}, std::pair{tcpListener, tcpListenerAt}}) {
    if (at != kNotPolled && (fds[at].revents & POLLIN)) Accept(from, nowUs);
  }
  std::vector<Client> kept;
  for (Client& client : clients) {
    bool keep = true;
    // Clients accepted just now have no entry yet.
    if (client.inAt != kNotPolled && fds[client.inAt].revents != 0) keep = Receive(client, run);
    // Whatever the events: an answer just queued goes out at once if it can.
    if (keep && !client.unsent.empty()) keep = Flush(client);
    // Once its input has ended, a client stays until it has its answers.
    if (keep && client.inputEnded && client.unsent.empty()) keep = false;
    if (!keep) {
      // What was answered before a line too long is the client's still.
      if (!client.cutOff && !client.unsent.empty()) Flush(client);
      if (client.Socket()) close(client.in);
      continue;
    }
    kept.push_back(std::move(client));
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
  if (got == 0) {
    client.inputEnded = true;
    return true;
  }
  const ControlLines::End end =
      client.lines.Take(buffer, size_t(got), [&](const std::string& line) {
        // Commands after the cut are not carried out: nobody would hear of them.
        if (!client.cutOff) Answer(client, run(line));
      });
  if (end == ControlLines::End::kHttp) {
    Tell("a control connection sent an HTTP request (a web page?): closed unanswered");
  }
  return end == ControlLines::End::kOpen && !client.cutOff;
}

void ControlChannel::Answer(Client& client, const std::string& answer) {
  if (client.unsent.size() + answer.size() + 1 > kMaxUnsentAnswers) {
    client.cutOff = true;
    Tell(std::string(client.Socket() ? "a control connection" : "the standard output") + " left " +
         std::to_string(client.unsent.size()) + " bytes of answers untaken: " +
         (client.Socket() ? "cut off" : "the standard input is read no more"));
    return;
  }
  client.unsent += answer;
  client.unsent += '\n';
}

bool ControlChannel::Flush(Client& client) {
  ssize_t put;
  if (client.Socket()) {
    put = send(client.out, client.unsent.data(), client.unsent.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
  } else {
    // The standard output is shared and stays blocking: written only when
    // poll finds room, and no more than a pipe takes whole.
    pollfd room = {client.out, POLLOUT, 0};
    if (poll(&room, 1, 0) != 1 || !(room.revents & POLLOUT))
      return !(room.revents & (POLLERR | POLLHUP | POLLNVAL));
    put = write(client.out, client.unsent.data(), std::min<size_t>(client.unsent.size(), PIPE_BUF));
  }
  if (put < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
  client.unsent.erase(0, size_t(put));
  return true;
}

}  // namespace sim
