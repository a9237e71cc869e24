// zv3 plot on logs as zv3 log writes them: the SVG read by an XML parser,
// and the picture as rsvg-convert renders it, read back pixel by pixel.
#include <fcntl.h>
#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>
#include <png.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <csignal>
#include <ctime>
#include <map>
#include <memory>
#include <set>
#include <thread>
#include <tuple>

#include "cli/tests/zv3_process.h"
#include "readings/log_line.h"
#include "readings/time_stamp.h"
#include "readings/value_text.h"
#include "runtime/time_units.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/text_lines.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang tells of the sanitizer through __has_feature, GCC through __SANITIZE_ADDRESS__. The check
// is nested because a preprocessor without __has_feature could not parse the call in the same #if.
// Where neither holds, the name stays undefined and counts as 0 in the #if of the last test.
#define ZV3_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ZV3_ADDRESS_SANITIZER 1
#endif

namespace {

using Args = std::vector<std::string>;
using Strings = std::vector<std::string>;

// Minutes east of UTC, as the multiplication by kMsPerMinute in the first test shows.
constexpr int kCest = 120;
// 2024-05-01T23:50:00.000+02:00: the log passes midnight.
constexpr int64_t kStart = 1714600200000;
// Rounds 0 to 1199 run from 23:50:00 to 00:09:59, so round 600 is midnight exactly. The test that
// splits the log in two halves depends on it.
constexpr int kRounds = 1200;  // 20 minutes at 1 s
// Unit 3's sensor breaks for minutes 8 and 9; unit 4 is offline from 12 to 14.
constexpr int kFaultFrom = 8 * 60, kFaultTo = 10 * 60;
// Both spans are half open: round 720 is the first one offline, round 839 the last, and round 840
// has a value again.
constexpr int kOfflineFrom = 12 * 60, kOfflineTo = 14 * 60;
// All bits set make a NaN. A NaN compares false with everything, so a faulty value has to be told
// by FlagOf and not by ==. The bit cast fixes the exact pattern, which arithmetic that yields a
// NaN would not.
const float kFault = std::bit_cast<float>(0xFFFFFFFFu);

// Equality is exact in all three channels, so pixel counts made with it take in only fully covered
// pixels, not the soft edges of a line.
struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};
// The first three colours of the palette.
constexpr Rgb kFirstColour = {0x00, 0x72, 0xb2};
constexpr Rgb kSecondColour = {0xe6, 0x9f, 0x00};
// Stands for a colour that must not turn up: a log of two series has no use for it.
constexpr Rgb kThirdColour = {0x00, 0x9e, 0x73};
// A fault band's opacity, of its series' colour over white.
constexpr double kBandOpacity = 0.3;

// Blends each channel with a white ground. For the first colour at 0.3, green is 114 * 0.3 + 255 *
// 0.7 = 212.7, so 213, and blue is 231.9, so 232. Red comes to 178.5, halfway between two values,
// which a renderer may round either way; hence the tolerance in Near.
Rgb OverWhite(Rgb colour, double opacity) {
  auto blend = [opacity](uint8_t c) {
    return uint8_t(std::lround(c * opacity + 255 * (1 - opacity)));
  };
  return {blend(colour.r), blend(colour.g), blend(colour.b)};
}

// Within a step of rounding of each other.
bool Near(Rgb a, Rgb b) {
  // The uint8_t operands are promoted to int before the subtraction, so a negative difference does
  // not wrap round.
  return std::abs(a.r - b.r) <= 1 && std::abs(a.g - b.g) <= 1 && std::abs(a.b - b.b) <= 1;
}

// Two decimals, as the log has them.
float Temperature(int unit, int round) {
  // A slow sine of amplitude 1 around 20 + unit: unit 3 runs from 22.00 to 24.00 and unit 4 from
  // 23.00 to 25.00. At round 0 they stand at 23.00 and 24.00.
  return float(std::round((20.0 + unit + std::sin(round / 100.0)) * 100) / 100);
}

// Gives 2400 entries in order of time, two a round with unit 3 first. Even indexes are therefore
// unit 3 and odd ones unit 4, and index 2 * n is unit 3 in round n; tests below pick entries by
// these indexes.
std::vector<LogEntry> BusEntries() {
  std::vector<LogEntry> entries;
  for (int round = 0; round < kRounds; ++round) {
    for (uint8_t address : {3, 4}) {
      LogEntry entry;
      // Unit 3 answers 51 ms into each round and unit 4 68 ms into it, so no two entries share a
      // time and the stamps rise throughout.
      entry.time = TimeStampAt(kStart + round * kMsPerSecond + address * 17, kCest);
      // The serial numbers come out as 23050017 and 23050018, the names the series are expected
      // under.
      entry.unit = LogUnit{address, 23050014u + address};
      const bool fault = address == 3 && round >= kFaultFrom && round < kFaultTo;
      entry.offline = address == 4 && round >= kOfflineFrom && round < kOfflineTo;
      const float temperature = Temperature(address, round);
      // Offline and faulty are different states: an offline entry has no reading at all, while a
      // faulty one has a reading whose two values are both kFault. The plot must leave a bare gap
      // for the first and a gap with a mark for the second.
      if (!entry.offline) {
        // Resistance follows temperature in a straight line: 23.00 gives 100 + 23 * 0.385 =
        // 108.855.
        entry.reading = fault ? Measurement{kFault, kFault}
                              : Measurement{temperature, 100 + temperature * 0.385f};
      }
      entries.push_back(entry);
    }
  }
  return entries;
}

// The list must not be empty, since its first entry decides whether the header has the unit
// columns. The entries must all agree with the first in having a unit or not, or rows and header
// would differ.
std::string CsvOf(const std::vector<LogEntry>& entries) {
  std::string text = LogCsvHeader(entries.front().unit.has_value());
  for (const LogEntry& entry : entries)
    text += LogCsvLine(entry);
  return text;
}

// JSON lines need no header, so an empty list simply gives an empty text.
std::string JsonlOf(const std::vector<LogEntry>& entries) {
  std::string text;
  for (const LogEntry& entry : entries)
    text += LogJsonLine(entry);
  return text;
}

