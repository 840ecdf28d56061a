/*
 * Takes the selection's paths in one call and offers a page for them in a later one, so Initialize
 * has to run before AddPages. The handler keeps the paths in between. Exceptions raised inside
 * either call are turned into an HRESULT.
 */
#include "DigestPageHandler.h"

#include <shlobj.h>

#include <string>
#include <vector>

#include "ComObject.h"
#include "DigestPage.h"
#include "ShellDataObject.h"
#include "ShellExtModule.h"

namespace {

class TDigestPageHandler final : public TComObject<IShellExtInit, IShellPropSheetExt> {
public:
    // Only the names are taken: the data object answers from memory.
    HRESULT STDMETHODCALLTYPE Initialize(PCIDLIST_ABSOLUTE, IDataObject* Data, HKEY) override {
        try {
            paths_ = DataObjectPaths(Data);
            return S_OK;
        } catch (...) {
            // Without paths a later AddPages adds nothing, so no page appears for an earlier
            // selection.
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
    // Counts this handler in the module, so DllCanUnloadNow answers S_FALSE while it lives.
    TModuleLock lock_;
    std::vector<std::wstring> paths_;
};

} // namespace

HRESULT CreateDigestPageHandler(REFIID Iid, void** Object) {
    return CreateComObject<TDigestPageHandler>(Iid, Object);
}
