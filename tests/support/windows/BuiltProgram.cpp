/*
 * Starts the program as a separate process and watches it through its windows. The process id from
 * the start finds the main window, whose handle then serves to wait for the job's end and to read
 * the result, while the guard holds the process handle.
 */
#include "support/windows/BuiltProgram.h"

#include <cstdlib>

#include "ResultView.h"
#include "Texts.h"
#include "WindowFinder.h"

std::wstring BuiltProgramPath() {
    const wchar_t* exe = _wgetenv(L"VESKAR_EXE");
    return exe ? std::wstring(exe) : std::wstring();
}

TProcessGuard::~TProcessGuard() {
    if (!Process)
        return;
    // A zero timeout only asks whether the process still runs.
    if (WaitForSingleObject(Process, 0) == WAIT_TIMEOUT) {
        TerminateProcess(Process, 1);
        // TerminateProcess returns before the process is gone, so its end is awaited, for 10
        // seconds at the longest.
        WaitForSingleObject(Process, 10000);
    }
    CloseHandle(Process);
}

bool StartProgram(const std::wstring& CommandLine, TProcessGuard& Guard, DWORD& ProcessId,
                  const std::wstring& Folder) {
    // CreateProcessW may write into the command line, so it gets a copy.
    std::wstring line = CommandLine;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        Folder.empty() ? nullptr : Folder.c_str(), &si, &pi))
        return false;
    CloseHandle(pi.hThread);
    Guard.Process = pi.hProcess;
    ProcessId = pi.dwProcessId;
    return true;
}

HWND WaitForProgramWindow(DWORD ProcessId, DWORD TimeoutMs) {
    const ULONGLONG end = GetTickCount64() + TimeoutMs;
    HWND form = nullptr;
    // Looking before checking the time means that even a timeout of 0 looks once.
    while (!(form = FindTopWindow(ProcessId, L"TFormMain")) && GetTickCount64() < end)
        Sleep(100);
    return form;
}

bool WaitForProgramJobEnd(HWND Form, DWORD TimeoutMs) {
    const ULONGLONG end = GetTickCount64() + TimeoutMs;
    while (!FindChildWindow(Form, L"Button", Texts::StartCaption) && GetTickCount64() < end)
        Sleep(100);
    return FindChildWindow(Form, L"Button", Texts::StartCaption) != nullptr;
}

std::wstring ProgramViewText(HWND Form) {
    return WindowText(FindChildWindow(Form, ResultViewClassName));
}
