// Fixtures that only the Unix side of Wine can make: symbolic links, FIFOs, links to devices.
// The test programs run under Wine, whose Z: drive maps the Unix root.
#pragma once

#include <string>

// True when the program runs under Wine (the fixtures below can be made).
bool UnderWine();

// The Unix path of a Windows path; empty when there is none.
std::string UnixPath(const std::wstring& WindowsPath);

// Runs Script with /bin/sh and waits until it has finished; false when it did not finish within
// TimeoutMs. Script must not contain double quotes or backslashes; quote paths with '.
bool RunUnixScript(const std::string& Script, unsigned TimeoutMs = 10000);

// Removes a folder and everything below it from the Unix side when the scope ends: links are
// removed, never followed (a link back into its own tree is no trap), and names that Windows
// would cut (a trailing dot or blank) go too.
class TUnixTreeRemoval {
public:
    explicit TUnixTreeRemoval(const std::wstring& WindowsPath) : unixPath_(UnixPath(WindowsPath)) {}
    ~TUnixTreeRemoval();
    TUnixTreeRemoval(const TUnixTreeRemoval&) = delete;
    TUnixTreeRemoval& operator=(const TUnixTreeRemoval&) = delete;

private:
    std::string unixPath_;
};
