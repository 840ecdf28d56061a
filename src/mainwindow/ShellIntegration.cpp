/*
 * Adds the program to the current user's shell: a context menu verb kept in the registry, and a
 * shortcut whose path is built in the Send To folder. AddVerbKey writes the caption and then the
 * command, while VerbKeyExists and RemoveVerbKey work on the same key path. SpecialFolderPath
 * consults a table of overrides before it asks the shell, so the link path can be redirected.
 * Registry work and path lookups report failure by return value, whereas CreateShortcut throws if
 * the link object cannot be set up.
 */
#include "mainwindow/ShellIntegration.h"

#include <windows.h>
#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>

#include <map>
#include <vector>

#include "platform/PlatformError.h"
#include "platform/Registry.h"

// Used below HKEY_CURRENT_USER, so the entry concerns this user alone. AllFileSystemObjects covers
// files and folders alike.
const wchar_t VerbKeyPath[] = L"Software\\Classes\\AllFileSystemObjects\\shell\\Veskar";
const wchar_t SendToLinkName[] = L"计算Hash值.lnk";

namespace {

const wchar_t VerbCaption[] = L"计算Hash值";
const wchar_t ProgramDescription[] = L"Hash校验工具";

// Owns one COM interface pointer.
template <class T>
class TComPtr {
public:
    TComPtr() = default;
    ~TComPtr() { Reset(); }
    TComPtr(const TComPtr&) = delete;
    TComPtr& operator=(const TComPtr&) = delete;

    T* operator->() const { return ptr_; }
    T* Get() const { return ptr_; }
    void** OutVoid()
    {
        // Drops a pointer already held, since the callee overwrites the slot without releasing it.
        Reset();
        return reinterpret_cast<void**>(&ptr_);
    }
    void Reset()
    {
        if (ptr_ != nullptr) {
            ptr_->Release();
            ptr_ = nullptr;
        }
    }

private:
    T* ptr_ = nullptr;
};

// Owns an item list the shell allocated.
class TItemIdList {
public:
    TItemIdList() = default;
    // Freeing null is allowed, so a failed lookup needs no special case.
    ~TItemIdList() { CoTaskMemFree(list_); }
    TItemIdList(const TItemIdList&) = delete;
    TItemIdList& operator=(const TItemIdList&) = delete;
    PIDLIST_ABSOLUTE* Out() { return &list_; }
    PIDLIST_ABSOLUTE Get() const { return list_; }

private:
    PIDLIST_ABSOLUTE list_ = nullptr;
};

std::map<int, std::wstring>& SpecialFolderOverrides()
{
    // Built on first use, and shared without a lock.
    static std::map<int, std::wstring> overrides;
    return overrides;
}

// The folder part of a path, with its trailing delimiter.
std::wstring FolderOf(const std::wstring& Path)
{
    const size_t separator = Path.find_last_of(L"\\/:");
    // "C:\Tools\a.exe" gives "C:\Tools\", and a bare file name gives an empty string.
    return separator == std::wstring::npos ? std::wstring() : Path.substr(0, separator + 1);
}

} // namespace

std::wstring ProgramFilePath()
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return std::wstring();
        // A full buffer means the path was cut off, so the size doubles, from 260 to 520 and so
        // on, until there is room to spare.
        if (length < buffer.size())
            return std::wstring(buffer.data(), length);
        buffer.resize(buffer.size() * 2);
    }
}

std::wstring VerbCommandLine(const std::wstring& ProgramPath)
{
    // The quotes keep paths with spaces in one argument; the shell puts the chosen item in place
    // of %1.
    return L"\"" + ProgramPath + L"\" \"%1\"";
}

bool VerbKeyExists()
{
    TRegistry registry(HKEY_CURRENT_USER);
    return registry.KeyExists(VerbKeyPath);
}

bool AddVerbKey(const std::wstring& ProgramPath)
{
    TRegistry registry(HKEY_CURRENT_USER);
    if (!registry.OpenKey(VerbKeyPath, true))
        return false;
    // Must come before the next OpenKey, which moves registry on to the command key.
    registry.WriteString(L"MUIVerb", VerbCaption);
    if (!registry.OpenKey(L"command", true))
        return false;
    registry.WriteString(L"", VerbCommandLine(ProgramPath));
    return true;
}

bool RemoveVerbKey()
{
    TRegistry registry(HKEY_CURRENT_USER);
    return registry.DeleteKey(VerbKeyPath);
}

void SetSpecialFolderOverride(int Csidl, const std::wstring& Path)
{
    SpecialFolderOverrides()[Csidl] = Path;
}

void ClearSpecialFolderOverride(int Csidl)
{
    SpecialFolderOverrides().erase(Csidl);
}

std::wstring SpecialFolderPath(int Csidl)
{
    const auto found = SpecialFolderOverrides().find(Csidl);
    // An override is returned as it stands, even when empty, and MakeSendToLinkPath then returns
    // an empty path.
    if (found != SpecialFolderOverrides().end())
        return found->second;

    TItemIdList list;
    if (FAILED(SHGetSpecialFolderLocation(nullptr, Csidl, list.Out())) || list.Get() == nullptr)
        return std::wstring();
    wchar_t path[MAX_PATH + 1] = {};
    if (!SHGetPathFromIDListW(list.Get(), path))
        return std::wstring();
    return path;
}

std::wstring MakeSendToLinkPath()
{
    std::wstring folder = SpecialFolderPath(CSIDL_SENDTO);
    if (folder.empty())
        return std::wstring();
    if (folder.back() != L'\\')
        folder += L'\\';
    return folder + SendToLinkName;
}

// COM must already be initialised on the calling thread.
void CreateShortcut(const std::wstring& Target, const std::wstring& LinkPath)
{
    TComPtr<IShellLinkW> link;
    HRESULT result = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                      link.OutVoid());
    if (FAILED(result))
        throw EPlatformError::FromCode(L"无法创建快捷方式对象", static_cast<DWORD>(result));
    TComPtr<IPersistFile> file;
    // Both interfaces belong to one object, so what is set through link is what file saves.
    result = link->QueryInterface(IID_IPersistFile, file.OutVoid());
    if (FAILED(result))
        throw EPlatformError::FromCode(L"无法创建快捷方式对象", static_cast<DWORD>(result));

    link->SetPath(Target.c_str());
    link->SetWorkingDirectory(FolderOf(Target).c_str());
    link->SetDescription(ProgramDescription);
    link->SetIconLocation(Target.c_str(), 0);
    file->Save(LinkPath.c_str(), FALSE);
}
