// The control channel in this process, round by round of the simulator's
// loop on a clock of the test's own: clients that do not read their
// answers, and a machine out of descriptors.
#include "sim/control_channel.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "tests/support/text_lines.h"
#include "tests/support/unix_socket.h"

namespace {

constexpr int64_t kStartUs = 1000000;
// Rounds of the loop that a client's commands take at most here.
constexpr int kMostRounds = 100000;

// What has come on `fd` by now, without waiting; "" at its end too.
std::string Arrived(int fd, bool* ended = nullptr) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t got = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (got > 0) {
      text.append(buffer, size_t(got));
      continue;
    }
    if (ended != nullptr) *ended = got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
    return text;
  }
}

class ControlChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* temp = getenv("TMPDIR");
    std::string pattern = std::string(temp && *temp ? temp : "/tmp") + "/zv3-channel-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder = pattern;
    path = folder + "/control";
    channel = std::make_unique<sim::ControlChannel>(
        [this](const std::string& text) { told.push_back(text); });
    std::string error;
    ASSERT_TRUE(channel->Listen(path, std::nullopt, error)) << error;
  }
  void TearDown() override {
    channel.reset();  // its socket goes with it
    rmdir(folder.c_str());
  }
  // One round of the simulator's loop at `nowUs`, without waiting: how many
  // of the channel's descriptors were ready.
  int Round(int64_t nowUs) {
    std::vector<pollfd> fds;
    channel->AddPollFds(fds, nowUs);
    const int ready = poll(fds.data(), fds.size(), 0);
    channel->Service(fds, nowUs, [](const std::string& line) { return "ran " + line; });
    return ready;
  }

  std::string folder;
  std::string path;
  std::unique_ptr<sim::ControlChannel> channel;
  std::vector<std::string> told;
};

// Out of descriptors, accept leaves the connection waiting and the
// listener ready: polled again at once, the loop would spin. It is left
// out for a while, the lack told once, and the connection is taken later.
TEST_F(ControlChannelTest, WithoutDescriptorsConnectionsWaitAndTheLackIsToldOnce) {
  const int client = ConnectUnixSocket(path);
  ASSERT_GE(client, 0);
  ASSERT_EQ(write(client, "clear\n", 6), 6);
  rlimit before;
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
  const int lowestFree = dup(STDERR_FILENO);
  ASSERT_GE(lowestFree, 0);
  close(lowestFree);
  rlimit none = before;
  none.rlim_cur = rlim_t(lowestFree);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);

  EXPECT_EQ(Round(kStartUs), 1);  // the listener, whose accept fails
  const int64_t againUs = channel->DeadlineUs();
  EXPECT_GT(againUs, kStartUs);
  EXPECT_EQ(Round(kStartUs + 1), 0) << "the listener is polled while no descriptor is left";
  EXPECT_EQ(Round(againUs - 1), 0);
  EXPECT_EQ(Round(againUs), 1);  // tried again, and still none
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &before), 0);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0],
            "no descriptor left for a control connection (Too many open files): "
            "new connections wait");

  std::string answer;
  for (int i = 0; i < kMostRounds && answer.empty(); ++i) {
    Round(channel->DeadlineUs() == INT64_MAX ? againUs : channel->DeadlineUs());
    answer = Arrived(client);
  }
  EXPECT_EQ(answer, "ran clear\n");
  EXPECT_EQ(told.size(), 1u);
  close(client);
}

// A client that sends commands and never reads their answers is cut off
// once its answers not taken pass the bound, and told once; another
// client goes on being answered meanwhile.
TEST_F(ControlChannelTest, AClientThatDoesNotReadItsAnswersIsCutOff) {
  const int deaf = ConnectUnixSocket(path);
  const int other = ConnectUnixSocket(path);
  ASSERT_GE(deaf, 0);
  ASSERT_GE(other, 0);
  std::string commands;
  while (commands.size() < 4096)
    commands += "clear\n";
  bool cut = false;
  size_t sent = 0;
  for (int i = 0; i < kMostRounds && !cut; ++i) {
    const ssize_t put = send(deaf, commands.data(), commands.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (put > 0) sent += size_t(put);
    cut = put < 0 && errno != EAGAIN && errno != EWOULDBLOCK;
    Round(kStartUs + i);
  }
  EXPECT_TRUE(cut) << sent << " bytes of commands taken";
  EXPECT_GT(sent, sim::kMaxUnsentAnswers);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_TRUE(Contains(told[0], "a control connection left ")) << told[0];
  EXPECT_TRUE(Contains(told[0], " bytes of answers untaken: cut off")) << told[0];

  ASSERT_EQ(write(other, "delay 5\n", 8), 8);
  std::string answer;
  for (int i = 0; i < kMostRounds && answer.empty(); ++i) {
    Round(kStartUs);
    answer = Arrived(other);
  }
  EXPECT_EQ(answer, "ran delay 5\n");
  close(deaf);
  close(other);
}

// Whatever is queued when a client ends its side is still sent.
TEST_F(ControlChannelTest, AnswersQueuedWhenTheClientEndsItsSideStillGoOut) {
  const int client = ConnectUnixSocket(path);
  ASSERT_GE(client, 0);
  ASSERT_EQ(write(client, "clear\nclear\n", 12), 12);
  ASSERT_EQ(shutdown(client, SHUT_WR), 0);
  std::string answers;
  bool ended = false;
  for (int i = 0; i < kMostRounds && !ended; ++i) {
    Round(kStartUs);
    answers += Arrived(client, &ended);
  }
  EXPECT_EQ(answers, "ran clear\nran clear\n");
  EXPECT_TRUE(ended);
  close(client);
}

}  // namespace
