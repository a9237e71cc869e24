#include "link/network_host.h"

#include <vector>

namespace {

constexpr size_t kIpv4Parts = 4;
constexpr unsigned kMaxIpv4Part = 255;
constexpr size_t kMaxIpv4PartDigits = 3;
constexpr size_t kIpv6Groups = 8;
constexpr size_t kGroupsOfIpv4 = 2;  // an IPv4 address at the end of an IPv6 one
constexpr size_t kMaxGroupDigits = 4;
constexpr size_t kMaxNameLength = 253;
constexpr size_t kMaxLabelLength = 63;
constexpr char kZoneMark = '%';

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsLetterOrDigit(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t from = 0;
  for (size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, from)) {
    parts.push_back(text.substr(from, at - from));
    from = at + 1;
  }
  parts.push_back(text.substr(from));
  return parts;
}

// Four decimal parts of 0-255; a leading zero would be read as octal by
// some resolvers, so it is no part of one.
bool IsIpv4(const std::string& text) {
  const std::vector<std::string> parts = Split(text, '.');
  if (parts.size() != kIpv4Parts) return false;
  for (const std::string& part : parts) {
    if (part.empty() || part.size() > kMaxIpv4PartDigits || (part.size() > 1 && part[0] == '0'))
      return false;
    for (char c : part)
      if (!IsDigit(c)) return false;
    if (std::stoul(part) > kMaxIpv4Part) return false;
  }
  return true;
}

// Counts the groups of one side of "::" (or of a whole address without
// it) into `groups`; an IPv4 address may end the last side, as two groups.
bool CountGroups(const std::string& side, bool last, size_t& groups) {
  groups = 0;
  if (side.empty()) return true;
  const std::vector<std::string> parts = Split(side, ':');
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    if (last && i + 1 == parts.size() && part.find('.') != std::string::npos) {
      if (!IsIpv4(part)) return false;
      groups += kGroupsOfIpv4;
      continue;
    }
    if (part.empty() || part.size() > kMaxGroupDigits) return false;
    for (char c : part)
      if (!IsHexDigit(c)) return false;
    ++groups;
  }
  return true;
}

// Eight groups of hexadecimal digits, or fewer with one "::" standing for
// at least one group of zeros.
bool IsIpv6(const std::string& text) {
  const size_t gap = text.find("::");
  size_t head = 0, tail = 0;
  if (gap == std::string::npos) return CountGroups(text, true, head) && head == kIpv6Groups;
  if (text.find("::", gap + 1) != std::string::npos) return false;
  return CountGroups(text.substr(0, gap), false, head) &&
         CountGroups(text.substr(gap + 2), true, tail) && head + tail < kIpv6Groups;
}

// An interface's name or number: letters, digits, "-", "_" and ".".
bool IsZone(const std::string& zone) {
  if (zone.empty()) return false;
  for (char c : zone)
    if (!IsLetterOrDigit(c) && c != '-' && c != '_' && c != '.') return false;
  return true;
}

// Labels of letters, digits, "-" and "_" between dots, none empty, none
// beginning or ending with "-".
bool IsName(const std::string& text) {
  if (text.size() > kMaxNameLength) return false;
  for (const std::string& label : Split(text, '.')) {
    if (label.empty() || label.size() > kMaxLabelLength) return false;
    if (label.front() == '-' || label.back() == '-') return false;
    for (char c : label)
      if (!IsLetterOrDigit(c) && c != '-' && c != '_') return false;
  }
  return true;
}

bool OnlyDigitsAndDots(const std::string& text) {
  for (char c : text)
    if (!IsDigit(c) && c != '.') return false;
  return true;
}

}  // namespace

bool NetworkHostValue(const std::string& text, NetworkHostForm form, std::string& host,
                      LineAddressRefusal& refusal) {
  using Kind = LineAddressRefusal::Kind;
  if (form == NetworkHostForm::kIpv6) {
    const size_t mark = text.find(kZoneMark);
    const std::string address = text.substr(0, mark);
    if (!IsIpv6(address)) {
      refusal = {Kind::kBadIpv6, "[" + text + "]"};
      return false;
    }
    if (mark != std::string::npos && !IsZone(text.substr(mark + 1))) {
      refusal = {Kind::kBadZone, text.substr(mark)};
      return false;
    }
    host = AsciiLowerCase(address) + text.substr(address.size());
    return true;
  }
  if (OnlyDigitsAndDots(text) ? !IsIpv4(text) : !IsName(text)) {
    refusal = {OnlyDigitsAndDots(text) ? Kind::kBadIpv4 : Kind::kBadHostName, text};
    return false;
  }
  host = AsciiLowerCase(text);
  return true;
}

std::string NetworkHostText(const std::string& host) {
  return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

std::string AsciiLowerCase(const std::string& text) {
  std::string lower = text;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return lower;
}
