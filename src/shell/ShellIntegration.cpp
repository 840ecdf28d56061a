#include "ShellIntegration.h"

#include <windows.h>
#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>

#include <vector>

#include "ComPtr.h"
#include "DigestTable.h"
#include "PathText.h"
#include "PlatformError.h"
#include "Registry.h"
#include "ScopedHandle.h"
#include "Texts.h"

const wchar_t VerbKeyPath[] = L"Software\\Classes\\AllFileSystemObjects\\shell\\Veskar";

namespace {

using Texts::VerbCaption;
using Texts::VerifyVerbCaption;
const wchar_t VerifyVerbParent[] = L"Software\\Classes\\SystemFileAssociations\\";
const wchar_t VerifyVerbName[] = L"\\shell\\VeskarVerify";
const wchar_t* const ProgramDescription = Texts::AppName;

// The folder part of a path, with its trailing separator: the shortcut's working folder.
std::wstring WorkingFolderOf(const std::wstring& Path) {
    const std::wstring folder = FolderOf(Path);
    return folder.empty() || IsSeparator(folder.back()) ? folder : folder + L'\\';
}

// Writes a verb's caption and its command below Key; false when a key cannot be opened or made.
bool WriteVerb(const std::wstring& Key, const wchar_t* Caption, const std::wstring& CommandLine) {
    TRegistry registry(HKEY_CURRENT_USER);
    if (!registry.OpenKey(Key, true))
        return false;
    registry.WriteString(L"MUIVerb", Caption);
    if (!registry.OpenKey(L"command", true))
        return false;
    registry.WriteString(L"", CommandLine);
    return true;
}

// Deletes the key below HKEY_CURRENT_USER when it has neither subkeys nor values.
void DeleteKeyIfEmpty(const std::wstring& Key) {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, Key.c_str(), 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS)
        return;
    const TRegKey key(opened);
    DWORD subkeys = 0, values = 0;
    if (RegQueryInfoKeyW(key.Get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr,
                         nullptr, nullptr) == ERROR_SUCCESS &&
        subkeys == 0 && values == 0)
        RegDeleteKeyW(HKEY_CURRENT_USER, Key.c_str());
}

} // namespace

std::vector<std::wstring> VerifyVerbExtensions() {
    std::vector<std::wstring> extensions;
    for (const auto& info : DigestTable)
        extensions.push_back(L"." + std::wstring(info.Extension));
    return extensions;
}

std::wstring VerbCommandLine(const std::wstring& ProgramPath) {
    return L"\"" + ProgramPath + L"\" \"%1\"";
}

bool VerbKeyExists() {
    TRegistry registry(HKEY_CURRENT_USER);
    return registry.KeyExists(VerbKeyPath);
}

bool AddVerbKey(const std::wstring& ProgramPath) {
    return WriteVerb(VerbKeyPath, VerbCaption, VerbCommandLine(ProgramPath));
}

bool RemoveVerbKey() {
    TRegistry registry(HKEY_CURRENT_USER);
    return registry.DeleteKey(VerbKeyPath);
}

std::wstring VerifyVerbKeyPath(const wchar_t* Extension) {
    return VerifyVerbParent + std::wstring(Extension) + VerifyVerbName;
}

std::wstring VerifyVerbCommandLine(const std::wstring& ProgramPath) {
    return L"\"" + ProgramPath + L"\" /verify \"%1\"";
}

bool AddVerifyVerbKeys(const std::wstring& ProgramPath) {
    for (const std::wstring& extension : VerifyVerbExtensions())
        if (!WriteVerb(VerifyVerbKeyPath(extension.c_str()), VerifyVerbCaption, VerifyVerbCommandLine(ProgramPath)))
            return false;
    return true;
}

bool RemoveVerifyVerbKeys() {
    bool allGone = true;
    TRegistry registry(HKEY_CURRENT_USER);
    for (const std::wstring& extension : VerifyVerbExtensions()) {
        const std::wstring verb = VerifyVerbKeyPath(extension.c_str());
        if (!registry.KeyExists(verb))
            continue;
        if (!registry.DeleteKey(verb)) {
            allGone = false;
            continue;
        }
        // Keys this verb needed and nothing else uses go with it.
        const std::wstring extensionKey = VerifyVerbParent + extension;
        DeleteKeyIfEmpty(extensionKey + L"\\shell");
        DeleteKeyIfEmpty(extensionKey);
    }
    return allGone;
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
    if (SendToFolder.empty())
        return std::wstring();
    return JoinPath(SendToFolder, Texts::SendToLinkName);
}

void CreateShortcut(const std::wstring& Target, const std::wstring& LinkPath) {
    TComPtr<IShellLinkW> link;
    HRESULT result = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.OutVoid());
    if (FAILED(result))
        throw EPlatformError::FromCode(Texts::NoShellLink, static_cast<DWORD>(result));
    TComPtr<IPersistFile> file;
    result = link->QueryInterface(IID_IPersistFile, file.OutVoid());
    if (FAILED(result))
        throw EPlatformError::FromCode(Texts::NoShellLink, static_cast<DWORD>(result));

    link->SetPath(Target.c_str());
    link->SetWorkingDirectory(WorkingFolderOf(Target).c_str());
    link->SetDescription(ProgramDescription);
    link->SetIconLocation(Target.c_str(), 0);
    file->Save(LinkPath.c_str(), FALSE);
}
