/*
 * Chooses where the imported keys are stored and moves the key ring between that file and memory.
 * Loading reads the whole file into a byte string and hands it to ParseKeyStore; saving first
 * makes sure the folder exists, then writes the output of SerializeKeyStore. An absent store loads
 * as an empty ring, while other failures to open or read are thrown.
 */
#include "TrustedKeysFile.h"

#include <windows.h>

#include "FileAccess.h"
#include "KeyStore.h"
#include "PlatformError.h"
#include "ScopedHandle.h"
#include "WholeFile.h"

namespace {

// A store of thousands of keys is still far below this; anything larger is not a key store.
constexpr DWORD kMaxStoreBytes = 64u << 20;

std::wstring FolderOf(const std::wstring& Path) {
    const size_t slash = Path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : Path.substr(0, slash);
}

std::wstring ReplaceExtension(const std::wstring& Path, const wchar_t* Extension) {
    const size_t slash = Path.find_last_of(L"\\/");
    const size_t dot = Path.find_last_of(L'.');
    // A dot counts only after the last separator: in "C:\v1.2\Veskar" it belongs to the folder, so
    // the extension is appended instead of cutting the path to "C:\v1".
    if (dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash))
        return Path.substr(0, dot) + Extension;
    return Path + Extension;
}

// Makes Folder and any of its parents that are missing.
void MakeFolders(const std::wstring& Folder) {
    if (CreateDirectoryW(ExtendedLengthPath(Folder).c_str(), nullptr))
        return;
    DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS)
        return;
    const std::wstring parent = FolderOf(Folder);
    // For "C:\A\B" with "A" missing, this makes "C:\A" first and then tries "B" again. The parent
    // must be non-empty and shorter than Folder, so the recursion ends.
    if (error == ERROR_PATH_NOT_FOUND && !parent.empty() && parent.size() < Folder.size()) {
        MakeFolders(parent);
        if (CreateDirectoryW(ExtendedLengthPath(Folder).c_str(), nullptr))
            return;
        error = GetLastError();
    }
    throw EPlatformError::FromCode(L"无法创建文件夹 \"" + Folder + L"\"", error);
}

} // namespace

std::wstring TrustedKeysPath(const std::wstring& IniPath, const std::wstring& AppDataFolder) {
    // The file's existence is tested on each call, so creating or removing the INI file changes
    // which key store is used.
    if (!IniPath.empty() && IsExistingFile(IniPath))
        return ReplaceExtension(IniPath, L".keys");
    if (AppDataFolder.empty())
        return std::wstring();
    std::wstring folder = AppDataFolder;
    if (folder.back() != L'\\' && folder.back() != L'/')
        folder += L'\\';
    return folder + L"Veskar\\keys.txt";
}

TKeyRing LoadTrustedKeys(const std::wstring& Path, std::size_t* Skipped) {
    if (Skipped)
        *Skipped = 0;
    TFileHandle file(CreateFileW(ExtendedLengthPath(Path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return TKeyRing();
        throw EPlatformError::FromCode(L"无法打开文件 \"" + Path + L"\"", error);
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.Get(), &size))
        throw EPlatformError::FromCode(L"无法读取文件 \"" + Path + L"\"", GetLastError());
    // Checked before the buffer is allocated. The limit also keeps the size within a DWORD, as the
    // casts in the read loop need.
    if (size.QuadPart > kMaxStoreBytes)
        throw EPlatformError::FromCode(L"无法读取文件 \"" + Path + L"\"", ERROR_FILE_TOO_LARGE);
    std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
    DWORD done = 0;
    while (done < bytes.size()) {
        DWORD read = 0;
        if (!ReadFile(file.Get(), bytes.data() + done, static_cast<DWORD>(bytes.size()) - done, &read, nullptr))
            throw EPlatformError::FromCode(L"无法读取文件 \"" + Path + L"\"", GetLastError());
        // A read of zero bytes means the file ended before the size taken above. The resize below
        // then drops the unfilled zero bytes, so the parser sees only what was read.
        if (read == 0)
            break;
        done += read;
    }
    bytes.resize(done);
    return ParseKeyStore(bytes, Skipped);
}

void SaveTrustedKeys(const std::wstring& Path, const TKeyRing& Keys) {
    const std::wstring folder = FolderOf(Path);
    if (!folder.empty())
        MakeFolders(folder);
    WriteWholeFile(Path, SerializeKeyStore(Keys));
}
