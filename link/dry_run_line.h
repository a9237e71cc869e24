// DryRunLine: a line that records each frame sent and answers nothing.
//
// It needs no device: it is open and set up from the start, and every
// setting is taken. It has no time either: its clock stands still, and a
// wait on it ends at once. What a master makes of a line that never answers is
// the master's business.
#pragma once

#include <cstdint>
#include <functional>

#include "link/line.h"

class DryRunLine final : public Line {
 public:
  using FrameSink = std::function<void(const uint8_t* frame, uint16_t size)>;
  explicit DryRunLine(FrameSink sink) : sink(std::move(sink)) {}

  bool Open(const LineAddress&) override { return true; }
  void Close() override {}
  bool IsOpen() const override { return true; }
  bool Configure(const LineSettings&) override { return true; }
  uint32_t Send(const uint8_t* frame, uint16_t size, int64_t) override {
    if (sink) sink(frame, size);
    return size;
  }
  uint32_t Receive(uint8_t*, uint32_t, int64_t) override { return 0; }
  uint32_t ReceiveArrived(uint8_t*, uint32_t) override { return 0; }
  void Drain(Drop) override {}
  uint32_t Pending() override { return 0; }
  const PortError& LastError() const override { return error; }
  uint32_t LineErrors() const override { return 0; }
  bool KeepsLineSettings() const override { return true; }
  int64_t NowUs() const override { return 0; }
  void SleepUntilUs(int64_t) override {}
  bool Answers() const override { return false; }

 private:
  FrameSink sink;
  PortError error;
};
