// zv3 log as a gateway to a real MQTT broker: Mosquitto started by the
// test at a port of its own, mosquitto_sub as the reader, the simulator
// as the line.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>

#include "cli/tests/mqtt_broker.h"
#include "cli/tests/zv3_process.h"
#include "readings/json_reader.h"
#include "sim/tests/sim_process.h"
#include "tests/support/text_lines.h"

namespace {

constexpr uint32_t kFirstSerial = 23050010;
constexpr int kArriveWaitMs = 20000;
constexpr int kEndWaitMs = 30000;
// The broker is away for this long; the client's back-off (1, 2, 4, 8 s)
// tries again within 8 s of its return.
constexpr unsigned kBrokerAwayS = 10;
constexpr int kBackWaitMs = 60000;
// Readings logged while the line to the broker is held, by when one of
// them has been sent.
constexpr size_t kHeldReadingsAtMost = 50;

using Args = std::vector<std::string>;
using Strings = std::vector<std::string>;

std::string Serial(int address) { return std::to_string(kFirstSerial + address - 1); }
std::string Topic(int address, const char* leaf) { return "plant/" + Serial(address) + "/" + leaf; }
const char kGatewayStatus[] = "plant/gateway/bench/status";

// The members of a JSON object, by name, as written.
std::map<std::string, std::string> Members(const std::string& text) {
  JsonValue json;
  std::string error;
  std::map<std::string, std::string> members;
  if (!ParseJson(text, json, error)) return members;
  for (size_t i = 0; i < json.names.size(); ++i)
    members[json.names[i]] = json.values[i].kind == JsonValue::kNull ? "null" : json.values[i].text;
  return members;
}

// The times of the readings `messages` bring, each once, in the order of
// its first arrival: QoS 1 may bring one again after a lost connection.
Strings FirstArrivals(const std::vector<ArrivedMessage>& messages) {
  Strings times;
  for (const ArrivedMessage& message : messages) {
    const std::string time = Members(message.payload)["time"];
    if (std::find(times.begin(), times.end(), time) == times.end()) times.push_back(time);
  }
  return times;
}

class Zv3MqttTest : public ::testing::Test {
 protected:
  // Called through ASSERT_NO_FATAL_FAILURE: a test goes no further without
  // its simulator and broker.
  void Start(int units = 2, const BrokerSetup& setup = {}) {
    sim = std::make_unique<SimProcess>(
        Args{"--units", std::to_string(units), "--serial", std::to_string(kFirstSerial)});
    ASSERT_TRUE(sim->ready());
    broker = std::make_unique<MqttBroker>(setup);
    ASSERT_TRUE(broker->Start()) << broker->Log();
  }
  Args Log(const Args& args, const Args& mqtt = {}) {
    Args all = {"log", "--port", sim->link()};
    all.insert(all.end(), args.begin(), args.end());
    all.insert(all.end(), {"--mqtt", broker->Url("plant"), "--mqtt-client-id", "bench"});
    all.insert(all.end(), mqtt.begin(), mqtt.end());
    return all;
  }
  std::unique_ptr<MqttSubscriber> Subscribe(const std::string& session = "") {
    auto subscriber = std::make_unique<MqttSubscriber>(*broker, "plant/#", session);
    EXPECT_TRUE(subscriber->Ready()) << broker->Log();
    return subscriber;
  }
  // Each line of a log of JSON lines, as `subscriber` has it: once at
  // least, and in the order logged.
  static void ExpectEveryReadingArrivesInOrder(const MqttSubscriber& subscriber,
                                               const std::string& out) {
    Strings logged;
    for (const std::string& line : Lines(out))
      logged.push_back(Members(line)["time"]);
    EXPECT_TRUE(subscriber.WaitFor(
        [&](const std::vector<ArrivedMessage>& all) {
          std::vector<ArrivedMessage> readings;
          for (const ArrivedMessage& m : all)
            if (m.topic.find("/reading") != std::string::npos) readings.push_back(m);
          return FirstArrivals(readings).size() >= logged.size();
        },
        kArriveWaitMs));
    EXPECT_EQ(FirstArrivals(subscriber.Messages("/reading")), logged);
  }
  static bool Has(const std::vector<ArrivedMessage>& all, size_t count, const char* leaf) {
    size_t found = 0;
    for (const ArrivedMessage& m : all)
      found +=
          m.topic.size() > strlen(leaf) && m.topic.rfind(leaf) == m.topic.size() - strlen(leaf);
    return found >= count;
  }

