#include "DigestPageHandler.h"

#include <shlobj.h>

#include <atomic>
#include <new>
#include <string>
#include <vector>

#include "DigestPage.h"
#include "ShellDataObject.h"
#include "ShellExtModule.h"

namespace {

class TDigestPageHandler final : public IShellExtInit, public IShellPropSheetExt {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID Iid, void** Object) override {
        if (!Object)
            return E_POINTER;
        *Object = nullptr;
        if (Iid == IID_IUnknown || Iid == IID_IShellExtInit)
            *Object = static_cast<IShellExtInit*>(this);
        else if (Iid == IID_IShellPropSheetExt)
            *Object = static_cast<IShellPropSheetExt*>(this);
        else
            return E_NOINTERFACE;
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

    // Only the names are taken: the data object answers from memory.
    HRESULT STDMETHODCALLTYPE Initialize(PCIDLIST_ABSOLUTE, IDataObject* Data, HKEY) override {
        try {
            paths_ = DataObjectPaths(Data);
            return S_OK;
        } catch (...) {
            paths_.clear();
            return E_OUTOFMEMORY;
        }
    }

    // A selection without a file system item gets no page.
    HRESULT STDMETHODCALLTYPE AddPages(LPFNSVADDPROPSHEETPAGE AddPage, LPARAM Param) override {
        try {
            if (paths_.empty() || !AddPage)
                return S_OK;
            return AddDigestPage(paths_, AddPage, Param) ? S_OK : E_FAIL;
        } catch (...) {
            return E_UNEXPECTED;
        }
    }
    HRESULT STDMETHODCALLTYPE ReplacePage(EXPPS, LPFNSVADDPROPSHEETPAGE, LPARAM) override { return E_NOTIMPL; }

private:
    std::atomic<ULONG> refs_{1};
    TModuleLock lock_;
    std::vector<std::wstring> paths_;
};

} // namespace

HRESULT CreateDigestPageHandler(REFIID Iid, void** Object) {
    auto* handler = new (std::nothrow) TDigestPageHandler();
    if (!handler)
        return E_OUTOFMEMORY;
    const HRESULT result = handler->QueryInterface(Iid, Object);
    handler->Release();
    return result;
}
