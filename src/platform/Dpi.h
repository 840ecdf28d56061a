// Sizes and fonts at a window's DPI. Designs are in pixels at 96 DPI and scaled from there.
#pragma once

#include <windows.h>

// The DPI the window is shown at: its monitor's on Windows 10, the system's before.
UINT WindowDpi(HWND Wnd);

// Value, in pixels at 96 DPI, at Dpi.
int ScaleForDpi(int Value, UINT Dpi);

// The outer size of a window of that style whose client area is ClientWidth x ClientHeight at
// Dpi (frames and caption measured at Dpi where the platform can).
SIZE OuterSizeForClient(int ClientWidth, int ClientHeight, DWORD Style, DWORD ExStyle, UINT Dpi);

// A font of FaceName whose height Height96 (a LOGFONT height at 96 DPI) is scaled to Dpi; null
// when the platform refuses it. The caller owns it.
HFONT CreateFontForDpi(const wchar_t* FaceName, int Height96, UINT Dpi, BYTE Charset);