  std::unique_ptr<SimProcess> sim;
  std::unique_ptr<MqttBroker> broker;
};

// Each reading arrives as the log's own JSON line, under its unit's serial
// number; and a subscriber that comes after the log has ended finds each
// unit's status and info, and the gateway's clean end, retained.
TEST_F(Zv3MqttTest, ReadingsArriveAsTheLogsLinesAndTheStateIsRetained) {
  ASSERT_NO_FATAL_FAILURE(Start());
  const auto subscriber = Subscribe();
  const ProgramResult log =
      RunZv3(Log({"--address", "1-2", "--interval", "0.2", "--count", "3", "--jsonl"}));
  ASSERT_EQ(log.status, 0) << log.err;
  EXPECT_TRUE(Contains(log.err, "6 readings, 0 missed; MQTT: all messages acknowledged.\n"))
      << log.err;
  const Strings lines = Lines(log.out);
  ASSERT_EQ(lines.size(), 6u);
  ASSERT_TRUE(subscriber->WaitFor(
      [](const std::vector<ArrivedMessage>& all) { return Has(all, 6, "/reading"); },
      kArriveWaitMs));
  const std::vector<ArrivedMessage> readings = subscriber->Messages("/reading");
  ASSERT_EQ(readings.size(), 6u);
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(readings[i].payload, lines[i]);
    EXPECT_EQ(readings[i].topic, Topic(1 + int(i % 2), "reading"));
    EXPECT_FALSE(readings[i].retained);
  }

  MqttSubscriber late(*broker, "plant/#");
  ASSERT_TRUE(late.WaitFor(
      [](const std::vector<ArrivedMessage>& all) {
        return Has(all, 2, "/info") && Has(all, 2, "/status") && Has(all, 1, "bench/status");
      },
      kArriveWaitMs));
  for (int address = 1; address <= 2; ++address) {
    EXPECT_TRUE(late.WaitForLast(Topic(address, "status"), "online", 0));
    bool info = false;
    for (const ArrivedMessage& m : late.Messages("/info")) {
      if (m.topic != Topic(address, "info")) continue;
      info = true;
      EXPECT_TRUE(m.retained);
      const auto members = Members(m.payload);
      EXPECT_EQ(members.at("serial_number"), Serial(address)) << m.payload;
      EXPECT_EQ(members.at("address"), std::to_string(address)) << m.payload;
      EXPECT_EQ(members.at("firmware"), "1.05") << m.payload;
    }
    EXPECT_TRUE(info) << address;
  }
  EXPECT_TRUE(late.WaitForLast(kGatewayStatus, "offline", 0));
  for (const ArrivedMessage& m : late.Messages())
    EXPECT_FALSE(m.topic.size() > 8 && m.topic.rfind("/reading") == m.topic.size() - 8)
        << "a reading is not retained: " << m.topic;
}

// Every payload is one line, so that `mosquitto_sub -v` shows each message
// on a line of its own and a line-oriented reader takes it whole: the
// readings, the statuses, the info and Home Assistant's configs alike.
TEST_F(Zv3MqttTest, EveryPayloadIsOneLine) {
  ASSERT_NO_FATAL_FAILURE(Start());
  MqttSubscriber all(*broker, "#");
  ASSERT_TRUE(all.Ready()) << broker->Log();
  const ProgramResult log =
      RunZv3(Log({"--address", "1-2", "--count", "1", "--jsonl"}, {"--mqtt-discovery"}));
  ASSERT_EQ(log.status, 0) << log.err;
  ASSERT_TRUE(all.WaitFor(
      [](const std::vector<ArrivedMessage>& arrived) {
        return Has(arrived, 2, "/reading") && Has(arrived, 2, "/info") &&
               Has(arrived, 4, "/config") && Has(arrived, 2, "bench/status");
      },
      kArriveWaitMs))
      << broker->Log();
  for (const ArrivedMessage& m : all.Messages()) {
    EXPECT_EQ(m.payload.find_first_of("\r\n"), std::string::npos) << m.topic << ":\n" << m.payload;
    JsonValue json;
    std::string error;
    if (!m.payload.empty() && m.payload.front() == '{') {
      EXPECT_TRUE(ParseJson(m.payload, json, error)) << m.topic << ": " << error;
    }
  }
}

