#include "FolderWalk.h"

#include <cwchar>
#include <utility>
#include <vector>

#include "FileAccess.h"
#include "ScopedHandle.h"

namespace {

constexpr DWORD HiddenOrSystem = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// The longest path the system takes (a UNICODE_STRING's limit in characters). A folder whose
// listing pattern would be longer cannot be listed, whatever a lister says; this also bounds the
// depth of a walk down a tree that never ends.
constexpr size_t MaxPathChars = 32767;

// What keeping one name costs besides its characters: the string's own bookkeeping.
constexpr size_t HeldNameOverhead = sizeof(std::wstring) / sizeof(wchar_t);

bool IsDotEntry(const wchar_t* Name) {
    return wcscmp(Name, L".") == 0 || wcscmp(Name, L"..") == 0;
}

// A listing that ends without an entry for this reason simply found nothing to list.
bool IsEmptyListing(DWORD Error) {
    return Error == ERROR_FILE_NOT_FOUND || Error == ERROR_NO_MORE_FILES;
}

// One listing of a folder, closed through the walk's own FindClose.
class TListing {
public:
    TListing() = default;
    TListing(HANDLE Find, decltype(&::FindClose) Close) : find_(Find), close_(Close) {}
    TListing(TListing&& Other) noexcept
        : find_(std::exchange(Other.find_, INVALID_HANDLE_VALUE)), close_(Other.close_) {}
    TListing& operator=(TListing&& Other) noexcept {
        if (this != &Other) {
            Reset();
            find_ = std::exchange(Other.find_, INVALID_HANDLE_VALUE);
            close_ = Other.close_;
        }
        return *this;
    }
    TListing(const TListing&) = delete;
    TListing& operator=(const TListing&) = delete;
    ~TListing() { Reset(); }

    bool Valid() const { return find_ != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return find_; }
    void Reset() {
        if (Valid())
            close_(std::exchange(find_, INVALID_HANDLE_VALUE));
    }

private:
    HANDLE find_ = INVALID_HANDLE_VALUE;
    decltype(&::FindClose) close_ = nullptr;
};

// One walk, without recursion: a folder on the way down from the root is a TFolder on a stack,
// whose listing stays open while the sub-folders it delivered are walked.
class TWalk {
public:
    TWalk(const TWalkIo& Io, IWalkObserver& Observer) : io_(Io), observer_(Observer) {}
    bool Run(const std::wstring& Folder);

private:
    struct TFolder {
        // The folder's paths are the first so many characters of shown_ and extended_.
        size_t ShownLength = 0;
        size_t ExtendedLength = 0;
        TListing Listing;
        WIN32_FIND_DATAW Entry{}; // delivered by the listing and not looked at yet when Delivered
        bool Delivered = false;
        bool FilesListing = false; // the second listing, which hands the files over
        bool ErrorReported = false;
        bool HasId = false;
        TFolderId Id;
        // The names of its files, handed over once its sub-folders are walked; when they would not
        // fit into what the walk may keep, none are kept and the files come from a second listing.
        std::vector<std::wstring> Files;
        size_t HeldChars = 0;
        bool NamesDropped = false;
    };

    // Lists the folder that shown_ and extended_ name: on the stack when it has entries to look
    // at; otherwise reported as needed and done with.
    bool Enter();
    // Looks at the entry the listing of Folder delivered; may enter a sub-folder.
    bool TakeEntry(TFolder& Folder);
    void Hold(TFolder& Folder, std::wstring Name);
    // The listing of the folder on top ended with Error.
    bool ListingEnded(DWORD Error);
    // Done with the folder that shown_ and extended_ name; Pop when it is on the stack.
    bool Leave(bool Pop);
    TListing List(WIN32_FIND_DATAW& First, DWORD& Error) const;
    bool OnChain(const TFolderId& Id) const;

    const TWalkIo& io_;
    IWalkObserver& observer_;
    std::vector<TFolder> folders_;
    std::wstring shown_;    // the folder being walked as the user knows it
    std::wstring extended_; // and as the file system is asked about it
    size_t held_ = 0;       // characters of names kept, over all folders
};

bool TWalk::Run(const std::wstring& Folder) {
    shown_ = Folder;
    extended_ = ExtendedLengthPath(Folder);
    if (!Enter())
        return false;
    while (!folders_.empty()) {
        TFolder& folder = folders_.back();
        if (!folder.Delivered && !io_.FindNextFileW(folder.Listing.Get(), &folder.Entry)) {
            if (!ListingEnded(GetLastError()))
                return false;
            continue;
        }
        folder.Delivered = false;
        if (!observer_.EntryListed() || !TakeEntry(folder))
            return false;
    }
    return true;
}

TListing TWalk::List(WIN32_FIND_DATAW& First, DWORD& Error) const {
    const std::wstring pattern = JoinPath(extended_, L"*");
    if (pattern.size() > MaxPathChars) {
        Error = ERROR_FILENAME_EXCED_RANGE;
        return {};
    }
    HANDLE find = io_.FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &First, FindExSearchNameMatch, nullptr, 0);
    Error = find == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
    return find == INVALID_HANDLE_VALUE ? TListing() : TListing(find, io_.FindClose);
}

