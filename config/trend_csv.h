// The kept readings as a file in the format of `zv3 log --csv`: the same
// header, numbers and flags, ASCII, with CR LF line ends. Time stamps in
// local time, as the log writes them. Pure.
#pragma once

#include <string>

#include "config/trend_ring.h"

std::string TrendCsv(const TrendRing& ring);