// Reads the bytes unchanged. A file that cannot be opened reads as an empty string, so two missing
// files would compare equal; the exit status has to be checked along with the contents.
std::string ReadAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The SVG as an XML parser reads it, with XPath on it.
class Svg {
 public:
  // The parser is kept off the network. When the file is missing or not well formed, the document
  // stays null and no context is made, so a test has to assert Parsed() before it queries.
  explicit Svg(const std::string& path)
      : document(xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET), xmlFreeDoc) {
    if (!document) return;
    // The context points into the document without owning it, so the document has to outlive it.
    context.reset(xmlXPathNewContext(document.get()));
    // XPath 1.0 has no default namespace: a plain "path" would match nothing in an SVG. Every
    // element in the queries below therefore carries the prefix s.
    xmlXPathRegisterNs(context.get(), BAD_CAST "s", BAD_CAST "http://www.w3.org/2000/svg");
  }
  bool Parsed() const { return document != nullptr; }

  // Each node's attribute `attribute`, or its text when that is empty.
  std::vector<std::string> All(const std::string& xpath, const std::string& attribute = "") const {
    std::vector<std::string> values;
    // The result object is owned here and freed on each return. Values are copied out of it first.
    std::unique_ptr<xmlXPathObject, decltype(&xmlXPathFreeObject)> found(
        xmlXPathEvalExpression(BAD_CAST xpath.c_str(), context.get()), xmlXPathFreeObject);
    // An expression that fails gives no object, and one that matches nothing may give a null node
    // set. Both end as an empty list.
    if (!found || found->nodesetval == nullptr) return values;
    for (int i = 0; i < found->nodesetval->nodeNr; ++i) {
      xmlNode* node = found->nodesetval->nodeTab[i];
      // Both calls return a string that the caller has to free. xmlNodeGetContent also works on
      // attribute nodes, so a query may end in /@name and leave `attribute` empty.
      xmlChar* value = attribute.empty() ? xmlNodeGetContent(node)
                                         : xmlGetProp(node, BAD_CAST attribute.c_str());
      // A node without the attribute still adds an empty string. The list keeps one value a node,
      // so the results of two queries over the same nodes can be paired by index, as TimeAxis
      // does.
      values.push_back(value ? reinterpret_cast<const char*>(value) : "");
      xmlFree(value);
    }
    return values;
  }
  // Takes the first match only. Without a match it gives NaN, which fails every comparison and
  // EXPECT_NEAR, so a missing element cannot pass for one at 0. An attribute that is missing or no
  // number does read as 0.
  double Number(const std::string& xpath, const std::string& attribute) const {
    const std::vector<std::string> values = All(xpath, attribute);
    return values.empty() ? NAN : std::atof(values.front().c_str());
  }

 private:
  // A deleter with a type of its own lets `context` start out empty without an argument; the
  // function pointer that frees `document` has to be passed to its constructor.
  struct FreeContext {
    void operator()(xmlXPathContext* c) const { xmlXPathFreeContext(c); }
  };
  // Members are destroyed in reverse order, so the context declared below goes before the document
  // it points into. Keep this order.
  std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> document;
  std::unique_ptr<xmlXPathContext, FreeContext> context;
};

// A path's subpaths, each its points.
using Point = std::pair<double, double>;
// Reads a command letter and two numbers at a time: "M1 2L3 4M5 6" gives {(1,2), (3,4)} and
// {(5,6)}. The numbers must be parted by white space, with nothing between a point and the next
// letter, since one character is taken as the command whatever it is.
std::vector<std::vector<Point>> Subpaths(const std::string& d) {
  std::vector<std::vector<Point>> subpaths;
  for (size_t at = 0; at < d.size();) {
    const char command = d[at++];
    char* end;
    const double x = std::strtod(d.c_str() + at, &end);
    const double y = std::strtod(end, &end);
    // Continues where the second number ended. The command character is consumed even when no
    // number follows, so the loop always comes to an end.
    at = size_t(end - d.c_str());
    if (command == 'M') subpaths.emplace_back();
    // A path that does not start with M has no subpath to add to and gives an empty result, which
    // the size checks in the tests then catch.
    if (subpaths.empty()) return {};
    subpaths.back().push_back({x, y});
  }
  return subpaths;
}

// The picture's x of an instant, from two of its time ticks.
struct TimeAxis {
  // The scale comes from the first and the last tick, the longest distance there is, which keeps
  // the rounding of the written positions small. It relies on a tick's label standing at the x of
  // its instant.
  double x0 = 0, ms0 = 0, pixelsPerMs = 0;
  explicit TimeAxis(const Svg& svg) {
    const std::vector<std::string> xs = svg.All("//s:text[@data-ms]", "x");
    const std::vector<std::string> ms = svg.All("//s:text[@data-ms]", "data-ms");
    // With fewer than two ticks there is no scale. All members stay 0 and X() gives 0 for every
    // instant.
    if (xs.size() < 2) return;
    x0 = std::atof(xs.front().c_str());
    ms0 = std::atof(ms.front().c_str());
    pixelsPerMs = (std::atof(xs.back().c_str()) - x0) / (std::atof(ms.back().c_str()) - ms0);
  }
  double X(int64_t utcMs) const { return x0 + (double(utcMs) - ms0) * pixelsPerMs; }
};

// Rows follow each other from the top, three bytes a pixel and no padding. In a picture 1200 wide
// the pixel (2, 1) starts at (1200 + 2) * 3 = 3606. At() does not check its range; callers stay
// within width and height.
struct Picture {
  unsigned width = 0, height = 0;
  std::vector<uint8_t> rgb;
  Rgb At(unsigned x, unsigned y) const {
    const size_t at = (size_t(y) * width + x) * 3;
    return {rgb[at], rgb[at + 1], rgb[at + 2]};
  }
};

// rsvg-convert's rendering of the SVG, read back by libpng.
bool Render(const std::string& svg, const std::string& png, Picture& picture) {
  // The single quotes let the paths hold spaces, but a path with a single quote in it would break
  // the command.
  const std::string command = std::string(ZV3_RSVG_CONVERT) + " -o '" + png + "' '" + svg + "'";
  const int status = std::system(command.c_str());
  // std::system gives a wait status, not an exit status: -1 when no shell could be started, and
  // otherwise a value to take apart with the W macros. Only a normal exit with 0 counts.
  if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
  png_image image = {};
  // libpng's simplified interface wants the structure zeroed and its version set before the first
  // call.
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, png.c_str())) return false;
  // Set between the start and the end of the read, this makes libpng convert whatever the file
  // holds to 8-bit RGB. PNG_IMAGE_SIZE below depends on it, so it has to come first: 1200 x 500
  // pixels take 1800000 bytes.
  image.format = PNG_FORMAT_RGB;
  picture.width = image.width;
  picture.height = image.height;
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means rows packed without padding, which Picture::At counts on.
  return png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) != 0;
}

class Zv3PlotTest : public ScratchFolder {
 protected:
  ProgramResult Plot(const Args& args) {
    Args all = {"plot"};
    all.insert(all.end(), args.begin(), args.end());
    return RunZv3(all);
  }
};

