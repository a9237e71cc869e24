// The argument vector of a program a test starts, for execv: pointers into
// `args`, which must outlive it, and the null that ends them.
#pragma once

#include <string>
#include <vector>

inline std::vector<char*> ArgvOf(std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (std::string& arg : args)
    argv.push_back(arg.data());
  argv.push_back(nullptr);
  return argv;
}
