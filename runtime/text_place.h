// Where a byte of a text file is, as an editor shows it: the line and the
// column, both from 1. A line ends at LF, at CR LF or at a lone CR (the
// line end of old Mac editors, which some tools still save); a column
// counts UTF-8 characters, not bytes, so that a name with accents before a
// fault does not move it.
#pragma once

#include <cstddef>
#include <string_view>

struct TextPlace {
  size_t line = 1;
  size_t column = 1;
};

// The length of the line end that starts at `at`: 2 for CR LF, 1 for LF or
// a lone CR, 0 for none.
inline size_t LineEndAt(std::string_view text, size_t at) {
  if (at >= text.size()) return 0;
  if (text[at] == '\n') return 1;
  if (text[at] != '\r') return 0;
  return at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
}

inline TextPlace PlaceOf(std::string_view text, size_t offset) {
  TextPlace place;
  for (size_t at = 0; at < offset && at < text.size();) {
    if (const size_t end = LineEndAt(text, at)) {
      ++place.line;
      place.column = 1;
      at += end;
      continue;
    }
    // A UTF-8 continuation byte belongs to the character before it.
    if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) ++place.column;
    ++at;
  }
  return place;
}
