// Shows the key dialog over a key store of its own, for a script to take its picture
// (tools/keys-screenshot.sh): imports the key files given into STORE, as the dialog's import
// would after a yes, then opens the dialog until it is closed.
//
//   VeskarKeysShow.exe STORE KEYFILE...
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "FileDialogs.h"
#include "KeyStore.h"
#include "PlatformError.h"
#include "TrustedKeysFile.h"
#include "UnitMainKeys.h"

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        std::fwprintf(stderr, L"usage: VeskarKeysShow STORE KEYFILE...\n");
        return 2;
    }
    try {
        TKeyRing keys = LoadTrustedKeys(argv[1]);
        for (int i = 2; i < argc; ++i) {
            std::ifstream in(argv[i], std::ios::binary);
            const std::string bytes{std::istreambuf_iterator<char>(in), {}};
            TKeyRing found;
            if (ReadPublicKeyFile(bytes, found) != TKeyFileStatus::Ok) {
                std::fwprintf(stderr, L"no keys read from %ls\n", argv[i]);
                return 1;
            }
            MergeKeys(keys, found);
        }
        SaveTrustedKeys(argv[1], keys);
        RunKeysDialog(nullptr, argv[1], TFileDialogs{});
    } catch (...) {
        std::fwprintf(stderr, L"%ls\n", ExceptionText(std::current_exception()).c_str());
        return 1;
    }
    return 0;
}
