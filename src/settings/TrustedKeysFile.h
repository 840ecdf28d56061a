// Where the public keys the user imported live on disk, and reading and writing that file. The
// keys go with the settings: a copy of the program that keeps its settings in an INI file beside
// itself keeps its keys beside itself too ("Veskar.keys" next to "Veskar.ini"), so a portable copy
// carries them along; otherwise they are the user's, in "<application data>\Veskar\keys.txt".
#pragma once

#include <string>

#include "KeyRing.h"

// The store's path for the settings' INI path (the file need not exist) and the user's
// application-data folder (CSIDL_APPDATA; empty when the shell cannot name it). Empty when there
// is nowhere to keep keys.
std::wstring TrustedKeysPath(const std::wstring& IniPath, const std::wstring& AppDataFolder);

// The keys stored at Path; none when there is no file. Lines that do not read are left out
// (Skipped counts them when given). Throws EPlatformError when the file exists but cannot be read
// or is larger than any key store can be.
TKeyRing LoadTrustedKeys(const std::wstring& Path, std::size_t* Skipped = nullptr);

// Makes the store at Path hold exactly Keys, creating its folder when missing. The old store stays
// whole when writing fails (EPlatformError).
void SaveTrustedKeys(const std::wstring& Path, const TKeyRing& Keys);
