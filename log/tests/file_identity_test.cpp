// The files of a command told apart by what they are, natively and under
// Wine: one file spelt in other ways (".\", an absolute path, a folder and
// back, a symbolic or a hard link), existing or not made yet, is one
// file; an output that is a folder or a device is refused where it cannot
// be written as such; a rotated log's files are its pattern's.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "log/output_files.h"
#include "platform/file_identity.h"
#include "tests/support/scratch_folder.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
// Put before a bare name, this leads to the same file only while the working folder is the scratch
// folder, which SetUp sees to.
constexpr char kHere[] = ".\\";
constexpr char kSeparator = '\\';
constexpr char kNullDevice[] = "NUL";
#else
constexpr char kHere[] = "./";
constexpr char kSeparator = '/';
constexpr char kNullDevice[] = "/dev/null";
#endif

// Returns false instead of failing the test, so that a spelling this system cannot make is
// skipped. `folder` matters only on Windows, where a link is made either as a folder's or as a
// file's; POSIX links have no such kind.
bool SymbolicLink(const std::string& target, const std::string& link, bool folder) {
#ifdef _WIN32
  // The unprivileged flag lets an ordinary account make the link where Windows is set to allow it;
  // without the flag the call needs a privilege.
  const DWORD flags =
      (folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
  // Wine says yes and makes none.
  return CreateSymbolicLinkA(link.c_str(), target.c_str(), flags) != FALSE &&
         GetFileAttributesA(link.c_str()) != INVALID_FILE_ATTRIBUTES;
#else
  (void)folder;
  // The target is stored as text and need not exist, so a link to a file not made yet succeeds. A
  // relative target is read from the link's own folder, not from the working folder.
  return symlink(target.c_str(), link.c_str()) == 0;
#endif
}

// Both names must be on one file system and the target must exist already. The two systems take
// their arguments in opposite order: Windows wants the new name first, POSIX the existing one.
bool HardLink(const std::string& target, const std::string& link) {
#ifdef _WIN32
  return CreateHardLinkA(link.c_str(), target.c_str(), nullptr) != FALSE;
#else
  return ::link(target.c_str(), link.c_str()) == 0;
#endif
}

// Runs the test in its scratch folder, so that "./" means it.
class FileIdentityTest : public ScratchFolder {
 protected:
  // The base makes `folder`, so it goes first. The old working folder has to be saved before the
  // change, as it belongs to the whole process and TearDown must give it back.
  void SetUp() override {
    ScratchFolder::SetUp();
    before = fs::current_path();
    fs::current_path(folder);
    fs::create_directories(folder / "sub");
  }
  void TearDown() override {
    // Step out of the scratch folder before the base's part runs: Windows does not remove a folder
    // that is a process's working folder.
    fs::current_path(before);
    ScratchFolder::TearDown();
  }

  // Another spelling of `name`, a file of the folder; empty when this
  // platform cannot make it (a hard link to a file not made yet).
  struct Spelling {
    const char* what;
    // A call may make a link on the disk, so it is made once for each name: a second call would
    // find the link's name taken and return an empty string.
    std::function<std::string(const std::string& name, bool exists)> spell;
  };
  // Some of these functions hold `this` for In() and `folder`, so the list must not outlive the
  // fixture.
  std::vector<Spelling> Spellings() {
    return {
        {"from here", [](const std::string& name, bool) { return kHere + name; }},
        {"absolute", [this](const std::string& name, bool) { return In(name); }},
        {"a folder and back",
         [](const std::string& name, bool) {
           // `sub` has to be there, as SetUp makes it: POSIX walks through the folder before it
           // follows "..", and a missing one would make the path lead nowhere.
           return std::string("sub") + kSeparator + ".." + kSeparator + name;
         }},
        {"a link to the file",
         [this](const std::string& name, bool) {
           const std::string link = "link-" + name;
           // The target is the bare name since the link stands in the same folder as the file. For
           // "made.csv" the spelling is "link-made.csv", read from the working folder.
           return SymbolicLink(name, In(link), false) ? link : std::string();
         }},
        {"a link to its folder",
         [this](const std::string& name, bool) {
           const std::string link = "linked";
           // One link serves both rounds, existing and not made yet. The second round finds it
           // there and must not make it again, since that would fail and drop the spelling.
           if (!fs::exists(In(link)) && !SymbolicLink(folder.string(), In(link), true))
             return std::string();
           return link + kSeparator + name;
         }},
        {"a hard link",
         [this](const std::string& name, bool exists) {
           const std::string link = "hard-" + name;
           // `exists` is tested first, so that no hard link is tried for a file that is not there.
           return exists && HardLink(In(name), In(link)) ? link : std::string();
         }},
#ifdef _WIN32
        {"another case", [](const std::string& name, bool) { return "SUB\\..\\" + name + "."; }},
        {"forward slashes",
         [this](const std::string& name, bool) {
           std::string path = In(name);
           for (char& c : path)
             if (c == '\\') c = '/';
           return path;
         }},
#endif
    };
  }

  // At `now`, the instant that names a rotated log's current file.
  static std::string Check(
      const std::vector<InputFile>& inputs, const std::vector<OutputFile>& outputs,
      std::chrono::system_clock::time_point now = std::chrono::system_clock::now()) {
    // Folds the answer and its reason into one string, where empty means accepted, so that a test
    // compares a single value for both outcomes.
    std::string error;
    return CheckFiles(inputs, outputs, now, error) ? "" : error;
  }

  fs::path before;
};

// The last field is the end of a refusal's text: it follows the message as it stands, colon
// included. Appended and Replaced leave it empty, so their messages end with the names.
OutputFile Picture(const std::string& path) {
  return {"the picture", path, OutputUse::kReplaced, LogRotation::kNone, ": give another -o FILE"};
}
OutputFile Appended(const std::string& path, LogRotation rotation = LogRotation::kNone) {
  return {"--output", path, OutputUse::kAppended, rotation, ""};
}
OutputFile Replaced(const char* label, const std::string& path) {
  return {label, path, OutputUse::kReplaced, LogRotation::kNone, ""};
}

TEST_F(FileIdentityTest, OneFileSpeltAnotherWayIsOneFileWhetherItIsThereOrNot) {
  size_t spelt = 0;
  for (bool exists : {true, false}) {
    for (const Spelling& spelling : Spellings()) {
      SCOPED_TRACE(std::string(spelling.what) + (exists ? ", existing" : ", not made yet"));
      // Each round has its own name, "made.csv" or "new.csv": the files that the first round
      // leaves must not make the second one's exist.
      const std::string name = std::string(exists ? "made" : "new") + ".csv";
      if (exists) WriteAll(In(name), "time\n");
      const std::string other = spelling.spell(name, exists);
      if (other.empty()) continue;
      ++spelt;
      // The two must be equal for an absent file as well, which has no number on the disk to
      // compare, so its identity has to come from where its path leads.
      EXPECT_EQ(IdentityOf(other), IdentityOf(name)) << other;
      EXPECT_EQ(
          Check({{"the log", name}}, {Picture(other)}),
          "the picture " + other + " would replace the log " + name + ": give another -o FILE");
      EXPECT_EQ(Check({}, {Appended(name), Replaced("--status", other)}),
                "--status " + other + " and --output " + name + " name the same file");
      // The message starts with the output that comes later in the list. Here --status is given
      // first and --prometheus is named first; above, with --output first, it was --status.
      EXPECT_EQ(Check({}, {Replaced("--status", other), Replaced("--prometheus", name)}),
                "--prometheus " + name + " and --status " + other + " name the same file");
      // An input clashes with an output that is appended to as well as with one that is replaced;
      // only the verb in the message differs.
      EXPECT_EQ(Check({{"the file of --mqtt-ca", other}}, {Appended(name)}),
                "--output " + name + " would append to the file of --mqtt-ca " + other);
      EXPECT_EQ(IdentityOf(name).kind, exists ? FileKind::kRegular : FileKind::kAbsent);
      if (!exists) {
        EXPECT_FALSE(fs::exists(In(name))) << "nothing made by looking";
      }
    }
  }
  // Those that need no link are made everywhere.
  EXPECT_GE(spelt, 5u);
}

TEST_F(FileIdentityTest, TheSameNameSpeltTheSameWayIsRefusedWithoutRepeatingIt) {
  // When both paths are the same text, the message gives it once, or not at all between two
  // outputs, where "b.csv and b.csv" would tell nothing.
  EXPECT_EQ(Check({{"the log", "a.svg"}}, {Picture("a.svg")}),
            "the picture would replace the log a.svg: give another -o FILE");
  EXPECT_EQ(Check({}, {Appended("b.csv"), Replaced("--status", "b.csv")}),
            "--status and --output name the same file");
}

TEST_F(FileIdentityTest, OtherFilesAreNotOneHoweverAlikeTheirNames) {
  WriteAll(In("a.csv"), "a\n");
  WriteAll(In("sub/a.csv"), "a\n");
  // A copy is another file, and so is the same name in another folder.
  WriteAll(In("copy.csv"), "a\n");
  // Beside files that exist, the pairs hold names not made yet and names in a folder, "none", that
  // is not there either: two absent files must not count as one merely because both are absent.
  const std::pair<const char*, const char*> pairs[] = {
      {"a.csv", "b.csv"},         {"a.csv", "sub/a.csv"},     {"a.csv", "copy.csv"},
      {"new.csv", "sub/new.csv"}, {"new.csv", "new.csv.svg"}, {"none/x.csv", "none/y.csv"},
      {"a.csv", "none/a.csv"},
  };
  for (const auto& [first, second] : pairs) {
    EXPECT_EQ(Check({{"the log", first}}, {Picture(second)}), "") << first << " " << second;
    EXPECT_EQ(Check({}, {Appended(first), Replaced("--status", second)}), "")
        << first << " " << second;
  }
#ifdef _WIN32
  // On Windows names that differ only in case are one file, yet the message keeps each as it was
  // typed.
  EXPECT_EQ(Check({}, {Appended("a.csv"), Replaced("--status", "A.CSV")}),
            "--status A.CSV and --output a.csv name the same file");
#else
  EXPECT_EQ(Check({}, {Appended("a.csv"), Replaced("--status", "A.csv")}), "");
#endif
}

TEST_F(FileIdentityTest, AFolderOrADeviceIsAppendedToWhereItCanBeAndNeverReplaced) {
  struct Case {
    std::string path;
    FileKind kind;
    const char* kindText;
  };
  std::vector<Case> cases = {
      {"sub", FileKind::kFolder, "a folder"},
      {kNullDevice, FileKind::kCharDevice, "a device"},
  };
#ifndef _WIN32
  cases.push_back({"/dev/full", FileKind::kCharDevice, "a device"});
  // Nobody opens the other end of this FIFO, so a plain open of it would wait for ever. Its kind
  // has to be found without one.
  ASSERT_EQ(mkfifo(In("pipe").c_str(), 0600), 0);
  cases.push_back({In("pipe"), FileKind::kFifo, "a FIFO"});
  ASSERT_EQ(symlink("/dev/null", In("null-link").c_str()), 0);
  // A link is judged by what it leads to: the kind is the device's, while the message names the
  // link.
  cases.push_back({"null-link", FileKind::kCharDevice, "a device"});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(IdentityOf(c.path).kind, c.kind);
    // One output alone is enough for this refusal; it needs no second file to clash with.
    EXPECT_EQ(Check({}, {Replaced("--status", c.path)}),
              "--status " + c.path + " is " + c.kindText + ", not a regular file to replace");
    EXPECT_EQ(Check({{"the log", "a.csv"}}, {Picture(c.path)}),
              "the picture " + c.path + " is " + c.kindText +
                  ", not a regular file to replace: give another -o FILE");
    const std::string appended = Check({}, {Appended(c.path)});
    // A device or a FIFO can take lines one after another, so only the folder is refused for
    // appending.
    if (c.kind == FileKind::kFolder) {
      EXPECT_EQ(appended, "--output " + c.path + " is a folder, not a file to append to");
    } else {
      EXPECT_EQ(appended, "");
    }
  }
}

