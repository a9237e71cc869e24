// The MQTT client on libmosquitto. One thread owns the library's client
// and runs its event loop (poll on the socket and on a pipe that wakes it
// for a new message), so that the library is never called from two
// threads and a message goes out the moment the log hands it over.
#include <fcntl.h>
#include <mosquitto.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "log/mqtt/mqtt_client.h"
#include "log/mqtt/mqtt_queue.h"
#include "log/mqtt/mqtt_tls.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kFirstRetryMs = 1000;
constexpr uint32_t kMaxRetryMs = 60000;
constexpr int kKeepAliveS = 30;
// QoS 1 messages on their way at once, unacknowledged.
constexpr size_t kWindow = 20;
// How long a broker that took the connection has to answer CONNECT.
constexpr std::chrono::seconds kConnAckWait(10);
// The loop wakes at least this often, for the keep-alive and the retries.
constexpr int kTurnMs = 500;
// How long an ending client waits for its thread to leave a connection
// attempt (to a host that does not answer) before leaving it behind.
constexpr std::chrono::seconds kJoinWait(2);

// What the log's thread and the client's thread share.
struct Shared {
  std::mutex mutex;
  std::condition_variable changed;
  MqttQueue queue;
  bool quit = false;  // end now
  bool done = false;  // the client's thread has ended
  std::optional<MqttStart> first;
  std::string firstReason;
  int wake[2] = {-1, -1};  // a pipe: a byte in it wakes the client's thread

  ~Shared() {
    for (int fd : wake)
      if (fd >= 0) close(fd);
  }
  void Wake() {
    const char byte = 1;
    if (write(wake[1], &byte, 1) < 0) {
      // Full: the thread has wake-ups enough waiting.
    }
  }
};

std::string SystemText(int error) { return std::strerror(error); }

// "sslv3 alert bad certificate", of "OpenSSL Error[0]: error:0A000412:SSL
// routines::sslv3 alert bad certificate": the broker's refusal at the
// handshake, of the gateway's certificate or of none.
std::string TlsReason(const std::string& logged) {
  const size_t colon = logged.find_last_of(':');
  return colon == std::string::npos ? logged : logged.substr(colon + 1);
}

class Connection {
 public:
  Connection(MqttSession session, Tell tell, std::shared_ptr<Shared> shared,
             std::shared_ptr<MqttTls> tls)
      : session(std::move(session)),
        tell(std::move(tell)),
        shared(std::move(shared)),
        tls(std::move(tls)),
        where(BrokerText(this->session.settings.url)) {}
  void Run();

 private:
  bool Quitting() {
    std::lock_guard<std::mutex> lock(shared->mutex);
    return shared->quit;
  }
  void Try();
  void Serve();
  void SendWaiting();
  // The connection's end by the library's `rc`: `early` while the broker
  // has not taken it, when a TLS failure is the broker's refusal.
  void Fail(int rc, bool early);
  // `kind`: kAway, kRefused or kDistrusted.
  void Drop(const std::string& reason, MqttStart kind);
  void Close();
  void Settle(MqttStart outcome, const std::string& reason);
  void Sleep(Clock::time_point until);

  static void OnConnect(struct mosquitto*, void* self, int rc) {
    static_cast<Connection*>(self)->Connected(rc);
  }
  static void OnPublish(struct mosquitto*, void* self, int mid) {
    Connection& connection = *static_cast<Connection*>(self);
    std::lock_guard<std::mutex> lock(connection.shared->mutex);
    if (connection.shared->queue.Acknowledged(mid)) connection.shared->changed.notify_all();
  }
  static void OnLog(struct mosquitto*, void* self, int level, const char* text) {
    if (level == MOSQ_LOG_ERR) static_cast<Connection*>(self)->lastError = text;
  }
  void Connected(int rc);

