/*
 * Turns texts, string lists and files into forms that test expectations can compare, and counts
 * occurrences of a part in a text. The functions share no state.
 */
#include "support/TextHelpers.h"

#include <cwchar>
#include <cwctype>
#include <fstream>
#include <iterator>

std::string Narrow(const std::wstring& Text) {
    std::string narrow;
    narrow.reserve(Text.size());
    for (wchar_t c : Text)
        narrow += static_cast<char>(c);
    return narrow;
}

std::wstring Upper(std::wstring Text) {
    for (wchar_t& c : Text)
        c = static_cast<wchar_t>(std::towupper(c));
    return Text;
}

std::wstring DoubleNulListText(const wchar_t* List) {
    std::wstring text;
    // Stepping over each string and its zero leads to the next one; an empty string ends the list.
    // "a", "b" gives "a|b|", and a null List gives an empty text.
    for (const wchar_t* p = List; p && *p; p += std::wcslen(p) + 1) {
        text += p;
        text += L'|';
    }
    return text;
}

std::wstring FilterListText(std::initializer_list<std::wstring> Parts) {
    std::wstring text;
    for (const std::wstring& part : Parts)
        text += part + L'|';
    return text;
}

std::string ReadBytes(const std::filesystem::path& Path, std::string_view Missing) {
    std::ifstream in(Path, std::ios::binary);
    if (!in)
        return std::string(Missing);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

size_t CountOf(const std::wstring& Text, const std::wstring& Part) {
    size_t n = 0;
    // Resuming after the whole match finds "aa" twice in "aaaa". Part must not be empty, or the
    // search would not advance.
    for (size_t at = Text.find(Part); at != std::wstring::npos; at = Text.find(Part, at + Part.size()))
        ++n;
    return n;
}
