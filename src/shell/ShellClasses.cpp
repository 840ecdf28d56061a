/*
 * Registers, finds and removes a COM class for the current user, in both the 32-bit and the 64-bit
 * registry view. Writing, the existence test and deletion build the same key path with
 * UserClassKeyPath and walk Views in the same order. Writing stops at the first failure and leaves
 * the keys already made, whereas deletion goes on to the other view and reports the failure at the
 * end.
 */
#include "ShellClasses.h"

#include <windows.h>

#include "ScopedHandle.h"

namespace {

const wchar_t ClassesPath[] = L"Software\\Classes";
const wchar_t Wow64Node[] = L"\\Wow6432Node";
// The other width's view first and the program's own last: where a system keeps one key for
// both (32-bit Windows), the program's own width stays.
#ifdef _WIN64
const REGSAM Views[] = {KEY_WOW64_32KEY, KEY_WOW64_64KEY};
#else
const REGSAM Views[] = {KEY_WOW64_64KEY, KEY_WOW64_32KEY};
#endif

bool WriteString(HKEY Key, const wchar_t* Name, const std::wstring& Value) {
    // The registry takes the length in bytes, and REG_SZ data includes the terminating zero: "abc"
    // is stored as (3 + 1) * 2 = 8 bytes.
    return RegSetValueExW(Key, Name, 0, REG_SZ, reinterpret_cast<const BYTE*>(Value.c_str()),
                          static_cast<DWORD>((Value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

TRegKey CreateKey(const std::wstring& Path, REGSAM View) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, Path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE | View,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
        return TRegKey();
    return TRegKey(key);
}

bool KeyExistsIn(const std::wstring& Path, REGSAM View) {
    HKEY key = nullptr;
    const LSTATUS status = RegOpenKeyExW(HKEY_CURRENT_USER, Path.c_str(), 0, KEY_QUERY_VALUE | View, &key);
    const TRegKey opened(key);
    // A key that refuses access is still there. Counting it as present makes DeleteUserClass try
    // it and report failure, instead of passing over it as absent.
    return status == ERROR_SUCCESS || status == ERROR_ACCESS_DENIED;
}

// Deletes Path with its subkeys in one view.
bool DeleteTreeIn(const std::wstring& Path, REGSAM View) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, Path.c_str(), 0, KEY_ALL_ACCESS | View, &key) != ERROR_SUCCESS)
        return false;
    {
        const TRegKey opened(key);
        // With a null subkey name this empties the opened key but leaves the key itself, which is
        // why RegDeleteKeyExW follows once the handle is closed.
        if (RegDeleteTreeW(opened.Get(), nullptr) != ERROR_SUCCESS)
            return false;
    }
    return RegDeleteKeyExW(HKEY_CURRENT_USER, Path.c_str(), View, 0) == ERROR_SUCCESS;
}

// Deletes Path in one view when it has neither subkeys nor values.
void DeleteIfEmptyIn(const std::wstring& Path, REGSAM View) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, Path.c_str(), 0, KEY_QUERY_VALUE | View, &key) != ERROR_SUCCESS)
        return;
    DWORD subkeys = 0, values = 0;
    {
        const TRegKey opened(key);
        if (RegQueryInfoKeyW(opened.Get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr,
                             nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            return;
    }
    // RegDeleteKeyExW refuses a key with subkeys but not one with values, so the values have to be
    // counted here to keep them from being lost.
    if (subkeys == 0 && values == 0)
        RegDeleteKeyExW(HKEY_CURRENT_USER, Path.c_str(), View, 0);
}

} // namespace

std::wstring UserClassKeyPath(const wchar_t* Clsid) {
    return std::wstring(ClassesPath) + L"\\CLSID\\" + Clsid;
}

// Name becomes the default value of the class key, and the server path that of its ServerKind
// subkey. A null ThreadingModel writes no such value. When both server paths are empty, nothing is
// written and the result is true.
bool WriteUserClass(const wchar_t* Clsid, const wchar_t* Name, const wchar_t* ServerKind, const TClassServers& Servers,
                    const wchar_t* ThreadingModel) {
    const std::wstring classKey = UserClassKeyPath(Clsid);
    for (const REGSAM view : Views) {
        // Each view gets the server of its own bitness; an empty path leaves that view untouched,
        // including any registration already in it.
        const std::wstring& server = view == KEY_WOW64_64KEY ? Servers.Server64 : Servers.Server32;
        if (server.empty())
            continue;
        const TRegKey key = CreateKey(classKey, view);
        if (!key.Valid() || !WriteString(key.Get(), nullptr, Name))
            return false;
        const TRegKey serverKey = CreateKey(classKey + L"\\" + ServerKind, view);
        if (!serverKey.Valid() || !WriteString(serverKey.Get(), nullptr, server))
            return false;
        if (ThreadingModel && !WriteString(serverKey.Get(), L"ThreadingModel", ThreadingModel))
            return false;
    }
    return true;
}

bool UserClassExists(const wchar_t* Clsid) {
    const std::wstring classKey = UserClassKeyPath(Clsid);
    for (const REGSAM view : Views)
        if (KeyExistsIn(classKey, view))
            return true;
    return false;
}

// True means that no deletion failed, so a class registered in neither view also gives true.
bool DeleteUserClass(const wchar_t* Clsid) {
    const std::wstring classKey = UserClassKeyPath(Clsid);
    bool allGone = true;
    for (const REGSAM view : Views) {
        if (!KeyExistsIn(classKey, view))
            continue;
        if (!DeleteTreeIn(classKey, view)) {
            allGone = false;
            continue;
        }
        // The keys this class needed and nothing else uses go with it; "Software\Classes" stays.
        DeleteIfEmptyIn(std::wstring(ClassesPath) + L"\\CLSID", view);
    }
    // In a 32-bit view of 64-bit Windows the class lived below "Wow6432Node".
    DeleteIfEmptyIn(std::wstring(ClassesPath) + Wow64Node + L"\\CLSID", KEY_WOW64_64KEY);
    // Comes after the "CLSID" key below it: while that subkey exists, this key does not count as
    // empty and stays.
    DeleteIfEmptyIn(std::wstring(ClassesPath) + Wow64Node, KEY_WOW64_64KEY);
    return allGone;
}
