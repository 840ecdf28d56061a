#include "CaseFold.h"

#include <windows.h>

wchar_t UpperWide(wchar_t C) {
    // A character in place of the string: CharUpperW takes a value below 0x10000 as one.
    return static_cast<wchar_t>(
        reinterpret_cast<ULONG_PTR>(CharUpperW(reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(C)))));
}
