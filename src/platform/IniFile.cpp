/*
 * Turns INI entries into numbers and flags and writes them back. ReadInteger fetches an entry's
 * text and lets TryParseSettingInteger judge it; the bool methods go through the integer ones, so
 * a flag is stored as 1 or 0. The object holds just the file name, so every read asks the profile
 * functions again.
 */
#include "IniFile.h"

#include <windows.h>

#include <cstdint>
#include <iterator>
#include <string>

#include "PlatformError.h"
#include "Texts.h"

namespace {

bool IsBlank(wchar_t c) {
    return c == L' ' || c == L'\t';
}

// Gives up to 15 whatever the base in use; the parser refuses a digit too large for its base, so
// "1A" fails at the A in decimal.
int HexDigit(wchar_t c) {
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    return -1;
}

} // namespace

// Value is assigned only on success, so a refused text leaves it as it was.
bool TryParseSettingInteger(const std::wstring& Text, int& Value) {
    size_t begin = 0;
    size_t end = Text.size();
    while (begin < end && IsBlank(Text[begin]))
        ++begin;
    while (end > begin && IsBlank(Text[end - 1]))
        --end;

    bool negative = false;
    if (begin < end && (Text[begin] == L'+' || Text[begin] == L'-')) {
        negative = Text[begin] == L'-';
        ++begin;
    }
    int base = 10;
    if (begin < end && Text[begin] == L'$') {
        base = 16;
        ++begin;
    } else if (end - begin > 2 && Text[begin] == L'0' && (Text[begin + 1] == L'x' || Text[begin + 1] == L'X')) {
        // Needs a character after the prefix: a bare "0x" stays decimal and fails at the x.
        base = 16;
        begin += 2;
    }
    if (begin == end)
        return false;

    // Hexadecimal text may spell any 32-bit pattern (FFFFFFFF is -1); decimal text must fit.
    const int64_t limit = base == 16 ? 0xFFFFFFFFLL : (negative ? 0x80000000LL : 0x7FFFFFFFLL);
    // Checked against the limit after each digit, so 64 bits cannot overflow however long the text
    // is.
    int64_t magnitude = 0;
    for (size_t i = begin; i < end; ++i) {
        const int digit = HexDigit(Text[i]);
        if (digit < 0 || digit >= base)
            return false;
        magnitude = magnitude * base + digit;
        if (magnitude > limit)
            return false;
    }
    // The sign applies after this wrap: "$FFFFFFFF" gives -1, and "-$FFFFFFFF" gives 1.
    if (base == 16)
        magnitude = static_cast<int32_t>(static_cast<uint32_t>(magnitude));
    Value = static_cast<int>(negative ? -magnitude : magnitude);
    return true;
}

int TIniFile::ReadInteger(const std::wstring& Section, const std::wstring& Key, int Default) const {
    wchar_t buffer[256] = {};
    const DWORD length = GetPrivateProfileStringW(Section.c_str(), Key.c_str(), L"", buffer,
                                                  static_cast<DWORD>(std::size(buffer)), fileName_.c_str());
    // A value that filled the buffer was cut short; what is left of it proves nothing.
    int value = 0;
    // A cut value reports 255 characters, so 254 is the longest that is accepted.
    if (length + 1 >= std::size(buffer) || !TryParseSettingInteger(buffer, value))
        return Default;
    return value;
}

bool TIniFile::ReadBool(const std::wstring& Section, const std::wstring& Key, bool Default) const {
    return ReadInteger(Section, Key, Default ? 1 : 0) != 0;
}

void TIniFile::WriteInteger(const std::wstring& Section, const std::wstring& Key, int Value) {
    const std::wstring text = std::to_wstring(Value);
    if (!WritePrivateProfileStringW(Section.c_str(), Key.c_str(), text.c_str(), fileName_.c_str()))
        throw EPlatformError::FromCode(Texts::WriteIniFailedText(fileName_), GetLastError());
}

void TIniFile::WriteBool(const std::wstring& Section, const std::wstring& Key, bool Value) {
    WriteInteger(Section, Key, Value ? 1 : 0);
}
