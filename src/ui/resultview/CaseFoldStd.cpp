/*
 * Folds through the C library's towupper, so the current locale decides the result.
 */
#include "CaseFold.h"

#include <cwctype>

wchar_t UpperWide(wchar_t C) {
    return static_cast<wchar_t>(std::towupper(static_cast<wint_t>(C)));
}