TEST_F(Zv3PlotTest, ABusLogIsOnePathAUnitWithRoundTicksGapsAndFaultMarks) {
  const std::vector<LogEntry> entries = BusEntries();
  WriteAll(In("bench.csv"), CsvOf(entries));
  const ProgramResult plot = Plot({In("bench.csv")});
  ASSERT_EQ(plot.status, 0) << plot.err;
  // All 2 * 1200 entries count as readings, the 120 faulty and the 120 offline ones among them.
  EXPECT_EQ(plot.out, "Wrote " + In("bench.svg") + ": 2 series, 2400 readings.\n");
  EXPECT_EQ(plot.err, "");
  const Svg svg(In("bench.svg"));
  ASSERT_TRUE(svg.Parsed()) << "not XML";

  // One path a unit, named by its serial number, in the palette's order.
  EXPECT_EQ(svg.All("//s:path[@class='series']", "data-name"), (Strings{"23050017", "23050018"}));
  EXPECT_EQ(svg.All("//s:path[@class='series']", "stroke"), (Strings{"#0072b2", "#e69f00"}));
  EXPECT_EQ(svg.All("//s:title"), Strings{"bench.csv"});

  // Time ticks at round minutes of the log's zone, labelled so, and the
  // date at the first tick of the new day.
  const Strings times = svg.All("//s:text[@data-ms]", "data-ms");
  const Strings labels = svg.All("//s:text[@data-ms]");
  // An ASSERT and not an EXPECT, because the next line indexes the first two ticks.
  ASSERT_GE(times.size(), 4u);
  const int64_t step = std::atoll(times[1].c_str()) - std::atoll(times[0].c_str());
  EXPECT_TRUE(step == kMsPerMinute || step == 2 * kMsPerMinute || step == 5 * kMsPerMinute) << step;
  for (size_t i = 0; i < times.size(); ++i) {
    // Shifts the instant by the log's offset so that gmtime, which knows only UTC, gives the wall
    // clock of the log. The zone of the machine that runs the test has no part in it.
    const int64_t local = std::atoll(times[i].c_str()) + kCest * kMsPerMinute;
    EXPECT_EQ(local % step, 0) << labels[i];
    const std::time_t seconds = std::time_t(local / kMsPerSecond);
    // Room for "HH:MM" and its terminating zero.
    char expected[8];
    std::strftime(expected, sizeof expected, "%H:%M", std::gmtime(&seconds));
    EXPECT_EQ(labels[i], expected);
  }
  EXPECT_EQ(svg.All("//s:text[@class='date']"), (Strings{"2024-05-01", "2024-05-02"}));

  // Value ticks at whole steps of 1, 2 or 5 times a power of ten, around
  // every value.
  const Strings values = svg.All("//s:text[@data-value]", "data-value");
  ASSERT_GE(values.size(), 3u);
  const double valueStep = std::atof(values[1].c_str()) - std::atof(values[0].c_str());
  // Splits the step into a mantissa and a power of ten: 0.5 has log10 -0.30, floor -1, power 0.1
  // and mantissa 5. Without the 1e-9 a step of 1 that comes out a hair below 1 would fall to the
  // power 0.1 and show a mantissa near 10.
  const double power = std::pow(10.0, std::floor(std::log10(valueStep) + 1e-9));
  const double mantissa = valueStep / power;
  EXPECT_TRUE(std::abs(mantissa - 1) < 1e-6 || std::abs(mantissa - 2) < 1e-6 ||
              std::abs(mantissa - 5) < 1e-6)
      << valueStep;
  for (const std::string& value : values) {
    const double steps = std::atof(value.c_str()) / valueStep;
    EXPECT_NEAR(steps, std::round(steps), 1e-6) << value;
  }
  // The logged values run from 22.00 to 25.00, and the comparisons are strict: the outermost ticks
  // must lie beyond the extreme values, not on them.
  EXPECT_LT(std::atof(values.front().c_str()), 22.0);  // unit 3 from 20.0
  EXPECT_GT(std::atof(values.back().c_str()), 25.0);   // unit 4 up to 25.0

  // The fault: one mark over its minutes; and a break in unit 3's line there.
  const TimeAxis axis(svg);
  const double faultX = svg.Number("//s:g[@class='faults']/s:rect", "x");
  const double faultWidth = svg.Number("//s:g[@class='faults']/s:rect", "width");
  // 120 faulty readings in a row must merge into a single rectangle.
  EXPECT_EQ(svg.All("//s:g[@class='faults']/s:rect").size(), 1u);
  // The tolerance of 2 pixels covers the unit's 51 ms within its round and the second between one
  // reading and the next, which is about a pixel here.
  EXPECT_NEAR(faultX, axis.X(kStart + kFaultFrom * kMsPerSecond), 2);
  EXPECT_NEAR(faultX + faultWidth, axis.X(kStart + kFaultTo * kMsPerSecond), 2);
  const Strings paths = svg.All("//s:path[@class='series']", "d");
  for (const auto& [path, from, to] : {std::tuple{paths[0], kFaultFrom, kFaultTo},
                                       std::tuple{paths[1], kOfflineFrom, kOfflineTo}}) {
    const auto subpaths = Subpaths(path);
    // One gap cuts the line into exactly two runs. The check is an ASSERT because both runs are
    // indexed next.
    ASSERT_EQ(subpaths.size(), 2u) << "one gap";
    // The first run ends at the last good reading, a second before the gap's first round, and the
    // second starts at the first good one after it. No point may lie in between.
    EXPECT_NEAR(subpaths[0].back().first, axis.X(kStart + from * kMsPerSecond), 2);
    EXPECT_NEAR(subpaths[1].front().first, axis.X(kStart + to * kMsPerSecond), 2);
  }

  // The legend: each unit's min, max and mean of what the log holds.
  std::map<int, std::vector<double>> logged;
  for (const LogEntry& entry : entries) {
    // Leaves out offline entries, which have no reading, and faults, whose NaN would spoil the
    // minimum, maximum and sum. 1080 values a unit remain.
    if (entry.reading && FlagOf(entry.reading->temperature) == ValueFlag::kNone) {
      // The value goes through its text form and back, so the expected mean is built from the
      // number as the log writes it and not from the float's exact bits.
      logged[entry.unit->address].push_back(
          std::atof(MachineNumber(entry.reading->temperature).c_str()));
    }
  }
  Strings expected;
  // The map is sorted by address, which is also the order in which the series are expected.
  for (const auto& [address, temperatures] : logged) {
    double sum = 0;
    for (double t : temperatures)
      sum += t;
    char text[128];
    // The unsigned literal makes the sum with the address unsigned, as %u needs.
    std::snprintf(text, sizeof text, "%u  min %.2f  max %.2f  mean %.2f", 23050014u + address,
                  *std::min_element(temperatures.begin(), temperatures.end()),
                  *std::max_element(temperatures.begin(), temperatures.end()),
                  sum / double(temperatures.size()));
    expected.push_back(text);
  }
  EXPECT_EQ(svg.All("//s:text[@class='entry']"), expected);
  // The fault is unit 3's, in its colour, and told so.
  EXPECT_EQ(svg.All("//s:g[@class='faults']", "data-name"), Strings{"23050017"});
  EXPECT_EQ(svg.All("//s:g[@class='faults']", "fill"), Strings{"#0072b2"});
  EXPECT_EQ(svg.All("//s:text[@class='fault-entry']"), Strings{"23050017 — 1 fault"});
  EXPECT_EQ(svg.All("//s:text[@transform]"), Strings{"Temperature [°C]"});
}

