// Small conversions that test expectations and failure messages need.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

// Each character cut to its low byte: for ASCII texts in failure messages and narrow fixtures.
std::string Narrow(const std::wstring& Text);
// The text in upper case, as the window shows digests with upper case chosen.
std::wstring Upper(std::wstring Text);
// The strings of a list ended by an empty string (a dialog's filter), each followed by '|'.
std::wstring DoubleNulListText(const wchar_t* List);
// The same text for a list given as its strings.
std::wstring FilterListText(std::initializer_list<std::wstring> Parts);
// The file's bytes, or Missing when it cannot be opened.
std::string ReadBytes(const std::filesystem::path& Path, std::string_view Missing = {});
// How often Part occurs in Text, occurrences not overlapping.
size_t CountOf(const std::wstring& Text, const std::wstring& Part);
