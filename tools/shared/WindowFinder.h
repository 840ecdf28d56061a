// Finds the program's windows from outside its process, by class and caption, as the end-to-end
// test and VeskarProbe do; plain Win32 only, so that the probe links nothing else.
#pragma once

#include <windows.h>

#include <string>

// The window's text through WM_GETTEXT (a control's caption, an edit's or the view's text).
std::wstring WindowText(HWND Wnd);
// The first child of Parent, at any depth, of ClassName (case-insensitive) whose text is Text
// (any text when Text is null); null when there is none.
HWND FindChildWindow(HWND Parent, const wchar_t* ClassName, const wchar_t* Text = nullptr);
// The first top-level window of ClassName owned by the process ProcessId.
HWND FindTopWindow(DWORD ProcessId, const wchar_t* ClassName);
