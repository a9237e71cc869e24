// Runs a fuzz target over its seed corpus and over every input that once
// made it fail (ZV3_FUZZ_CORPUS, ZV3_FUZZ_REGRESSIONS), so that what the
// fuzzer found stays tested. A broken invariant aborts this program with
// the target's message; the input's name is printed before it runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "tests/support/fuzz_check.h"

namespace {

namespace fs = std::filesystem;

// Every input in `folder`, a missing folder failing the test: a path that
// went wrong would otherwise replay nothing, and pass.
std::vector<fs::path> InputsIn(const fs::path& folder) {
  std::vector<fs::path> inputs;
  if (!fs::is_directory(folder)) {
    ADD_FAILURE() << "no folder " << folder;
    return inputs;
  }
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    if (entry.is_regular_file() && entry.path().filename().string().front() != '.') {
      inputs.push_back(entry.path());
    }
  }
  std::sort(inputs.begin(), inputs.end());
  return inputs;
}

void Replay(const fs::path& input) {
  std::ifstream file(input, std::ios::binary);
  ASSERT_TRUE(file) << input;
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file),
                                   std::istreambuf_iterator<char>()};
  std::fprintf(stderr, "replaying %s\n", input.filename().c_str());
  LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
}

TEST(FuzzReplayTest, SeedCorpusPasses) {
  const std::vector<fs::path> inputs = InputsIn(ZV3_FUZZ_CORPUS);
  ASSERT_FALSE(inputs.empty()) << "no seeds in " << ZV3_FUZZ_CORPUS;
  for (const fs::path& input : inputs)
    Replay(input);
}

// The folder may hold no crash yet (only its placeholder), but it must be
// there, and a target is never replayed without any input at all.
TEST(FuzzReplayTest, FoundCrashesStayFixed) {
  ASSERT_TRUE(fs::is_directory(ZV3_FUZZ_REGRESSIONS)) << "no folder " << ZV3_FUZZ_REGRESSIONS;
  ASSERT_FALSE(InputsIn(ZV3_FUZZ_CORPUS).empty()) << "no seeds in " << ZV3_FUZZ_CORPUS;
  for (const fs::path& input : InputsIn(ZV3_FUZZ_REGRESSIONS))
    Replay(input);
}

}  // namespace
