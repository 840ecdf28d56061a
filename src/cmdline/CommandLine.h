// The paths a command line hands the program, and what it asks the window to do with them.
//
// Errors in app: the command line itself never fails; what a verification leaves aside becomes
// error blocks for the view (CommandLineProblemBlocks). The program's entry (Veskar.cpp) shows an
// error of the window's start in a message box and ends with exit code 1; errors while the window
// runs are the window's (UnitMain.h).
#pragma once

#include <string>
#include <vector>

// The arguments of a command line, the program's own path left out. Blanks and control
// characters separate them; double quotes only group and are dropped, and a backslash is an
// ordinary character, so "D:\My Files\" is the folder D:\My Files\. Pairs of double quotes
// before an argument are skipped, and an empty argument ends the list.
std::vector<std::wstring> CommandLineParams(const wchar_t* CommandLine);

// What the arguments ask for: the paths to hash, or the verification of one checksum file
// ("/verify <checksum file>" or "-verify <checksum file>", the switch in any letter case, as the
// Explorer verb on checksum files passes it).
struct TCommandLine {
    std::vector<std::wstring> Paths; // to hash, in order; empty for a verification
    bool Verify = false;
    std::wstring VerifySwitch;         // the switch as written, for messages
    std::wstring VerifyPath;           // the argument after the first switch; empty when none follows
    std::vector<std::wstring> Ignored; // a verification's other arguments, in order
};

TCommandLine ParseCommandLine(const std::vector<std::wstring>& Params);

// One error block (lines ending with CR LF, as the job's blocks) for each argument that a
// verification leaves aside, and one for a switch without its checksum file; empty otherwise.
std::vector<std::wstring> CommandLineProblemBlocks(const TCommandLine& Line);