bool TWalk::OnChain(const TFolderId& Id) const {
    for (const TFolder& folder : folders_)
        if (folder.HasId && folder.Id == Id)
            return true;
    return false;
}

bool TWalk::Enter() {
    TFolder folder;
    // A folder whose id cannot be read is walked all the same; only a known id can repeat.
    folder.HasId = GetFolderId(extended_, folder.Id);
    if (folder.HasId && OnChain(folder.Id))
        return Leave(false);
    DWORD error = ERROR_SUCCESS;
    folder.Listing = List(folder.Entry, error);
    if (!folder.Listing.Valid()) {
        if (!IsEmptyListing(error))
            observer_.PathFound(shown_, error);
        return Leave(false);
    }
    folder.ShownLength = shown_.size();
    folder.ExtendedLength = extended_.size();
    folder.Delivered = true;
    folders_.push_back(std::move(folder));
    return true;
}

bool TWalk::TakeEntry(TFolder& Folder) {
    const WIN32_FIND_DATAW& entry = Folder.Entry;
    if (IsDotEntry(entry.cFileName))
        return true;
    std::wstring name = entry.cFileName;
    const DWORD attributes = entry.dwFileAttributes;
    bool isFolder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // A link counts as what it leads to; a dangling one is queued like a file.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        const DWORD target = FollowedAttributes(JoinPath(extended_, name));
        isFolder = target != INVALID_FILE_ATTRIBUTES && (target & FILE_ATTRIBUTE_DIRECTORY);
    }
    if (Folder.FilesListing) {
        if (!isFolder)
            observer_.PathFound(shown_ + L"\\" + name, 0);
        return true;
    }
    if (!isFolder) {
        Hold(Folder, std::move(name));
        return true;
    }
    if (attributes & HiddenOrSystem)
        return true;
    // Walked completely before the listing goes on; Folder may move while the stack grows.
    shown_ += L"\\" + name;
    extended_ = JoinPath(extended_, name);
    return Enter();
}

void TWalk::Hold(TFolder& Folder, std::wstring Name) {
    if (Folder.NamesDropped)
        return;
    const size_t cost = Name.size() + HeldNameOverhead;
    if (held_ + cost > io_.HeldNameChars) {
        held_ -= Folder.HeldChars;
        std::vector<std::wstring>().swap(Folder.Files);
        Folder.HeldChars = 0;
        Folder.NamesDropped = true;
        return;
    }
    Folder.Files.push_back(std::move(Name));
    Folder.HeldChars += cost;
    held_ += cost;
}

bool TWalk::ListingEnded(DWORD Error) {
    TFolder& folder = folders_.back();
    if (!IsEmptyListing(Error) && !folder.ErrorReported) {
        observer_.PathFound(shown_, Error);
        folder.ErrorReported = true;
    }
    if (folder.FilesListing || !folder.NamesDropped) {
        for (const std::wstring& name : folder.Files)
            observer_.PathFound(shown_ + L"\\" + name, 0);
        return Leave(true);
    }
    // The names did not fit: the folder is listed once more, for its files alone.
    folder.Listing.Reset();
    DWORD error = ERROR_SUCCESS;
    folder.Listing = List(folder.Entry, error);
    if (!folder.Listing.Valid()) {
        if (!IsEmptyListing(error) && !folder.ErrorReported)
            observer_.PathFound(shown_, error);
        return Leave(true);
    }
    folder.Delivered = true;
    folder.FilesListing = true;
    return true;
}

bool TWalk::Leave(bool Pop) {
    if (Pop) {
        held_ -= folders_.back().HeldChars;
        folders_.pop_back();
    }
    if (!folders_.empty()) {
        shown_.resize(folders_.back().ShownLength);
        extended_.resize(folders_.back().ExtendedLength);
    }
    return observer_.GoOn();
}

} // namespace

bool WalkFolder(const std::wstring& Folder, const TWalkIo& Io, IWalkObserver& Observer) {
    TWalk walk(Io, Observer);
    return walk.Run(Folder);
}

bool DirectoryExists(const std::wstring& Path) {
    const DWORD attributes = FollowedAttributes(ExtendedLengthPath(Path));
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}
