/*
 * Turns the options of a matched sensor into its curve, table and register values, and words the
 * result for the user. The options arrive as fields filled by the rules of MatchRules. CheckMatch
 * decides whether they make exactly one form of curve, and MakeMatch relies on that decision,
 * since it reads the constants without testing them. Points from a CSV file take one step more, a
 * fit, whose result travels beside the sensor to MatchReport. Nothing is shared between calls:
 * failures come back as false with a text in error.
 */
#include "cli/match_options.h"

#include <cstdio>
#include <vector>

#include "cmdline/number_value.h"
#include "cmdline/option_values.h"
#include "platform/program_file.h"
#include "texts/list_text.h"
#include "transmitter/registers.h"

namespace {

using Rule = cmdline::Rule<MatchOptions>;

constexpr char kRangeSeparator[] = "..";
// \r is among them so that lines ending in CRLF lose it once they are split at \n.
constexpr char kBlanks[] = " \t\r";

std::string Trimmed(const std::string& text) {
  const size_t from = text.find_first_not_of(kBlanks);
  if (from == std::string::npos) return "";
  return text.substr(from, text.find_last_not_of(kBlanks) - from + 1);
}

bool RealValue(const std::string& text, double& value, std::string& why) {
  if (ParseReal(text, value)) return true;
  why = Quoted(text) + " is not a number (such as 100.021 or 3.9083e-3)";
  return false;
}

bool RangeValue(const std::string& text, TemperatureRange& range, std::string& why) {
  const size_t dots = text.find(kRangeSeparator);
  // sizeof counts the closing zero, hence the - 1: two characters are skipped. In "-50..150" dots
  // is 3, low is read from "-50" and high from index 5, "150". Only the form is checked; the
  // bounds go to MatchSensor as given.
  if (dots == std::string::npos || !ParseReal(text.substr(0, dots), range.low) ||
      !ParseReal(text.substr(dots + sizeof kRangeSeparator - 1), range.high)) {
    why = Quoted(text) + " is not a range of temperatures MIN..MAX in °C (such as -50..150)";
    return false;
  }
  return true;
}

// field is a pointer to a member, so this one helper makes the rules of R0 and of all six
// constants.
Rule Real(const char* name, const char* valueName, std::optional<double> MatchOptions::*field,
          const char* help) {
  return cmdline::Valued(name, valueName, field, cmdline::Reader<double>(RealValue), help);
}

// The three forms of a curve, by the options each takes.
bool ConstantsGiven(const MatchOptions& o) { return o.a || o.b || o.c; }
bool OlderGiven(const MatchOptions& o) { return o.alpha || o.delta || o.beta; }
bool PointsGiven(const MatchOptions& o) { return !o.pointsFile.empty(); }

bool CurveFromPoints(const MatchOptions& options, CvdCurve& curve,
                     std::optional<CurveFit>& pointsFit, std::string& error) {
  std::string csv, why;
  if (ReadWholeFile(options.pointsFile, kSettingsFileLimit, csv, why) != FileRead::kRead) {
    error = "cannot read the calibration points " + options.pointsFile + ": " + why;
    return false;
  }
  std::vector<CalibrationPoint> points;
  if (!ReadCalibrationPoints(csv, options.pointsFile, points, error)) return false;
  // A file with no points is not refused by the reader; it arrives here as a count of 0, and made
  // tells whether a curve came out.
  pointsFit = FitCurve(points.data(), int(points.size()));
  if (!pointsFit->made) {
    error = options.pointsFile + ": " + pointsFit->refusal;
    return false;
  }
  curve = pointsFit->curve;
  return true;
}

// Nine significant digits are enough to tell any two singles apart, so the text read back gives
// the same value.
std::string SingleText(float value) {
  char text[64];
  snprintf(text, sizeof text, "%.9g", double(value));
  return text;
}

}  // namespace

bool MatchOptions::Given() const {
  // A lone --range counts too, though it gives no curve.
  return r0 || ConstantsGiven(*this) || OlderGiven(*this) || PointsGiven(*this) || range;
}