  const MqttSession session;
  const Tell tell;
  const std::shared_ptr<Shared> shared;
  const std::shared_ptr<MqttTls> tls;  // null without TLS
  const std::string where;
  struct mosquitto* mosq = nullptr;
  bool connected = false;  // the broker accepted the CONNECT
  int refusal = 0;         // the CONNACK code of a refused CONNECT
  Clock::time_point connAckBy;
  Clock::time_point nextTry;
  uint32_t retryMs = kFirstRetryMs;
  std::string lastError;  // the library's last error message
  bool away = false;      // a loss has been told (or the start's failure)
  std::string toldReason;
};

void Connection::Settle(MqttStart outcome, const std::string& reason) {
  std::lock_guard<std::mutex> lock(shared->mutex);
  if (shared->first) return;
  shared->first = outcome;
  shared->firstReason = reason;
  shared->changed.notify_all();
}

void Connection::Try() {
  const MqttSettings& settings = session.settings;
  mosq = mosquitto_new(settings.clientId.c_str(), true, this);
  if (mosq == nullptr) {
    Drop(SystemText(errno), MqttStart::kAway);
    return;
  }
  mosquitto_connect_callback_set(mosq, OnConnect);
  mosquitto_publish_callback_set(mosq, OnPublish);
  mosquitto_log_callback_set(mosq, OnLog);
  mosquitto_int_option(mosq, MOSQ_OPT_TCP_NODELAY, 1);
  mosquitto_max_inflight_messages_set(mosq, unsigned(kWindow));
  if (!settings.user.empty()) {
    mosquitto_username_pw_set(mosq, settings.user.c_str(),
                              settings.password ? settings.password->c_str() : nullptr);
  }
  const MqttMessage& will = session.will;
  mosquitto_will_set(mosq, will.topic.c_str(), int(will.payload.size()), will.payload.data(),
                     will.qos, will.retained);
  if (tls != nullptr) {
    // The gateway's own context, whose check tells what is wrong with the
    // broker's certificate; the library's would only fail.
    mosquitto_int_option(mosq, MOSQ_OPT_SSL_CTX_WITH_DEFAULTS, 0);
    mosquitto_void_option(mosq, MOSQ_OPT_SSL_CTX, tls->Context());
    tls->TakeDistrust();
  }
  lastError.clear();
  refusal = 0;
  connected = false;
  const int rc = mosquitto_connect(mosq, settings.url.host.c_str(), settings.url.port, kKeepAliveS);
  if (rc == MOSQ_ERR_SUCCESS) {
    connAckBy = Clock::now() + kConnAckWait;
    return;
  }
  Fail(rc, true);
}

void Connection::Fail(int rc, bool early) {
  const int error = errno;
  // A failed check of the broker's certificate ends the handshake with
  // whatever the library makes of it.
  const std::string distrust = tls != nullptr ? tls->TakeDistrust() : "";
  if (!distrust.empty()) {
    Drop(distrust, MqttStart::kDistrusted);
  } else if (rc == MOSQ_ERR_TLS) {
    Drop("TLS: " + (lastError.empty() ? std::string("the handshake failed") : TlsReason(lastError)),
         early ? MqttStart::kRefused : MqttStart::kAway);
  } else if (rc == MOSQ_ERR_ERRNO) {
    Drop(SystemText(error), MqttStart::kAway);
  } else {
    Drop(rc == MOSQ_ERR_CONN_LOST ? "the connection was lost" : mosquitto_strerror(rc),
         MqttStart::kAway);
  }
}

void Connection::Connected(int rc) {
  if (rc != 0) {
    refusal = rc;
    return;
  }
  connected = true;
  retryMs = kFirstRetryMs;
  const MqttMessage& birth = session.birth;
  mosquitto_publish(mosq, nullptr, birth.topic.c_str(), int(birth.payload.size()),
                    birth.payload.data(), birth.qos, birth.retained);
  size_t waiting = 0;
  {
    std::lock_guard<std::mutex> lock(shared->mutex);
    waiting = shared->queue.Pending();
  }
  if (away) {
    tell("the MQTT broker at " + where + " is back; " + std::to_string(waiting) +
         " messages waiting are sent");
  }
  away = false;
  toldReason.clear();
  Settle(MqttStart::kConnected, "");
}

