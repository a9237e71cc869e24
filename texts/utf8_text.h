// Strict UTF-8 decoding for the texts zv3 hands on to other formats (JSON
// strings, the SVG picture): a code point is one only in its shortest form,
// never a surrogate and never above U+10FFFF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

struct Utf8Char {
  uint32_t point = 0;
  // The bytes taken: the whole sequence, or for bytes that are no
  // character's the lead and as many continuation bytes as followed it.
  size_t length = 0;
  bool valid = false;
};

// The character at `at`, which must be inside `text`.
Utf8Char DecodeUtf8(std::string_view text, size_t at);