cmdline::Rules<MatchOptions> MatchRules() {
  cmdline::Rules<MatchOptions> rules;
  rules.push_back(Real("r0", "OHM", &MatchOptions::r0, "R0, the resistance at 0 °C"));
  // back() is the rule just pushed, so this line has to stay right behind --r0's.
  rules.back().heading = "\nA matched sensor's curve, for --sensor cvd (from its certificate):\n";
  rules.push_back(Real("cvd-a", "A", &MatchOptions::a, "Callendar-Van Dusen A, per kelvin"));
  rules.push_back(Real("cvd-b", "B", &MatchOptions::b, "B, per kelvin squared"));
  rules.push_back(Real("cvd-c", "C", &MatchOptions::c, "C, below 0 °C only (default 0)"));
  rules.push_back(Real("alpha", "ALPHA", &MatchOptions::alpha,
                       "or the older constants with --r0: alpha, per kelvin,"));
  rules.push_back(Real("delta", "DELTA", &MatchOptions::delta, "delta"));
  rules.push_back(Real("beta", "BETA", &MatchOptions::beta, "and beta (default 0)"));
  rules.push_back(cmdline::Valued("sensor-points", "FILE", &MatchOptions::pointsFile, FileNameValue,
                                  "or the certificate's calibration points, a CSV file of\n"
                                  "temperature_c,resistance_ohm lines: R0, A and B (and C\n"
                                  "with points below 0 °C) are fitted to them"));
  rules.push_back(cmdline::Valued("range", "MIN..MAX", &MatchOptions::range,
                                  cmdline::Reader<TemperatureRange>(RangeValue),
                                  "the temperatures the table is made for, in °C\n"
                                  "(default: the whole range of the sensor's family)"));
  return rules;
}

bool CheckMatch(const MatchOptions& o, std::string& error) {
  // Each form counts once however many of its options are given. --cvd-a with --alpha makes 2 and
  // is refused; --cvd-c alone makes 1, and is then told what it lacks.
  const int forms = int(ConstantsGiven(o)) + int(OlderGiven(o)) + int(PointsGiven(o));
  if (forms > 1) {
    error =
        "give the curve one way: --cvd-a and --cvd-b, or --alpha and --delta, or "
        "--sensor-points";
    return false;
  }
  if (forms == 0) {
    error =
        "--sensor cvd takes the sensor's curve: --r0 with --cvd-a and --cvd-b (and --cvd-c), "
        "--r0 with --alpha and --delta (and --beta), or --sensor-points FILE";
    return false;
  }
  if (PointsGiven(o)) {
    if (o.r0) {
      error = "--sensor-points gives R0 by the fit: leave out --r0";
      return false;
    }
    return true;
  }
  std::vector<std::string> missing;
  // Gathers the lacking options to name them together: --cvd-b alone brings up --r0 and --cvd-a.
  // --cvd-c and --beta are not asked for, as MakeMatch takes 0 for them.
  if (!o.r0) missing.push_back("--r0");
  if (ConstantsGiven(o)) {
    if (!o.a) missing.push_back("--cvd-a");
    if (!o.b) missing.push_back("--cvd-b");
  } else {
    if (!o.alpha) missing.push_back("--alpha");
    if (!o.delta) missing.push_back("--delta");
  }
  if (!missing.empty()) {
    error = "the sensor's curve needs " + ListText(missing, " and ") + " too";
    return false;
  }
  return true;
}

