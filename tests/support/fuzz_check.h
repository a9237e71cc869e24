// Invariants of the fuzz targets. A broken one reports itself and aborts,
// so that libFuzzer keeps the input as a crash and a replay test fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// The entry point of every fuzz target; the replay tests call it too.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

[[noreturn]] inline void FuzzCheckFailed(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, condition);
  std::abort();
}

#define FUZZ_CHECK(condition) \
  ((condition) ? void(0) : FuzzCheckFailed(#condition, __FILE__, __LINE__))
