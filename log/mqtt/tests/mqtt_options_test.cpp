// The options around --mqtt in a build with an MQTT client: where the
// password comes from, the client id, and what is refused before anything
// is sent.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "log/mqtt/mqtt_options.h"

namespace {

class MqttOptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zv3-mqtt-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
  }
  void TearDown() override { std::system(("rm -rf " + folder).c_str()); }
  std::string File(const std::string& name, const std::string& content) {
    const std::string path = folder + "/" + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  bool Resolve(const MqttOptions& options, std::string& error,
               std::optional<std::string> envPassword = std::nullopt) {
    return ResolveMqtt(options, "/dev/ttyUSB0", {"bench1", envPassword}, settings, error);
  }
  static MqttOptions At(const char* url) {
    MqttOptions options;
    options.url = url;
    return options;
  }

  std::string folder;
  MqttSettings settings;
};

// The password comes from the file when there is one, else from the
// environment; its line end is not part of it.
TEST_F(MqttOptionsTest, ThePasswordAndTheClientId) {
  std::string error;
  MqttOptions options = At("mqtt://broker/plant");
  ASSERT_TRUE(Resolve(options, error)) << error;
  EXPECT_EQ(settings.clientId, "zv3-bench1-ttyUSB0");
  EXPECT_FALSE(settings.password);

  options.user = "gateway";
  ASSERT_TRUE(Resolve(options, error, "from-env")) << error;
  EXPECT_EQ(settings.password, "from-env");
  options.passwordFile = File("password", "from-file\r\nsecond line\n");
  ASSERT_TRUE(Resolve(options, error, "from-env")) << error;
  EXPECT_EQ(settings.password, "from-file");
  EXPECT_EQ(settings.user, "gateway");

  options.clientId = "line-7";
  ASSERT_TRUE(Resolve(options, error)) << error;
  EXPECT_EQ(settings.clientId, "line-7");
  EXPECT_EQ(DefaultClientId("bench 1", "/dev/serial/by-id/usb-FTDI_A+B#1-port0"),
            "zv3-bench_1-usb-FTDI_A_B_1-port0");
  EXPECT_EQ(DefaultClientId("PC7", "COM3"), "zv3-PC7-COM3");
}

TEST_F(MqttOptionsTest, WhatIsRefusedBeforeAnythingIsSent) {
  const std::string readable = File("ca.crt", "-----BEGIN CERTIFICATE-----\n");
  const std::string missing = folder + "/none";
  struct Case {
    MqttOptions options;
    std::optional<std::string> envPassword;
    const char* reason;
  };
  auto with = [](const char* url, auto set) {
    MqttOptions options = At(url);
    set(options);
    return options;
  };
  const Case cases[] = {
      {with("", [](MqttOptions& o) { o.user = "u"; }), {}, "go with --mqtt URL"},
      {with("", [](MqttOptions& o) { o.discovery = true; }), {}, "go with --mqtt URL"},
      {with("mqtt://b/p", [&](MqttOptions& o) { o.ca = readable; }), {}, "mqtts://"},
      {with("mqtts://b/p", [&](MqttOptions& o) { o.ca = missing; }), {}, "cannot be read"},
      {with("mqtts://b/p", [&](MqttOptions& o) { o.ca = "/dev/zero"; }),
       {},
       "the CA file \"/dev/zero\" cannot be read: it is larger than 4 MiB"},
      {with("mqtts://b/p", [&](MqttOptions& o) { o.cert = readable; }), {}, "both --mqtt-cert"},
      {with("mqtts://b/p", [&](MqttOptions& o) { o.key = readable; }), {}, "both --mqtt-cert"},
      {with("mqtts://b/p",
            [&](MqttOptions& o) {
              o.cert = readable;
              o.key = missing;
            }),
       {},
       "key file"},
      {with("mqtt://b/p", [&](MqttOptions& o) { o.passwordFile = missing; }), {}, "cannot be read"},
      {with("mqtt://b/p",
            [&](MqttOptions& o) {
              o.user = "u";
              o.passwordFile = "/dev/zero";
            }),
       {},
       "the password file \"/dev/zero\" cannot be read: it is larger than 1 MiB"},
      {with("mqtt://b/p", [&](MqttOptions& o) { o.passwordFile = readable; }),
       {},
       "--mqtt-password-file) needs --mqtt-user"},
      {At("mqtt://b/p"), "secret", "ZV3_MQTT_PASSWORD) needs --mqtt-user"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(Resolve(c.options, error, c.envPassword)) << c.reason;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    // No secret is ever part of what is told.
    EXPECT_EQ(error.find("secret"), std::string::npos) << error;
  }
}

}  // namespace
