// Cutting the byte stream from the line into request frames.
#include <gtest/gtest.h>

#include "sim/request_framer.h"
#include "sim/tests/sim_requests.h"

namespace {

constexpr int64_t kGapUs = 20000;

class RequestFramerTest : public ::testing::Test {
 protected:
  void Receive(const Bytes& bytes) { framer.Receive(bytes.data(), bytes.size(), nowUs); }
  void Quiet(int64_t us) {
    nowUs += us;
    framer.Idle(nowUs);
  }
  std::vector<std::string> Frames() {
    std::vector<std::string> frames;
    sim::Frame frame;
    while (framer.Next(frame))
      frames.push_back(Hex(Bytes(frame.bytes, frame.bytes + frame.size)));
    return frames;
  }

  sim::RequestFramer framer{kGapUs};
  int64_t nowUs = 1000000;
};

TEST_F(RequestFramerTest, TheFunctionCodeGivesTheLength) {
  const Bytes read = ReadHolding(784, 20);
  const Bytes write = WriteMultiple(784, std::vector<uint16_t>(20, 0x4142));
  const Bytes single = WriteSingle(256, 3);
  // Back to back in one burst, the last one split.
  Bytes burst = read;
  burst.insert(burst.end(), write.begin(), write.end());
  burst.insert(burst.end(), single.begin(), single.begin() + 3);
  Receive(burst);
  EXPECT_EQ(Frames(), (std::vector<std::string>{Hex(read), Hex(write)}));
  nowUs += kGapUs / 2;
  Receive(Bytes(single.begin() + 3, single.end()));
  EXPECT_EQ(Frames(), std::vector<std::string>{Hex(single)});
  EXPECT_EQ(framer.DeadlineUs(), INT64_MAX);
}

TEST_F(RequestFramerTest, AnUnknownFunctionEndsWithASilence) {
  const Bytes odd = WithCrc({1, 43, 14, 1, 0});
  Receive(odd);
  Quiet(kGapUs - 1);
  EXPECT_TRUE(Frames().empty());
  Quiet(1);
  EXPECT_EQ(Frames(), std::vector<std::string>{Hex(odd)});
}

TEST_F(RequestFramerTest, AfterABadCrcTheRestUpToASilenceIsThrownAway) {
  Bytes garbage = ReadInput(32, 4);
  garbage[7] ^= 0xFF;
  const Bytes good = ReadInput(0, 4);
  Bytes burst = garbage;
  burst.insert(burst.end(), good.begin(), good.end());
  Receive(burst);
  EXPECT_EQ(Frames(), std::vector<std::string>{Hex(garbage)});
  // Noise that keeps coming keeps it discarding.
  nowUs += kGapUs / 2;
  Receive(good);
  Quiet(kGapUs / 2);
  EXPECT_TRUE(framer.Discarding());
  Quiet(kGapUs);
  EXPECT_FALSE(framer.Discarding());
  Receive(good);
  EXPECT_EQ(Frames(), std::vector<std::string>{Hex(good)});
}

TEST_F(RequestFramerTest, APartialFrameIsHandedOnAtTheGapAndTheNextStartsClean) {
  const Bytes request = ReadInput(32, 4);
  Receive(Bytes(request.begin(), request.begin() + 5));
  Quiet(kGapUs);
  EXPECT_EQ(Frames(), std::vector<std::string>{Hex(Bytes(request.begin(), request.begin() + 5))});
  Receive(request);
  EXPECT_EQ(Frames(), std::vector<std::string>{Hex(request)});
}

TEST_F(RequestFramerTest, NothingLongerThanAFrameIsKept) {
  Bytes flood(300, 0x41);  // function 0x41: no known length
  Receive(flood);
  const std::vector<std::string> frames = Frames();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0], Hex(Bytes(sim::kMaxFrameSize, 0x41)));
  // A function 16 whose byte count runs past the frame size.
  Quiet(kGapUs);
  Receive(WriteMultiple(784, std::vector<uint16_t>(124, 0)));
  EXPECT_EQ(Frames().size(), 1u);
  EXPECT_TRUE(framer.Discarding());
}

}  // namespace

// As a bus hears it: each byte on its own, a character time after the one
// before, its time that of its last bit.
class BusFramerTest : public RequestFramerTest {
 protected:
  static constexpr int64_t kCharacterUs = 1000;
  static constexpr int64_t kSilenceUs = 3500;

  BusFramerTest() { framer.HearAsBus(kCharacterUs, kSilenceUs); }
  // `frame` beginning `afterUs` after the line's last byte ended.
  void SendAfter(int64_t afterUs, const Bytes& frame) {
    nowUs += afterUs;
    for (uint8_t byte : frame) {
      nowUs += kCharacterUs;
      framer.Receive(&byte, 1, nowUs);
    }
  }
  // Whether each frame out so far was merged.
  std::vector<bool> Merged() {
    std::vector<bool> merged;
    sim::Frame frame;
    for (bool flag = false; framer.Next(frame, &flag);)
      merged.push_back(flag);
    return merged;
  }

  const Bytes request = ReadInput(0, 4);
};

TEST_F(BusFramerTest, AFrameThatBeginsWithinT35OfTheLastByteIsMerged) {
  // After a request, whose last byte the line heard.
  SendAfter(0, request);
  SendAfter(kSilenceUs, request);
  SendAfter(kSilenceUs - 1, request);
  SendAfter(0, request);
  EXPECT_EQ(Merged(), (std::vector<bool>{false, false, true, true}));
  // After a reply sent on the line, ending later than the request.
  framer.LineBusyUntil(nowUs + 10 * kCharacterUs);
  SendAfter(10 * kCharacterUs + kSilenceUs - 1, request);
  framer.LineBusyUntil(nowUs + 10 * kCharacterUs);
  SendAfter(10 * kCharacterUs + kSilenceUs, request);
  EXPECT_EQ(Merged(), (std::vector<bool>{true, false}));
}

// Merged or not, a frame is cut by its length, so the next one starts in
// step.
TEST_F(BusFramerTest, AMergedFrameIsCutByItsLengthAsAnyOther) {
  const Bytes write = WriteSingle(256, 3);
  SendAfter(0, request);
  SendAfter(0, write);
  SendAfter(kSilenceUs, request);
  EXPECT_EQ(Frames(), (std::vector<std::string>{Hex(request), Hex(write), Hex(request)}));
}

TEST_F(RequestFramerTest, WithoutTheBusRuleNothingIsMerged) {
  Bytes burst = ReadInput(0, 4);
  const Bytes second = ReadInput(32, 4);
  burst.insert(burst.end(), second.begin(), second.end());
  framer.LineBusyUntil(nowUs);
  Receive(burst);
  sim::Frame frame;
  for (bool merged = true; framer.Next(frame, &merged);)
    EXPECT_FALSE(merged);
}
