// The program's arguments after its name, as UTF-8. Natively they are the
// bytes the shell gave; on Win32 the command line is taken as UTF-16, so
// that a path or a title that the ANSI code page cannot spell arrives as
// it was typed.
#pragma once

#include <string>
#include <vector>

std::vector<std::string> ProgramArguments(int argc, char** argv);
