// The open and save dialogs of a window. A window shows them through its own TFileDialogs, so
// that a test can stand in for the user on one window and check how the window set the dialog
// up without a dialog on the screen.
#pragma once

#include <windows.h>
#include <commdlg.h>

#include <functional>
#include <vector>

// Shows the dialog described by Ofn. True when the user confirmed; otherwise Error receives
// CommDlgExtendedError's code (0 when the user cancelled).
using TFileDialogProc = std::function<bool(OPENFILENAMEW& Ofn, DWORD& Error)>;

// A dialog owned by Owner, offering Filter with its first entry chosen, that writes the chosen
// name (or names) into Name, which the dialog may fill to its size; Flags as the dialog takes them.
OPENFILENAMEW DescribeFileDialog(HWND Owner, const wchar_t* Filter, std::vector<wchar_t>& Name, DWORD Flags);

// GetOpenFileNameW and GetSaveFileNameW in that shape.
bool ShowOpenDialog(OPENFILENAMEW& Ofn, DWORD& Error);
bool ShowSaveDialog(OPENFILENAMEW& Ofn, DWORD& Error);

// Error as a window shows its errors: 0 (the user cancelled) is none; any other code is a dialog
// that failed, thrown as EPlatformError with that code.
void ThrowIfDialogFailed(DWORD Error);

// The dialogs one window shows: the platform's unless a test put its stand-ins in.
struct TFileDialogs {
    TFileDialogProc Open = &ShowOpenDialog;
    TFileDialogProc Save = &ShowSaveDialog;
};
