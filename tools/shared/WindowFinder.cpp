/*
 * Searches run as a synchronous Win32 enumeration whose callback tests one window at a time and
 * leaves its hit in a TSearch on the caller's stack, which stays null if nothing matches.
 */
#include "WindowFinder.h"

#include <cwchar>

namespace {

struct TSearch {
    DWORD ProcessId;
    // FindTop alone reads ProcessId, so a child search passes 0.
    const wchar_t* ClassName;
    const wchar_t* Text;
    HWND Found;
};

bool Matches(HWND Wnd, const TSearch& Search) {
    wchar_t cls[64] = {};
    GetClassNameW(Wnd, cls, 64);
    return _wcsicmp(cls, Search.ClassName) == 0 && (!Search.Text || WindowText(Wnd) == Search.Text);
}

BOOL CALLBACK FindTop(HWND Wnd, LPARAM LParam) {
    auto* search = reinterpret_cast<TSearch*>(LParam);
    DWORD pid = 0;
    GetWindowThreadProcessId(Wnd, &pid);
    if (pid == search->ProcessId && Matches(Wnd, *search)) {
        search->Found = Wnd;
        // FALSE ends the enumeration, which keeps the first match.
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK FindChild(HWND Wnd, LPARAM LParam) {
    auto* search = reinterpret_cast<TSearch*>(LParam);
    if (Matches(Wnd, *search)) {
        search->Found = Wnd;
        return FALSE;
    }
    return TRUE;
}

} // namespace

std::wstring WindowText(HWND Wnd) {
    // Sent as a message because GetWindowText cannot read a control's text in another process.
    auto n = static_cast<int>(SendMessageW(Wnd, WM_GETTEXTLENGTH, 0, 0));
    std::wstring s(static_cast<size_t>(n) + 1, L'\0');
    // The size passed counts the terminating null: 5 characters need 6, and the reply of 5 then
    // trims the string.
    n = static_cast<int>(SendMessageW(Wnd, WM_GETTEXT, static_cast<WPARAM>(n) + 1, reinterpret_cast<LPARAM>(s.data())));
    s.resize(static_cast<size_t>(n > 0 ? n : 0));
    return s;
}

HWND FindChildWindow(HWND Parent, const wchar_t* ClassName, const wchar_t* Text) {
    TSearch search{0, ClassName, Text, nullptr};
    EnumChildWindows(Parent, FindChild, reinterpret_cast<LPARAM>(&search));
    return search.Found;
}

HWND FindTopWindow(DWORD ProcessId, const wchar_t* ClassName) {
    TSearch search{ProcessId, ClassName, nullptr, nullptr};
    EnumWindows(FindTop, reinterpret_cast<LPARAM>(&search));
    return search.Found;
}
