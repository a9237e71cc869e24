// The version resource and the application manifest of each program, read
// from the executable file as Windows reads them: the version through the
// version API that the file's properties show, the manifest as the loader
// takes it into an activation context.
//
//   program_resources_tests [ZV3CONFIG.EXE ZV3.EXE]   (default: the built ones)
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "config/tests/wine_paths.h"
#include "framework/win32.h"
#include "version.h"

namespace {

constexpr WORD kManifestType = 24;  // RT_MANIFEST
// The ID under which Windows looks for an executable's own manifest; ManifestOf and the activation
// context both use it.
constexpr WORD kProcessManifestId = 1;

// One executable under test: where it lies, and the OriginalFilename and FileDescription its
// version resource must carry.
struct Program {
  std::string path;
  const char* fileName;
  const char* description;
};

// Not const, because main replaces the paths by position: the configuration tool stays first, the
// command line second.
std::vector<Program> programs = {
    {WindowsPath(ZV3CONFIG_EXE), "zv3config.exe", "ZV3 transmitter configuration"},
    {WindowsPath(ZV3_EXE), "zv3.exe", "ZV3 transmitter command line"},
};

// Loads a file's version block once and answers queries from that copy. The pointers from Fixed()
// and Translation() point into it, so they last only as long as the object; check valid before
// querying.
class VersionInfo {
 public:
  explicit VersionInfo(const std::string& path) {
    DWORD ignored = 0;
    // The size is 0 when the file cannot be read or has no version resource; data then stays empty
    // and valid stays false.
    data.resize(GetFileVersionInfoSizeA(path.c_str(), &ignored));
    valid = !data.empty() && GetFileVersionInfoA(path.c_str(), 0, DWORD(data.size()), data.data());
  }
  bool valid = false;

  const VS_FIXEDFILEINFO* Fixed() {
    return static_cast<const VS_FIXEDFILEINFO*>(Query("\\", sizeof(VS_FIXEDFILEINFO)));
  }
  // Two WORDs, hence the 4 bytes: the language, then the code page.
  const WORD* Translation() {
    return static_cast<const WORD*>(Query("\\VarFileInfo\\Translation", 4));
  }
  // A string of the block; "(none)" when it is not there at all.
  std::string String(const char* name) {
    const std::string path = std::string("\\StringFileInfo\\") + ZV3_VERSION_BLOCK + "\\" + name;
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(data.data(), path.c_str(), &value, &length)) return "(none)";
    // An entry that is there but empty gives "", which keeps it apart from a missing one.
    return length == 0 ? "" : std::string(static_cast<const char*>(value));
  }

 private:
  // Null when the entry is missing or shorter than size, so a caller that gets a pointer may read
  // size bytes from it.
  const void* Query(const char* path, UINT size) {
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(data.data(), path, &value, &length) || length < size) return nullptr;
    return value;
  }
  std::vector<char> data;
};

TEST(ProgramResourcesTest, VersionResourceCarriesTheProjectsVersionAndNames) {
  // Each half packs two 16-bit numbers, the more significant one on top: a version 2.5.3 would
  // give 0x00020005 here and 0x00030000 in versionLs.
  const DWORD versionMs = DWORD(ZV3_VERSION_MAJOR) << 16 | ZV3_VERSION_MINOR;
  const DWORD versionLs = DWORD(ZV3_VERSION_PATCH) << 16;
  for (const Program& program : programs) {
    SCOPED_TRACE(program.path);
    VersionInfo info(program.path);
    ASSERT_TRUE(info.valid);
    const VS_FIXEDFILEINFO* fixed = info.Fixed();
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed->dwFileVersionMS, versionMs);
    EXPECT_EQ(fixed->dwFileVersionLS, versionLs);
    EXPECT_EQ(fixed->dwProductVersionMS, versionMs);
    EXPECT_EQ(fixed->dwProductVersionLS, versionLs);
    // A flag counts only if the mask declares it valid.
    EXPECT_EQ(fixed->dwFileFlags & fixed->dwFileFlagsMask, 0u)
        << "not a debug or pre-release build";
    EXPECT_EQ(fixed->dwFileOS, DWORD(VOS_NT_WINDOWS32));
    EXPECT_EQ(fixed->dwFileType, DWORD(VFT_APP));

    const WORD* translation = info.Translation();
    ASSERT_NE(translation, nullptr);
    EXPECT_EQ(translation[0], ZV3_LANGUAGE);
    EXPECT_EQ(translation[1], ZV3_CODE_PAGE);

    EXPECT_EQ(info.String("ProductName"), "ZV3 config");
    EXPECT_EQ(info.String("ProductVersion"), kVersion);
    EXPECT_EQ(info.String("FileVersion"), kVersion);
    EXPECT_EQ(info.String("FileDescription"), program.description);
    EXPECT_EQ(info.String("OriginalFilename"), program.fileName);
    // The entry must exist and be empty; a missing one would read "(none)" and fail.
    EXPECT_EQ(info.String("CompanyName"), "");
  }
}

