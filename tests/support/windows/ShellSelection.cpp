/*
 * Makes the data objects that a shell extension or drop target would be given for a set of files.
 * SelectionDataObject asks the folder's own shell implementation for one, so the files must be
 * known to the shell; DropDataObject wraps plain paths in a minimal object that offers CF_HDROP
 * alone. Both return an empty pointer when the object cannot be made.
 */
#include "support/windows/ShellSelection.h"

#include <windows.h>
#include <shlobj.h>

#include "ComObject.h"
#include "ScopedHandle.h"
#include "support/windows/DropFiles.h"

namespace {

// Only GetData and QueryGetData do real work; the other methods refuse with the codes COM has for
// that.
class TDropDataObject final : public TComObject<IDataObject> {
public:
    explicit TDropDataObject(std::vector<std::wstring> Paths) : paths_(std::move(Paths)) {}

    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* Format, STGMEDIUM* Medium) override {
        if (QueryGetData(Format) != S_OK)
            return DV_E_FORMATETC;
        Medium->tymed = TYMED_HGLOBAL;
        // Each call builds a new block. With pUnkForRelease null, the caller owns it and frees it
        // through ReleaseStgMedium.
        Medium->hGlobal = MakeDrop(paths_);
        Medium->pUnkForRelease = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* Format) override {
        return Format && Format->cfFormat == CF_HDROP && (Format->tymed & TYMED_HGLOBAL) ? S_OK : DV_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* Out) override {
        // The interface asks for ptd to be null even when the method is not implemented.
        Out->ptd = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC** Out) override {
        *Out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

private:
    std::vector<std::wstring> paths_;
};

} // namespace

TComPtr<IDataObject> SelectionDataObject(const std::wstring& FolderPath, const std::vector<std::wstring>& Names) {
    TComPtr<IDataObject> data;
    PIDLIST_ABSOLUTE folderList = nullptr;
    if (FAILED(SHParseDisplayName(FolderPath.c_str(), nullptr, &folderList, 0, nullptr)))
        return data;
    // Takes over the folder's item list, so the early returns below release it too.
    const TItemIdList folderOwned(folderList);
    TComPtr<IShellFolder> folder;
    if (FAILED(SHBindToObject(nullptr, folderList, nullptr, IID_IShellFolder, folder.OutVoid())))
        return data;
    std::vector<PITEMID_CHILD> children;
    for (const std::wstring& name : Names) {
        PIDLIST_RELATIVE child = nullptr;
        // ParseDisplayName takes a writable string, so it gets a copy of the name.
        std::wstring text = name;
        if (SUCCEEDED(folder->ParseDisplayName(nullptr, nullptr, text.data(), nullptr, &child, nullptr)))
            children.push_back(reinterpret_cast<PITEMID_CHILD>(child));
    }
    // All names must parse, or no object is made: with two names of which one is missing, children
    // holds 1 entry against 2 and data stays empty, rather than standing for a smaller selection.
    if (children.size() == Names.size())
        folder->GetUIObjectOf(nullptr, static_cast<UINT>(children.size()),
                              const_cast<PCUITEMID_CHILD_ARRAY>(children.data()), IID_IDataObject, nullptr,
                              data.OutVoid());
    // The child lists come from the COM task allocator and belong to this function, so they are
    // freed whether or not the object was made.
    for (PITEMID_CHILD child : children)
        CoTaskMemFree(child);
    return data;
}

TComPtr<IDataObject> DropDataObject(const std::vector<std::wstring>& Paths) {
    TComPtr<IDataObject> data;
    CreateComObject<TDropDataObject>(IID_IDataObject, data.OutVoid(), Paths);
    return data;
}
