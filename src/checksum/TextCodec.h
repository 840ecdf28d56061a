// Conversions between the program's wide strings and the bytes of checksum files. Wide strings
// hold UTF-16 on Windows and UTF-32 elsewhere; both directions handle either.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// Appends the bytes that UTF-8 gives a code point of value C, for any C below 0x200000: what
// ToUtf8 writes for a valid one, and the same form for a surrogate.
void AppendUtf8(std::string& Out, char32_t C);

// UTF-8 without a byte order mark. An unpaired surrogate becomes U+FFFD.
std::string ToUtf8(std::wstring_view Text);

// Strict UTF-8 (no overlong forms, no surrogates, nothing beyond U+10FFFF); nullopt when the
// bytes are not UTF-8, so that the caller can try another encoding.
std::optional<std::wstring> FromUtf8(std::string_view Bytes);

// UTF-16 in either byte order. A trailing odd byte is dropped, an unpaired surrogate becomes
// U+FFFD.
std::wstring FromUtf16(std::string_view Bytes, bool BigEndian);
