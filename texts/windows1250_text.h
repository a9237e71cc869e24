// Texts in Windows-1250, the code page of the window tool's own texts and
// of a Czech Windows: a text from a UTF-8 file, such as the name of a line,
// is shown in the tool's controls in it.
#pragma once

#include <string>
#include <string_view>

// `utf8` in Windows-1250 bytes. False, with `unshown` the first character
// that the code page has none for (or a control character, which no
// control shows, or a byte of no UTF-8 character), as UTF-8.
bool Windows1250Text(std::string_view utf8, std::string& text, std::string& unshown);
