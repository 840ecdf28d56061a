#include "DigestPageWork.h"

#include <exception>
#include <new>

#include "PlatformError.h"
#include "SettingsStore.h"
#include "Texts.h"

namespace {

constexpr wchar_t UpcaseBoxName[] = L"CB_Upcase";

// The window's settings as far as the page uses them: the digest boxes, then the case box.
class TPageSettings final : public ISettingsHost {
public:
    TPageSettings() {
        for (const TDigestInfo& info : DigestTable)
            checked_.push_back(info.Checked);
        checked_.push_back(false);
    }
    int OptionCount() const override { return static_cast<int>(checked_.size()); }
    std::wstring OptionName(int Index) const override {
        return Index < static_cast<int>(DigestTable.size()) ? DigestTable[static_cast<size_t>(Index)].BoxName
                                                             : UpcaseBoxName;
    }
    bool OptionDefault(int Index) const override {
        return Index < static_cast<int>(DigestTable.size()) && DigestTable[static_cast<size_t>(Index)].Checked;
    }
    bool OptionChecked(int Index) const override { return checked_[static_cast<size_t>(Index)]; }
    void SetOptionChecked(int Index, bool Checked) override { checked_[static_cast<size_t>(Index)] = Checked; }
    // The window's place and size are not the page's.
    bool Maximized() const override { return false; }
    void Maximize() override {}
    int Width() const override { return 0; }
    int Height() const override { return 0; }
    void SetWidth(int) override {}
    void SetHeight(int) override {}
    bool StayOnTop() const override { return false; }
    void TurnStayOnTopOn() override {}

private:
    std::vector<bool> checked_;
};

} // namespace

// What the work's thread is started with: its reference to the work and to the DLL.
struct TWorkStart {
    std::shared_ptr<TDigestPageWork> Work;
    HMODULE Module;
};

THashOptions LoadPageOptions(const std::wstring& IniPath) {
    TPageSettings settings;
    LoadSaveSettingsOf(settings, smLoad, IniPath);
    THashOptions options;
    for (const TDigestInfo& info : DigestTable)
        options.Digests[info.Algorithm] = settings.OptionChecked(static_cast<int>(info.Algorithm));
    options.Upcase = settings.OptionChecked(settings.OptionCount() - 1);
    // The page shows which file and how large; the version and times are on the other pages.
    options.Path = false;
    options.Size = true;
    options.Ver = false;
    options.Time = false;
    options.CalcTime = false;
    return options;
}

TDigestPageWork::TDigestPageWork(TCreateKey, std::vector<std::wstring> Paths, std::wstring IniPath, HWND Notify,
                                 UINT Message)
    : paths_(std::move(Paths)), iniPath_(std::move(IniPath)), message_(Message), notify_(Notify) {}

std::shared_ptr<TDigestPageWork> TDigestPageWork::Start(std::vector<std::wstring> Paths, std::wstring IniPath,
                                                        HWND Notify, UINT Message) {
    auto work = std::make_shared<TDigestPageWork>(TCreateKey{}, std::move(Paths), std::move(IniPath), Notify, Message);
    // The thread's own reference to the DLL, given back as the thread ends (FreeLibraryAndExitThread).
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&ThreadMain), &module))
        return nullptr;
    auto* start = new (std::nothrow) TWorkStart{work, module};
    HANDLE thread = start ? CreateThread(nullptr, 0, &ThreadMain, start, 0, nullptr) : nullptr;
    if (!thread) {
        delete start;
        FreeLibrary(module);
        return nullptr;
    }
    CloseHandle(thread);
    return work;
}

DWORD WINAPI TDigestPageWork::ThreadMain(void* Parameter) {
    auto* start = static_cast<TWorkStart*>(Parameter);
    const HMODULE module = start->Module;
    try {
        start->Work->Run();
    } catch (...) {
        // Run contains its failures; nothing may leave a thread of the DLL.
    }
    delete start;
    FreeLibraryAndExitThread(module, 0);
}

void TDigestPageWork::Run() {
    try {
        const THashOptions options = LoadPageOptions(iniPath_);
        {
            TLockGuard guard(guard_);
            news_.Options = options;
            news_.OptionsKnown = true;
        }
        Post();
        TStringList list;
        TCriticalSection listLock;
        list.AddStrings(paths_);
        THashJob job(*this, list, listLock);
        job.Options = options;
        TTaskPtr task;
        {
            TLockGuard guard(guard_);
            if (!canceled_ && options.Digests.Any())
                task_ = task = TTask::Run([&job](TTask& Task) { job.Execute(Task); });
        }
        if (task)
            task->Wait();
    } catch (const std::exception& e) {
        SynchronizeResult(std::wstring(Texts::ErrorCaption) + L": " + ExceptionText(e) + L"\r\n");
    } catch (...) {
        SynchronizeResult(std::wstring(Texts::ErrorCaption) + L"\r\n");
    }
    {
        TLockGuard guard(guard_);
        news_.Ended = true;
        task_.reset();
    }
    Post();
}

TPageNews TDigestPageWork::Take() {
    TLockGuard guard(guard_);
    TPageNews news = std::move(news_);
    // What stays known across takes.
    news_ = TPageNews();
    news_.Options = news.Options;
    news_.OptionsKnown = news.OptionsKnown;
    news_.Progress = news.Progress;
    news_.Ended = news.Ended;
    posted_ = false;
    return news;
}

void TDigestPageWork::Cancel() {
    TLockGuard guard(guard_);
    canceled_ = true;
    notify_ = nullptr;
    if (task_)
        task_->Cancel();
}

void TDigestPageWork::Post() {
    TLockGuard guard(guard_);
    if (notify_ && !posted_)
        posted_ = PostMessageW(notify_, message_, 0, 0) != FALSE;
}

void TDigestPageWork::SynchronizeResult(const std::wstring& Result) {
    {
        TLockGuard guard(guard_);
        news_.Texts.push_back(Result);
    }
    Post();
}

void TDigestPageWork::SynchronizeFile(const TFileRecord& Record, const std::wstring& Block) {
    {
        TLockGuard guard(guard_);
        news_.Files.push_back({Record, Block});
    }
    Post();
}

void TDigestPageWork::SynchronizeProgress(int Position) {
    {
        TLockGuard guard(guard_);
        news_.Progress = Position;
    }
    Post();
}

// The page lists a fixed selection: there is never more to take up.
bool TDigestPageWork::SynchronizeJobEnd(int, bool) {
    return false;
}

// The failure comes back from the task's Wait, which says so on the page.
void TDigestPageWork::SynchronizeJobFailure(std::exception_ptr) {}
