// An INI file read and written through the platform's profile functions. Reads never fail: a
// missing entry or one that is not a number gives the caller's default. Writes go to the file at
// once and throw EPlatformError when the file cannot be written.
#pragma once

#include <string>

class TIniFile {
public:
    explicit TIniFile(std::wstring FileName) : fileName_(std::move(FileName)) {}

    const std::wstring& FileName() const { return fileName_; }

    int ReadInteger(const std::wstring& Section, const std::wstring& Key, int Default) const;
    // True for any non-zero number.
    bool ReadBool(const std::wstring& Section, const std::wstring& Key, bool Default) const;
    void WriteInteger(const std::wstring& Section, const std::wstring& Key, int Value);
    void WriteBool(const std::wstring& Section, const std::wstring& Key, bool Value);

private:
    std::wstring fileName_;
};

// Reads a 32-bit signed integer: optional sign, then decimal digits or hexadecimal digits after
// "0x" or "$". Surrounding blanks are allowed; anything else, or a value outside the 32-bit
// range, is not a number and gives false.
bool TryParseSettingInteger(const std::wstring& Text, int& Value);
