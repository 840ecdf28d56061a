#include "ShellIntegration.h"

#include <windows.h>
#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>

#include <vector>

#include "ComPtr.h"
#include "PlatformError.h"
#include "Registry.h"
#include "ScopedHandle.h"

const wchar_t VerbKeyPath[] = L"Software\\Classes\\AllFileSystemObjects\\shell\\Veskar";
const wchar_t SendToLinkName[] = L"计算Hash值.lnk";

namespace {

const wchar_t VerbCaption[] = L"计算Hash值";
const wchar_t ProgramDescription[] = L"Hash校验工具";

// The folder part of a path, with its trailing delimiter.
std::wstring FolderOf(const std::wstring& Path) {
    const size_t separator = Path.find_last_of(L"\\/:");
    return separator == std::wstring::npos ? std::wstring() : Path.substr(0, separator + 1);
}

} // namespace

std::wstring VerbCommandLine(const std::wstring& ProgramPath) {
    return L"\"" + ProgramPath + L"\" \"%1\"";
}

bool VerbKeyExists() {
    TRegistry registry(HKEY_CURRENT_USER);
    return registry.KeyExists(VerbKeyPath);
}

bool AddVerbKey(const std::wstring& ProgramPath) {
    TRegistry registry(HKEY_CURRENT_USER);
    if (!registry.OpenKey(VerbKeyPath, true))
        return false;
    registry.WriteString(L"MUIVerb", VerbCaption);
    if (!registry.OpenKey(L"command", true))
        return false;
    registry.WriteString(L"", VerbCommandLine(ProgramPath));
    return true;
}

bool RemoveVerbKey() {
    TRegistry registry(HKEY_CURRENT_USER);
    return registry.DeleteKey(VerbKeyPath);
}

std::wstring SpecialFolderPath(int Csidl) {
    PIDLIST_ABSOLUTE located = nullptr;
    const HRESULT result = SHGetSpecialFolderLocation(nullptr, Csidl, &located);
    const TItemIdList list(located);
    if (FAILED(result) || !list.Valid())
        return std::wstring();
    wchar_t path[MAX_PATH + 1] = {};
    if (!SHGetPathFromIDListW(list.Get(), path))
        return std::wstring();
    return path;
}

std::wstring MakeSendToLinkPath(const std::wstring& SendToFolder) {
    std::wstring folder = SendToFolder;
    if (folder.empty())
        return std::wstring();
    if (folder.back() != L'\\')
        folder += L'\\';
    return folder + SendToLinkName;
}

void CreateShortcut(const std::wstring& Target, const std::wstring& LinkPath) {
    TComPtr<IShellLinkW> link;
    HRESULT result = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.OutVoid());
    if (FAILED(result))
        throw EPlatformError::FromCode(L"无法创建快捷方式对象", static_cast<DWORD>(result));
    TComPtr<IPersistFile> file;
    result = link->QueryInterface(IID_IPersistFile, file.OutVoid());
    if (FAILED(result))
        throw EPlatformError::FromCode(L"无法创建快捷方式对象", static_cast<DWORD>(result));

    link->SetPath(Target.c_str());
    link->SetWorkingDirectory(FolderOf(Target).c_str());
    link->SetDescription(ProgramDescription);
    link->SetIconLocation(Target.c_str(), 0);
    file->Save(LinkPath.c_str(), FALSE);
}