TEST_F(Zv3PlotTest, TheRenderedPictureShowsEachSeriesColourTheFaultAndTheGap) {
  WriteAll(In("bench.csv"), CsvOf(BusEntries()));
  // With -o the picture takes the given name; without it the test above found it beside the log
  // with the extension .svg.
  ASSERT_EQ(Plot({In("bench.csv"), "-o", In("day.svg")}).status, 0);
  const Svg svg(In("day.svg"));
  ASSERT_TRUE(svg.Parsed());
  Picture picture;
  ASSERT_TRUE(Render(In("day.svg"), In("day.png"), picture));
  EXPECT_EQ(picture.width, 1200u);
  EXPECT_EQ(picture.height, 500u);

  // The plot's frame, and the columns of the fault and of the gap.
  const double left = svg.Number("//s:rect[@fill='none']", "x");
  const double top = svg.Number("//s:rect[@fill='none']", "y");
  const double bottom = top + svg.Number("//s:rect[@fill='none']", "height");
  const TimeAxis axis(svg);
  const double faultFrom = axis.X(kStart + kFaultFrom * kMsPerSecond);
  const double faultTo = axis.X(kStart + kFaultTo * kMsPerSecond);
  // Drawn in by 3 pixels at each end, so that the line's own width and soft ends next to the gap
  // are not taken for a line across it.
  const double gapFrom = axis.X(kStart + kOfflineFrom * kMsPerSecond) + 3;
  const double gapTo = axis.X(kStart + kOfflineTo * kMsPerSecond) - 3;
  // Unit 3's fault: a band of its colour that unit 4's line shows through.
  const Rgb band = OverWhite(kFirstColour, kBandOpacity);
  std::map<std::string, size_t> count;
  std::vector<size_t> banded(picture.width);  // the band's pixels of each column in the plot
  for (unsigned y = 0; y < picture.height; ++y) {
    for (unsigned x = 0; x < picture.width; ++x) {
      const Rgb pixel = picture.At(x, y);
      // A pixel inside the top and bottom edges leaves the frame's own stroke out of the counts.
      const bool inPlot = y > top + 1 && y < bottom - 1 && x > left;
      const bool inFault = x + 1 >= faultFrom && x <= faultTo + 1;
      if (pixel == kFirstColour) ++count["first"];
      if (pixel == kSecondColour) {
        // A pixel of unit 4's colour is counted either in its gap or elsewhere, never in both. The
        // count for the fault below is a separate one and overlaps with "second".
        ++count[inPlot && x > gapFrom && x < gapTo ? "in gap" : "second"];
        if (inPlot && inFault) ++count["second in fault"];
      }
      if (pixel == kThirdColour) ++count["third"];
      if (inPlot && Near(pixel, band)) ++banded[x];
    }
  }
  // Only pixels of the exact colour are counted, so the bound is well below the number of pixels
  // the line touches.
  EXPECT_GT(count["first"], 500u);
  EXPECT_GT(count["second"], 500u);
  EXPECT_EQ(count["third"], 0u) << "two series, two colours";
  EXPECT_EQ(count["in gap"], 0u) << "no line across the offline minutes";
  // Asks for at least one fully coloured pixel for every two columns of the fault, which fails if
  // the band hides the other unit's line.
  EXPECT_GT(count["second in fault"], size_t(faultTo - faultFrom) / 2)
      << "the other unit's line across the fault";
  // A column of the band is the band's colour but for the line across it
  // (and a time tick's grid line); elsewhere only a line's soft edge comes
  // near that colour.
  const size_t height = size_t(bottom - top);
  size_t bandColumns = 0, faultColumns = 0;
  for (unsigned x = unsigned(left) + 1; x < picture.width; ++x) {
    // Splits the columns into those surely inside the fault and those surely outside. The one or
    // two at each edge fall in neither branch, since the band may cover them only in part and
    // blend to another shade.
    if (x > faultFrom + 1 && x + 1 < faultTo) {
      ++faultColumns;
      // The comparison adds 1 for a column of which more than three quarters are the band's
      // colour.
      bandColumns += banded[x] > height * 3 / 4;
    } else if (x + 1 < faultFrom || x > faultTo + 1) {
      EXPECT_LT(banded[x], height / 10) << "outside the fault at " << x;
    }
  }
  // Two columns may miss the mark, which leaves room for a grid line that crosses the band.
  EXPECT_GE(bandColumns + 2, faultColumns);
}

// The same readings make the same picture whichever format holds them.
TEST_F(Zv3PlotTest, JsonLinesPlotAsTheirCsvDoes) {
  const std::vector<LogEntry> entries = BusEntries();
  WriteAll(In("bench.csv"), CsvOf(entries));
  WriteAll(In("bench.jsonl"), JsonlOf(entries));
  // Without a title the picture would be named after its file, and the two pictures would differ
  // in that alone.
  ASSERT_EQ(Plot({In("bench.csv"), "--title", "Bench"}).status, 0);
  const ProgramResult json = Plot({In("bench.jsonl"), "--title", "Bench", "-o", In("json.svg")});
  ASSERT_EQ(json.status, 0) << json.err;
  // Compares whole files byte by byte, so numbers, order and texts must all agree.
  EXPECT_EQ(ReadAll(In("json.svg")), ReadAll(In("bench.svg")));
}

