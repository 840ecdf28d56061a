// An error that a platform call reported, carried as an exception so that one guard can end a
// whole sequence of calls at the first failure. Message() is the text for a message box.
//
// Errors in platform: a thin wrapper returns the system's code (OpenFileForHashing,
// CheckPathNamesAFile, the dialogs' CommDlgExtendedError in their Error) or a bool with the code
// in GetLastError (RegisterWindowClass, GetFolderId), and an answer that cannot be had is empty
// (ProgramFilePath); the objects that run sequences of calls (TRegistry's values, TIniFile's
// writes, WriteWholeFile, the clipboard, a task's start) throw EPlatformError with the system's
// text (std::system_error for the thread pool). A task keeps what its body threw for Wait, a
// main-thread hand-off passes it on to the caller. Nothing here shows anything.
#pragma once

#include <windows.h>

#include <stdexcept>
#include <string>

class EPlatformError : public std::runtime_error {
public:
    EPlatformError(std::wstring Message, DWORD Code);

    // What failed (for instance "无法写入注册表值 \"Width\""), a line break and the system's
    // text for Code when it has one.
    static EPlatformError FromCode(const std::wstring& What, DWORD Code);

    const std::wstring& Message() const { return message_; }
    DWORD Code() const { return code_; }

private:
    std::wstring message_;
    DWORD code_;
};

// The system's text for an error code as the system words it, only the line break and blanks
// at its end taken off; empty when the system has no text for Code.
std::wstring SystemErrorText(DWORD Code);
// The same as a reason quoted inside a report line: control characters and the closing full stop
// taken off its end too.
std::wstring SysErrorMessage(DWORD Code);
