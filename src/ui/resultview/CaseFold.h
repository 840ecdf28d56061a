// The upper-case form of a character beyond ASCII, as Find matches it: the portable build takes
// the C library's (CaseFoldStd.cpp), the Windows build the system's (win/CaseFoldWin.cpp).
#pragma once

wchar_t UpperWide(wchar_t C);
