// The open and save dialogs of a window. A window shows them through its own TFileDialogs, so
// that a test can stand in for the user on one window and check how the window set the dialog
// up without a dialog on the screen.
#pragma once

#include <windows.h>
#include <commdlg.h>

#include <functional>

// Shows the dialog described by Ofn. True when the user confirmed; otherwise Error receives
// CommDlgExtendedError's code (0 when the user cancelled).
using TFileDialogProc = std::function<bool(OPENFILENAMEW& Ofn, DWORD& Error)>;

// GetOpenFileNameW and GetSaveFileNameW in that shape.
bool ShowOpenDialog(OPENFILENAMEW& Ofn, DWORD& Error);
bool ShowSaveDialog(OPENFILENAMEW& Ofn, DWORD& Error);

// The dialogs one window shows: the platform's unless a test put its stand-ins in.
struct TFileDialogs {
    TFileDialogProc Open = &ShowOpenDialog;
    TFileDialogProc Save = &ShowSaveDialog;
};