TEST_F(Zv3PlotTest, ResistanceSpanSizeAndLogsOfOneUnitEach) {
  std::vector<LogEntry> first, second;
  // Entries without a unit alternate between two logs: even seconds go to the first with
  // resistances 108, 110, 112, 114 and 116, odd seconds to the second with 109 to 117.
  for (int s = 0; s < 600; ++s) {
    LogEntry entry;
    entry.time = TimeStampAt(kStart + s * kMsPerSecond, kCest);
    entry.reading = Measurement{21.5f, 108.0f + float(s % 10)};
    (s % 2 ? second : first).push_back(entry);
  }
  WriteAll(In("a.csv"), CsvOf(first));
  WriteAll(In("b.jsonl"), JsonlOf(second));
  // The start is given without an offset and is read in the log's own zone, while the end carries
  // one. The same call also mixes a CSV log with one of JSON lines.
  const ProgramResult plot =
      Plot({In("a.csv"), In("b.jsonl"), "--resistance", "--from", "2024-05-01T23:52:00", "--to",
            TimeStampAt(kStart + 4 * kMsPerMinute, kCest), "--size", "800x400", "-o", In("r.svg")});
  ASSERT_EQ(plot.status, 0) << plot.err;
  // Minutes 2 to 4, both ends included: 121 readings.
  EXPECT_EQ(plot.out, "Wrote " + In("r.svg") + ": 2 series, 121 readings.\n");
  const Svg svg(In("r.svg"));
  ASSERT_TRUE(svg.Parsed());
  // The entries name no unit, so each log becomes one series under its file name.
  EXPECT_EQ(svg.All("//s:path[@class='series']", "data-name"), (Strings{"a.csv", "b.jsonl"}));
  EXPECT_EQ(svg.All("/s:svg", "width"), Strings{"800"});
  EXPECT_EQ(svg.All("/s:svg", "height"), Strings{"400"});
  EXPECT_EQ(svg.All("//s:title"), Strings{"a.csv and 1 more log"});
  const Strings legend = svg.All("//s:text[@class='entry']");
  // Seconds 120 to 240 leave 61 readings in the first log: twelve full rounds of five with mean
  // 112, and second 240 with 108 once more, so (60 * 112 + 108) / 61 = 111.93. The second log has
  // 60 readings, exactly twelve rounds, with mean 113.
  EXPECT_EQ(legend, (Strings{"a.csv  min 108.00  max 116.00  mean 111.93",
                             "b.jsonl  min 109.00  max 117.00  mean 113.00"}));
  EXPECT_EQ(svg.All("//s:text[@transform]"), Strings{"Resistance [Ohm]"});
  for (const std::string& ms : svg.All("//s:text[@data-ms]", "data-ms")) {
    EXPECT_GE(std::atoll(ms.c_str()), kStart + 2 * kMsPerMinute);
    EXPECT_LE(std::atoll(ms.c_str()), kStart + 4 * kMsPerMinute);
  }
}

