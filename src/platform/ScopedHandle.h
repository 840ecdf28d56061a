// A platform handle owned by one scope: released on every way out, never copied. Traits say
// which value means "no handle" and how the handle is released.
#pragma once

#include <windows.h>
#include <shellapi.h>

template <typename Traits>
class TScopedHandle {
public:
    using THandleType = typename Traits::THandleType;

    explicit TScopedHandle(THandleType Handle) : handle_(Handle) {}
    ~TScopedHandle() {
        if (Valid())
            Traits::Release(handle_);
    }
    TScopedHandle(const TScopedHandle&) = delete;
    TScopedHandle& operator=(const TScopedHandle&) = delete;

    bool Valid() const { return handle_ != Traits::Invalid(); }
    THandleType Get() const { return handle_; }

private:
    THandleType handle_;
};

// A file or other kernel object from CreateFileW.
struct TFileHandleTraits {
    using THandleType = HANDLE;
    static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
    static void Release(HANDLE Handle) { CloseHandle(Handle); }
};
using TFileHandle = TScopedHandle<TFileHandleTraits>;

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
