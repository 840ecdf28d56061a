/*
 * Redirects this process's HKEY_CURRENT_USER to a scratch key for the life of a THkcuSandbox, and
 * offers small helpers to write and read values there. The helpers open HKEY_CURRENT_USER by its
 * usual name, so they reach the scratch key only while a sandbox lives and the real user's
 * registry otherwise. Writers throw when the registry refuses; readers report failure through an
 * empty result.
 */
#include "support/windows/HkcuSandbox.h"

#include <shlwapi.h>

#include <atomic>
#include <stdexcept>

namespace {

const wchar_t ScratchParent[] = L"Software\\VeskarTestScratch";

// Closes the key on every way out of a helper, including a throw; a failed open leaves the handle
// null and nothing is closed.
class TKey {
public:
    ~TKey() {
        if (key_ != nullptr)
            RegCloseKey(key_);
    }
    HKEY* Out() { return &key_; }
    HKEY Get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

} // namespace

THkcuSandbox::THkcuSandbox() {
    static std::atomic<unsigned> serial{0};
    // The process id keeps test programs running at the same time apart, and the serial keeps
    // sandboxes within one process apart: process 1234 uses 1234-0, then 1234-1.
    scratchPath_ =
        std::wstring(ScratchParent) + L"\\" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(serial++);
    if (RegCreateKeyExW(HKEY_CURRENT_USER, scratchPath_.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, &scratch_, nullptr) != ERROR_SUCCESS)
        throw std::runtime_error("cannot create the scratch registry key");
    if (RegOverridePredefKey(HKEY_CURRENT_USER, scratch_) != ERROR_SUCCESS) {
        // The destructor does not run when the constructor throws, so the handle is closed here.
        RegCloseKey(scratch_);
        throw std::runtime_error("cannot redirect HKEY_CURRENT_USER");
    }
}

THkcuSandbox::~THkcuSandbox() {
    // The redirection must end first: scratchPath_ is relative to the real HKEY_CURRENT_USER and
    // would otherwise be looked up inside the scratch key itself.
    RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    RegCloseKey(scratch_);
    SHDeleteKeyW(HKEY_CURRENT_USER, scratchPath_.c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, ScratchParent); // only succeeds once no sandbox is left
}

void TestRegSetDword(const std::wstring& Key, const std::wstring& Name, DWORD Value) {
    TKey key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, Key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.Out(), nullptr) !=
            ERROR_SUCCESS ||
        RegSetValueExW(key.Get(), Name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&Value), sizeof(Value)) !=
            ERROR_SUCCESS)
        throw std::runtime_error("cannot write a test registry value");
}

void TestRegSetString(const std::wstring& Key, const std::wstring& Name, const std::wstring& Value) {
    TKey key;
    // REG_SZ data is counted in bytes with its NUL: "ab" is stored as (2 + 1) * 2 = 6 bytes.
    if (RegCreateKeyExW(HKEY_CURRENT_USER, Key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.Out(), nullptr) !=
            ERROR_SUCCESS ||
        RegSetValueExW(key.Get(), Name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(Value.c_str()),
                       static_cast<DWORD>((Value.size() + 1) * sizeof(wchar_t))) != ERROR_SUCCESS)
        throw std::runtime_error("cannot write a test registry value");
}

std::optional<DWORD> TestRegGetDword(const std::wstring& Key, const std::wstring& Name) {
    DWORD value = 0;
    DWORD size = sizeof(value);
    if (RegGetValueW(HKEY_CURRENT_USER, Key.c_str(), Name.c_str(), RRF_RT_REG_DWORD, nullptr, &value, &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

std::optional<std::wstring> TestRegGetString(const std::wstring& Key, const std::wstring& Name) {
    wchar_t buffer[1024] = {};
    DWORD size = sizeof(buffer);
    // An empty Name reads the key's default value. Text that does not fit the 1024 characters with
    // its NUL makes the call fail and gives nullopt.
    if (RegGetValueW(HKEY_CURRENT_USER, Key.c_str(), Name.empty() ? nullptr : Name.c_str(), RRF_RT_REG_SZ, nullptr,
                     buffer, &size) != ERROR_SUCCESS)
        return std::nullopt;
    return std::wstring(buffer);
}

bool TestRegKeyExists(const std::wstring& Key) {
    TKey key;
    return RegOpenKeyExW(HKEY_CURRENT_USER, Key.c_str(), 0, KEY_READ, key.Out()) == ERROR_SUCCESS;
}

std::vector<std::wstring> TestRegValueNames(const std::wstring& Key) {
    std::vector<std::wstring> names;
    TKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, Key.c_str(), 0, KEY_READ, key.Out()) != ERROR_SUCCESS)
        return names;
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        // Goes in as the buffer's size with room for the NUL and comes back as the name's length
        // without it, so it must be set anew for each value.
        DWORD length = 256;
        if (RegEnumValueW(key.Get(), index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.emplace_back(name, length);
    }
    return names;
}
