// The clipboard's text as a test reads and sets it.
#pragma once

#include <string>

// The clipboard's Unicode text; "<clipboard not opened>" when the clipboard cannot be opened.
std::wstring ClipboardText();
// Puts Text on the clipboard, in place of what it held.
void SetClipboard(const std::wstring& Text);