// A log of one names its unit in what it publishes, though its lines do not.
TEST_F(Zv3MqttTest, AReadingOfALogOfOneNamesItsUnit) {
  ASSERT_NO_FATAL_FAILURE(Start());
  const auto subscriber = Subscribe();
  const ProgramResult log = RunZv3(Log({"--address", "2", "--count", "1", "--jsonl"}));
  ASSERT_EQ(log.status, 0) << log.err;
  ASSERT_TRUE(subscriber->WaitFor(
      [](const std::vector<ArrivedMessage>& all) { return Has(all, 1, "/reading"); },
      kArriveWaitMs));
  const ArrivedMessage reading = subscriber->Messages("/reading").at(0);
  EXPECT_EQ(reading.topic, Topic(2, "reading"));
  auto published = Members(reading.payload);
  EXPECT_EQ(published["address"], "2");
  EXPECT_EQ(published["serial"], Serial(2));
  published.erase("address");
  published.erase("serial");
  EXPECT_EQ(published, Members(Lines(log.out).at(0))) << reading.payload;
}

// The unit's status follows its offline and back rule; the other unit's
// stays online throughout.
TEST_F(Zv3MqttTest, AUnitSilencedGoesOfflineAndComesBackOnline) {
  ASSERT_NO_FATAL_FAILURE(Start());
  const auto subscriber = Subscribe();
  Zv3Process log(Log({"--address", "1-2", "--interval", "0.2", "--timeout", "50"}));
  ASSERT_TRUE(subscriber->WaitForLast(Topic(2, "status"), "online", kArriveWaitMs))
      << log.Finish(kEndWaitMs).err;
  ASSERT_EQ(sim->Command("unit 2 silence on"), "ok");
  EXPECT_TRUE(subscriber->WaitForLast(Topic(2, "status"), "offline", kArriveWaitMs));
  ASSERT_EQ(sim->Command("unit 2 silence off"), "ok");
  EXPECT_TRUE(subscriber->WaitForLast(Topic(2, "status"), "online", kArriveWaitMs));
  log.Interrupt();
  EXPECT_EQ(log.Finish(kEndWaitMs).status, 0);
  size_t unit1 = 0;
  for (const ArrivedMessage& m : subscriber->Messages("/status")) {
    if (m.topic != Topic(1, "status")) continue;
    ++unit1;
    EXPECT_EQ(m.payload, "online");
  }
  EXPECT_EQ(unit1, 1u);
}

// A gateway that dies without a word is seen dead, by its last will.
TEST_F(Zv3MqttTest, AGatewayKilledIsOfflineByItsLastWill) {
  ASSERT_NO_FATAL_FAILURE(Start(1));
  const auto subscriber = Subscribe();
  Zv3Process log(Log({"--interval", "0.2"}));
  ASSERT_TRUE(subscriber->WaitForLast(kGatewayStatus, "online", kArriveWaitMs))
      << log.Finish(kEndWaitMs).err;
  log.Kill();
  EXPECT_TRUE(subscriber->WaitForLast(kGatewayStatus, "offline", kArriveWaitMs)) << broker->Log();
}

