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

} // namespace

void SetClipboardText(HWND Owner, const std::wstring& Text) {
    SetClipboardText(Owner, Text.size(),
                     [&](wchar_t* Out) { std::memcpy(Out, Text.data(), Text.size() * sizeof(wchar_t)); });
}

void SetClipboardText(HWND Owner, size_t Length, const std::function<void(wchar_t* Out)>& Fill) {
    bool opened = false;
    for (int attempt = 0; attempt < OpenAttempts && !opened; ++attempt) {
        opened = OpenClipboard(Owner) != FALSE;
        if (!opened)
            Sleep(OpenRetryMs);
    }
    if (!opened)
        throw EPlatformError::FromCode(Texts::ClipboardNotOpened, GetLastError());
    const TOpenClipboard close;
    EmptyClipboard();
    const size_t bytes = (Length + 1) * sizeof(wchar_t);
    TGlobalHandle memory(GlobalAlloc(GMEM_MOVEABLE, bytes));
    if (!memory.Valid())
        throw EPlatformError::FromCode(Texts::ClipboardNotSet, GetLastError());
    if (auto* p = static_cast<wchar_t*>(GlobalLock(memory.Get()))) {
        Fill(p);
        p[Length] = L'\0';
        GlobalUnlock(memory.Get());
    }
    if (!SetClipboardData(CF_UNICODETEXT, memory.Get()))
        throw EPlatformError::FromCode(Texts::ClipboardNotSet, GetLastError());
    // The clipboard owns the memory now.
    (void)memory.Release();
}
