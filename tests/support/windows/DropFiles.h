// Dropped files as the shell hands them to a window: a GHND block holding DROPFILES with wide
// paths, the list ended by a second NUL. The window that receives WM_DROPFILES releases it.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

HDROP MakeDrop(const std::vector<std::wstring>& Paths);

// Sends the drop to Window (handled before this returns) or posts it (handled by the window's
// thread the next time it pumps messages).
void SendDrop(HWND Window, const std::vector<std::wstring>& Paths);
void PostDrop(HWND Window, const std::vector<std::wstring>& Paths);
