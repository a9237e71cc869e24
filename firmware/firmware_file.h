// Where a program's firmware codes come from: the build's values, over
// which a firmware file is read (see firmware_ini.h); and the file's text,
// which holds the window tool's [lines] too.
#pragma once

#include <string>

#include "firmware/firmware_ini.h"

struct FirmwareFile {
  std::string path;  // as shown to the user
  bool found = false;
  FirmwareFileProblem problem;  // kNone: `codes` are the program's
  FirmwareCodes codes = kBuiltFirmwareCodes;
  // The file's text as it was read, for the readers of its other sections.
  std::string text;

  bool Usable() const { return problem.kind == FirmwareFileProblem::Kind::kNone; }
};

// The file the user named: one that is not there is a problem too.
FirmwareFile ReadFirmwareFile(const std::string& path);
// zv3config.ini in the folder of the running program's executable, if
// there is one there.
FirmwareFile ReadFirmwareFileBesideProgram();
