// The paths a command line hands the program.
#pragma once

#include <string>
#include <vector>

// The arguments of a command line, the program's own path left out. Blanks and control
// characters separate them; double quotes only group and are dropped, and a backslash is an
// ordinary character, so "D:\My Files\" is the folder D:\My Files\. Pairs of double quotes
// before an argument are skipped, and an empty argument ends the list.
std::vector<std::wstring> CommandLineParams(const wchar_t* CommandLine);
