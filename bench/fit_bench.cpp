// The table fit's figures: for each range, the degree chosen, its error at
// the transmitter's singles and the time to fit, against the goals; then the
// catalogue's own tables measured the same way against their curves.
#include <chrono>
#include <cstdio>

#include "matching/single_horner.h"
#include "matching/table_fit.h"
#include "transmitter/sensor_catalogue.h"

namespace {

constexpr double kWideGoal = 0.01;     // °C over -200..850
constexpr double kNarrowGoal = 0.001;  // °C over a span of 200 K or less
constexpr double kNarrowSpan = 200.0;  // K
constexpr double kTimeGoal = 50.0;     // ms
constexpr int kRounds = 5;

struct Range {
  double tMin;
  double tMax;
};
constexpr Range kRanges[] = {{-200.0, 850.0}, {-50.0, 150.0}, {0.0, 100.0}, {-200.0, 0.0}};

struct Sensor {
  const char* name;
  CvdCurve curve;
};

void FitFigures() {
  const Sensor sensors[] = {
      {"Pt100", IecCurve(100.0)},
      {"Pt1000", IecCurve(1000.0)},
      {"R0 100.05, A 3.9100e-3", {100.05, 3.9100e-3, -5.775e-7, -4.183e-12}},
  };
  std::printf("%-24s %-14s %6s %12s %10s %12s %8s\n", "sensor", "range °C", "degree", "error °C",
              "at °C", "goal °C", "fit ms");
  for (const Sensor& sensor : sensors) {
    for (const Range& range : kRanges) {
      TableFit fit{};
      double best = 1e9;
      for (int round = 0; round < kRounds; ++round) {
        auto start = std::chrono::steady_clock::now();
        fit = FitTable(sensor.curve, range.tMin, range.tMax);
        std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
      }
      double goal = range.tMax - range.tMin <= kNarrowSpan ? kNarrowGoal : kWideGoal;
      char span[32];
      std::snprintf(span, sizeof span, "%g..%g", range.tMin, range.tMax);
      std::printf("%-24s %-14s %6d %12.6f %10.2f %12g %8.2f%s%s%s\n", sensor.name, span, fit.degree,
                  fit.maxError, fit.worstTemp, goal, best,
                  fit.maxError <= goal ? "" : "  error over goal",
                  best < kTimeGoal ? "" : "  time over goal", fit.made ? "" : "  refused");
    }
  }
  std::printf("goals: error <= %g °C over -200..850, <= %g °C over %g K or less; fit < %g ms\n",
              kWideGoal, kNarrowGoal, kNarrowSpan, kTimeGoal);
}

// The catalogue gives its curves only as singles of a single temperature:
// bisection on them is as close as they can be read.
double CatalogueTemperature(const SensorType& type, double r) {
  double low = type.MinTemp();
  double high = type.MaxTemp();
  for (int k = 0; k < 100; ++k) {
    double mid = 0.5 * (low + high);
    if (type.ResistanceAt(static_cast<float>(mid)) < r)
      low = mid;
    else
      high = mid;
  }
  return 0.5 * (low + high);
}

void CatalogueFigures() {
  std::printf("\nthe catalogue's tables against their own curves, measured the same way:\n");
  std::printf("%-24s %-14s %12s %10s\n", "sensor", "range °C", "error °C", "at °C");
  SensorCatalogue catalogue;
  catalogue.ForEach([](const SensorType& type) {
    double rLow = type.ResistanceAt(static_cast<float>(type.MinTemp()));
    double rHigh = type.ResistanceAt(static_cast<float>(type.MaxTemp()));
    TableError error = MeasureTable(type.Table(), rLow, rHigh,
                                    [&](double r) { return CatalogueTemperature(type, r); });
    char span[32];
    std::snprintf(span, sizeof span, "%d..%d", static_cast<int>(type.MinTemp()),
                  static_cast<int>(type.MaxTemp()));
    std::printf("%-24s %-14s %12.6f %10.2f\n", type.Name(), span, error.maxError,
                error.temperature);
  });
}

}  // namespace

int main() {
  FitFigures();
  CatalogueFigures();
  return 0;
}
