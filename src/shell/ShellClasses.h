// The program's COM classes, registered for the current user only (no administrator rights):
// HKEY_CURRENT_USER\Software\Classes\CLSID\{...} with its server key. 64-bit Windows keeps that
// key twice, once for 64-bit and once for 32-bit programs, so a class is written into both:
// each view names the server of its own width, and Explorer (64-bit) and a 32-bit program's file
// dialog each find theirs. Where both views are one key (32-bit Windows) the program's own width is
// written last and stays.
//
// Errors: false when a key cannot be created or a value not written; nothing throws.
#pragma once

#include <string>

// Where one view's server lives; an empty path leaves that view out.
struct TClassServers {
    std::wstring Server64;
    std::wstring Server32;
};

// Below HKEY_CURRENT_USER: "Software\Classes\CLSID\{...}" (the same path in both views).
std::wstring UserClassKeyPath(const wchar_t* Clsid);
// Writes the class's name and ServerKind ("InprocServer32", "LocalServer32") with its default
// value in each view that has a server; ThreadingModel is written when not null.
bool WriteUserClass(const wchar_t* Clsid, const wchar_t* Name, const wchar_t* ServerKind, const TClassServers& Servers,
                    const wchar_t* ThreadingModel);
// True when either view holds the class.
bool UserClassExists(const wchar_t* Clsid);
// Deletes the class in both views, with "CLSID" (and a 32-bit view's "Wow6432Node") when the
// class was all it held. True when no view holds the class any more, also when none did.
bool DeleteUserClass(const wchar_t* Clsid);
