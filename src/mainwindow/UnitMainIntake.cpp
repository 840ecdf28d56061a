// File intake: the folder walk, the command line, dropped files and the open dialog.
//
// The walk pumps messages after every entry to keep the window responsive, so a second drop, a
// Browse, the start and stop commands or the window's close can run in the middle of an intake.
// Three rules keep that safe:
//  - An intake collects its paths in a list of its own and holds FileListLock only for the
//    final append. A job that needs the lock is never held up by a walk, so a close that waits
//    for the job can finish.
//  - Only one intake runs at a time. A drop or Browse that arrives while one runs is queued and
//    taken up when it has finished, in the order of arrival; nothing queued is discarded.
//  - Every pump is followed by a look at Closing(): once the window closes, the walk stops and
//    FileList, which the close frees, is not touched again.
// Whether the paths join a running job or replace the list and start one is decided when they
// are handed over, on the main thread, so the job's end step cannot slip in between.

#include "mainwindow/UnitMain.h"

#include <cderr.h>
#include <commdlg.h>
#include <shellapi.h>

#include <algorithm>
#include <cwchar>
#include <utility>

#include "mainwindow/FileDialogs.h"
#include "mainwindow/MainThread.h"
#include "mainwindow/ScopedHandle.h"

namespace {

constexpr DWORD kHiddenOrSystem = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// Characters of the open dialog's first buffer, and the most it may grow to.
constexpr size_t kBrowseBufferChars = 1 << 16;
constexpr size_t kBrowseBufferMaxChars = 1 << 24;

bool IsDotEntry(const wchar_t* Name) {
    return wcscmp(Name, L".") == 0 || wcscmp(Name, L"..") == 0;
}

// Attributes of what Path names, links followed; INVALID_FILE_ATTRIBUTES when nothing is there
// (a dangling link included).
DWORD FollowedAttributes(const std::wstring& Path) {
    DWORD attributes = GetFileAttributesW(Path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return attributes;
    HANDLE file = CreateFileW(Path.c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return INVALID_FILE_ATTRIBUTES;
    BY_HANDLE_FILE_INFORMATION info{};
    attributes = GetFileInformationByHandle(file, &info) ? info.dwFileAttributes
                                                         : INVALID_FILE_ATTRIBUTES;
    CloseHandle(file);
    return attributes;
}

bool DirectoryExists(const std::wstring& Path) {
    DWORD attributes = FollowedAttributes(Path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The form of a long absolute path that the file functions accept beyond MAX_PATH.
std::wstring ExtendedLengthPath(const std::wstring& Path) {
    if (Path.size() < MAX_PATH || Path.rfind(L"\\\\?\\", 0) == 0 || Path.rfind(L"\\\\.\\", 0) == 0)
        return Path;
    if (Path.size() > 2 && Path[1] == L':' && Path[2] == L'\\')
        return L"\\\\?\\" + Path;
    if (Path.rfind(L"\\\\", 0) == 0)
        return L"\\\\?\\UNC\\" + Path.substr(2);
    return Path;
}

// True when a dropped item names an existing file (not a folder). A path beyond MAX_PATH is
// looked at in its extended form, so that a long dropped path is queued as it came; the job
// reports it should the system refuse to open it.
bool DroppedFileExists(const std::wstring& Path) {
    DWORD attributes = FollowedAttributes(Path);
    if (attributes == INVALID_FILE_ATTRIBUTES && Path.size() >= MAX_PATH)
        attributes = FollowedAttributes(ExtendedLengthPath(Path));
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsAbsolutePath(const std::wstring& Path) {
    return (Path.size() > 1 && Path[1] == L':') || Path.rfind(L"\\\\", 0) == 0;
}

// The files chosen in a multi-select open dialog: one full path, or the folder followed by
// the bare names, each NUL-terminated, the list ended by a second NUL.
std::vector<std::wstring> ChosenFiles(const std::vector<wchar_t>& Buffer) {
    std::vector<std::wstring> parts;
    const wchar_t* p = Buffer.data();
    const wchar_t* end = p + Buffer.size();
    while (p < end && *p) {
        size_t n = wcsnlen(p, static_cast<size_t>(end - p));
        parts.emplace_back(p, n);
        p += n + 1;
    }
    if (parts.size() <= 1)
        return parts;
    std::wstring folder = parts[0];
    if (!folder.empty() && folder.back() != L'\\')
        folder += L'\\';
    std::vector<std::wstring> files;
    for (size_t i = 1; i < parts.size(); ++i)
        files.push_back(IsAbsolutePath(parts[i]) ? parts[i] : folder + parts[i]);
    return files;
}

} // namespace

// --- The walk ------------------------------------------------------------------------------------------

bool TFormMain::WalkFolder(const std::wstring& Folder, std::vector<std::wstring>& Paths) {
    const std::wstring pattern = Folder + L"\\*.*";
    WIN32_FIND_DATAW entry;

    // Sub-folders first, each walked completely before the next; hidden and system entries
    // are left out of this pass.
    {
        TFindHandle find(FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry,
                                          FindExSearchNameMatch, nullptr, 0));
        if (find.Valid()) {
            do {
                if (entry.dwFileAttributes & kHiddenOrSystem)
                    continue;
                ProcessMessages();
                if (Closing())
                    return false;
                if (IsDotEntry(entry.cFileName))
                    continue;
                const std::wstring path = Folder + L"\\" + entry.cFileName;
                if (DirectoryExists(path) && !WalkFolder(path, Paths))
                    return false;
            } while (FindNextFileW(find.Get(), &entry));
        }
    }

    // Then every entry that is not a folder, hidden and system files included.
    TFindHandle find(FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry,
                                      FindExSearchNameMatch, nullptr, 0));
    if (find.Valid()) {
        do {
            ProcessMessages();
            if (Closing())
                return false;
            if (IsDotEntry(entry.cFileName))
                continue;
            std::wstring path = Folder + L"\\" + entry.cFileName;
            if (!DirectoryExists(path))
                Paths.push_back(std::move(path));
        } while (FindNextFileW(find.Get(), &entry));
    }
    return !Closing();
}

void TFormMain::AddFolder(const std::wstring& Folder) {
    std::vector<std::wstring> paths;
    if (!WalkFolder(Folder, paths) || !FileList)
        return;
    TLockGuard guard(*FileListLock);
    FileList->AddStrings(paths);
}

// --- Intake requests -----------------------------------------------------------------------------------

bool TFormMain::CollectIntake(const TIntakeRequest& Request, std::vector<std::wstring>& Paths) {
    for (const std::wstring& path : Request.Paths) {
        if (!Request.FromDrop || DroppedFileExists(path))
            Paths.push_back(path);
        else if (!WalkFolder(path, Paths)) // not a file: a folder, or nothing at all
            return false;
    }
    return !Closing();
}

void TFormMain::CommitIntake(std::vector<std::wstring> Paths) {
    // A cancelled job takes up no more paths; let it end so that these start a job of their own.
    if (HashTask && HashTask->IsCanceled())
        ProcessMessagesUntil(
            [this] { return Closing() || !HashTask || !HashTask->IsCanceled(); });
    if (Closing() || !FileList)
        return;
    if (HashTask) {
        // The job reads the list's count again after every block and file; its end step runs
        // on this thread, so it sees these paths.
        TLockGuard guard(*FileListLock);
        FileList->AddStrings(Paths);
        return;
    }
    {
        TLockGuard guard(*FileListLock);
        FileList->Clear();
        FileList->AddStrings(Paths);
    }
    StartHash();
}

void TFormMain::RunIntake(TIntakeRequest Request) {
    if (Closing() || !FileList)
        return;
    pendingIntake_.push_back(std::move(Request));
    if (intakeRunning_)
        return; // the running intake takes it up when it has finished

    struct TRunning {
        TFormMain& Form;
        explicit TRunning(TFormMain& F) : Form(F) { Form.intakeRunning_ = true; }
        ~TRunning() {
            Form.intakeRunning_ = false;
            Form.pendingIntake_.clear();
        }
        TRunning(const TRunning&) = delete;
        TRunning& operator=(const TRunning&) = delete;
    } running(*this);

    while (!pendingIntake_.empty() && !Closing()) {
        TIntakeRequest next = std::move(pendingIntake_.front());
        pendingIntake_.erase(pendingIntake_.begin());
        std::vector<std::wstring> paths;
        if (!CollectIntake(next, paths))
            return;
        CommitIntake(std::move(paths));
    }
}

// --- The three ways in -----------------------------------------------------------------------------

void TFormMain::QueueCommandLine(const std::vector<std::wstring>& Params) {
    if (!FileList)
        return;
    intakeRunning_ = true;
    struct TReset {
        bool& Flag;
        ~TReset() { Flag = false; }
    } reset{intakeRunning_};

    std::vector<std::wstring> paths;
    for (const std::wstring& param : Params) {
        if (DirectoryExists(param)) {
            if (!WalkFolder(param, paths))
                return;
        } else {
            paths.push_back(param); // whatever it is; the job reports what it cannot open
        }
    }
    // Drops that arrived during the walk join the job that the window's creation starts next.
    while (!pendingIntake_.empty()) {
        TIntakeRequest next = std::move(pendingIntake_.front());
        pendingIntake_.erase(pendingIntake_.begin());
        if (!CollectIntake(next, paths))
            return;
    }
    if (Closing() || !FileList)
        return;
    TLockGuard guard(*FileListLock);
    FileList->AddStrings(paths);
}

void TFormMain::WMDropFiles(HDROP Drop) {
    TIntakeRequest request;
    request.FromDrop = true;
    {
        TDropHandle release(Drop);
        const UINT count = DragQueryFileW(Drop, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
            // Asked for its length first: a path may be longer than MAX_PATH.
            const UINT length = DragQueryFileW(Drop, i, nullptr, 0);
            std::wstring path(static_cast<size_t>(length) + 1, L'\0');
            const UINT copied = DragQueryFileW(Drop, i, path.data(), length + 1);
            path.resize(std::min<size_t>(copied, length));
            path.resize(wcslen(path.c_str()));
            request.Paths.push_back(std::move(path));
        }
    }
    RunIntake(std::move(request));
}

void TFormMain::Btn_BrowseClick() {
    static const wchar_t kFilter[] = L"所有文件\0*.*\0";
    std::vector<wchar_t> buffer(kBrowseBufferChars, L'\0');
    for (;;) {
        OPENFILENAMEW ofn{};
        ofn.lStructSize = sizeof ofn;
        ofn.hwndOwner = Handle;
        ofn.lpstrFilter = kFilter;
        ofn.nFilterIndex = 1;
        ofn.lpstrFile = buffer.data();
        ofn.nMaxFile = static_cast<DWORD>(buffer.size());
        // The working folder stays where it was: a relative path from the command line
        // still names the same file when the list is run again.
        ofn.Flags = OFN_ALLOWMULTISELECT | OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING |
                    OFN_NOCHANGEDIR;
        DWORD error = 0;
        bool confirmed = false;
        {
            TModalScope modal(*this);
            confirmed = OpenFileDialog(ofn, error);
        }
        if (Closing())
            return;
        if (confirmed) {
            TIntakeRequest request;
            request.Paths = ChosenFiles(buffer);
            RunIntake(std::move(request));
            return;
        }
        // A choice that did not fit: the dialog is shown again with room for it, never cut.
        // The size it asks for is a 16-bit count, so the buffer also grows fourfold at least.
        if (error != FNERR_BUFFERTOOSMALL || buffer.size() >= kBrowseBufferMaxChars)
            return;
        const size_t asked = static_cast<WORD>(buffer[0]);
        const size_t next = std::min(std::max(buffer.size() * 4, asked + 1), kBrowseBufferMaxChars);
        buffer.assign(next, L'\0');
    }
}
