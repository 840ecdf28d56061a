// A platform handle with one owner: released on every way out, moved but never copied. Traits
// say which value means "no handle" and how the handle is released. A handle that needs more than
// one value to be released (a window's DC and its window) is a small struct whose comparison
// looks at the value that tells whether there is a handle.
#pragma once

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>
#include <shtypes.h>

#include <utility>

template <typename Traits>
class TScopedHandle {
public:
    using THandleType = typename Traits::THandleType;

    TScopedHandle() = default;
    explicit TScopedHandle(THandleType Handle) : handle_(Handle) {}
    ~TScopedHandle() { Reset(); }
    TScopedHandle(const TScopedHandle&) = delete;
    TScopedHandle& operator=(const TScopedHandle&) = delete;
    TScopedHandle(TScopedHandle&& Other) noexcept : handle_(Other.Release()) {}
    TScopedHandle& operator=(TScopedHandle&& Other) noexcept {
        if (this != &Other)
            Reset(Other.Release());
        return *this;
    }

    bool Valid() const { return handle_ != Traits::Invalid(); }
    THandleType Get() const { return handle_; }

    // Releases the handle held so far and takes Handle over.
    void Reset(THandleType Handle = Traits::Invalid()) {
        const THandleType old = std::exchange(handle_, Handle);
        if (old != Traits::Invalid())
            Traits::Release(old);
    }
    // Gives the handle up without releasing it; the caller owns it from now on.
    [[nodiscard]] THandleType Release() { return std::exchange(handle_, Traits::Invalid()); }

private:
    THandleType handle_ = Traits::Invalid();
};

// A file or other kernel object from CreateFileW.
struct TFileHandleTraits {
    using THandleType = HANDLE;
    static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
    static void Release(HANDLE Handle) { CloseHandle(Handle); }
};
using TFileHandle = TScopedHandle<TFileHandleTraits>;

// A kernel object whose creators report failure as a null handle (CreateEventW).
struct TEventHandleTraits {
    using THandleType = HANDLE;
    static HANDLE Invalid() { return nullptr; }
    static void Release(HANDLE Handle) { CloseHandle(Handle); }
};
using TEventHandle = TScopedHandle<TEventHandleTraits>;

// A folder enumeration from FindFirstFileW.
struct TFindHandleTraits {
    using THandleType = HANDLE;
    static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
    static void Release(HANDLE Handle) { FindClose(Handle); }
};
using TFindHandle = TScopedHandle<TFindHandleTraits>;

// The data of one drop, from WM_DROPFILES.
struct TDropHandleTraits {
    using THandleType = HDROP;
    static HDROP Invalid() { return nullptr; }
    static void Release(HDROP Handle) { DragFinish(Handle); }
};
using TDropHandle = TScopedHandle<TDropHandleTraits>;

// A font the program created. It must outlive every window it was set on.
struct TFontHandleTraits {
    using THandleType = HFONT;
    static HFONT Invalid() { return nullptr; }
    static void Release(HFONT Handle) { DeleteObject(Handle); }
};
using TFontHandle = TScopedHandle<TFontHandleTraits>;

// A device context the program created (CreateCompatibleDC).
struct TDcHandleTraits {
    using THandleType = HDC;
    static HDC Invalid() { return nullptr; }
    static void Release(HDC Handle) { DeleteDC(Handle); }
};
using TDcHandle = TScopedHandle<TDcHandleTraits>;

// A window's device context from GetDC, given back with ReleaseDC.
struct TWindowDcTraits {
    struct THandleType {
        HWND Window;
        HDC Dc;
        bool operator==(const THandleType& Other) const { return Dc == Other.Dc; }
    };
    static THandleType Invalid() { return {nullptr, nullptr}; }
    static void Release(THandleType Handle) { ReleaseDC(Handle.Window, Handle.Dc); }
};
using TWindowDc = TScopedHandle<TWindowDcTraits>;

inline TWindowDc GetWindowDc(HWND Window) {
    return TWindowDc({Window, GetDC(Window)});
}

// The painting of a window from BeginPaint, ended with EndPaint. The PAINTSTRUCT stays the
// caller's and must outlive the scope.
struct TPaintDcTraits {
    struct THandleType {
        HWND Window;
        const PAINTSTRUCT* Paint;
        bool operator==(const THandleType& Other) const { return Paint == Other.Paint; }
    };
    static THandleType Invalid() { return {nullptr, nullptr}; }
    static void Release(THandleType Handle) { EndPaint(Handle.Window, Handle.Paint); }
};
using TPaintDc = TScopedHandle<TPaintDcTraits>;

inline TPaintDc BeginPaintDc(HWND Window, PAINTSTRUCT& Paint) {
    return TPaintDc(BeginPaint(Window, &Paint) ? TPaintDcTraits::THandleType{Window, &Paint}
                                               : TPaintDcTraits::Invalid());
}

// A GDI object selected into a DC; the object it replaced is selected again at the end. The
// selected object itself stays its owner's.
struct TSelectedObjectTraits {
    struct THandleType {
        HDC Dc;
        HGDIOBJ Previous;
        bool operator==(const THandleType& Other) const { return Previous == Other.Previous; }
    };
    static THandleType Invalid() { return {nullptr, nullptr}; }
    static void Release(THandleType Handle) { SelectObject(Handle.Dc, Handle.Previous); }
};
using TSelectedObject = TScopedHandle<TSelectedObjectTraits>;

inline TSelectedObject SelectIntoDc(HDC Dc, HGDIOBJ Object) {
    return TSelectedObject({Dc, SelectObject(Dc, Object)});
}

// Movable global memory (GlobalAlloc), freed unless given away (to the clipboard, for instance).
struct TGlobalHandleTraits {
    using THandleType = HGLOBAL;
    static HGLOBAL Invalid() { return nullptr; }
    static void Release(HGLOBAL Handle) { GlobalFree(Handle); }
};
using TGlobalHandle = TScopedHandle<TGlobalHandleTraits>;

// A menu that no window owns (a pop-up menu); a window's own menu goes with the window.
struct TMenuHandleTraits {
    using THandleType = HMENU;
    static HMENU Invalid() { return nullptr; }
    static void Release(HMENU Handle) { DestroyMenu(Handle); }
};
using TMenuHandle = TScopedHandle<TMenuHandleTraits>;

// An item-id list that the shell allocated for the caller.
struct TItemIdListTraits {
    using THandleType = PIDLIST_ABSOLUTE;
    static PIDLIST_ABSOLUTE Invalid() { return nullptr; }
    static void Release(PIDLIST_ABSOLUTE Handle) { CoTaskMemFree(Handle); }
};
using TItemIdList = TScopedHandle<TItemIdListTraits>;

// An open registry key.
struct TRegKeyTraits {
    using THandleType = HKEY;
    static HKEY Invalid() { return nullptr; }
    static void Release(HKEY Handle) { RegCloseKey(Handle); }
};
using TRegKey = TScopedHandle<TRegKeyTraits>;
