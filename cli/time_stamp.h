// Time stamps of zv3's log lines: ISO 8601 in local time with its offset
// from UTC, to the millisecond, such as "2024-05-01T14:03:22.004+02:00".
#pragma once

#include <chrono>
#include <ctime>
#include <string>

std::string FormatTimeStamp(const std::tm& local, int offsetMinutes, int milliseconds);

// How far local time is ahead of UTC, in minutes, from the two broken-down
// times of one instant.
int OffsetMinutes(const std::tm& local, const std::tm& utc);

std::string LocalTimeStamp(std::chrono::system_clock::time_point when);
