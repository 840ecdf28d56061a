#include "WholeFile.h"

#include <algorithm>
#include <atomic>
#include <cwchar>
#include <utility>

#include "FileAccess.h"
#include "PlatformError.h"
#include "ScopedHandle.h"
#include "Texts.h"

namespace {

// What failed, with the path quoted.
using TFailureText = std::wstring (*)(const std::wstring& Path);
constexpr TFailureText CreateFailed = &Texts::CreateFileFailedText;
constexpr TFailureText WriteFailed = &Texts::WriteFileFailedText;
constexpr DWORD WriteChunk = 1u << 24;
// Names tried for the new file before the folder counts as not writable.
constexpr int TempNameTries = 64;

[[noreturn]] void Fail(TFailureText What, const std::wstring& Path, DWORD Code) {
    throw EPlatformError::FromCode(What(Path), Code);
}

// A name for the new file in the target's folder, different for every call of the process.
std::wstring TempName() {
    static std::atomic<unsigned> sequence{0};
    wchar_t name[40];
    swprintf(name, 40, L"~veskar-%lx-%x.tmp", static_cast<unsigned long>(GetCurrentProcessId()), sequence++);
    return name;
}

// The new file: removed again unless it has taken the target's place. Declared before the handle
// to it, so that the handle is closed first.
class TNewFile {
public:
    TNewFile() = default;
    TNewFile(const TNewFile&) = delete;
    TNewFile& operator=(const TNewFile&) = delete;
    ~TNewFile() {
        if (!path_.empty())
            DeleteFileW(path_.c_str());
    }
    void Created(std::wstring Path) { path_ = std::move(Path); }
    const std::wstring& Path() const { return path_; }
    void Kept() { path_.clear(); }

private:
    std::wstring path_;
};

} // namespace

void WriteWholeFile(const std::wstring& Path, const std::string& Bytes, const TWholeFileIo& Io) {
    const std::wstring target = ExtendedLengthPath(Path);
    // An existing file that cannot be replaced is reported before anything is written, with the
    // reason the system gives for it.
    {
        TFileHandle existing(Io.CreateFileW(target.c_str(), GENERIC_WRITE | DELETE,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!existing.Valid() && GetLastError() != ERROR_FILE_NOT_FOUND)
            Fail(CreateFailed, Path, GetLastError());
    }

    const std::wstring folder = target.substr(0, target.find_last_of(L'\\') + 1);
    TNewFile newFile;
    TFileHandle file;
    for (int i = 0; i < TempNameTries && !file.Valid(); ++i) {
        const std::wstring candidate = folder + TempName();
        file.Reset(
            Io.CreateFileW(candidate.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file.Valid())
            newFile.Created(candidate);
        else if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
            Fail(CreateFailed, Path, GetLastError());
    }
    if (!file.Valid())
        Fail(CreateFailed, Path, ERROR_FILE_EXISTS);

    size_t done = 0;
    while (done < Bytes.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(Bytes.size() - done, WriteChunk));
        DWORD written = 0;
        if (!Io.WriteFile(file.Get(), Bytes.data() + done, chunk, &written, nullptr) || written == 0)
            Fail(WriteFailed, Path, GetLastError());
        done += written;
    }
    if (!Io.FlushFileBuffers(file.Get()))
        Fail(WriteFailed, Path, GetLastError());
    file.Reset();
    if (!Io.MoveFileExW(newFile.Path().c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        Fail(WriteFailed, Path, GetLastError());
    newFile.Kept();
}