void Connection::Close() {
  if (mosq == nullptr) return;
  mosquitto_destroy(mosq);
  mosq = nullptr;
  connected = false;
}

void Connection::Drop(const std::string& reason, MqttStart kind) {
  Close();
  bool first = false;
  {
    std::lock_guard<std::mutex> lock(shared->mutex);
    shared->queue.Unsend();
    first = !shared->first;
  }
  const std::string retry = "tried again in " + std::to_string(retryMs / 1000) + " s";
  if (first) {
    // The log tells the start's failure, and ends at a refusal.
    away = true;
    toldReason = reason;
  } else if (!away) {
    tell("lost the MQTT broker at " + where + ": " + reason +
         "; messages wait in memory until it is back (" + retry + ", doubling up to " +
         std::to_string(kMaxRetryMs / 1000) + " s)");
    away = true;
    toldReason = reason;
  } else if (kind != MqttStart::kAway && reason != toldReason) {
    tell("the MQTT broker at " + where + MqttRefusalText(kind) + reason + "; " + retry);
    toldReason = reason;
  }
  Settle(kind, reason);
  nextTry = Clock::now() + std::chrono::milliseconds(retryMs);
  retryMs = std::min(retryMs * 2, kMaxRetryMs);
}

void Connection::SendWaiting() {
  std::lock_guard<std::mutex> lock(shared->mutex);
  MqttQueue& queue = shared->queue;
  while (queue.Sendable(kWindow)) {
    const MqttMessage& message = queue.Next();
    int mid = 0;
    const int rc = mosquitto_publish(mosq, &mid, message.topic.c_str(), int(message.payload.size()),
                                     message.payload.data(), message.qos, message.retained);
    // A connection on its way out: the loop finds out why.
    if (rc != MOSQ_ERR_SUCCESS) return;
    queue.MarkSent(mid);
  }
}

void Connection::Sleep(Clock::time_point until) {
  const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
  pollfd wake = {shared->wake[0], POLLIN, 0};
  poll(&wake, 1, int(std::clamp<int64_t>(wait.count(), 0, kTurnMs)));
  char bytes[64];
  while (read(shared->wake[0], bytes, sizeof bytes) > 0) {
  }
}

void Connection::Serve() {
  if (connected) SendWaiting();
  pollfd fds[2] = {
      {mosquitto_socket(mosq), short(POLLIN | (mosquitto_want_write(mosq) ? POLLOUT : 0)), 0},
      {shared->wake[0], POLLIN, 0}};
  poll(fds, 2, kTurnMs);
  char bytes[64];
  while (read(shared->wake[0], bytes, sizeof bytes) > 0) {
  }
  int rc = MOSQ_ERR_SUCCESS;
  if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) rc = mosquitto_loop_read(mosq, 1);
  // The library's error for a refused CONNECT says less than the code.
  if (refusal != 0) {
    Drop(mosquitto_connack_string(refusal), MqttStart::kRefused);
    return;
  }
  if (rc == MOSQ_ERR_SUCCESS && mosquitto_want_write(mosq)) rc = mosquitto_loop_write(mosq, 1);
  if (rc == MOSQ_ERR_SUCCESS) rc = mosquitto_loop_misc(mosq);
  if (rc != MOSQ_ERR_SUCCESS) {
    Fail(rc, !connected);
  } else if (!connected && Clock::now() > connAckBy) {
    Drop("no answer to the connection", MqttStart::kAway);
  }
}

void Connection::Run() {
  nextTry = Clock::now();
  while (!Quitting()) {
    if (mosq == nullptr && Clock::now() >= nextTry) Try();
    if (mosq != nullptr) {
      Serve();
    } else {
      Sleep(nextTry);
    }
  }
  // A clean end: the broker drops the will.
  if (mosq != nullptr && connected) {
    mosquitto_disconnect(mosq);
    mosquitto_loop_write(mosq, 1);
  }
  Close();
  std::lock_guard<std::mutex> lock(shared->mutex);
  shared->done = true;
  shared->changed.notify_all();
}

