/*
 * Keeps one current key below a root and works on the values in it. Opening, probing and deleting
 * keys all resolve their path through BaseFor, while the value methods use the current key alone,
 * so a key has to be opened before values are read or written. Key operations report failure as
 * false; reading or writing a value throws EPlatformError instead.
 */
#include "Registry.h"

#include <shlwapi.h>

#include "PlatformError.h"
#include "Texts.h"

// A leading backslash anchors the path at root_: "\Software\A" gives root_ and "Software\A".
// Without it the path starts from the current key, if one is open, so the same text can name
// another key after a further Open. The handle returned is still owned by this object.
HKEY TRegistry::BaseFor(const std::wstring& Key, std::wstring& Relative) const {
    if (!Key.empty() && Key.front() == L'\\') {
        Relative = Key.substr(1);
        return root_;
    }
    Relative = Key;
    return current_.Valid() ? current_.Get() : root_;
}

// On failure the previous key stays current. With CanCreate an existing key is opened with its
// contents intact.
bool TRegistry::Open(const std::wstring& Key, REGSAM Access, bool CanCreate) {
    std::wstring relative;
    const HKEY base = BaseFor(Key, relative);
    HKEY opened = nullptr;
    LSTATUS status;
    if (CanCreate)
        status = RegCreateKeyExW(base, relative.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, Access, nullptr, &opened,
                                 nullptr);
    else
        status = RegOpenKeyExW(base, relative.c_str(), 0, Access, &opened);
    if (status != ERROR_SUCCESS)
        return false;
    // The new key is open before the old one closes: a relative path may start from the old one.
    current_.Reset(opened);
    return true;
}

bool TRegistry::OpenKey(const std::wstring& Key, bool CanCreate) {
    // Asks for both rights at once, so a key the user may only read fails here and needs
    // OpenKeyReadOnly.
    return Open(Key, KEY_READ | KEY_WRITE, CanCreate);
}

bool TRegistry::OpenKeyReadOnly(const std::wstring& Key) {
    return Open(Key, KEY_READ, false);
}

void TRegistry::CloseKey() {
    current_.Reset();
}

bool TRegistry::KeyExists(const std::wstring& Key) const {
    std::wstring relative;
    const HKEY base = BaseFor(Key, relative);
    HKEY opened = nullptr;
    const LSTATUS status = RegOpenKeyExW(base, relative.c_str(), 0, KEY_QUERY_VALUE, &opened);
    const TRegKey probe(opened);
    // Denied access still proves that the key is there.
    return status == ERROR_SUCCESS || status == ERROR_ACCESS_DENIED;
}

bool TRegistry::DeleteKey(const std::wstring& Key) {
    std::wstring relative;
    const HKEY base = BaseFor(Key, relative);
    // An empty path would name the base key itself; deleting that is never what a caller means.
    if (relative.empty())
        return false;
    // Removes the key together with its subkeys and values.
    return SHDeleteKeyW(base, relative.c_str()) == ERROR_SUCCESS;
}

void TRegistry::RequireOpenKey(const std::wstring& Name) const {
    if (!current_.Valid())
        throw EPlatformError::FromCode(Texts::NoOpenRegistryKeyText(Name), ERROR_INVALID_HANDLE);
}

bool TRegistry::ValueExists(const std::wstring& Name) const {
    if (!current_.Valid())
        return false;
    // With no buffers passed, this asks only for presence; type and size do not matter.
    return RegQueryValueExW(current_.Get(), Name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

int TRegistry::ReadInteger(const std::wstring& Name) const {
    RequireOpenKey(Name);
    DWORD type = REG_NONE;
    DWORD value = 0;
    DWORD size = sizeof(value);
    const LSTATUS status =
        RegQueryValueExW(current_.Get(), Name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    // ERROR_MORE_DATA means that the value exists but exceeds four bytes, so it is reported below
    // as a wrong type, not as a failed read.
    if (status != ERROR_SUCCESS && status != ERROR_MORE_DATA)
        throw EPlatformError::FromCode(Texts::RegistryReadFailedText(Name), static_cast<DWORD>(status));
    // Size alone would not do: the string "1" with its terminator also takes four bytes.
    if (status == ERROR_MORE_DATA || type != REG_DWORD || size != sizeof(value))
        throw EPlatformError::FromCode(Texts::RegistryWrongTypeText(Name), ERROR_INVALID_DATATYPE);
    return static_cast<int>(value);
}

void TRegistry::WriteInteger(const std::wstring& Name, int Value) {
    RequireOpenKey(Name);
    // Keeps the bit pattern: -1 is stored as 0xFFFFFFFF, and ReadInteger's cast turns it back.
    const DWORD data = static_cast<DWORD>(Value);
    const LSTATUS status =
        RegSetValueExW(current_.Get(), Name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof(data));
    if (status != ERROR_SUCCESS)
        throw EPlatformError::FromCode(Texts::RegistryWriteFailedText(Name), static_cast<DWORD>(status));
}

void TRegistry::WriteString(const std::wstring& Name, const std::wstring& Value) {
    RequireOpenKey(Name);
    // REG_SZ data is counted in bytes, terminator included: "ab" takes (2 + 1) * 2 = 6.
    const DWORD bytes = static_cast<DWORD>((Value.size() + 1) * sizeof(wchar_t));
    const LSTATUS status =
        RegSetValueExW(current_.Get(), Name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(Value.c_str()), bytes);
    if (status != ERROR_SUCCESS)
        throw EPlatformError::FromCode(Texts::RegistryWriteFailedText(Name), static_cast<DWORD>(status));
}
