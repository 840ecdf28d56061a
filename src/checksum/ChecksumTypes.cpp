#include "ChecksumTypes.h"

namespace {

wchar_t LowerHexDigit(wchar_t C) {
    return (C >= L'A' && C <= L'F') ? static_cast<wchar_t>(C - L'A' + L'a') : C;
}

} // namespace

std::wstring LowerHex(std::wstring Hex) {
    for (wchar_t& c : Hex)
        c = LowerHexDigit(c);
    return Hex;
}

bool SameDigest(std::wstring_view A, std::wstring_view B) {
    if (A.size() != B.size())
        return false;
    for (std::size_t i = 0; i < A.size(); ++i)
        if (LowerHexDigit(A[i]) != LowerHexDigit(B[i]))
            return false;
    return true;
}
