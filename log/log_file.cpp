#include "log/log_file.h"

#include <algorithm>
#include <utility>

#include "link/port_error.h"
#include "platform/bounded_write.h"
#include "readings/value_text.h"

namespace {

// Held lines go out together, up to so many bytes a write, so that a day
// of them takes a few hundred flushes rather than one each.
constexpr size_t kBatchBytes = 64 * 1024;

std::string WithNewline(std::string line) {
  if (line.empty() || line.back() != '\n') line += '\n';
  return line;
}

std::string CannotWriteText(const std::string& path, int error) {
  return "cannot write " + path + ": " + SystemErrorText(error);
}

std::string KeepingText(const std::string& why, size_t limit) {
  return why + "; keeping the readings in memory until it can be written, up to " +
         std::to_string(limit);
}

std::string DroppingText(const std::string& path, size_t limit) {
  return "the readings held for " + path + " are over the limit of " + std::to_string(limit) +
         ": dropping the oldest";
}

std::string StalledText(const std::string& path) {
  return "cannot write " + path + ": it has taken nothing for " +
         std::to_string(kOutputStallMs / 1000) + " s";
}

std::string NotWrittenText(const std::string& path, size_t held) {
  return CountText(held, "reading", "readings") + " could not be written to " + path;
}

std::string WrittenAgainText(const std::string& path, uint64_t dropped) {
  std::string text = path + " can be written again";
  if (dropped > 0) text += "; " + CountText(dropped, "reading", "readings") + " dropped meanwhile";
  return text;
}

}  // namespace

LogFile::LogFile(std::string path, LogRotation rotation, std::string header, Tell tell,
                 size_t heldLimit, FirstLineCheck fits)
    : path(std::move(path)),
      rotation(rotation),
      header(header.empty() ? header : WithNewline(std::move(header))),
      heldLimit(std::max<size_t>(heldLimit, 1)),
      fits(std::move(fits)),
      trouble(std::move(tell)) {}

LogFile::LogFile(ToStandardOutput, std::string header, Tell tell, size_t heldLimit)
    : LogFile(AppendFile::kStandardOutput, LogRotation::kNone, std::move(header), std::move(tell),
              heldLimit) {
  standardOutput = true;
}

bool LogFile::Open(std::chrono::system_clock::time_point now, std::string& why) {
  return Ready(LocalRotatedPath(path, rotation, now), why);
}

void LogFile::Append(std::string line, std::chrono::system_clock::time_point when) {
  held.push_back({LocalRotatedPath(path, rotation, when), WithNewline(std::move(line))});
  if (held.size() > heldLimit) DropOldest();
  Write();
}

void LogFile::DropOldest() {
  if (droppedInTrouble++ == 0) trouble.Say(DroppingText(held.front().path, heldLimit));
  held.pop_front();
  ++dropped;
  // The reader has the start of it: its line ends before the next.
  if (frontCut) prefix = "\n";
  frontCut = false;
}

void LogFile::Retry() {
  if (!held.empty()) Write();
}

void LogFile::Finish() {
  // The last chance: an output that stalled is waited for once more.
  finishing = true;
  Retry();
  if (!held.empty()) trouble.Say(NotWrittenText(held.front().path, held.size()));
}

void LogFile::Write() {
  while (!held.empty()) {
    std::string why;
    switch (WriteBatch(why)) {
      case AppendFile::Result::kWritten: continue;
      case AppendFile::Result::kFailed:
        // Opened again at the next try: the folder may come back, or the
        // disk have room.
        file.Close();
        break;
      case AppendFile::Result::kStalled: break;
      // The log ends: what is left is told as lost.
      case AppendFile::Result::kStopped: return;
    }
    trouble.Failed(KeepingText(why, heldLimit));
    return;
  }
  trouble.Worked(WrittenAgainText(file.Path(), droppedInTrouble));
  droppedInTrouble = 0;
}

AppendFile::Result LogFile::WriteBatch(std::string& why) {
  const std::string& target = held.front().path;
  if (!Ready(target, why)) return AppendFile::Result::kFailed;
  std::string batch = prefix;
  size_t count = 0;
  while (count < held.size() && held[count].path == target &&
         (count == 0 || batch.size() + held[count].text.size() <= kBatchBytes)) {
    batch += held[count++].text;
  }
  int error = 0;
  size_t kept = 0;
  // Once it has stalled, it is only tried until it drains.
  const int stallMs = trouble.Ongoing() && !finishing ? 0 : kOutputStallMs;
  const AppendFile::Result result = file.Append(batch, stallMs, kept, error);
  switch (result) {
    case AppendFile::Result::kWritten: Consume(batch.size(), count); break;
    // Closed and opened again, the file tells itself what it holds.
    case AppendFile::Result::kFailed: why = CannotWriteText(target, error); break;
    case AppendFile::Result::kStalled:
      why = StalledText(target);
      Consume(kept, count);
      break;
    case AppendFile::Result::kStopped: Consume(kept, count); break;
  }
  return result;
}

void LogFile::Consume(size_t bytes, size_t count) {
  const size_t ofPrefix = std::min(bytes, prefix.size());
  prefix.erase(0, ofPrefix);
  bytes -= ofPrefix;
  for (; bytes > 0 && count > 0; --count) {
    std::string& text = held.front().text;
    if (bytes < text.size()) {
      // Its rest goes first when the output drains, so the reader gets the
      // line whole.
      text.erase(0, bytes);
      frontCut = true;
      return;
    }
    bytes -= text.size();
    held.pop_front();
    frontCut = false;
  }
}

bool LogFile::Ready(const std::string& target, std::string& why) {
  if (file.IsOpen() && file.Path() == target && file.AtItsPath()) return true;
  AppendFile::Ending ending;
  int error = 0;
  if (standardOutput) {
    if (!file.OpenStandardOutput(error)) {
      why = CannotWriteText(target, error);
      return false;
    }
    if (!headerWritten) prefix = header;
    headerWritten = true;
    return true;
  }
  if (!file.Open(target, error) || !file.End(ending, error)) {
    file.Close();
    why = CannotWriteText(target, error);
    return false;
  }
  std::string line;
  if (ending != AppendFile::Ending::kEmpty && fits && file.FirstLine(line) && !fits(line, why)) {
    file.Close();
    why = target + " " + why;
    return false;
  }
  prefix.clear();
  if (ending == AppendFile::Ending::kEmpty) prefix = header;
  if (ending == AppendFile::Ending::kCut) prefix = "\n";
  return true;
}
