#include "VerbServer.h"

#include <ole2.h>

#include <atomic>
#include <memory>
#include <new>

#include "ShellDataObject.h"
#include "ShellIntegration.h"

namespace {

// What the drop target hands the waiting loop. Shared, because Explorer may hold the drop target
// after the loop has taken the paths.
struct TVerbDrop {
    std::vector<std::wstring> Paths;
    bool Received = false;
};

// The effect the drop target answers: a copy, or whatever the caller allows when it allows no
// copy. Explorer ignores it for a verb; drag and drop shows it.
DWORD ChosenEffect(DWORD Allowed) {
    return (Allowed & DROPEFFECT_COPY) ? DROPEFFECT_COPY : Allowed & (DROPEFFECT_LINK | DROPEFFECT_MOVE);
}

class TVerbDropTarget final : public IDropTarget {
public:
    explicit TVerbDropTarget(std::shared_ptr<TVerbDrop> Drop) : drop_(std::move(Drop)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID Iid, void** Object) override {
        if (!Object)
            return E_POINTER;
        *Object = nullptr;
        if (Iid != IID_IUnknown && Iid != IID_IDropTarget)
            return E_NOINTERFACE;
        *Object = static_cast<IDropTarget*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject*, DWORD, POINTL, DWORD* Effect) override {
        return Answer(Effect);
    }
    HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* Effect) override { return Answer(Effect); }
    HRESULT STDMETHODCALLTYPE DragLeave() override { return S_OK; }
    // The paths are taken while Explorer waits in this call: the data object is Explorer's and
    // may be gone once it returns. The window opens afterwards, so Explorer is not held.
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* Data, DWORD, POINTL, DWORD* Effect) override {
        try {
            if (!drop_->Received) {
                drop_->Paths = DataObjectPaths(Data);
                drop_->Received = true;
            }
        } catch (...) {
            return E_OUTOFMEMORY;
        }
        return Answer(Effect);
    }

private:
    static HRESULT Answer(DWORD* Effect) {
        if (!Effect)
            return E_INVALIDARG;
        *Effect = ChosenEffect(*Effect);
        return S_OK;
    }

    std::atomic<ULONG> refs_{1};
    std::shared_ptr<TVerbDrop> drop_;
};

class TVerbClassFactory final : public IClassFactory {
public:
    explicit TVerbClassFactory(std::shared_ptr<TVerbDrop> Drop) : drop_(std::move(Drop)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID Iid, void** Object) override {
        if (!Object)
            return E_POINTER;
        *Object = nullptr;
        if (Iid != IID_IUnknown && Iid != IID_IClassFactory)
            return E_NOINTERFACE;
        *Object = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* Outer, REFIID Iid, void** Object) override {
        if (!Object)
            return E_POINTER;
        *Object = nullptr;
        if (Outer)
            return CLASS_E_NOAGGREGATION;
        auto* target = new (std::nothrow) TVerbDropTarget(drop_);
        if (!target)
            return E_OUTOFMEMORY;
        const HRESULT result = target->QueryInterface(Iid, Object);
        target->Release();
        return result;
    }
    // The process lives as long as its loop or its window, whatever the lock count.
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

private:
    std::atomic<ULONG> refs_{1};
    std::shared_ptr<TVerbDrop> drop_;
};

// Handles the thread's pending messages (COM delivers its calls through them); false once
// WM_QUIT came, which is posted again for the caller's loop.
bool PumpPending() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return false;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return true;
}

} // namespace

std::vector<std::wstring> ReceiveVerbDrop(DWORD WaitMs) {
    CLSID clsid{};
    if (FAILED(CLSIDFromString(DropTargetClsid, &clsid)))
        return {};
    auto drop = std::make_shared<TVerbDrop>();
    auto* factory = new (std::nothrow) TVerbClassFactory(drop);
    if (!factory)
        return {};
    DWORD cookie = 0;
    const HRESULT registered =
        CoRegisterClassObject(clsid, factory, CLSCTX_LOCAL_SERVER, REGCLS_SINGLEUSE, &cookie);
    if (SUCCEEDED(registered)) {
        const ULONGLONG end = GetTickCount64() + WaitMs;
        while (!drop->Received && PumpPending()) {
            const ULONGLONG now = GetTickCount64();
            if (now >= end)
                break;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
        }
        CoRevokeClassObject(cookie);
    }
    factory->Release();
    return drop->Received ? drop->Paths : std::vector<std::wstring>();
}
