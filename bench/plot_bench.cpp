// Benchmark of zv3 plot on a day's log of 8 units read once a second, as
// `zv3 log --all --interval 1` writes it, in CSV and in JSON lines: the
// time per million readings (best of the runs, wall-clock and processor
// time) and the size of the SVG against its 1 MB bound; then a month of
// such days, a rotated log of a file a day: the readings a second against
// the goal of a million, and the peak memory (the child's maximum resident
// set) against the goal of 64 MB, the same for a day and for a month.
//
//   plot_bench FOLDER              the benchmark, its logs in FOLDER
//   plot_bench --sample FILE       a day of 4 units at 10 s with a fault, an
//                                  offline unit and a spike (docs/plot.png)
//
// Figures only; nothing here passes or fails.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <fcntl.h>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "cli/tests/zv3_process.h"
#include "readings/log_line.h"
#include "readings/time_stamp.h"
#include "runtime/time_units.h"

namespace {

constexpr int kZoneMinutes = 120;
// 2024-05-01T06:00:00.000+02:00
constexpr int64_t kStartMs = 1714536000000;
constexpr uint8_t kFirstAddress = 1;
constexpr uint32_t kFirstSerial = 23050017;
constexpr int kRuns = 3;
constexpr size_t kSvgBound = 1000000;
constexpr int kMonthDays = 30;
constexpr double kGoalReadingsPerSecond = 1e6;
constexpr double kGoalPeakMb = 64;
// Pt 100's resistance near room temperature, as a line.
constexpr float kPtOhms = 100, kPtOhmsPerKelvin = 0.385f;

struct DayLog {
  int day = 0;  // from kStartMs
  int units = 8;
  int64_t intervalMs = kMsPerSecond;
  bool jsonLines = false;
  bool incidents = false;  // a fault, an offline stretch, a spike
};

bool Within(int64_t atMs, int64_t fromHours, int64_t fromMinutes, int64_t toHours,
            int64_t toMinutes) {
  const int64_t since = atMs - kStartMs + 6 * kMsPerHour;  // the hour of the day
  return since >= fromHours * kMsPerHour + fromMinutes * kMsPerMinute &&
         since < toHours * kMsPerHour + toMinutes * kMsPerMinute;
}

// A day of readings: each unit a little warmer than the one before, the
// day's warmth on top and a sensor's noise.
size_t WriteDayLog(const std::string& path, const DayLog& day) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return 0;
  std::string text = day.jsonLines ? "" : LogCsvHeader(true);
  uint32_t noise = 2024;
  size_t readings = 0;
  for (int64_t at = 0; at < kMsPerDay; at += day.intervalMs) {
    for (int unit = 0; unit < day.units; ++unit) {
      const int64_t utc =
          kStartMs + day.day * kMsPerDay + at + unit * 17;  // a round's requests one after another
      LogEntry entry;
      entry.time = TimeStampAt(utc, kZoneMinutes);
      entry.unit = LogUnit{uint8_t(kFirstAddress + unit), kFirstSerial + uint32_t(unit)};
      noise = noise * 1103515245u + 12345u;
      float temperature = float(20 + unit * 1.5 + 3 * std::sin(double(at) / kMsPerDay * 6.2832) +
                                (double(noise >> 16) / 65536.0 - 0.5) * 0.3);
      temperature = std::round(temperature * 100) / 100;
      entry.reading = Measurement{temperature, kPtOhms + temperature * kPtOhmsPerKelvin};
      if (day.incidents && unit == 1 && Within(utc, 14, 20, 15, 10)) {
        const float fault = std::bit_cast<float>(0xFFFFFFFFu);
        entry.reading = Measurement{fault, fault};
      } else if (day.incidents && unit == 2 && Within(utc, 19, 50, 21, 35)) {
        entry.reading.reset();
        entry.offline = true;
      } else if (day.incidents && unit == 0 && Within(utc, 17, 7, 17, 8)) {
        entry.reading->temperature += 6;
      }
      text += day.jsonLines ? LogJsonLine(entry) : LogCsvLine(entry);
      ++readings;
    }
    if (text.size() > (1 << 20)) {
      std::fwrite(text.data(), 1, text.size(), file);
      text.clear();
    }
  }
  std::fwrite(text.data(), 1, text.size(), file);
  return std::fclose(file) == 0 ? readings : 0;
}

