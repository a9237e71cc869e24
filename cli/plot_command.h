// zv3 plot: logs of `zv3 log --csv` or `--jsonl`, of one unit or of
// several, drawn as an SVG picture. It talks to no transmitter.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cmdline/option_rules.h"
#include "plot/plot_svg.h"
#include "readings/time_stamp.h"
#include "transmitter/sensor_catalogue.h"

struct PlotSize {
  int width = kDefaultPlotWidth, height = kDefaultPlotHeight;
};

struct PlotOptions {
  std::vector<std::string> logs;
  std::string output;  // empty: the first log's name with .svg
  bool resistance = false;
  // Without an offset, a time of the first reading's zone.
  std::optional<ParsedTimeStamp> from, to;
  std::optional<std::string> title;
  PlotSize size;
};

cmdline::Rules<PlotOptions> PlotRules(const SensorCatalogue& catalogue);
bool PlotPositional(size_t position, const std::string& value, PlotOptions& options,
                    std::string& why);
bool CheckPlot(const PlotOptions& options, std::string& error);
std::string PlotHelp(const SensorCatalogue& catalogue);
int RunPlot(const PlotOptions& options, const SensorCatalogue& catalogue);
// The picture's file: -o, or the first log's name with .svg for its
// extension.
std::string PlotOutputPath(const PlotOptions& options);
