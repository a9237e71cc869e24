// --mqtt URL and its companions of `zv3 log`: where the readings go, how
// the gateway proves who it is, and how it checks the broker. Pure, but
// for the files it reads (a password, a CA's certificate).
//
// The password never comes from the command line, where other users of
// the machine can see it: it comes from ZV3_MQTT_PASSWORD or from a file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "cmdline/option_rules.h"
#include "platform/program_file.h"

// The most a TLS file of the gateway (its CA, certificate or key) may hold:
// a CA file may be the system's whole store in one file, some hundred kB.
constexpr size_t kMqttTlsFileLimit = 4 * kMiB;

constexpr char kMqttPasswordVariable[] = "ZV3_MQTT_PASSWORD";
constexpr uint16_t kMqttPort = 1883;
constexpr uint16_t kMqttTlsPort = 8883;

// As given on the command line.
struct MqttOptions {
  std::string url;  // empty: no MQTT
  std::string ca, cert, key;
  std::string user;
  std::string passwordFile;
  std::string clientId;  // empty: zv3-HOSTNAME-PORTNAME
  bool discovery = false;
};

// mqtt://HOST[:PORT]/PREFIX or mqtts://HOST[:PORT]/PREFIX; HOST may be an
// IPv6 address in brackets. A user or password before the host is refused,
// and `why` then quotes nothing of the URL.
struct MqttUrl {
  bool tls = false;
  std::string host;
  uint16_t port = kMqttPort;
  std::string prefix;  // topic levels, without a slash at either end
};
bool MqttUrlValue(const std::string& text, MqttUrl& url, std::string& why);
// "broker.plant:1883", "[fd00::1]:8883".
std::string BrokerText(const MqttUrl& url);

// What the client needs, with the password read and the client id made.
struct MqttSettings {
  MqttUrl url;
  std::string ca, cert, key;  // empty: the system's CA store; no certificate of its own
  std::string user;
  std::optional<std::string> password;
  std::string clientId;
  bool discovery = false;
};

// The machine's part of the default client id, and the password's variable.
struct MqttEnvironment {
  std::string hostName;
  std::optional<std::string> password;
};
MqttEnvironment MqttEnvironmentOfProcess();

// The settings for a log of `port`; false with `error`, one sentence,
// when an option is refused or a file cannot be read.
bool ResolveMqtt(const MqttOptions& options, const std::string& port,
                 const MqttEnvironment& environment, MqttSettings& settings, std::string& error);

// "zv3-bench1-ttyUSB0": the host's name and the port's last part, with
// every character a topic or a broker may take badly made '_'.
std::string DefaultClientId(const std::string& hostName, const std::string& port);

// Whether this build has an MQTT client (the native one does).
bool MqttBuiltIn();

cmdline::Rules<MqttOptions> MqttRules();
