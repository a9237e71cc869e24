// An output of `zv3 log` that replaces a file after every round with what
// it makes of the units (--status, --prometheus), and once more at the end.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "log/log_output_start.h"
#include "platform/file_io.h"

using UnitsContent =
    std::function<std::string(const std::vector<BusUnit>& units, const LogClock& clock)>;

// `what` names the content in what is told ("the status"). Refused, told,
// when the file cannot be replaced (its folder is not there or cannot be
// written).
LogOutputStart StartReplacedFileOutput(const std::string& path, const LogOutputSetup& setup,
                                       const std::string& what, FileForm form,
                                       UnitsContent content);