// The manifest's text, as the loader reads it.
std::string ManifestOf(const std::string& path) {
  // Mapped as data, the program's code does not run and its imports are not loaded.
  HMODULE module = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (module == nullptr) return "";
  std::string text;
  HRSRC found =
      FindResourceA(module, MAKEINTRESOURCEA(kProcessManifestId), MAKEINTRESOURCEA(kManifestType));
  if (found != nullptr) {
    // The resource's memory belongs to the module, so the text is copied out before FreeLibrary
    // unmaps it.
    text.assign(static_cast<const char*>(LockResource(LoadResource(module, found))),
                SizeofResource(module, found));
  }
  FreeLibrary(module);
  return text;
}

// The values of every attribute `name` in `text`.
std::multiset<std::string> Attributes(const std::string& text, const std::string& name) {
  // A multiset keeps repeats, so an attribute that occurs twice fails a comparison with a single
  // expected value.
  std::multiset<std::string> values;
  // The leading space stops a match on the tail of a longer name. For "level" the opening is 8
  // characters long, so in ' level="asInvoker"' the value starts 8 past the match and runs to the
  // next quote.
  const std::string opening = " " + name + "=\"";
  for (size_t at = text.find(opening); at != std::string::npos; at = text.find(opening, at + 1)) {
    const size_t start = at + opening.size();
    values.insert(text.substr(start, text.find('"', start) - start));
  }
  return values;
}

TEST(ProgramResourcesTest, ManifestRunsAsInvokerOnWindows7To11AsAClassicProgram) {
  // Compared as a whole: a missing, additional or repeated Id fails the test.
  const std::multiset<std::string> windows7To11 = {
      "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // 7
      "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  // 8
      "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  // 8.1
      "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // 10 and 11
  };
  for (const Program& program : programs) {
    SCOPED_TRACE(program.path);
    const std::string manifest = ManifestOf(program.path);
    ASSERT_FALSE(manifest.empty());
    EXPECT_EQ(Attributes(manifest, "level"), std::multiset<std::string>{"asInvoker"});
    EXPECT_EQ(Attributes(manifest, "uiAccess"), std::multiset<std::string>{"false"});
    EXPECT_EQ(Attributes(manifest, "Id"), windows7To11);
    // The system scales a program that claims no DPI awareness, and gives
    // common controls 5 to one that depends on no other version.
    for (const char* absent : {"dpiAware", "dpiAwareness", "dependency", "Common-Controls"}) {
      EXPECT_EQ(manifest.find(absent), std::string::npos) << absent;
    }

    // The system's own parser takes it.
    ACTCTXA context = {};
    context.cbSize = sizeof context;
    // Without this flag CreateActCtxA ignores lpResourceName.
    context.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    context.lpSource = program.path.c_str();
    context.lpResourceName = MAKEINTRESOURCEA(kProcessManifestId);
    HANDLE activation = CreateActCtxA(&context);
    EXPECT_NE(activation, INVALID_HANDLE_VALUE) << GetLastError();
    // Failure is INVALID_HANDLE_VALUE, not null, and only a context that was created may be
    // released.
    if (activation != INVALID_HANDLE_VALUE) ReleaseActCtx(activation);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Runs first because it takes GoogleTest's own flags out of argv; argc == 3 then means exactly
  // two paths. With another count the built programs are tested.
  testing::InitGoogleTest(&argc, argv);
  if (argc == 3) {
    programs[0].path = argv[1];
    programs[1].path = argv[2];
  }
  return RUN_ALL_TESTS();
}
