// A broken-down time as the tests write one: Tm(2024, 5, 1, 14, 3, 22).
#pragma once

#include <ctime>

inline std::tm Tm(int year, int month, int day, int hour, int minute = 0, int second = 0) {
  std::tm time = {};
  time.tm_year = year - 1900;
  time.tm_mon = month - 1;
  time.tm_mday = day;
  time.tm_hour = hour;
  time.tm_min = minute;
  time.tm_sec = second;
  return time;
}
