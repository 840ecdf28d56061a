// Keeps a test off the user's registry: while a THkcuSandbox lives, every HKEY_CURRENT_USER
// access of this process lands in a fresh scratch key, which is deleted afterwards. One at a
// time; create it before and destroy it after the code under test opens keys.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

class THkcuSandbox {
public:
    THkcuSandbox();
    ~THkcuSandbox();
    THkcuSandbox(const THkcuSandbox&) = delete;
    THkcuSandbox& operator=(const THkcuSandbox&) = delete;

private:
    HKEY scratch_ = nullptr;
    std::wstring scratchPath_;
};

// Small accessors of (redirected) HKEY_CURRENT_USER for setting up and checking cases. Writers
// create the key; readers give nullopt when the key or the value is missing or of another type.
void TestRegSetDword(const std::wstring& Key, const std::wstring& Name, DWORD Value);
void TestRegSetString(const std::wstring& Key, const std::wstring& Name, const std::wstring& Value);
std::optional<DWORD> TestRegGetDword(const std::wstring& Key, const std::wstring& Name);
std::optional<std::wstring> TestRegGetString(const std::wstring& Key, const std::wstring& Name);
bool TestRegKeyExists(const std::wstring& Key);
// Names of the key's values (in no particular order); empty when the key is missing.
std::vector<std::wstring> TestRegValueNames(const std::wstring& Key);
