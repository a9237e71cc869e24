// The commands of zv3, each with options already checked. Each returns the
// program's exit status and prints its own report and errors.
#pragma once

#include "cli/arguments.h"
#include "transmitter/sensor_catalogue.h"

int RunInfo(const InfoOptions& options, const SensorCatalogue& catalogue);
int RunSet(const SetOptions& options, const SensorCatalogue& catalogue);
int RunLog(const LogOptions& options);
int RunScan(const ScanOptions& options);
int RunRead(const ReadOptions& options);
int RunWrite(const WriteOptions& options);
