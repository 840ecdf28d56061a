// The program's footholds in the shell: the Explorer verb for all files and folders under
// HKEY_CURRENT_USER with its sibling that verifies checksum files, and the shortcut in the user's
// Send To folder. They start the program with the chosen items as arguments.
//
// Errors in shell: adding and removing answer false when a key cannot be opened, made or deleted
// (the window shows its own box for that); a refused value write and a shell link object that
// cannot be made throw EPlatformError, which the window's handler shows. Whether the shortcut was
// written is judged by its file.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "FileAccess.h" // ProgramFilePath, the target of the verb and the shortcut

// --- Explorer verb --------------------------------------------------------------------------

// Below HKEY_CURRENT_USER; shared by the 32-bit and the 64-bit program.
extern const wchar_t VerbKeyPath[];
// "<program path>" "%1", quoted so that paths with blanks reach the program whole.
std::wstring VerbCommandLine(const std::wstring& ProgramPath);
bool VerbKeyExists();
// Writes the verb's caption and its command; a verb key it makes notes which keys above it it
// made too. True once both keys are open and both values written. A key that cannot be opened or created gives false; a refused value write throws
// EPlatformError. A half-written key is left as it is.
bool AddVerbKey(const std::wstring& ProgramPath);
// Deletes the verb key with its subkeys, and the keys above it that adding it made, as far as
// nothing else uses them; a key that was there before is never deleted. False when the verb key
// cannot be deleted (also when it is missing).
bool RemoveVerbKey();

// --- The whole selection in one invocation --------------------------------------------------

// With a command alone Explorer starts the program once per selected item (and offers the verb
// for at most 15 items). The verb's DropTarget names the program as a COM local server instead:
// Explorer starts it once ("-Embedding"), creates its drop target and drops the whole selection
// on it, in Explorer's order. The command stays for systems that ignore DropTarget.
extern const wchar_t DropTargetClsid[];
// Below HKEY_CURRENT_USER: the verb's "DropTarget" key, whose value "CLSID" names the class.
std::wstring DropTargetKeyPath();
// "<program path>", quoted: the local server's command (COM adds "-Embedding").
std::wstring LocalServerCommandLine(const std::wstring& ProgramPath);
// Writes the verb's DropTarget key and the class with its local server (both views name the
// program). False when a key cannot be created or a value not written.
bool AddDropTargetKeys(const std::wstring& ProgramPath);
// Deletes the DropTarget key and the class; true when neither is left, also when there was none.
bool RemoveDropTargetKeys();

// --- Explorer verb on checksum files ------------------------------------------------------------

// The checksum files that get a verb of their own, which verifies them: one extension for each
// row of the digest table (".md5", ".sha1", ".sha256", ".sfv", ".sha512"), and the detached
// signatures (".sig", ".asc", ".minisig"), verified against the file each names.
std::vector<std::wstring> VerifyVerbExtensions();
// The verb's key for one extension, below HKEY_CURRENT_USER's SystemFileAssociations, so that
// whichever program the extension belongs to keeps its own association.
std::wstring VerifyVerbKeyPath(const wchar_t* Extension);
// "<program path>" /verify "%1".
std::wstring VerifyVerbCommandLine(const std::wstring& ProgramPath);
// Writes the verb for every extension; false as soon as a key cannot be opened or created (a
// refused value write throws EPlatformError). What was written is left as it is.
bool AddVerifyVerbKeys(const std::wstring& ProgramPath);
// Deletes the verb for every extension, each with the keys above it that adding it made, as far
// as nothing else uses them (see RemoveVerbKey). True when no verb is left, also when there was
// none.
bool RemoveVerifyVerbKeys();

// --- The "校验值" page in the Properties of files ------------------------------------------------

// The in-process shell extension beside the program: one DLL for 64-bit and one for 32-bit
// programs (Explorer is a 64-bit program on 64-bit Windows; a 32-bit program's file dialog loads
// the 32-bit one).
extern const wchar_t PropertyPageClsid[];
extern const wchar_t PropertyPageDll64[]; // "VeskarShell64.dll"
extern const wchar_t PropertyPageDll32[]; // "VeskarShell32.dll"
// Below HKEY_CURRENT_USER: the handler's key for all files (Software\Classes\*\shellex\...).
extern const wchar_t PropertyPageHandlerKeyPath[];
bool PropertyPageExists();
// The handler key and the class, its in-process server in each view the DLL beside
// ProgramPath of that width. False when a key cannot be created or a value not written.
bool AddPropertyPage(const std::wstring& ProgramPath);
// Deletes the handler key and the class, and the handler's parent keys up to "*" where they hold
// nothing else. True when neither is left, also when there was none.
bool RemovePropertyPage();

// --- Send To shortcut -------------------------------------------------------------------------

// The path of a special folder (CSIDL_SENDTO ...), empty when the shell cannot name it.
std::wstring SpecialFolderPath(int Csidl);

// Where one window finds the shell's folders: the shell itself unless a test gave the window
// scratch folders of its own.
struct TShellIo {
    std::function<std::wstring(int Csidl)> SpecialFolderPath = &::SpecialFolderPath;
};

// The shortcut's path in SendToFolder; empty when that folder is unknown (empty), so that
// nothing is ever written to a path the user did not give.
std::wstring MakeSendToLinkPath(const std::wstring& SendToFolder);

// Writes a shell link to Target at LinkPath: working folder the target's folder, description
// the program's name, icon the target's first icon. Throws EPlatformError when the shell link
// object cannot be created; the results of the link's own calls are not examined, so a caller
// judges success by the file's presence.
void CreateShortcut(const std::wstring& Target, const std::wstring& LinkPath);
