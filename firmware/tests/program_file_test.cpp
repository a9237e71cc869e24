// Whole files read within a bound: a file up to it is read, a larger one
// is refused after one byte past it, and so are files without an end.
#include "platform/program_file.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#include <csignal>

#include <fcntl.h>
#endif

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "firmware/firmware_file.h"
#include "firmware/firmware_problem_text.h"

namespace {

namespace fs = std::filesystem;

class ProgramFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    folder = fs::temp_directory_path() /
             ("zv3-program-file-" + std::string(test->name()) + "-" +
              std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(folder);
  }
  void TearDown() override { fs::remove_all(folder); }

  std::string Write(const std::string& name, size_t size) {
    const std::string path = (folder / name).string();
    std::ofstream(path, std::ios::binary) << std::string(size, 'x');
    return path;
  }

  fs::path folder;
};

TEST_F(ProgramFileTest, ReadsAFileUpToItsLimitAndRefusesALargerOne) {
  struct Case {
    size_t size;
    FileRead read;
  };
  const Case cases[] = {{0, FileRead::kRead},
                        {kMiB, FileRead::kRead},
                        {kMiB + 1, FileRead::kTooLarge},
                        {3 * kMiB, FileRead::kTooLarge}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    std::string contents = "before", why;
    EXPECT_EQ(ReadWholeFile(Write("file", c.size), kMiB, contents, why), c.read);
    if (c.read == FileRead::kRead) {
      EXPECT_EQ(contents, std::string(c.size, 'x'));
    } else {
      EXPECT_EQ(why, "it is larger than 1 MiB");
      EXPECT_EQ(contents, "");
    }
  }
  std::string contents, why;
  EXPECT_EQ(ReadWholeFile(Write("large", 3 * kMiB), 4 * kMiB, contents, why), FileRead::kRead);
  EXPECT_EQ(contents.size(), 3 * kMiB);
}

TEST_F(ProgramFileTest, AFirmwareFileLargerThanItsLimitIsAProblemNamingIt) {
  const std::string path = Write("zv3config.ini", kSettingsFileLimit + 1);
  const FirmwareFile file = ReadFirmwareFile(path);
  EXPECT_TRUE(file.found);
  EXPECT_EQ(file.problem.kind, FirmwareFileProblem::Kind::kTooLarge);
  EXPECT_EQ(FirmwareProblemText(file), "the firmware file " + path + " is larger than 1 MiB");
}

#ifndef _WIN32
TEST_F(ProgramFileTest, AFileWithoutAnEndIsRefusedAtItsLimit) {
  std::string contents, why;
  EXPECT_EQ(ReadWholeFile("/dev/zero", kMiB, contents, why), FileRead::kTooLarge);
  EXPECT_EQ(why, "it is larger than 1 MiB");
  EXPECT_EQ(contents, "");
}

// A FIFO whose writer never stops, and one that ends within the limit.
TEST_F(ProgramFileTest, AFifoIsReadUpToItsLimit) {
  // The endless writer learns of the reader's close through EPIPE.
  const auto previous = std::signal(SIGPIPE, SIG_IGN);
  const std::string fifo = (folder / "fifo").string();
  for (const size_t written : {size_t(0), kMiB / 2}) {
    SCOPED_TRACE(written);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::thread writer([&] {
      const int fd = open(fifo.c_str(), O_WRONLY);
      if (fd < 0) return;
      const std::string block(4096, 'y');
      for (size_t sent = 0; written == 0 || sent < written; sent += block.size()) {
        if (write(fd, block.data(), block.size()) < 0) break;
      }
      close(fd);
    });
    std::string contents, why;
    const FileRead read = ReadWholeFile(fifo, kMiB, contents, why);
    writer.join();
    if (written == 0) {
      EXPECT_EQ(read, FileRead::kTooLarge);
      EXPECT_EQ(why, "it is larger than 1 MiB");
    } else {
      EXPECT_EQ(read, FileRead::kRead) << why;
      EXPECT_EQ(contents, std::string(written, 'y'));
    }
    unlink(fifo.c_str());
  }
  std::signal(SIGPIPE, previous);
}
#endif

}  // namespace
