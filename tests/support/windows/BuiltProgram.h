// The built program, as the Windows tests start it from outside (ctest sets VESKAR_EXE).
#pragma once

#include <windows.h>

#include <string>

// The program's path; empty when VESKAR_EXE is not set.
std::wstring BuiltProgramPath();

// Ends the program whatever way the test leaves, so that no stray process keeps the test
// runner waiting.
struct TProcessGuard {
    HANDLE Process = nullptr;
    TProcessGuard() = default;
    explicit TProcessGuard(HANDLE Owned) : Process(Owned) {}
    ~TProcessGuard();
    TProcessGuard(const TProcessGuard&) = delete;
    TProcessGuard& operator=(const TProcessGuard&) = delete;
};

// Starts CommandLine (the program's own path quoted first); fills the guard and the process id.
// False when the process could not be started.
bool StartProgram(const std::wstring& CommandLine, TProcessGuard& Guard, DWORD& ProcessId,
                  const std::wstring& Folder = {});

// The program's main window once it has appeared; null when TimeoutMs passed first.
HWND WaitForProgramWindow(DWORD ProcessId, DWORD TimeoutMs);
// Waits until the window's job has ended (its stop button offers to start again); false when
// TimeoutMs passed first.
bool WaitForProgramJobEnd(HWND Form, DWORD TimeoutMs);
// The result view's text, read from outside.
std::wstring ProgramViewText(HWND Form);
