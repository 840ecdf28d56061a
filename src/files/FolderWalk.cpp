#include "FolderWalk.h"

#include <algorithm>
#include <cwchar>
#include <vector>

#include "FileAccess.h"
#include "ScopedHandle.h"

namespace {

constexpr DWORD HiddenOrSystem = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

bool IsDotEntry(const wchar_t* Name) {
    return wcscmp(Name, L".") == 0 || wcscmp(Name, L"..") == 0;
}

// A listing that ends without an entry for this reason simply found nothing to list.
bool IsEmptyListing(DWORD Error) {
    return Error == ERROR_FILE_NOT_FOUND || Error == ERROR_NO_MORE_FILES;
}

// One folder of a walk: Folder as it is shown, ExtendedFolder as the file system is asked about
// it, Chain the folders from the walk's root down to Folder's parent.
bool WalkTree(const std::wstring& Folder, const std::wstring& ExtendedFolder, std::vector<TFolderId>& Chain,
              TStringList& Paths, const TWalkIo& Io, IWalkObserver& Observer) {
    // A folder whose id cannot be read is walked all the same; only a known id can repeat.
    TFolderId id;
    const bool known = GetFolderId(ExtendedFolder, id);
    if (known && std::find(Chain.begin(), Chain.end(), id) != Chain.end())
        return Observer.GoOn();

    std::vector<std::wstring> subFolders, files;
    DWORD listError = ERROR_SUCCESS;
    {
        WIN32_FIND_DATAW entry;
        TFindHandle find(Io.FindFirstFileExW(JoinPath(ExtendedFolder, L"*").c_str(), FindExInfoBasic, &entry,
                                             FindExSearchNameMatch, nullptr, 0));
        if (!find.Valid())
            listError = GetLastError();
        else {
            do {
                if (!Observer.EntryListed())
                    return false;
                if (IsDotEntry(entry.cFileName))
                    continue;
                const DWORD attributes = entry.dwFileAttributes;
                bool isFolder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
                // A link counts as what it leads to; a dangling one is queued like a file.
                if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
                    const DWORD target = FollowedAttributes(JoinPath(ExtendedFolder, entry.cFileName));
                    isFolder = target != INVALID_FILE_ATTRIBUTES && (target & FILE_ATTRIBUTE_DIRECTORY);
                }
                if (!isFolder)
                    files.emplace_back(entry.cFileName);
                else if (!(attributes & HiddenOrSystem))
                    subFolders.emplace_back(entry.cFileName);
            } while (FindNextFileW(find.Get(), &entry));
            listError = GetLastError();
        }
    }
    if (!IsEmptyListing(listError))
        Paths.Add(Folder, listError);

    if (known)
        Chain.push_back(id);
    for (const std::wstring& name : subFolders)
        if (!WalkTree(Folder + L"\\" + name, JoinPath(ExtendedFolder, name), Chain, Paths, Io, Observer))
            return false;
    if (known)
        Chain.pop_back();
    for (const std::wstring& name : files)
        Paths.Add(Folder + L"\\" + name);
    return Observer.GoOn();
}

} // namespace

bool WalkFolder(const std::wstring& Folder, TStringList& Paths, const TWalkIo& Io, IWalkObserver& Observer) {
    std::vector<TFolderId> chain;
    return WalkTree(Folder, ExtendedLengthPath(Folder), chain, Paths, Io, Observer);
}

bool DirectoryExists(const std::wstring& Path) {
    const DWORD attributes = FollowedAttributes(ExtendedLengthPath(Path));
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}