// Every reading logged while the broker was away arrives once it is back,
// in order; the loss and the return are told once each.
TEST_F(Zv3MqttTest, ReadingsWhileTheBrokerIsAwayArriveInOrder) {
  ASSERT_NO_FATAL_FAILURE(Start(1));
  const auto subscriber = Subscribe("zv3-test-reader");
  Zv3Process log(Log({"--interval", "0.2", "--jsonl"}));
  std::string line;
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(log.NextLine(line, kArriveWaitMs)) << log.Finish(kEndWaitMs).err;
  broker->Stop();
  const std::string where = "the MQTT broker at 127.0.0.1:" + std::to_string(broker->port());
  EXPECT_TRUE(log.ErrShows("zv3: lost " + where + ": ", kArriveWaitMs));
  sleep(kBrokerAwayS);
  ASSERT_TRUE(broker->Start());
  EXPECT_TRUE(log.ErrShows("zv3: " + where + " is back; ", kBackWaitMs));
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(log.NextLine(line, kArriveWaitMs));
  log.Interrupt();
  const ProgramResult end = log.Finish(kEndWaitMs);
  EXPECT_EQ(end.status, 0) << end.err;
  EXPECT_TRUE(Contains(end.err, "; MQTT: all messages acknowledged.\n")) << end.err;
  EXPECT_EQ(Count(end.err, "zv3: lost "), 1u) << end.err;
  EXPECT_EQ(Count(end.err, " is back; "), 1u) << end.err;

  ASSERT_GT(Lines(end.out).size(), size_t(kBrokerAwayS * 3)) << "readings while it was away";
  ExpectEveryReadingArrivesInOrder(*subscriber, end.out);
}

// A reading that has left the gateway but whose acknowledgement never comes,
// since the line stalled and was then lost with it, is sent again once the
// broker is back: it was in flight, not delivered.
TEST_F(Zv3MqttTest, AReadingLostInFlightIsSentAgainAfterTheReconnect) {
  ASSERT_NO_FATAL_FAILURE(Start(1));
  // The reader's line is cut too: its session keeps what comes meanwhile.
  const auto subscriber = Subscribe("zv3-test-reader");
  Zv3Process log(Log({"--interval", "0.2", "--jsonl"}));
  std::string line;
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(log.NextLine(line, kArriveWaitMs)) << log.Finish(kEndWaitMs).err;
  broker->relay().Hold();
  // The time of a reading logged from now on that the gateway has sent:
  // the broker has not had it, so nothing has acknowledged it.
  Strings logged;
  std::string inFlight;
  while (inFlight.empty() && logged.size() < kHeldReadingsAtMost &&
         log.NextLine(line, kArriveWaitMs)) {
    logged.push_back(Members(line)["time"]);
    const std::string held = broker->relay().Held();
    for (const std::string& time : logged)
      if (Contains(held, "\"time\": \"" + time + "\"")) inFlight = time;
  }
  ASSERT_FALSE(inFlight.empty()) << log.Finish(kEndWaitMs).err;
  broker->relay().Cut();
  const std::string where = "the MQTT broker at 127.0.0.1:" + std::to_string(broker->port());
  EXPECT_TRUE(log.ErrShows("zv3: lost " + where + ": ", kArriveWaitMs));
  EXPECT_TRUE(log.ErrShows("zv3: " + where + " is back; ", kBackWaitMs));
  EXPECT_TRUE(subscriber->WaitFor(
      [&](const std::vector<ArrivedMessage>& all) {
        for (const ArrivedMessage& m : all)
          if (Members(m.payload)["time"] == inFlight) return true;
        return false;
      },
      kArriveWaitMs))
      << inFlight;
  log.Interrupt();
  const ProgramResult end = log.Finish(kEndWaitMs);
  EXPECT_EQ(end.status, 0) << end.err;
  EXPECT_TRUE(Contains(end.err, "; MQTT: all messages acknowledged.\n")) << end.err;
}