TEST_F(Zv3PlotTest, BadInputsAreToldWithTheirExitStatus) {
  const std::string good = CsvOf({BusEntries().front()});
  std::string twelveBad = good;
  for (int i = 0; i < 12; ++i)
    twelveBad += "junk " + std::to_string(i) + "\n";
  // An entry with a time but neither unit nor reading: it makes a valid row with nothing in it to
  // plot.
  LogEntry missed;
  missed.time = TimeStampAt(kStart, kCest);
  std::string text;  // what zv3 log writes without --csv or --jsonl
  for (const LogEntry& entry : {BusEntries()[0], BusEntries()[1], missed})
    text += LogTextLine(entry);
  const std::string notALog =
      " is not a log to plot: it is a text log; zv3 plot reads the logs of zv3 log --csv or "
      "--jsonl";
  const std::string header = LogCsvHeader(false);
  // At this size neighbouring doubles lie 0.125 apart, so these two values are as close as two
  // different ones can be. The message shows the upper one as .12 because it prints two decimals.
  const std::string closeValues = header + "2024-05-01T23:59:58.004+02:00,1,,1000000000000000,\n" +
                                  "2024-05-01T23:59:59.004+02:00,2,,1000000000000000.125,\n";
  const std::string row = "2024-05-01T23:59:59.004+02:00,108.38,,21.49,\n";
  const std::string hostile = header + std::string(100000, 'x') + "\n\x1b]0;owned\x07" +
                              std::string(20000, 'y') + ",108.38,,21.49,\n" + row +
                              "2024-05-01T23:59:59.004+02:00,108.38,\x1b[2J,21.49,\n";
  struct Case {
    const char* name;
    std::map<std::string, std::string> files;
    Args args;  // DIR/ stands for the test's folder
    int status;
    // An empty list means that one line is expected but its wording is left open, as for the
    // picture that cannot be written.
    std::vector<std::string> told;  // the lines of standard error, DIR/ as above
  };
  // The statuses fall into three groups: 2 when the arguments or a log cannot be used, 1 when the
  // logs are readable but hold nothing to draw, and 0 when a picture is made even though some
  // lines were skipped.
  const Case cases[] = {
      {"no log", {}, {}, 2, {"zv3: give the logs to plot: zv3 plot LOG..."}},
      {"a log that is not there",
       {},
       {"DIR/none.csv"},
       2,
       {"zv3: cannot read the log DIR/none.csv: No such file or directory"}},
      {"a folder", {}, {"DIR/"}, 2, {"zv3: cannot read the log DIR/: Is a directory"}},
      {"standard input without a picture named",
       {},
       {"-"},
       2,
       {"zv3: give -o FILE for the picture of a log read from standard input"}},
      {"standard input twice",
       {},
       {"-", "-", "-o", "DIR/a.svg"},
       2,
       {"zv3: standard input is read once: give - once"}},
      {"a bad size",
       {{"a.csv", good}},
       {"DIR/a.csv", "--size", "100x100"},
       2,
       {"zv3: --size: \"100x100\" is not a size WxH in pixels from 400x300 to 20000x20000"}},
      {"a bad time",
       {{"a.csv", good}},
       {"DIR/a.csv", "--from", "yesterday"},
       2,
       {"zv3: --from: \"yesterday\" is not a time such as 2024-05-01T14:03:22+02:00 (ISO 8601 as "
        "the log writes it; without the offset, of the log's own zone)"}},
      {"from after to",
       {{"a.csv", good}},
       {"DIR/a.csv", "--from", "2024-05-02T00:00:00+02:00", "--to", "2024-05-01T00:00:00"},
       2,
       {"zv3: --from must come before --to"}},
      {"the picture over the log",
       {{"a.svg", good}},
       {"DIR/a.svg"},
       2,
       {"zv3: the picture would replace the log DIR/a.svg: give another -o FILE"}},
      {"formats mixed",
       {{"m.csv", good + JsonlOf(BusEntries()).substr(0, 300)}},
       {"DIR/m.csv"},
       2,
       {"zv3: DIR/m.csv:3: the log changes from CSV to JSON lines here: a log holds one format"}},
      {"a picture that cannot be written",
       {{"a.csv", good}},
       {"DIR/a.csv", "-o", "DIR/none/a.svg"},
       2,
       {}},
      {"a text log", {{"t.log", text}}, {"DIR/t.log"}, 2, {"zv3: DIR/t.log" + notALog}},
      {"a text log after a log",
       {{"a.csv", good}, {"t.log", text}},
       {"DIR/a.csv", "DIR/t.log"},
       2,
       {"zv3: DIR/t.log" + notALog}},
      {"a file of no log",
       {{"n.txt", "Bench 3\n\nsensor changed\n"}},
       {"DIR/n.txt"},
       2,
       {"zv3: DIR/n.txt is not a log to plot: none of its lines is a reading; zv3 plot reads the "
        "logs of zv3 log --csv or --jsonl"}},
      {"a header alone",
       {{"h.csv", LogCsvHeader(true)}},
       {"DIR/h.csv"},
       1,
       {"zv3: nothing to plot: no reading with a value or a fault"}},
      {"an empty log",
       {{"e.csv", ""}},
       {"DIR/e.csv"},
       1,
       {"zv3: nothing to plot: no reading with a value or a fault"}},
      {"missed readings only",
       {{"m.csv", CsvOf({missed, missed})}},
       {"DIR/m.csv"},
       1,
       {"zv3: nothing to plot: no reading with a value or a fault"}},
      {"nothing in the span",
       {{"a.csv", good}},
       {"DIR/a.csv", "--from", "2024-05-03T00:00:00Z"},
       1,
       {"zv3: nothing to plot: no reading with a value or a fault in the span given"}},
      {"values no axis tells apart at their size",
       {{"v.csv", closeValues}},
       {"DIR/v.csv"},
       2,
       {"zv3: cannot plot: the values from 1000000000000000.00 to 1000000000000000.12 lie too "
        "close together for their size: no axis tells them apart"}},
      {"lines too long and lines with control bytes",
       {{"c.csv", hostile}},
       {"DIR/c.csv"},
       0,
       {"zv3: DIR/c.csv:2: not a reading, skipped: longer than 65536 bytes: \"" +
            std::string(80, 'x') + "\"...",
        "zv3: DIR/c.csv:3: not a reading, skipped: not a time stamp: \"\\x1B]0;owned\\x07" +
            std::string(80 - 10, 'y') + "\"...",
        "zv3: DIR/c.csv:5: not a reading, skipped: not a flag: \"\\x1B[2J\""}},
      {"lines that are not readings",
       {{"j.csv", twelveBad}},
       {"DIR/j.csv"},
       0,
       {"zv3: DIR/j.csv:3: not a reading, skipped: neither a row of CSV nor a JSON object",
        "zv3: DIR/j.csv:4: not a reading, skipped: neither a row of CSV nor a JSON object",
        "zv3: DIR/j.csv:5: not a reading, skipped: neither a row of CSV nor a JSON object",
        "zv3: DIR/j.csv:6: not a reading, skipped: neither a row of CSV nor a JSON object",
        "zv3: DIR/j.csv:7: not a reading, skipped: neither a row of CSV nor a JSON object",
        "zv3: DIR/j.csv:8: not a reading, skipped: neither a row of CSV nor a JSON object",
        "zv3: DIR/j.csv:9: not a reading, skipped: neither a row of CSV nor a JSON object",
        "zv3: DIR/j.csv:10: not a reading, skipped: neither a row of CSV nor a JSON object",
        "zv3: DIR/j.csv:11: not a reading, skipped: neither a row of CSV nor a JSON object",
        "zv3: DIR/j.csv:12: not a reading, skipped: neither a row of CSV nor a JSON object",
        "zv3: 2 more lines that are not readings were skipped"}},
  };
  const std::string dir = folder.string() + "/";
  // Puts the real folder in place of each DIR/ in its own copy of the text. The search resumes at
  // the start of what was just inserted, so the folder's path must not contain DIR/ itself.
  auto placed = [&](std::string text) {
    for (size_t at = text.find("DIR/"); at != std::string::npos; at = text.find("DIR/", at))
      text.replace(at, 4, dir);
    return text;
  };
  for (const Case& c : cases) {
    // Each case starts from an empty folder; a picture left by an earlier case would upset the
    // count at the end.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
      fs::remove_all(entry.path());
    for (const auto& [name, content] : c.files)
      WriteAll(In(name), content);
    Args args;
    for (const std::string& arg : c.args)
      args.push_back(placed(arg));
    const ProgramResult plot = Plot(args);
    EXPECT_EQ(plot.status, c.status) << c.name << "\n" << plot.err;
    const Strings told = Lines(plot.err);
    // Checks the number of lines alone when the case leaves the wording open.
    if (c.told.empty()) {
      EXPECT_EQ(told.size(), 1u) << c.name << "\n" << plot.err;
    } else {
      Strings expected;
      for (const std::string& line : c.told)
        expected.push_back(placed(line));
      EXPECT_EQ(told, expected) << c.name;
    }
    // A picture only when there was something to plot.
    size_t pictures = 0;
    // Searches subfolders too, and leaves out files the case itself supplied: the log named a.svg
    // is input and no picture.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
      pictures += entry.path().extension() == ".svg" && !c.files.count(entry.path().filename());
    // A run that fails must leave no picture behind, not even a partial one.
    EXPECT_EQ(pictures, c.status == 0 ? 1u : 0u) << c.name;
  }
}

// The days of a rotated log, given in any order, make the same picture.
TEST_F(Zv3PlotTest, LogsGivenInAnyOrderMakeOnePicture) {
  const std::vector<LogEntry> entries = BusEntries();
  // Half of the 2400 entries ends just before round 600, so the cut falls at midnight. It also
  // falls right at the end of unit 3's fault: the first part ends while the fault lasts and only
  // the second shows it over, so the mark must join up across the files.
  const size_t half = entries.size() / 2;
  WriteAll(In("day-1.csv"), CsvOf({entries.begin(), entries.begin() + std::ptrdiff_t(half)}));
  WriteAll(In("day-2.csv"), CsvOf({entries.begin() + std::ptrdiff_t(half), entries.end()}));
  WriteAll(In("whole.csv"), CsvOf(entries));
  const Args title = {"--title", "Bench"};
  // Appends the common title and returns the picture's bytes. Without that title the pictures
  // would carry the names of their logs.
  auto plot = [&](Args args) {
    args.insert(args.end(), title.begin(), title.end());
    const ProgramResult result = Plot(args);
    EXPECT_EQ(result.status, 0) << result.err;
    // The picture's path is the last argument before the title: with three arguments and two
    // added, index 5 - 2 - 1 = 2. Each call therefore has to end in -o and the file.
    return ReadAll(args[args.size() - title.size() - 1]);
  };
  const std::string whole = plot({In("whole.csv"), "-o", In("whole.svg")});
  EXPECT_EQ(plot({In("day-2.csv"), In("day-1.csv"), "-o", In("reversed.svg")}), whole);
  EXPECT_EQ(plot({In("day-1.csv"), In("day-2.csv"), "-o", In("ordered.svg")}), whole);
}

