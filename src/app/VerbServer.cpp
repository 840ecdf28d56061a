#include "VerbServer.h"

#include <ole2.h>

#include <memory>
#include <new>

#include "ComObject.h"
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

class TVerbDropTarget final : public TComObject<IDropTarget> {
public:
    explicit TVerbDropTarget(std::shared_ptr<TVerbDrop> Drop) : drop_(std::move(Drop)) {}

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
    // The process lives as long as its loop or its window, whatever the lock count.
    auto* factory = new (std::nothrow) TClassFactory(
        [drop](REFIID Iid, void** Object) { return CreateComObject<TVerbDropTarget>(Iid, Object, drop); });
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
