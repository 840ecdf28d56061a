/*
 * Puts Unicode text on the clipboard and reads it back. Both directions open it through the same
 * limited retry, and a scoped object closes it on every way out, exceptions included. The string
 * form of writing only passes a copying callback to the form that allocates the memory. A failed
 * write throws, while a failed read gives an empty string.
 */
#include "Clipboard.h"

#include <cstring>

#include "PlatformError.h"
#include "ScopedHandle.h"
#include "Texts.h"

namespace {

constexpr int OpenAttempts = 10;
constexpr DWORD OpenRetryMs = 20;

// Closes the clipboard this thread opened.
class TOpenClipboard {
public:
    TOpenClipboard() = default;
    ~TOpenClipboard() { CloseClipboard(); }
    TOpenClipboard(const TOpenClipboard&) = delete;
    TOpenClipboard& operator=(const TOpenClipboard&) = delete;
};

// Another program may hold the clipboard for a moment.
bool OpenWithRetries(HWND Owner) {
    for (int attempt = 0; attempt < OpenAttempts; ++attempt) {
        if (OpenClipboard(Owner))
            return true;
        Sleep(OpenRetryMs);
    }
    return false;
}

} // namespace

void SetClipboardText(HWND Owner, const std::wstring& Text) {
    SetClipboardText(Owner, Text.size(),
                     [&](wchar_t* Out) { std::memcpy(Out, Text.data(), Text.size() * sizeof(wchar_t)); });
}

void SetClipboardText(HWND Owner, size_t Length, const std::function<void(wchar_t* Out)>& Fill) {
    const bool opened = OpenWithRetries(Owner);
    if (!opened)
        throw EPlatformError::FromCode(Texts::ClipboardNotOpened, GetLastError());
    // Made only after opening succeeded, because its destructor closes the clipboard
    // unconditionally.
    const TOpenClipboard close;
    EmptyClipboard();
    // One character more for the terminating zero: a Length of 5 takes 12 bytes.
    const size_t bytes = (Length + 1) * sizeof(wchar_t);
    TGlobalHandle memory(GlobalAlloc(GMEM_MOVEABLE, bytes));
    if (!memory.Valid())
        throw EPlatformError::FromCode(Texts::ClipboardNotSet, GetLastError());
    if (auto* p = static_cast<wchar_t*>(GlobalLock(memory.Get()))) {
        Fill(p);
        p[Length] = L'\0';
        GlobalUnlock(memory.Get());
    }
    // The system takes the memory over only when this succeeds, so the handle gives it up
    // afterwards.
    if (!SetClipboardData(CF_UNICODETEXT, memory.Get()))
        throw EPlatformError::FromCode(Texts::ClipboardNotSet, GetLastError());
    // The clipboard owns the memory now.
    (void)memory.Release();
}

std::wstring GetClipboardText(HWND Owner) {
    // Needs no open clipboard, so a clipboard without text costs no retries.
    if (!IsClipboardFormatAvailable(CF_UNICODETEXT))
        return std::wstring();
    const bool opened = OpenWithRetries(Owner);
    if (!opened)
        return std::wstring();
    const TOpenClipboard close;
    // This handle stays the clipboard's: it is not freed here, and the text is copied before the
    // clipboard closes.
    const HANDLE data = GetClipboardData(CF_UNICODETEXT);
    if (!data)
        return std::wstring();
    const auto* text = static_cast<const wchar_t*>(GlobalLock(data));
    if (!text)
        return std::wstring();
    // The memory may lack its terminating zero: never read beyond its size.
    const size_t limit = GlobalSize(data) / sizeof(wchar_t);
    size_t length = 0;
    while (length < limit && text[length] != L'\0')
        ++length;
    std::wstring result(text, length);
    GlobalUnlock(data);
    return result;
}
