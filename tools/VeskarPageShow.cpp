// Shows the shell extension's "校验值" page for files in a property sheet of its own, as Explorer's
// Properties would, for a while, so that a script can take its picture (tools/page-screenshot.sh).
// Wine's Explorer cannot show it: Wine's COM does not read classes registered per user.
//
//   VeskarPageShow.exe DLL CLSID SECONDS CLIPBOARD FILE
//
// CLIPBOARD is put on the clipboard first, as if copied from a web page.
#include <windows.h>
#include <commctrl.h>
#include <prsht.h>
#include <shlobj.h>

#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

// The property sheet's page callback (stdcall on 32-bit Windows, which no lambda converts to).
BOOL CALLBACK CollectPage(HPROPSHEETPAGE Page, LPARAM Param) {
    reinterpret_cast<std::vector<HPROPSHEETPAGE>*>(Param)->push_back(Page);
    return TRUE;
}

using TGetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);

// The data object of one file as its folder makes it for Explorer.
IDataObject* FileDataObject(const wchar_t* Path) {
    PIDLIST_ABSOLUTE item = ILCreateFromPathW(Path);
    if (!item)
        return nullptr;
    IShellFolder* parent = nullptr;
    PCUITEMID_CHILD child = nullptr;
    IDataObject* data = nullptr;
    if (SUCCEEDED(SHBindToParent(item, IID_IShellFolder, reinterpret_cast<void**>(&parent), &child))) {
        parent->GetUIObjectOf(nullptr, 1, &child, IID_IDataObject, nullptr, reinterpret_cast<void**>(&data));
        parent->Release();
    }
    ILFree(item);
    return data;
}

void PutOnClipboard(const wchar_t* Text) {
    const size_t bytes = (wcslen(Text) + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (!memory || !OpenClipboard(nullptr))
        return;
    EmptyClipboard();
    memcpy(GlobalLock(memory), Text, bytes);
    GlobalUnlock(memory);
    if (!SetClipboardData(CF_UNICODETEXT, memory))
        GlobalFree(memory);
    CloseClipboard();
}

} // namespace

int wmain(int Count, wchar_t** Arguments) {
    if (Count < 6)
        return 2;
    PutOnClipboard(Arguments[4]);
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const HMODULE module = LoadLibraryW(Arguments[1]);
    CLSID clsid{};
    if (!module || FAILED(CLSIDFromString(Arguments[2], &clsid)))
        return 3;
    auto getClassObject =
        reinterpret_cast<TGetClassObject>(reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
    IClassFactory* factory = nullptr;
    IShellExtInit* init = nullptr;
    IShellPropSheetExt* sheetExt = nullptr;
    IDataObject* data = FileDataObject(Arguments[5]);
    if (!getClassObject || !data || FAILED(getClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory))) ||
        FAILED(factory->CreateInstance(nullptr, IID_IShellExtInit, reinterpret_cast<void**>(&init))) ||
        FAILED(init->Initialize(nullptr, data, nullptr)) ||
        FAILED(init->QueryInterface(IID_IShellPropSheetExt, reinterpret_cast<void**>(&sheetExt))))
        return 4;
    std::vector<HPROPSHEETPAGE> pages;
    sheetExt->AddPages(
        CollectPage,
        reinterpret_cast<LPARAM>(&pages));
    if (pages.empty())
        return 5;
    const std::wstring caption = std::wstring(wcsrchr(Arguments[5], L'\\') ? wcsrchr(Arguments[5], L'\\') + 1
                                                                           : Arguments[5]);
    PROPSHEETHEADERW header{};
    header.dwSize = sizeof header;
    header.dwFlags = PSH_MODELESS | PSH_NOAPPLYNOW | PSH_PROPTITLE;
    header.pszCaption = caption.c_str();
    header.nPages = static_cast<UINT>(pages.size());
    header.phpage = pages.data();
    const HWND sheet = reinterpret_cast<HWND>(PropertySheetW(&header));
    SetWindowPos(sheet, HWND_TOP, 20, 20, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(_wtoi(Arguments[3])) * 1000;
    while (GetTickCount64() < end && IsWindow(sheet)) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            if (!PropSheet_IsDialogMessage(sheet, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    DestroyWindow(sheet);
    sheetExt->Release();
    init->Release();
    factory->Release();
    data->Release();
    return 0;
}