// A broker that is not there at the start is waited for: the log goes on,
// and what it logged meanwhile arrives once the broker is there.
TEST_F(Zv3MqttTest, ABrokerAwayAtTheStartIsWaitedFor) {
  ASSERT_NO_FATAL_FAILURE(Start(1));
  const auto subscriber = Subscribe("zv3-test-reader");
  broker->Stop();
  Zv3Process log(Log({"--interval", "0.2", "--jsonl"}));
  const std::string where = "the MQTT broker at 127.0.0.1:" + std::to_string(broker->port());
  EXPECT_TRUE(log.ErrShows("zv3: " + where + " cannot be reached (", kArriveWaitMs));
  std::string line;
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(log.NextLine(line, kArriveWaitMs)) << log.Finish(kEndWaitMs).err;
  ASSERT_TRUE(broker->Start());
  EXPECT_TRUE(log.ErrShows("zv3: " + where + " is back; ", kBackWaitMs));
  ASSERT_TRUE(log.NextLine(line, kArriveWaitMs));
  log.Interrupt();
  const ProgramResult end = log.Finish(kEndWaitMs);
  EXPECT_EQ(end.status, 0) << end.err;
  EXPECT_EQ(Count(end.err, where), 2u) << end.err;
  ExpectEveryReadingArrivesInOrder(*subscriber, end.out);
}

// A broker that refuses the login ends the log before anything is sent to
// the line; the password of the file, not of the environment, gets in.
TEST_F(Zv3MqttTest, AWrongPasswordIsRefusedWithStatus3) {
  ASSERT_NO_FATAL_FAILURE(Start(1, {"gateway", "right-password"}));
  setenv("ZV3_MQTT_PASSWORD", "wrong-password", 1);
  const ProgramResult wrong = RunZv3(Log({"--count", "1"}, {"--mqtt-user", "gateway"}));
  EXPECT_EQ(wrong.status, 3);
  EXPECT_EQ(wrong.err, "zv3: the MQTT broker at 127.0.0.1:" + std::to_string(broker->port()) +
                           " refuses the gateway: Connection Refused: not authorised.\n");
  EXPECT_TRUE(sim->LogLines().empty());

  const std::string file = broker->folder() + "/gateway.password";
  std::ofstream(file) << "right-password\n";
  const ProgramResult right =
      RunZv3(Log({"--count", "1"}, {"--mqtt-user", "gateway", "--mqtt-password-file", file}));
  unsetenv("ZV3_MQTT_PASSWORD");
  EXPECT_EQ(right.status, 0) << right.err;
  EXPECT_TRUE(Contains(right.err, "MQTT: all messages acknowledged")) << right.err;
  for (const ProgramResult* run : {&wrong, &right})
    EXPECT_FALSE(Contains(run->err, "password")) << run->err;
}

// TLS to a broker whose certificate a CA of the test's own signed: it
// works with that CA, and is refused against the system's store.
TEST_F(Zv3MqttTest, TlsWithTheTestsCaAndRefusedWithoutIt) {
  BrokerSetup tls;
  tls.tls = true;
  ASSERT_NO_FATAL_FAILURE(Start(1, tls));
  const auto subscriber = Subscribe();
  const ProgramResult trusted = RunZv3(Log({"--count", "1"}, {"--mqtt-ca", broker->caFile()}));
  EXPECT_EQ(trusted.status, 0) << trusted.err;
  EXPECT_TRUE(subscriber->WaitFor(
      [](const std::vector<ArrivedMessage>& all) { return Has(all, 1, "/reading"); },
      kArriveWaitMs));

  const ProgramResult untrusted = RunZv3(Log({"--count", "1"}));
  EXPECT_EQ(untrusted.status, 3);
  EXPECT_EQ(untrusted.err, "zv3: the MQTT broker at 127.0.0.1:" + std::to_string(broker->port()) +
                               " is not trusted: its certificate comes from the CA "
                               "\"CN=zv3-test-ca\", which is not in the system's CA store\n");
}

