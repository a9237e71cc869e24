/*
 * Converts text between UTF-8, UTF-16 and the code page of the text files, with UTF-16 as the step
 * between the other two.
 */
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "platform/file_text_win32.h"

namespace {

constexpr UINT kFileCodePage = 1250;

}  // namespace

std::wstring WideText(const std::string& utf8) {
  // This call only measures. As the length is passed, no terminating null is counted; empty input
  // gives 0 and so an empty string.
  const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
  std::wstring wide(size_t(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(), size);
  return wide;
}

std::string Utf8OfWide(const std::wstring& wide) {
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(size_t(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), utf8.data(), size, nullptr,
                      nullptr);
  return utf8;
}

std::string FileText(const std::string& utf8) {
  std::wstring lines;
  for (wchar_t c : WideText(utf8)) {
    // Expects bare LF: "a\nb" becomes "a\r\nb", while "a\r\n" would become "a\r\r\n".
    if (c == L'\n') lines += L'\r';
    lines += c;
  }
  // A character the code page lacks is replaced without an error, so the conversion can lose text.
  const int size = WideCharToMultiByte(kFileCodePage, 0, lines.data(), int(lines.size()), nullptr,
                                       0, nullptr, nullptr);
  std::string bytes(size_t(size), '\0');
  WideCharToMultiByte(kFileCodePage, 0, lines.data(), int(lines.size()), bytes.data(), size,
                      nullptr, nullptr);
  return bytes;
}

// Undoes the encoding but not the line ends: a CR stays, and FirstLine drops it itself.
std::string Utf8OfFileText(const std::string& bytes) {
  const int size =
      MultiByteToWideChar(kFileCodePage, 0, bytes.data(), int(bytes.size()), nullptr, 0);
  std::wstring wide(size_t(size), L'\0');
  MultiByteToWideChar(kFileCodePage, 0, bytes.data(), int(bytes.size()), wide.data(), size);
  return Utf8OfWide(wide);
}
