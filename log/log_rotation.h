// The files of a rotated log: a new one each hour or day of local time,
// named after the log's file with the date put before its extension:
// bench.csv is bench-2024-05-01.csv by the day and bench-2024-05-01T14.csv
// by the hour. Pure, but for the local time of LocalRotatedPath.
#pragma once

#include <chrono>
#include <ctime>
#include <string>

enum class LogRotation { kNone, kHour, kDay };

// `path` for the hour or day of `local`; as it is without rotation. The
// extension is what follows the last dot of the file's name, unless that
// dot begins the name (a hidden file); a dot in a folder's name is none.
std::string RotatedPath(const std::string& path, LogRotation rotation, const std::tm& local);

// Whether `name` is the name of one of the files of a log named `logName`
// rotated so, at any hour or day: "bench-2024-05-02.csv" of "bench.csv"
// by the day. Both are names without their folder.
bool IsRotatedName(const std::string& logName, LogRotation rotation, const std::string& name);

// The same for `when`, in the local time of the process.
std::string LocalRotatedPath(const std::string& path, LogRotation rotation,
                             std::chrono::system_clock::time_point when);
