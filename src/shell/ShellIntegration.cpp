#include "ShellIntegration.h"

#include <windows.h>
#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "ComPtr.h"
#include "DigestTable.h"
#include "PathText.h"
#include "PlatformError.h"
#include "Registry.h"
#include "ScopedHandle.h"
#include "ShellClasses.h"
#include "Texts.h"

const wchar_t VerbKeyPath[] = L"Software\\Classes\\AllFileSystemObjects\\shell\\Veskar";
const wchar_t DropTargetClsid[] = L"{071BA8E0-6819-4433-AAF6-B8FEBC2CB028}";
const wchar_t PropertyPageClsid[] = L"{6394933E-E1E4-48E0-87E5-BFAF6B5DEDAE}";
const wchar_t PropertyPageDll64[] = L"VeskarShell64.dll";
const wchar_t PropertyPageDll32[] = L"VeskarShell32.dll";
const wchar_t PropertyPageHandlerKeyPath[] = L"Software\\Classes\\*\\shellex\\PropertySheetHandlers\\Veskar";

namespace {

using Texts::VerbCaption;
using Texts::VerifyVerbCaption;
const wchar_t VerifyVerbParent[] = L"Software\\Classes\\SystemFileAssociations\\";
const wchar_t VerifyVerbName[] = L"\\shell\\VeskarVerify";
const wchar_t* const ProgramDescription = Texts::AppName;
const wchar_t DropTargetClassName[] = L"Veskar verb";
const wchar_t PropertyPageClassName[] = L"Veskar property page";
const wchar_t AllFilesKey[] = L"Software\\Classes\\*";

// The folder part of a path, with its trailing separator: the shortcut's working folder.
std::wstring WorkingFolderOf(const std::wstring& Path) {
    const std::wstring folder = FolderOf(Path);
    return folder.empty() || IsSeparator(folder.back()) ? folder : folder + L'\\';
}

// Every verb lies below this key, which the system keeps; the keys between it and a verb may be
// the user's or another program's, or made by us.
const wchar_t ClassesKey[] = L"Software\\Classes";
// A verb key's value: how many of the keys above it, below ClassesKey, adding the verb made.
// Removal takes those along when nothing else uses them, and never a key it found.
const wchar_t MadeParentsValue[] = L"VeskarMadeParents";

// The keys above Verb up to ClassesKey, nearest first.
std::vector<std::wstring> ParentsOf(const std::wstring& Verb) {
    std::vector<std::wstring> parents;
    std::wstring key = Verb;
    for (size_t cut; (cut = key.rfind(L'\\')) != std::wstring::npos && cut > std::size(ClassesKey) - 1;) {
        key.resize(cut);
        parents.push_back(key);
    }
    return parents;
}

// Makes the verb key below HKEY_CURRENT_USER, one level at a time, and notes in it how many of
// its parents it had to make; a verb key that was there keeps its note. False when a key cannot
// be opened or made.
bool MakeVerbKey(const std::wstring& Verb) {
    const std::vector<std::wstring> parents = ParentsOf(Verb);
    DWORD made = 0;
    bool verbMade = false;
    for (size_t i = parents.size() + 1; i-- > 0;) {
        const std::wstring& key = i == 0 ? Verb : parents[i - 1];
        HKEY opened = nullptr;
        DWORD disposition = 0;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &opened,
                            &disposition) != ERROR_SUCCESS)
            return false;
        const TRegKey held(opened);
        if (disposition != REG_CREATED_NEW_KEY)
            continue;
        if (i > 0)
            made = std::max<DWORD>(made, static_cast<DWORD>(i));
        else
            verbMade = true;
    }
    if (verbMade) {
        TRegistry registry(HKEY_CURRENT_USER);
        if (!registry.OpenKey(Verb, false))
            return false;
        registry.WriteInteger(MadeParentsValue, static_cast<int>(made));
    }
    return true;
}

