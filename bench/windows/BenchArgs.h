// The command line of the benchmarks that run over a folder: "FOLDER [NUMBER]".
#pragma once

#include <cstdio>
#include <cwchar>
#include <optional>
#include <string>

struct TBenchArgs {
    std::wstring Folder;
    long long Number; // Default when not given
};

// FOLDER and NUMBER from the program's arguments; without a folder, the usage line goes to
// stderr and the result is empty.
inline std::optional<TBenchArgs> FolderAndNumber(int Argc, wchar_t** Argv, const char* Usage, long long Default) {
    if (Argc < 2) {
        std::fprintf(stderr, "usage: %s\n", Usage);
        return std::nullopt;
    }
    return TBenchArgs{Argv[1], Argc > 2 ? std::wcstoll(Argv[2], nullptr, 10) : Default};
}
