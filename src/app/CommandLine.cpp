/*
 * Cuts a raw command line into arguments with one scanning lambda whose position persists between
 * calls, so the first call drops the program's path and later calls collect until one returns
 * empty.
 */
#include "CommandLine.h"

std::vector<std::wstring> CommandLineParams(const wchar_t* CommandLine) {
    const wchar_t* p = CommandLine ? CommandLine : L"";
    auto next = [&p] {
        for (;;) {
            while (*p && *p <= L' ')
                ++p;
            if (p[0] == L'"' && p[1] == L'"')
                p += 2;
            else
                break;
        }
        std::wstring param;
        while (*p > L' ') {
            // Quotes may open mid-argument: a"b c"d gives ab cd.
            if (*p == L'"') {
                ++p;
                while (*p && *p != L'"')
                    param += *p++;
                if (*p)
                    ++p;
            } else {
                param += *p++;
            }
        }
        return param;
    };
    next(); // the program itself
    std::vector<std::wstring> params;
    for (std::wstring param = next(); !param.empty(); param = next())
        params.push_back(std::move(param));
    return params;
}
