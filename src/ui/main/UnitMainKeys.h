// The key dialog ("公钥管理"): the public keys the user imported, one row each, with import and
// delete. Signatures are only ever checked against these keys, so a key comes in only from a file
// the user chose, after the user has seen its fingerprint and said yes; nothing is fetched.
#pragma once

#include <windows.h>

#include <string>

#include "FileDialogs.h"

// The dialog's controls (ids a test finds them by); its close button is IDCANCEL, so Esc closes.
enum TKeysDialogId : int {
    IDC_KeysList = 300,
    IDC_KeysImport,
    IDC_KeysDelete,
};

// Shows the dialog modally over Owner for the key store at StorePath (LoadTrustedKeys,
// SaveTrustedKeys), choosing key files through Dialogs.Open. Throws EPlatformError when the
// dialog cannot be shown, and before it shows when the store exists but cannot be read: then an
// import would replace keys the user has with fewer. Every error while the dialog is open is
// shown in a message box owned by the dialog.
void RunKeysDialog(HWND Owner, const std::wstring& StorePath, const TFileDialogs& Dialogs);