bool ReadCalibrationPoints(const std::string& csv, const std::string& name,
                           std::vector<CalibrationPoint>& points, std::string& error) {
  size_t from = 0;
  // line goes up on continue as well, so blank, comment and header lines count and the number told
  // is the file's own.
  for (int line = 1; from < csv.size(); ++line) {
    size_t end = csv.find('\n', from);
    if (end == std::string::npos) end = csv.size();
    std::string text = csv.substr(from, end - from);
    // Past a last line without \n this is size + 1, which ends the loop.
    from = end + 1;
    // A UTF-8 byte order mark may open the file; left in, it would spoil the first number.
    if (line == 1 && text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    // Without a # find gives npos and the whole line stays. "100,138.51 # boiling" becomes
    // "100,138.51".
    text = Trimmed(text.substr(0, text.find('#')));
    if (text.empty()) continue;
    const size_t comma = text.find(',');
    const auto field = [&](size_t begin, size_t stop) {
      return Trimmed(text.substr(begin, stop - begin));
    };
    CalibrationPoint point;
    // Exactly one comma is accepted, so a line with decimal commas such as 100,0,138,51 is refused
    // instead of being misread.
    if (comma == std::string::npos || text.find(',', comma + 1) != std::string::npos ||
        !ParseReal(field(0, comma), point.temperature) ||
        !ParseReal(field(comma + 1, text.size()), point.resistance)) {
      // The column names may head the file.
      if (points.empty() && text.find_first_of("0123456789") == std::string::npos) continue;
      error = name + ":" + std::to_string(line) + ": " + Quoted(text) +
              " is not a point temperature_c,resistance_ohm (such as 100,138.51)";
      return false;
    }
    // Written as a negation so that a NaN, for which > is false, is refused too.
    if (!(point.resistance > 0.0)) {
      error = name + ":" + std::to_string(line) + ": the resistance " +
              field(comma + 1, text.size()) + " ohm is not above 0";
      return false;
    }
    points.push_back(point);
  }
  return true;
}

// Call it after CheckMatch has returned true: the constants are dereferenced untested.
bool MakeMatch(const MatchOptions& options, const SensorCatalogue& catalogue,
               MatchedSensor& matched, std::optional<CurveFit>& pointsFit, std::string& error) {
  CvdCurve curve{};
  if (PointsGiven(options)) {
    if (!CurveFromPoints(options, curve, pointsFit, error)) return false;
  } else if (ConstantsGiven(options)) {
    curve = {*options.r0, *options.a, *options.b, options.c.value_or(0.0)};
  } else {
    curve = CurveFromAlphaDeltaBeta(*options.r0, *options.alpha, *options.delta,
                                    options.beta.value_or(0.0));
  }
  matched = options.range ? MatchSensor(curve, options.range->low, options.range->high, catalogue)
                          : MatchSensor(curve, catalogue);
  if (!matched.made) {
    error = "the matched sensor is refused: " + matched.refusal;
    return false;
  }
  return true;
}

std::string MatchReport(const MatchedSensor& matched, const std::optional<CurveFit>& pointsFit) {
  // Holds one line at a time; snprintf cuts a longer one at 159 characters rather than run over.
  char line[160];
  std::string report;
  if (pointsFit) {
    // worstPoint counts from 0, the text from 1, over the points and not the lines of the file.
    snprintf(line, sizeof line,
             "Calibration points fitted: largest residual %.4f ohm (%.4f °C) at point %d%s.\n",
             pointsFit->residualOhms, pointsFit->residualTemp, pointsFit->worstPoint + 1,
             pointsFit->fittedC ? "; C fitted to the points below 0 °C" : "");
    report += line;
  }
  snprintf(line, sizeof line, "Matched sensor: %s, %g..%g °C, code %u of %s.\n",
           CurveText(matched.curve).c_str(), matched.low, matched.high,
           unsigned(matched.setting.code), matched.family->Name());
  report += line;
  snprintf(line, sizeof line,
           "Table: degree %d, off by at most %.5f °C (at %.2f °C) as the transmitter computes "
           "it.\n",
           matched.fit.degree, matched.fit.maxError, matched.fit.worstTemp);
  report += line;
  const ResistanceRange& range = matched.setting.range;
  snprintf(line, sizeof line, "  range  %u-%u: %s .. %s ohm (0x%08X 0x%08X)\n",
           unsigned(zv3::kResistanceRangeRegister),
           unsigned(zv3::kResistanceRangeRegister + zv3::kResistanceRangeCount - 1),
           SingleText(range.lower).c_str(), SingleText(range.upper).c_str(),
           unsigned(BitsOfSingle(range.lower)), unsigned(BitsOfSingle(range.upper)));
  report += line;
  for (int j = 0; j < kSensorTableSize; ++j) {
    const float a = matched.setting.table.a[j];
    // A single fills two registers, so a2 sits at the table's start + 4 and + 5.
    const unsigned reg = zv3::kSensorTableRegister + 2 * j;
    snprintf(line, sizeof line, "  a%d     %u-%u: %-16s (0x%08X)\n", j, reg, reg + 1,
             SingleText(a).c_str(), unsigned(BitsOfSingle(a)));
    report += line;
  }
  snprintf(line, sizeof line, "  code   %u: %u\n", unsigned(zv3::kSensorCodeRegister),
           unsigned(matched.setting.code));
  report += line;
  return report;
}
