/*
 * Digits change case one at a time and only within a-f, so any other character passes through
 * unchanged and must match exactly.
 */
#include "ChecksumTypes.h"

namespace {

wchar_t LowerHexDigit(wchar_t C) {
    return (C >= L'A' && C <= L'F') ? static_cast<wchar_t>(C - L'A' + L'a') : C;
}

wchar_t UpperHexDigit(wchar_t C) {
    return (C >= L'a' && C <= L'f') ? static_cast<wchar_t>(C - L'a' + L'A') : C;
}

} // namespace

std::wstring DigestInCase(std::wstring_view Hex, bool Upper) {
    std::wstring text(Hex);
    for (wchar_t& c : text)
        c = Upper ? UpperHexDigit(c) : LowerHexDigit(c);
    return text;
}

bool SameDigest(std::wstring_view A, std::wstring_view B) {
    // Equal lengths let one index serve both; two empty digests match.
    if (A.size() != B.size())
        return false;
    for (std::size_t i = 0; i < A.size(); ++i)
        if (LowerHexDigit(A[i]) != LowerHexDigit(B[i]))
            return false;
    return true;
}
