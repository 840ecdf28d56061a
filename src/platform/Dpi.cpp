/*
 * Finds a window's DPI and scales lengths, outer window sizes and fonts from 96 DPI. Newer user32
 * functions are looked up by name, with older calls as the fallback when one is absent or fails.
 */
#include "Dpi.h"

#include <cwchar>

#include "ScopedHandle.h"

namespace {

// Per-monitor DPI functions of Windows 10; looked up at run time so that the program still
// starts on Windows 7, where the system DPI applies.
using TGetDpiForWindow = UINT(WINAPI*)(HWND);
using TAdjustWindowRectExForDpi = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);

template <typename T>
T User32Proc(const char* Name) {
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    return user32 ? reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(user32, Name))) : nullptr;
}

} // namespace

UINT WindowDpi(HWND Wnd) {
    // Static, so the lookup runs once and a null result is remembered as well.
    static const auto getDpiForWindow = User32Proc<TGetDpiForWindow>("GetDpiForWindow");
    if (getDpiForWindow) {
        UINT dpi = getDpiForWindow(Wnd);
        if (dpi)
            return dpi;
    }
    const TWindowDc screen = GetWindowDc(nullptr);
    const UINT dpi = screen.Valid() ? static_cast<UINT>(GetDeviceCaps(screen.Get().Dc, LOGPIXELSY)) : 0;
    return dpi ? dpi : 96;
}

int ScaleForDpi(int Value, UINT Dpi) {
    // MulDiv rounds to the nearest: 15 at 120 DPI is 18.75 and gives 19.
    return MulDiv(Value, static_cast<int>(Dpi), 96);
}

SIZE OuterSizeForClient(int ClientWidth, int ClientHeight, DWORD Style, DWORD ExStyle, UINT Dpi) {
    static const auto adjustForDpi = User32Proc<TAdjustWindowRectExForDpi>("AdjustWindowRectExForDpi");
    RECT rc{0, 0, ClientWidth, ClientHeight};
    if (!adjustForDpi || !adjustForDpi(&rc, Style, FALSE, ExStyle, Dpi))
        AdjustWindowRectEx(&rc, Style, FALSE, ExStyle);
    // The adjusted left and top can be negative, so the size is the difference of the edges.
    return SIZE{rc.right - rc.left, rc.bottom - rc.top};
}

HFONT CreateFontForDpi(const wchar_t* FaceName, int Height96, UINT Dpi, BYTE Charset) {
    LOGFONTW lf{};
    // The sign survives scaling: -12 at 144 DPI gives -18, still a character height rather than a
    // cell height.
    lf.lfHeight = ScaleForDpi(Height96, Dpi);
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = Charset;
    lf.lfQuality = DEFAULT_QUALITY;
    // FaceName must fit lfFaceName, 32 characters with its zero.
    wcscpy_s(lf.lfFaceName, FaceName);
    return CreateFontIndirectW(&lf);
}
