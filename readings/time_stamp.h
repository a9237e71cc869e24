// Time stamps of zv3's log lines: ISO 8601 in local time with its offset
// from UTC, to the millisecond, such as "2024-05-01T14:03:22.004+02:00".
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

std::string FormatTimeStamp(const std::tm& local, int offsetMinutes, int milliseconds);

// How far local time is ahead of UTC, in minutes, from the two broken-down
// times of one instant.
int OffsetMinutes(const std::tm& local, const std::tm& utc);

std::string LocalTimeStamp(std::chrono::system_clock::time_point when);
// The stamp of the instant `utcMs` (ms since 1970 UTC) in the zone
// `offsetMinutes` ahead of UTC, whatever the system's zone.
std::string TimeStampAt(int64_t utcMs, int offsetMinutes);

// A time stamp read back: the instant, in ms since 1970 UTC, and the offset
// of the local time it was written in.
struct ParsedTimeStamp {
  int64_t utcMs = 0;
  int offsetMinutes = 0;
  bool hasOffset = false;
};
// Reads "2024-05-01T14:03:22.004+02:00" as FormatTimeStamp writes it; the
// milliseconds (any number of decimals) may be left out, the offset too
// when `offsetOptional` (a time of the log's own zone), and "Z" is UTC.
// False for anything else, a date that is not on the calendar included.
bool ParseTimeStamp(std::string_view text, ParsedTimeStamp& stamp, bool offsetOptional = false);
// The days since 1970-01-01 of a proleptic Gregorian date (month 1-12),
// and back.
int64_t DaysFromCivil(int64_t year, int month, int day);
void CivilFromDays(int64_t days, int64_t& year, int& month, int& day);
