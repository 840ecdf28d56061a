// Plain text on the clipboard.
#pragma once

#include <windows.h>

#include <cstddef>
#include <functional>
#include <string>

// Replaces the clipboard's contents by Text as CF_UNICODETEXT, with Owner as the clipboard's
// owner. Another program may hold the clipboard for a moment, so opening it is tried a few times
// over about 200 ms. Throws EPlatformError with the system's text when the clipboard cannot be
// opened or the text cannot be put on it.
void SetClipboardText(HWND Owner, const std::wstring& Text);
// The same for a text of Length characters that Fill writes to the clipboard's memory (the
// terminating zero follows), so that a long text needs no copy of its own first.
void SetClipboardText(HWND Owner, size_t Length, const std::function<void(wchar_t* Out)>& Fill);
// The clipboard's text (CF_UNICODETEXT); empty when it holds none or cannot be opened (tried as
// above). Never throws for what the clipboard holds.
std::wstring GetClipboardText(HWND Owner);
