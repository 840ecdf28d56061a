/*
 * Builds the shown form of a name in one pass over its UTF-16 units. Units that NeedsEscape lets
 * through are copied; the others become a letter escape or fixed-width hex.
 */
#include "VisibleName.h"

namespace {

bool IsDirectionMark(wchar_t C) {
    return C == 0x061C || C == 0x200E || C == 0x200F || (C >= 0x202A && C <= 0x202E) || (C >= 0x2066 && C <= 0x2069);
}

bool NeedsEscape(wchar_t C) {
    return C < 0x20 || (C >= 0x7F && C <= 0x9F) || C == 0x2028 || C == 0x2029 || IsDirectionMark(C);
}

// Starts at the highest of Digits nibbles, so leading zeros are kept: 0x07 with 2 digits gives
// "07", and 0x202E with 4 begins at shift 12 and gives "202e".
void AppendHex(std::wstring& Out, unsigned long Value, int Digits) {
    constexpr wchar_t HexDigits[] = L"0123456789abcdef";
    for (int shift = (Digits - 1) * 4; shift >= 0; shift -= 4)
        Out.push_back(HexDigits[(Value >> shift) & 0xF]);
}

} // namespace

std::wstring VisibleName(std::wstring_view Name) {
    std::wstring out;
    // Only a starting size: an escape turns one unit into two, four or six.
    out.reserve(Name.size());
    for (wchar_t c : Name) {
        if (!NeedsEscape(c)) {
            out.push_back(c);
            continue;
        }
        switch (c) {
        case L'\t':
            out += L"\\t";
            break;
        case L'\n':
            out += L"\\n";
            break;
        case L'\r':
            out += L"\\r";
            break;
        default:
            if (c <= 0xFF) {
                out += L"\\x";
                AppendHex(out, static_cast<unsigned long>(c), 2);
            } else {
                out += L"\\u";
                AppendHex(out, static_cast<unsigned long>(c), 4);
            }
        }
    }
    return out;
}
