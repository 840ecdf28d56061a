// Plain text on the clipboard.
#pragma once

#include <windows.h>

#include <string>

// Replaces the clipboard's contents by Text as CF_UNICODETEXT, with Owner as the clipboard's
// owner. Another program may hold the clipboard for a moment, so opening it is tried a few times
// over about 200 ms. Throws EPlatformError with the system's text when the clipboard cannot be
// opened or the text cannot be put on it.
void SetClipboardText(HWND Owner, const std::wstring& Text);
