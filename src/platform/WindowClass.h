// The window classes of the program's own windows (the main window, the result view).
#pragma once

#include <windows.h>

struct TWindowClass {
    const wchar_t* Name;
    WNDPROC Proc;
    HCURSOR Cursor = nullptr;
    HBRUSH Background = nullptr;   // none: the window paints its whole background itself
    const wchar_t* Icon = nullptr; // the icon resource of the window and its small icon, or none
};

// Registers Class for Instance, with double clicks; true at once when it is registered already.
// False with the system's code in GetLastError when the class cannot be registered.
bool RegisterWindowClass(HINSTANCE Instance, const TWindowClass& Class);
