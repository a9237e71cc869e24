// The main of a fuzz target's seed program: each seed becomes one file of
// the folder given, named after it:
//   modbus_master_fuzz_seeds link/fuzz/corpus
#pragma once

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/modbus_frames.h"

struct SeedFile {
  std::string name;
  Bytes input;
};

// The seed program's exit status: 0 when every file was written.
inline int WriteSeedFiles(int argc, char** argv, const std::vector<SeedFile>& seeds) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  for (const SeedFile& seed : seeds) {
    std::ofstream file(std::string(argv[1]) + "/" + seed.name, std::ios::binary);
    file.write(reinterpret_cast<const char*>(seed.input.data()),
               std::streamsize(seed.input.size()));
    if (!file) {
      std::fprintf(stderr, "cannot write %s\n", seed.name.c_str());
      return 1;
    }
  }
  return 0;
}
