// Fuzz target: arbitrary bytes as the firmware file zv3config.ini, read
// over two sets of codes. Checks what the reader promises whatever the file
// holds: a refused file changes nothing and names a line within it (none
// for the file as a whole), a column only for a NUL byte, and quotes no
// more than its cut; a taken file sets the same settings over either set,
// and leaves the others as they were; and every refusal has its sentence.
// The window tool's reader of [lines] refuses what the firmware reader
// refuses for the file's rules, and takes every file the firmware reader
// takes, each entry listed or told on a line of the file.
#include <iterator>
#include <string>

#include "firmware/firmware_file.h"
#include "firmware/firmware_ini.h"
#include "firmware/firmware_problem_text.h"
#include "firmware/line_entries.h"
#include "runtime/text_place.h"
#include "tests/support/fuzz_check.h"

namespace {

using Kind = FirmwareFileProblem::Kind;

constexpr FirmwareCodes kOne = {{0x1111, 0x2222}, 0x3333};
constexpr FirmwareCodes kOther = {{0xEEEE, 0xDDDD}, 0xCCCC};

size_t LineCount(const std::string& text) {
  size_t lines = 1;
  for (size_t at = 0; at < text.size();) {
    const size_t end = LineEndAt(text, at);
    lines += end > 0;
    at += end > 0 ? end : 1;
  }
  return lines;
}

void CheckProblem(const std::string& text, const FirmwareFileProblem& problem) {
  FUZZ_CHECK(problem.kind != Kind::kNone && problem.kind != Kind::kUnreadable &&
             problem.kind != Kind::kTooLarge);
  if (problem.kind == Kind::kWideText) {
    FUZZ_CHECK(problem.line == 0);
  } else {
    FUZZ_CHECK(problem.line >= 1 && size_t(problem.line) <= LineCount(text));
  }
  FUZZ_CHECK((problem.kind == Kind::kNulByte) == (problem.column > 0));
  if (problem.kind == Kind::kNulByte) FUZZ_CHECK(size_t(problem.column) <= text.size());
  constexpr size_t kCut = kMaxQuotedLength + 3;  // and "..."
  FUZZ_CHECK(problem.name.size() <= kCut && problem.text.size() <= kCut);
  FirmwareFile file;
  file.path = "zv3config.ini";
  file.problem = problem;
  const std::string sentence = FirmwareProblemText(file);
  FUZZ_CHECK(sentence.rfind("the firmware file zv3config.ini", 0) == 0);
  FUZZ_CHECK(sentence.size() > std::string("the firmware file zv3config.ini ").size());
}

void CheckLineEntries(const std::string& text, bool firmwareRead) {
  LineEntries entries;
  FirmwareFileProblem problem;
  if (!ReadLineEntries(text, DeviceNaming::kWin32, entries, problem)) {
    FUZZ_CHECK(!firmwareRead);
    CheckProblem(text, problem);
    return;
  }
  const size_t lines = LineCount(text);
  for (const LineEntry& entry : entries.lines)
    FUZZ_CHECK(entry.line >= 1 && size_t(entry.line) <= lines && !entry.name.empty());
  for (const LineEntryProblem& told : entries.problems) {
    FUZZ_CHECK(told.line >= 1 && size_t(told.line) <= lines);
    FUZZ_CHECK(told.firstLine < told.line);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  FirmwareCodes one = kOne, other = kOther;
  FirmwareFileProblem problem, otherProblem;
  const bool read = ReadFirmwareIni(text, one, problem);
  FUZZ_CHECK(ReadFirmwareIni(text, other, otherProblem) == read);
  CheckLineEntries(text, read);
  if (!read) {
    FUZZ_CHECK(one == kOne && other == kOther);
    FUZZ_CHECK(otherProblem.kind == problem.kind && otherProblem.line == problem.line);
    CheckProblem(text, problem);
    return 0;
  }
  FUZZ_CHECK(problem.kind == Kind::kNone);
  // Each setting is the file's over both, or left as it was in both.
  const uint16_t* const ones[] = {&one.unlock[0], &one.unlock[1], &one.restart};
  const uint16_t* const others[] = {&other.unlock[0], &other.unlock[1], &other.restart};
  const uint16_t* const oneStarts[] = {&kOne.unlock[0], &kOne.unlock[1], &kOne.restart};
  const uint16_t* const otherStarts[] = {&kOther.unlock[0], &kOther.unlock[1], &kOther.restart};
  for (size_t i = 0; i < std::size(ones); ++i) {
    FUZZ_CHECK(*ones[i] == *others[i] ||
               (*ones[i] == *oneStarts[i] && *others[i] == *otherStarts[i]));
  }
  return 0;
}
