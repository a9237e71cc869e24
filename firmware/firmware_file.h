// Where a program's firmware codes come from: the build's values, over
// which a firmware file is read (see firmware_ini.h).
#pragma once

#include <string>

#include "firmware/firmware_ini.h"

struct FirmwareFile {
  std::string path;  // as shown to the user
  bool found = false;
  FirmwareFileProblem problem;  // kNone: `codes` are the program's
  FirmwareCodes codes = kBuiltFirmwareCodes;

  bool Usable() const { return problem.kind == FirmwareFileProblem::Kind::kNone; }
};

// The file the user named: one that is not there is a problem too.
FirmwareFile ReadFirmwareFile(const std::string& path);
// zv3config.ini in the folder of the running program's executable, if
// there is one there.
FirmwareFile ReadFirmwareFileBesideProgram();