// Runs zv3 with its standard input from `input`; the status, standard
// error in `err`.
int PlotFrom(const std::string& input, const Args& args, const std::string& err) {
  // Goes through the shell for the redirections, so no argument may hold a single quote. Standard
  // output is thrown away.
  std::string command = "'" + std::string(ZV3_PATH) + "' plot";
  for (const std::string& arg : args)
    command += " '" + arg + "'";
  const int status =
      std::system((command + " <'" + input + "' >/dev/null 2>'" + err + "'").c_str());
  // Gives -1 when the shell could not be started or did not exit normally, which no expected
  // status equals.
  return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Standard input, read once: over the span given, the picture of the file;
// over its own span, growing as it is read, the same series and readings,
// each at most a pixel column from where the file has it.
TEST_F(Zv3PlotTest, StandardInputIsReducedAsItIsRead) {
  WriteAll(In("bench.csv"), CsvOf(BusEntries()));
  // With both ends given, the time axis is known before the first reading arrives, so the reduced
  // stream can match the file byte for byte.
  const Args span = {"--from",  TimeStampAt(kStart, kCest),
                     "--to",    TimeStampAt(kStart + kRounds * kMsPerSecond, kCest),
                     "--title", "Bench"};
  Args file = {In("bench.csv"), "-o", In("file.svg")}, piped = {"-", "-o", In("piped.svg")};
  file.insert(file.end(), span.begin(), span.end());
  piped.insert(piped.end(), span.begin(), span.end());
  ASSERT_EQ(Plot(file).status, 0);
  ASSERT_EQ(PlotFrom(In("bench.csv"), piped, In("err.txt")), 0) << ReadAll(In("err.txt"));
  EXPECT_EQ(ReadAll(In("piped.svg")), ReadAll(In("file.svg")));

  // Now without a span: the stream's end is not known while it is read, so the comparison below
  // allows a pixel of difference in positions but none in names, legends or tick labels.
  ASSERT_EQ(Plot({In("bench.csv"), "-o", In("file.svg")}).status, 0);
  ASSERT_EQ(PlotFrom(In("bench.csv"), {"-", "-o", In("grown.svg")}, In("err.txt")), 0)
      << ReadAll(In("err.txt"));
  const Svg fromFile(In("file.svg")), grown(In("grown.svg"));
  ASSERT_TRUE(fromFile.Parsed() && grown.Parsed());
  EXPECT_EQ(grown.All("//s:title"), Strings{"standard input"});
  // The first expression selects attribute nodes, whose content All() returns when no attribute is
  // named.
  for (const char* xpath : {"//s:path[@class='series']/@data-name", "//s:text[@class='entry']",
                            "//s:text[@class='fault-entry']", "//s:text[@class='tick']"}) {
    EXPECT_EQ(grown.All(xpath), fromFile.All(xpath)) << xpath;
  }
  EXPECT_NEAR(grown.Number("//s:g[@class='faults']/s:rect", "x"),
              fromFile.Number("//s:g[@class='faults']/s:rect", "x"), 1);
  const Strings filePaths = fromFile.All("//s:path[@class='series']", "d");
  const Strings grownPaths = grown.All("//s:path[@class='series']", "d");
  ASSERT_EQ(grownPaths.size(), filePaths.size());
  for (size_t i = 0; i < filePaths.size(); ++i) {
    const auto fileRuns = Subpaths(filePaths[i]), grownRuns = Subpaths(grownPaths[i]);
    // Must hold before the runs are indexed in pairs; a gap lost or added in the reduction shows
    // up here.
    ASSERT_EQ(grownRuns.size(), fileRuns.size()) << "the same gaps";
    for (size_t run = 0; run < fileRuns.size(); ++run) {
      // Only the ends of each run are compared, since the points between them may be reduced
      // differently.
      EXPECT_NEAR(grownRuns[run].front().first, fileRuns[run].front().first, 1);
      EXPECT_NEAR(grownRuns[run].back().first, fileRuns[run].back().first, 1);
    }
  }

  // Nor does the picture replace the file standard input comes from.
  const std::string before = ReadAll(In("bench.csv"));
  // The log comes in through a redirection, so zv3 is never given its name as an input and still
  // has to recognise the output as the same file. It must refuse before opening it for writing, or
  // the log would be emptied.
  EXPECT_EQ(PlotFrom(In("bench.csv"), {"-", "-o", In("bench.csv")}, In("err.txt")), 2);
  EXPECT_TRUE(Contains(ReadAll(In("err.txt")), "would replace the log")) << ReadAll(In("err.txt"));
  EXPECT_EQ(ReadAll(In("bench.csv")), before);
}

// Titles, log names and logs of bytes that are no characters: the picture
// is XML all the same, as libxml2's xmllint reads it, with U+FFFD for them.
TEST_F(Zv3PlotTest, ThePictureIsWellFormedXmlWhateverItsTextsHold) {
  // The bytes hold neither a slash nor a zero, so they can stand in a file name as well as in a
  // title.
  const std::string badBytes =
      "\xed\xa0\x80 \xef\xbf\xbe \xc0\xaf \xf4\x90\x80\x80 \xff \x01\x1b]0;x\x07";
  const std::string log = In("log " + badBytes + ".csv");
  // Indexes 0, 2 and 4 are unit 3 in its first three rounds.
  WriteAll(log, CsvOf({BusEntries()[0], BusEntries()[2], BusEntries()[4]}));
  const std::string oneUnit = In("one " + badBytes + ".csv");
  std::string single = LogCsvHeader(false);
  for (LogEntry entry : {BusEntries()[0], BusEntries()[2]}) {
    // The header made above has no unit columns, so the unit has to go before the row is written.
    entry.unit.reset();
    single += LogCsvLine(entry);
  }
  WriteAll(oneUnit, single);
  // Has a plain name because it is put into a shell command below.
  const std::string picture = In("picture.svg");
  const Args runs[] = {
      {log, "-o", picture, "--title", "Bench " + badBytes},
      {oneUnit, "-o", picture},  // the file's name titles it and names its series
  };
  for (const Args& args : runs) {
    const ProgramResult plot = Plot(args);
    ASSERT_EQ(plot.status, 0) << plot.err;
    // xmllint is a second judge beside the parser in Svg; it exits with a status other than 0 when
    // the file is not well formed.
    const std::string command = std::string(ZV3_XMLLINT) + " --noout '" + picture + "' 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << args[0];
    const Svg svg(picture);
    ASSERT_TRUE(svg.Parsed());
    // Takes only the title directly under the root, so titles further down do not count.
    const std::vector<std::string> titles = svg.All("/s:svg/s:title");
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_TRUE(Contains(titles[0], "\xef\xbf\xbd")) << titles[0];
    EXPECT_FALSE(Contains(plot.out + plot.err, "\x1b")) << "no control byte reaches a terminal";
  }
}

// Values that no transmitter sends: closer than any label tells apart,
// they draw a flat line with numbers for every point.
TEST_F(Zv3PlotTest, ValuesCloserThanALabelTellsApartAreAFlatLine) {
  // 4.9e-324 is the smallest positive double. Half of it rounds to 0 and a picture's height
  // divided by it overflows to infinity, so a scale worked out in the plain way would put nan or
  // inf into the path.
  const std::string log = In("tiny.csv");
  WriteAll(log, LogCsvHeader(false) + "2024-05-01T23:59:58.004+02:00,0,,0,\n" +
                    "2024-05-01T23:59:59.004+02:00,4.9e-324,,4.9e-324,\n");
  const ProgramResult plot = Plot({log});
  ASSERT_EQ(plot.status, 0) << plot.err;
  const Svg svg(In("tiny.svg"));
  ASSERT_TRUE(svg.Parsed());
  const std::vector<std::string> paths = svg.All("//s:path[@class='series']", "d");
  ASSERT_EQ(paths.size(), 1u);
  // Looked for in the text first, because strtod reads "nan" and "inf" as numbers and Subpaths
  // would take them as points.
  EXPECT_FALSE(Contains(paths[0], "nan") || Contains(paths[0], "inf")) << paths[0];
  const std::vector<std::vector<Point>> subpaths = Subpaths(paths[0]);
  // The loop below needs a first subpath to compare with.
  ASSERT_FALSE(subpaths.empty()) << paths[0];
  for (const Point& point : subpaths.front())
    EXPECT_NEAR(point.second, subpaths.front().front().second, 0.1) << paths[0];
  const std::vector<std::string> ticks =
      svg.All("//s:text[@class='tick'][@data-value]", "data-value");
  // Bounded on both sides: a tick step that rounds to 0 could give no ticks or a flood of them.
  EXPECT_GE(ticks.size(), 2u);
  EXPECT_LE(ticks.size(), 50u);
}

// A log read as it comes: a line longer than the whole memory zv3 may take
// (its address space bounded) is skipped, and the readings after it drawn.
// Natively only: the sanitizers' shadow memory needs more address space
// than any bound.
TEST_F(Zv3PlotTest, ALogIsReadAsAStreamInBoundedMemory) {
#if ZV3_ADDRESS_SANITIZER
  GTEST_SKIP() << "address space bounded: not under AddressSanitizer";
#else
  // 96 MiB, in KiB because that is the unit ulimit -v takes.
  constexpr size_t kMemoryKiB = 96 * 1024;
  constexpr size_t kLongLineBytes = 256 * 1024 * 1024;  // well past the bound
  // A FIFO cannot be measured, mapped or read twice, so the log can only be taken as a stream.
  const std::string fifo = In("log.csv");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // If zv3 ends early, a write to the FIFO must fail with an error that the test can report; by
  // default the signal would kill the test program. It is set before the thread starts.
  std::signal(SIGPIPE, SIG_IGN);
  ProgramResult plot;
  // std::system blocks until zv3 ends, and zv3 waits for the FIFO to be fed, so one of the two
  // needs a thread of its own.
  std::thread run([&] {
    // The limit applies to the shell and stays with zv3, which takes its place through exec. The
    // status stored here is the raw wait status, to be taken apart below, and it may be read only
    // after the join.
    plot.status = std::system(("ulimit -v " + std::to_string(kMemoryKiB) + "; exec '" + ZV3_PATH +
                               "' plot '" + fifo + "' -o '" + In("log.svg") + "' 2>'" +
                               In("err.txt") + "' >/dev/null")
                                  .c_str());
  });
  // zv3 opens the FIFO once its checks are done; a bound on the wait keeps
  // a zv3 that never does from hanging the test.
  int writer = -1;
  for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
       writer < 0 && std::chrono::steady_clock::now() < end;) {
    // A non-blocking open of a FIFO for writing fails as long as nobody has it open for reading. A
    // blocking one would wait without end if zv3 never came to it.
    writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer < 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (writer >= 0) {
    // Back to blocking writes: otherwise a full pipe would make a write fail or fall short instead
    // of waiting for zv3 to catch up.
    fcntl(writer, F_SETFL, fcntl(writer, F_GETFL) & ~O_NONBLOCK);
    const std::string head = LogCsvHeader(false);
    std::string block(1024 * 1024, 'x');
    bool written = write(writer, head.data(), head.size()) == ssize_t(head.size());
    // Sends 256 blocks of 1 MiB without a newline and stops at the first short or failed write.
    for (size_t sent = 0; written && sent < kLongLineBytes; sent += block.size())
      written = write(writer, block.data(), block.size()) == ssize_t(block.size());
    std::string rest = "\n";
    for (int i = 0; i < 3; ++i) {
      LogEntry entry = BusEntries()[size_t(2 * i)];
      entry.unit.reset();
      rest += LogCsvLine(entry);
    }
    if (written) written = write(writer, rest.data(), rest.size()) == ssize_t(rest.size());
    // Closing the last writer gives zv3 its end of file. Without it zv3 would go on waiting and
    // the join below would never return.
    close(writer);
    EXPECT_TRUE(written) << "zv3 stopped reading: " << ReadAll(In("err.txt"));
  }
  // Comes before the ASSERT that may leave the test, since destroying a thread that is not joined
  // ends the whole program.
  run.join();
  ASSERT_GE(writer, 0) << "zv3 never opened the log";
  EXPECT_TRUE(WIFEXITED(plot.status) && WEXITSTATUS(plot.status) == 0)
      << plot.status << ": " << ReadAll(In("err.txt"));
  // The long line is the only complaint, quoted by its first 80 bytes, so the three rows after it
  // were accepted.
  EXPECT_EQ(Lines(ReadAll(In("err.txt"))),
            Strings({"zv3: " + fifo + ":2: not a reading, skipped: longer than 65536 bytes: \"" +
                     std::string(80, 'x') + "\"..."}));
  const Svg svg(In("log.svg"));
  ASSERT_TRUE(svg.Parsed());
  EXPECT_EQ(svg.All("//s:path[@class='series']").size(), 1u);
#endif
}

}  // namespace
