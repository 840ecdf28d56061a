// Registry access below one root key with at most one open key at a time; the open key is
// closed when another is opened, on CloseKey and on destruction. Reads of missing or wrongly
// typed values and refused writes throw EPlatformError, so that a caller can run a whole
// sequence under one guard; the Open/Exists/Delete calls answer with false instead.
#pragma once

#include <windows.h>

#include <string>

#include "ScopedHandle.h"

class TRegistry {
public:
    explicit TRegistry(HKEY Root = HKEY_CURRENT_USER) : root_(Root) {}
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    // A Key starting with '\' is taken from the root; any other Key is taken below the open
    // key when one is open, else from the root. The opened key becomes the open key.
    bool OpenKey(const std::wstring& Key, bool CanCreate);
    bool OpenKeyReadOnly(const std::wstring& Key);
    void CloseKey();
    bool HasCurrentKey() const { return current_.Valid(); }

    // True when the key exists, also when it exists but may not be read.
    bool KeyExists(const std::wstring& Key) const;
    // Deletes the key with all its subkeys and values; false when that fails, also when the key
    // does not exist.
    bool DeleteKey(const std::wstring& Key);

    bool ValueExists(const std::wstring& Name) const;
    // A REG_DWORD value of the open key; throws when the value is missing or of another type.
    int ReadInteger(const std::wstring& Name) const;
    bool ReadBool(const std::wstring& Name) const { return ReadInteger(Name) != 0; }
    void WriteInteger(const std::wstring& Name, int Value);
    void WriteBool(const std::wstring& Name, bool Value) { WriteInteger(Name, Value ? 1 : 0); }
    // A REG_SZ value; the empty Name is the key's default value.
    void WriteString(const std::wstring& Name, const std::wstring& Value);

private:
    // The key a relative path starts from, and the path with a leading '\' removed.
    HKEY BaseFor(const std::wstring& Key, std::wstring& Relative) const;
    bool Open(const std::wstring& Key, REGSAM Access, bool CanCreate);
    void RequireOpenKey(const std::wstring& Name) const;

    HKEY root_;
    TRegKey current_;
};