// A fault is told where it is: the gateway's own (a secret in the URL, a
// CA file, a certificate and key) as a bad command line naming what to
// mend, before any connection (status 2); a broker's certificate that
// fails the check with what is wrong with it (status 3). Either way
// nothing is sent to the line, and nothing of the URL's secret is told.
TEST_F(Zv3MqttTest, TlsFaultsAreToldAsTheGatewaysOrTheBrokers) {
  ASSERT_NO_FATAL_FAILURE(Start(1));
  const std::string notPem = broker->folder() + "/not-a-certificate.pem";
  std::ofstream(notPem) << "ca.crt went missing; this is a note in its place\n";
  using Of = std::function<std::string(const MqttBroker&)>;
  const struct Case {
    const char* what;
    ServerCertificate certificate;
    Of url;
    std::function<Args(const MqttBroker&)> options;
    int status;
    Of told;  // the whole of stderr
  } cases[] = {
      {"a password in the URL", ServerCertificate::kValid,
       [](const MqttBroker& b) {
         return "mqtts://alice:S3cret@127.0.0.1:" + std::to_string(b.port()) + "/plant";
       },
       [](const MqttBroker& b) {
         return Args{"--mqtt-ca", b.caFile()};
       },
       2,
       [](const MqttBroker&) -> std::string {
         return "zv3: --mqtt: the URL holds a password, which the command line shows to every "
                "user of the machine: give the user with --mqtt-user, and the password in "
                "ZV3_MQTT_PASSWORD or the first line of --mqtt-password-file\n";
       }},
      {"a CA file that holds no certificate", ServerCertificate::kValid, nullptr,
       [&](const MqttBroker&) {
         return Args{"--mqtt-ca", notPem};
       },
       2,
       [&](const MqttBroker&) {
         return "zv3: the CA file \"" + notPem +
                "\" holds no certificate in PEM form (-----BEGIN ...-----)\n";
       }},
      {"a certificate with another's key", ServerCertificate::kValid, nullptr,
       [](const MqttBroker& b) {
         return Args{"--mqtt-ca",        b.caFile(),   "--mqtt-cert",
                     b.serverCertFile(), "--mqtt-key", b.caKeyFile()};
       },
       2,
       [](const MqttBroker& b) {
         return "zv3: the certificate file \"" + b.serverCertFile() + "\" and the key file \"" +
                b.caKeyFile() + "\" do not match: the key is not the certificate's\n";
       }},
      {"a server certificate for another host", ServerCertificate::kOtherHost, nullptr,
       [](const MqttBroker& b) {
         return Args{"--mqtt-ca", b.caFile()};
       },
       3,
       [](const MqttBroker& b) {
         return "zv3: the MQTT broker at 127.0.0.1:" + std::to_string(b.port()) +
                " is not trusted: its certificate is not for 127.0.0.1 but for "
                "zv3-other.example\n";
       }},
      {"a server certificate of an unknown CA", ServerCertificate::kValid, nullptr,
       [](const MqttBroker& b) {
         return Args{"--mqtt-ca", b.otherCaFile()};
       },
       3,
       [](const MqttBroker& b) {
         return "zv3: the MQTT broker at 127.0.0.1:" + std::to_string(b.port()) +
                " is not trusted: its certificate comes from the CA \"CN=zv3-test-ca\", which is "
                "not in the CA file \"" +
                b.otherCaFile() + "\"\n";
       }},
      {"an expired server certificate", ServerCertificate::kExpired, nullptr,
       [](const MqttBroker& b) {
         return Args{"--mqtt-ca", b.caFile()};
       },
       3,
       [](const MqttBroker& b) {
         return "zv3: the MQTT broker at 127.0.0.1:" + std::to_string(b.port()) +
                " is not trusted: its certificate expired on 2020-01-02 00:00 UTC\n";
       }},
  };
  for (const Case& c : cases) {
    BrokerSetup setup;
    setup.tls = true;
    setup.certificate = c.certificate;
    MqttBroker tlsBroker(setup);
    ASSERT_TRUE(tlsBroker.Start()) << c.what << ": " << tlsBroker.Log();
    const std::string url = c.url ? c.url(tlsBroker) : tlsBroker.Url("plant");
    Args args = {"log", "--port", sim->link(), "--count", "1", "--mqtt", url};
    for (const std::string& option : c.options(tlsBroker))
      args.push_back(option);
    const ProgramResult log = RunZv3(args);
    EXPECT_EQ(log.status, c.status) << c.what << ": " << log.err;
    EXPECT_EQ(log.err, c.told(tlsBroker)) << c.what;
    EXPECT_FALSE(Contains(log.err, "S3cret") || Contains(log.err, "alice")) << log.err;
  }
  EXPECT_TRUE(sim->LogLines().empty());
}

}  // namespace