class MosquittoClient : public MqttClient {
 public:
  MosquittoClient(std::shared_ptr<Shared> shared, std::thread thread, Tell tell)
      : shared(std::move(shared)), thread(std::move(thread)), tell(std::move(tell)) {}
  ~MosquittoClient() override { End(); }

  void Publish(MqttMessage message) override {
    bool dropped = false;
    {
      std::lock_guard<std::mutex> lock(shared->mutex);
      const uint64_t before = shared->queue.Dropped();
      shared->queue.Push(std::move(message));
      dropped = shared->queue.Dropped() > before;
    }
    shared->Wake();
    // Told once a run of drops: while the broker stays away, every reading
    // drops one.
    if (dropped && !dropping) {
      tell("the MQTT queue is full (" + std::to_string(kMqttQueueCapacity) +
           " messages): the oldest readings are dropped until the broker takes them");
    }
    dropping = dropped;
  }

  uint64_t Finish(uint32_t waitMs) override {
    std::unique_lock<std::mutex> lock(shared->mutex);
    shared->changed.wait_for(lock, std::chrono::milliseconds(waitMs),
                             [this] { return shared->queue.Pending() == 0; });
    const uint64_t left = shared->queue.Pending();
    lock.unlock();
    End();
    return left;
  }

  uint64_t Dropped() const override {
    std::lock_guard<std::mutex> lock(shared->mutex);
    return shared->queue.Dropped();
  }

 private:
  void End() {
    if (!thread.joinable()) return;
    std::unique_lock<std::mutex> lock(shared->mutex);
    shared->quit = true;
    lock.unlock();
    shared->Wake();
    lock.lock();
    // A thread still inside a connection attempt is left to the process's end.
    if (shared->changed.wait_for(lock, kJoinWait, [this] { return shared->done; })) {
      lock.unlock();
      thread.join();
    } else {
      lock.unlock();
      thread.detach();
    }
  }

  std::shared_ptr<Shared> shared;
  std::thread thread;
  Tell tell;
  bool dropping = false;  // the last message published dropped one
};

}  // namespace

bool MqttBuiltIn() { return true; }

MqttEnvironment MqttEnvironmentOfProcess() {
  MqttEnvironment environment;
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) == 0) environment.hostName = name;
  if (const char* password = std::getenv(kMqttPasswordVariable)) environment.password = password;
  return environment;
}

std::unique_ptr<MqttClient> StartMqttClient(const MqttSession& session, Tell tell, uint32_t waitMs,
                                            MqttStart& outcome, std::string& reason) {
  static const int library = mosquitto_lib_init();
  (void)library;
  // The gateway's own TLS files are its own fault, told before any
  // connection, however the broker fares.
  std::shared_ptr<MqttTls> tls;
  if (session.settings.url.tls) {
    tls = MqttTls::Make(session.settings, reason);
    if (tls == nullptr) {
      outcome = MqttStart::kOwnFiles;
      return nullptr;
    }
  }
  auto shared = std::make_shared<Shared>();
  if (pipe2(shared->wake, O_NONBLOCK | O_CLOEXEC) != 0) {
    outcome = MqttStart::kRefused;
    reason = SystemText(errno);
    return nullptr;
  }
  std::thread thread(
      [session, tell, shared, tls] { Connection(session, tell, shared, tls).Run(); });
  auto client = std::make_unique<MosquittoClient>(shared, std::move(thread), tell);
  std::unique_lock<std::mutex> lock(shared->mutex);
  shared->changed.wait_for(lock, std::chrono::milliseconds(waitMs),
                           [&] { return shared->first.has_value(); });
  outcome = shared->first.value_or(MqttStart::kAway);
  reason = shared->first ? shared->firstReason
                         : "no answer within " + std::to_string(waitMs / 1000) + " s";
  lock.unlock();
  if (outcome != MqttStart::kConnected && outcome != MqttStart::kAway) return nullptr;
  return client;
}
