// Benchmark of the JSON reader on objects of many members, up to a little
// over a profile's 1 MiB: the time, and per member, of ParseJson and of a
// profile of that size through ApplyProfile. Both grow with the number of
// members alone: twice the members take about twice the time, no more.
//
//   json_bench [ROUNDS]
//
// Figures only; nothing here passes or fails.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cli/profile.h"
#include "readings/json_reader.h"
#include "transmitter/sensor_catalogue.h"

namespace {

constexpr int kSizes[] = {10000, 20000, 40000, 80000};

// One line of `members` members, as a broken or hostile profile may hold
// them.
std::string ObjectOf(int members) {
  std::string text = "{";
  for (int i = 0; i < members; ++i)
    text += (i > 0 ? ",\"m" : "\"m") + std::to_string(i) + "\":" + std::to_string(i);
  return text + "}";
}

template <typename Run>
double BestSeconds(int rounds, Run run) {
  double best = 1e9;
  for (int round = 0; round < rounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    run();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  SensorCatalogue catalogue;
  std::printf("%8s %9s %14s %16s\n", "members", "bytes", "ParseJson", "ApplyProfile");
  for (int members : kSizes) {
    const std::string text = ObjectOf(members);
    const double parse = BestSeconds(rounds, [&] {
      JsonValue value;
      std::string error;
      if (!ParseJson(text, value, error)) std::fprintf(stderr, "%s\n", error.c_str());
    });
    const double profile = BestSeconds(rounds, [&] {
      SetOptions set;
      std::string error;
      ApplyProfile(text, catalogue, set, error);
    });
    std::printf("%8d %9zu %8.1f ms %5.0f ns/m %8.1f ms %5.0f ns/m\n", members, text.size(),
                parse * 1e3, parse * 1e9 / members, profile * 1e3, profile * 1e9 / members);
  }
  return 0;
}
