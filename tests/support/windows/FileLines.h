// A file's report lines as FileBlock writes them, from what the system tells of the file on this
// machine: what the tests expect of a block. Empty text where the value cannot be had.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

std::wstring GetFileSizeLine(int64_t Size);
std::wstring GetFileVersionLine(const std::wstring& Path);
std::wstring GetFileVersionLine(const std::wstring& Path, HANDLE FileHandle);
std::wstring GetFileTimeLine(HANDLE FileHandle);
