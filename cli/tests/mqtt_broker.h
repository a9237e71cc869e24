// A real MQTT broker and subscriber for the tests: Mosquitto on 127.0.0.1,
// with a configuration, persistence and log of its own in a temporary
// folder (never the machine's service), and mosquitto_sub as the
// independent reader of what arrives. Natively only.
//
// Clients reach it through a relay at a port that the test holds for its
// whole life: the broker binds a port of its own at each start (another,
// when another program took the one it was given), and a restarted broker
// is found where it was.
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cli/tests/tcp_relay.h"

// A program run by a test, its output going to a file.
class ChildProgram {
 public:
  ChildProgram(const std::vector<std::string>& args, const std::string& outPath);
  ~ChildProgram();
  ChildProgram(const ChildProgram&) = delete;
  ChildProgram& operator=(const ChildProgram&) = delete;
  // SIGTERM, then waits; the exit status, or -1 when it did not end.
  int Stop();
  // Whether it has not ended yet.
  bool Running();

 private:
  pid_t pid = -1;
};

// The certificate a TLS broker shows, signed by the test's CA.
enum class ServerCertificate {
  kValid,      // for 127.0.0.1, valid now
  kOtherHost,  // for zv3-other.example only
  kExpired,    // for 127.0.0.1, valid for a day of 2020
};

struct BrokerSetup {
  // With a password file: only `user` with `password` gets in.
  std::string user, password;
  // TLS only, with a CA and a server certificate made by openssl.
  bool tls = false;
  ServerCertificate certificate = ServerCertificate::kValid;
};

class MqttBroker {
 public:
  explicit MqttBroker(const BrokerSetup& setup = {});
  ~MqttBroker();
  MqttBroker(const MqttBroker&) = delete;
  MqttBroker& operator=(const MqttBroker&) = delete;

  // Whether it takes connections.
  bool Start();
  // SIGTERM: it saves its sessions and retained messages, as at a restart.
  // Connections are refused until the next Start.
  void Stop();
  // Where clients reach it, for the life of the test.
  int port() const { return relay_.port(); }
  // The line between the clients and the broker, to stall or cut.
  TcpRelay& relay() { return relay_; }
  const std::string& folder() const { return folder_; }
  std::string caFile() const { return folder_ + "/ca.crt"; }
  // A CA of its own that signed nothing of the broker's.
  std::string otherCaFile() const { return folder_ + "/other-ca.crt"; }
  // The server's certificate, and the CA's key, which is not its key.
  std::string serverCertFile() const { return folder_ + "/server.crt"; }
  std::string caKeyFile() const { return folder_ + "/ca.key"; }
  // mqtt://127.0.0.1:PORT/PREFIX (mqtts:// with TLS).
  std::string Url(const std::string& prefix) const;
  // The options with which mosquitto_sub reaches it.
  std::vector<std::string> ClientArgs() const;
  std::string Log() const;

 private:
  // The configuration of a start with the listener at `port`.
  void WriteConfig(int port) const;

  BrokerSetup setup;
  bool tls = false;  // its certificates are made
  std::string folder_;
  TcpRelay relay_;
  std::unique_ptr<ChildProgram> broker;
};

struct ArrivedMessage {
  double at = 0;  // Unix time, when mosquitto_sub printed it
  bool retained = false;
  std::string topic;
  std::string payload;
};

// mosquitto_sub on `topic` (a filter ending in '#'), QoS 1. With
// `sessionId`, a persistent session under that client id: what is
// published while it is away is kept for it.
class MqttSubscriber {
 public:
  MqttSubscriber(const MqttBroker& broker, const std::string& topic,
                 const std::string& sessionId = "");
  ~MqttSubscriber();
  // Whether it has subscribed: a probe published under its filter
  // reaches it.
  bool Ready();
  std::vector<ArrivedMessage> Messages() const;
  // The messages of topics that end in `leaf`, in the order they came.
  std::vector<ArrivedMessage> Messages(const std::string& leaf) const;
  // Waits up to `waitMs` until what has come satisfies `done`.
  bool WaitFor(const std::function<bool(const std::vector<ArrivedMessage>&)>& done,
               int waitMs) const;
  // Waits until the last message on `topic` is `payload`.
  bool WaitForLast(const std::string& topic, const std::string& payload, int waitMs) const;

 private:
  const MqttBroker& broker;
  std::string filter;
  std::string outPath;
  std::unique_ptr<ChildProgram> program;
};