// Writes a verb's caption and its command below Key; false when a key cannot be opened or made.
bool WriteVerb(const std::wstring& Key, const wchar_t* Caption, const std::wstring& CommandLine) {
    if (!MakeVerbKey(Key))
        return false;
    TRegistry registry(HKEY_CURRENT_USER);
    if (!registry.OpenKey(Key, false))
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

// Deletes the verb key with its subkeys, then the parents that adding it made, nearest first,
// as far as each is empty. False when the verb key cannot be deleted (also when it is missing).
bool DeleteVerb(const std::wstring& Verb) {
    TRegistry registry(HKEY_CURRENT_USER);
    DWORD made = 0;
    if (registry.OpenKeyReadOnly(Verb) && registry.ValueExists(MadeParentsValue)) {
        try {
            made = static_cast<DWORD>(registry.ReadInteger(MadeParentsValue));
        } catch (const EPlatformError&) {
            made = 0; // a note of another type: no parent is known to be ours
        }
    }
    registry.CloseKey();
    if (!registry.DeleteKey(Verb))
        return false;
    const std::vector<std::wstring> parents = ParentsOf(Verb);
    for (size_t i = 0; i < made && i < parents.size(); ++i)
        DeleteKeyIfEmpty(parents[i]);
    return true;
}

} // namespace

std::vector<std::wstring> VerifyVerbExtensions() {
    std::vector<std::wstring> extensions;
    for (const auto& info : DigestTable)
        extensions.push_back(L"." + std::wstring(info.Extension));
    // Detached signatures: verified against the file each one names.
    for (const wchar_t* signature : {L".sig", L".asc", L".minisig"})
        extensions.push_back(signature);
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
    return DeleteVerb(VerbKeyPath);
}

std::wstring DropTargetKeyPath() {
    return std::wstring(VerbKeyPath) + L"\\DropTarget";
}

std::wstring LocalServerCommandLine(const std::wstring& ProgramPath) {
    return L"\"" + ProgramPath + L"\"";
}

bool AddDropTargetKeys(const std::wstring& ProgramPath) {
    const std::wstring server = LocalServerCommandLine(ProgramPath);
    if (!WriteUserClass(DropTargetClsid, DropTargetClassName, L"LocalServer32", {server, server}, nullptr))
        return false;
    TRegistry registry(HKEY_CURRENT_USER);
    if (!registry.OpenKey(DropTargetKeyPath(), true))
        return false;
    registry.WriteString(L"CLSID", DropTargetClsid);
    return true;
}

bool RemoveDropTargetKeys() {
    TRegistry registry(HKEY_CURRENT_USER);
    const bool verbGone = !registry.KeyExists(DropTargetKeyPath()) || registry.DeleteKey(DropTargetKeyPath());
    return DeleteUserClass(DropTargetClsid) && verbGone;
}

bool PropertyPageExists() {
    TRegistry registry(HKEY_CURRENT_USER);
    return registry.KeyExists(PropertyPageHandlerKeyPath) || UserClassExists(PropertyPageClsid);
}

bool AddPropertyPage(const std::wstring& ProgramPath) {
    const std::wstring folder = FolderOf(ProgramPath);
    const TClassServers servers{JoinPath(folder, PropertyPageDll64), JoinPath(folder, PropertyPageDll32)};
    // Explorer loads the page on its own thread: apartment-threaded.
    if (!WriteUserClass(PropertyPageClsid, PropertyPageClassName, L"InprocServer32", servers, L"Apartment"))
        return false;
    TRegistry registry(HKEY_CURRENT_USER);
    if (!registry.OpenKey(PropertyPageHandlerKeyPath, true))
        return false;
    registry.WriteString(L"", PropertyPageClsid);
    return true;
}

bool RemovePropertyPage() {
    TRegistry registry(HKEY_CURRENT_USER);
    bool handlerGone = true;
    if (registry.KeyExists(PropertyPageHandlerKeyPath)) {
        handlerGone = registry.DeleteKey(PropertyPageHandlerKeyPath);
        // Keys the handler needed and nothing else uses go with it.
        DeleteKeyIfEmpty(std::wstring(AllFilesKey) + L"\\shellex\\PropertySheetHandlers");
        DeleteKeyIfEmpty(std::wstring(AllFilesKey) + L"\\shellex");
        DeleteKeyIfEmpty(AllFilesKey);
    }
    return DeleteUserClass(PropertyPageClsid) && handlerGone;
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
    // In the opposite order of adding: the first verb made the parents the others share, and
    // they go only once the others are gone.
    const std::vector<std::wstring> extensions = VerifyVerbExtensions();
    for (auto extension = extensions.rbegin(); extension != extensions.rend(); ++extension) {
        const std::wstring verb = VerifyVerbKeyPath(extension->c_str());
        if (registry.KeyExists(verb) && !DeleteVerb(verb))
            allGone = false;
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