double CpuSecondsOfChildren() {
  rusage usage = {};
  getrusage(RUSAGE_CHILDREN, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long long SizeOf(const std::string& path) {
  struct stat status = {};
  return stat(path.c_str(), &status) == 0 ? status.st_size : -1;
}

extern "C" char** environ;

// zv3 with `args` run to its end: its wall-clock time, processor time and
// peak memory (MB); false when it fails.
bool Measured(const std::vector<std::string>& args, double& wall, double& cpu, double& peakMb) {
  std::vector<char*> argv;
  const std::string program = ZV3_PATH;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  rusage usage = {};
  if (wait4(pid, &status, 0, &usage) != pid) return false;
  wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
        double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  peakMb = double(usage.ru_maxrss) / 1024;  // KiB on Linux
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A month of days, a file each, plotted together: the goals.
int BenchMonth(const std::string& folder) {
  std::vector<std::string> args = {"plot"};
  size_t readings = 0;
  for (int day = 0; day < kMonthDays; ++day) {
    DayLog log;
    log.day = day;
    char name[64];
    std::snprintf(name, sizeof name, "/month-%02d.csv", day + 1);
    args.push_back(folder + name);
    const size_t written = WriteDayLog(args.back(), log);
    if (written == 0) {
      std::fprintf(stderr, "cannot write %s\n", args.back().c_str());
      return 1;
    }
    readings += written;
  }
  for (size_t days : {size_t(1), size_t(kMonthDays)}) {
    std::vector<std::string> some(args.begin(), args.begin() + 1 + std::ptrdiff_t(days));
    some.insert(some.end(), {"-o", folder + "/month.svg"});
    double wall = 0, cpu = 0, peakMb = 0;
    if (!Measured(some, wall, cpu, peakMb)) {
      std::fprintf(stderr, "zv3 plot of %zu days failed\n", days);
      return 1;
    }
    const double count = double(readings) * double(days) / kMonthDays;
    const double perSecond = count / wall;
    std::printf(
        "CSV, %2zu day%s %.1f M readings of 8 units at 1 s: %.2f s (%.2f s processor), "
        "%.2f M readings/s (goal %.0f M: %.2fx), peak memory %.1f MB (goal %.0f MB: %.2fx)\n",
        days, days == 1 ? ", " : "s,", count / 1e6, wall, cpu, perSecond / 1e6,
        kGoalReadingsPerSecond / 1e6, perSecond / kGoalReadingsPerSecond, peakMb, kGoalPeakMb,
        peakMb / kGoalPeakMb);
  }
  for (size_t i = 1; i <= size_t(kMonthDays); ++i)
    std::remove(args[i].c_str());  // a month's logs take a gigabyte
  return 0;
}

int Bench(const std::string& folder) {
  for (bool jsonLines : {false, true}) {
    DayLog day;
    day.jsonLines = jsonLines;
    const std::string log = folder + (jsonLines ? "/day.jsonl" : "/day.csv");
    const std::string svg = log + ".svg";
    const size_t readings = WriteDayLog(log, day);
    if (readings == 0) {
      std::fprintf(stderr, "cannot write %s\n", log.c_str());
      return 1;
    }
    double bestWall = 1e9, bestCpu = 1e9;
    for (int run = 0; run < kRuns; ++run) {
      const double cpuBefore = CpuSecondsOfChildren();
      const auto start = std::chrono::steady_clock::now();
      const ProgramResult plot = RunZv3({"plot", log, "-o", svg});
      const double wall =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (plot.status != 0) {
        std::fprintf(stderr, "zv3 plot failed: %s\n", plot.err.c_str());
        return 1;
      }
      bestWall = std::min(bestWall, wall);
      bestCpu = std::min(bestCpu, CpuSecondsOfChildren() - cpuBefore);
    }
    const double millions = double(readings) / 1e6;
    const long long svgSize = SizeOf(svg);
    std::printf(
        "%-10s %zu readings of %d units at 1 s over 24 h, log %.1f MB: "
        "%.2f s (%.2f s processor), %.2f s per million readings; "
        "SVG %lld bytes (bound %zu: %s)\n",
        jsonLines ? "JSON lines" : "CSV", readings, day.units, double(SizeOf(log)) / 1e6, bestWall,
        bestCpu, bestWall / millions, svgSize, kSvgBound,
        svgSize >= 0 && size_t(svgSize) <= kSvgBound ? "within" : "PAST IT");
  }
  return BenchMonth(folder);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--sample") {
    DayLog day;
    day.units = 4;
    day.intervalMs = 10 * kMsPerSecond;
    day.incidents = true;
    return WriteDayLog(argv[2], day) > 0 ? 0 : 1;
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER | --sample FILE\n", argv[0]);
    return 2;
  }
  return Bench(argv[1]);
}
