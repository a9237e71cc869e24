#include "firmware/firmware_file.h"

#include "platform/program_file.h"

namespace {

FirmwareFile FromRead(FileRead read, const std::string& path, const std::string& contents,
                      const std::string& why, bool absentIsProblem) {
  FirmwareFile file;
  file.path = path;
  file.found = read != FileRead::kAbsent;
  if (read == FileRead::kRead) {
    ReadFirmwareIni(contents, file.codes, file.problem);
    file.text = contents;
  } else if (read == FileRead::kTooLarge) {
    file.problem = {FirmwareFileProblem::Kind::kTooLarge, 0, "", LimitText(kSettingsFileLimit)};
  } else if (read == FileRead::kFailed || absentIsProblem) {
    file.problem = {FirmwareFileProblem::Kind::kUnreadable, 0, "", why};
  }
  return file;
}

}  // namespace

FirmwareFile ReadFirmwareFile(const std::string& path) {
  std::string contents, why;
  const FileRead read = ReadWholeFile(path, kSettingsFileLimit, contents, why);
  return FromRead(read, path, contents, why, true);
}

FirmwareFile ReadFirmwareFileBesideProgram() {
  std::string path, contents, why;
  const FileRead read =
      ReadFileBesideProgram(kFirmwareFileName, kSettingsFileLimit, path, contents, why);
  return FromRead(read, path, contents, why, false);
}