TEST_F(FileIdentityTest, ARotatedLogsFilesAreTheCurrentOneAndAnyOtherOfItsPattern) {
  // The same instant names the current file and goes to Check. Taking the time twice could
  // straddle midnight, and the two would then mean different days.
  const auto now = std::chrono::system_clock::now();
  const std::string current = LocalRotatedPath("bench.csv", LogRotation::kDay, now);
  WriteAll(In(current), "time\n");
  const std::string today = kHere + current;
  // "today.csv" does not have the pattern's shape, so this name can be refused only because it is
  // the same file as the current one.
  ASSERT_TRUE(HardLink(In(current), In("sub/today.csv")));
  struct Case {
    std::string status;
    bool refused;
  };
  // The refused names of 1999 and 2100 do not exist: they are caught by folder and shape alone,
  // even when spelt through "sub" and back. The same name inside "sub" is free.
  const Case cases[] = {
      {today, true},
      {In(current), true},
      {"sub/today.csv", true},  // the current file by another name
      {"bench-1999-12-31.csv", true},
      {std::string("sub") + kSeparator + ".." + kSeparator + "bench-2100-01-01.csv", true},
      // The pattern's own name, another folder, another hour's shape: none
      // of the log's files.
      {"bench.csv", false},
      {"sub/" + current, false},
      {"bench-1999-12-31T14.csv", false},
      {"bench-1999-12-31.json", false},
  };
  for (const Case& c : cases) {
    const std::string error =
        Check({}, {Appended("bench.csv", LogRotation::kDay), Replaced("--status", c.status)}, now);
    EXPECT_EQ(error, c.refused
                         ? "--status " + c.status +
                               " is one of the files of --output bench.csv, a new one each day"
                         : "")
        << c.status;
  }
  // An input among the files of the pattern.
  EXPECT_EQ(Check({{"the file of --mqtt-ca", "bench-2000-01-01.csv"}},
                  {Appended("bench.csv", LogRotation::kDay)}, now),
            "the file of --mqtt-ca bench-2000-01-01.csv is one of the files of --output "
            "bench.csv, a new one each day");
  // The current file is what --output is checked as.
  fs::remove(In(current));
  // A folder now stands where today's file would be, while "bench.csv" itself is never made. The
  // message therefore names the dated path.
  fs::create_directories(In(current));
  EXPECT_EQ(Check({}, {Appended("bench.csv", LogRotation::kDay)}, now),
            "--output " + current + " is a folder, not a file to append to");
}

}  // namespace
