// The open and save dialogs of the main window. The window shows them through these two
// replaceable functions, so that a test can stand in for the user and check how the window
// set the dialog up without a dialog on the screen.
#pragma once

#include <windows.h>
#include <commdlg.h>

// Shows the dialog described by Ofn. True when the user confirmed; otherwise Error receives
// CommDlgExtendedError's code (0 when the user cancelled).
using TFileDialogProc = bool (*)(OPENFILENAMEW& Ofn, DWORD& Error);

// GetOpenFileNameW unless a test swapped it.
extern TFileDialogProc OpenFileDialog;
// GetSaveFileNameW unless a test swapped it.
extern TFileDialogProc SaveFileDialog;
