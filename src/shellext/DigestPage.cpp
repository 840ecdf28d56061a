/*
 * Shows the digests of the selected files on a property sheet page and compares them with a digest
 * the user enters. AddDigestPage creates a TDigestPage and hands its one reference to the sheet;
 * DialogProc finds the object again for each message. OnInit starts the background work, and each
 * WM_PAGE_WORK makes OnWork fetch the news, extend the text and records, and renew the verdict.
 * Destroying the dialog cancels the work, while the object itself lives until the sheet's release
 * callback.
 */
#include "DigestPage.h"

#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>

#include "Clipboard.h"
#include "DigestCompare.h"
#include "DigestPageWork.h"
#include "FileAccess.h"
#include "PathText.h"
#include "SettingsStore.h"
#include "ShellExtModule.h"
#include "ShellExtResource.h"
#include "Texts.h"

namespace {

// The verdict's colours: green and red dark enough to read on the page's light background.
constexpr COLORREF MatchColour = RGB(0, 128, 0);
constexpr COLORREF MismatchColour = RGB(192, 0, 0);
// The program's command line stays well under the system's limit of 32,767 characters.
constexpr size_t MaxCommandLine = 32000;

std::wstring ShellExtFolder() {
    wchar_t path[MAX_PATH * 2] = {};
    // The module handle makes this the path of that module; a null handle would name the host
    // process's program. A path that does not fit returns the full buffer size, so only a smaller
    // length counts as success.
    const DWORD length = GetModuleFileNameW(ShellExtInstance(), path, MAX_PATH * 2);
    return length > 0 && length < MAX_PATH * 2 ? FolderOf(path) : std::wstring();
}

std::wstring Quoted(const std::wstring& Text) {
    return L"\"" + Text + L"\"";
}

// Lives on the heap and deletes itself when its last reference goes, so nothing may touch a page
// after Release. Its life is longer than the dialog's: dialog_ is null before OnInit and again
// after OnDestroy.
class TDigestPage {
public:
    explicit TDigestPage(const std::vector<std::wstring>& Paths)
        : paths_(Paths),
          listed_(Paths.begin(), Paths.begin() + static_cast<std::ptrdiff_t>(std::min(Paths.size(), MaxPageFiles))) {}

    void AddRef() { ++refs_; }
    void Release() {
        if (--refs_ == 0)
            delete this;
    }

    static INT_PTR CALLBACK DialogProc(HWND Dialog, UINT Message, WPARAM WParam, LPARAM LParam);
    static UINT CALLBACK PageCallback(HWND, UINT Message, PROPSHEETPAGEW* Page);

private:
    INT_PTR Handle(UINT Message, WPARAM WParam, LPARAM LParam);
    void OnInit(HWND Dialog);
    void OnWork();
    void OnDestroy();
    void Compare();
    void CopyAll();
    void OpenInProgram();
    HWND Item(int Id) const { return GetDlgItem(dialog_, Id); }

    std::atomic<long> refs_{1};
    TModuleLock lock_;
    // The whole selection, which OpenInProgram passes on; listed_ is its beginning, at most
    // MaxPageFiles long, and only those files are hashed for the page.
    const std::vector<std::wstring> paths_;
    const std::vector<std::wstring> listed_;
    HWND dialog_ = nullptr;
    std::shared_ptr<TDigestPageWork> work_;
    std::vector<TFileRecord> records_;
    std::wstring text_; // the digests field's text
    THashOptions options_;
    // Until this is set, options_ holds its defaults and not the user's choice.
    bool optionsKnown_ = false;
    bool ended_ = false;
    // Set by Compare and read when the verdict field asks for its colours.
    TVerdictTone tone_ = TVerdictTone::None;
};

INT_PTR CALLBACK TDigestPage::DialogProc(HWND Dialog, UINT Message, WPARAM WParam, LPARAM LParam) {
    // Nothing thrown may reach the property sheet, which runs on Explorer's thread.
    try {
        if (Message == WM_INITDIALOG) {
            auto* page = reinterpret_cast<TDigestPage*>(reinterpret_cast<PROPSHEETPAGEW*>(LParam)->lParam);
            // Stored before OnInit runs, because setting up controls can send messages back to
            // this procedure. Messages that arrive before WM_INITDIALOG find null here and get the
            // default handling.
            SetWindowLongPtrW(Dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(page));
            page->OnInit(Dialog);
            return TRUE;
        }
        auto* page = reinterpret_cast<TDigestPage*>(GetWindowLongPtrW(Dialog, DWLP_USER));
        return page ? page->Handle(Message, WParam, LParam) : FALSE;
    } catch (...) {
        return FALSE;
    }
}

UINT CALLBACK TDigestPage::PageCallback(HWND, UINT Message, PROPSHEETPAGEW* Page) {
    // The reference AddDigestPage took for the sheet is given back when the sheet lets the page go.
    if (Message == PSPCB_RELEASE && Page)
        reinterpret_cast<TDigestPage*>(Page->lParam)->Release();
    // Creation of the page asks here too, and 0 would refuse it.
    return 1;
}

INT_PTR TDigestPage::Handle(UINT Message, WPARAM WParam, LPARAM LParam) {
    switch (Message) {
    case WM_PAGE_WORK:
        OnWork();
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(WParam) == IDC_PAGE_COMPARE && HIWORD(WParam) == EN_CHANGE)
            Compare();
        else if (LOWORD(WParam) == IDC_PAGE_COPY && HIWORD(WParam) == BN_CLICKED)
            CopyAll();
        else if (LOWORD(WParam) == IDC_PAGE_OPEN && HIWORD(WParam) == BN_CLICKED)
            OpenInProgram();
        return TRUE;
    case WM_CTLCOLORSTATIC:
        // For this message a dialog procedure returns the brush itself as its result. The system
        // brush is shared and must not be deleted. Without a tone, FALSE leaves the usual colours.
        if (reinterpret_cast<HWND>(LParam) == Item(IDC_PAGE_VERDICT) && tone_ != TVerdictTone::None) {
            const HDC dc = reinterpret_cast<HDC>(WParam);
            SetTextColor(dc, tone_ == TVerdictTone::Match ? MatchColour : MismatchColour);
            SetBkColor(dc, GetSysColor(COLOR_3DFACE));
            return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_3DFACE));
        }
        return FALSE;
    case WM_DESTROY:
        OnDestroy();
        return FALSE;
    default:
        return FALSE;
    }
}

void TDigestPage::OnInit(HWND Dialog) {
    // Comes first, since Item looks the controls up through it.
    dialog_ = Dialog;
    SetWindowTextW(Item(IDC_PAGE_COMPARE_LABEL), Texts::PageCompareLabel);
    SetWindowTextW(Item(IDC_PAGE_COPY), Texts::PageCopyButton);
    SetWindowTextW(Item(IDC_PAGE_OPEN), Texts::PageOpenButton);
    SendMessageW(Item(IDC_PAGE_PROGRESS), PBM_SETRANGE32, 0, 100);
    if (listed_.size() < paths_.size())
        text_ = Texts::PageMoreFilesText(listed_.size(), paths_.size()) + L"\r\n\r\n";
    SetWindowTextW(Item(IDC_PAGE_DIGESTS), (text_ + Texts::PageWorking).c_str());
    // No file is read on this thread: the work reads the settings and the files on its own.
    work_ = TDigestPageWork::Start(listed_, SettingsIniPath(JoinPath(ShellExtFolder(), L"Veskar.exe")), Dialog,
                                   WM_PAGE_WORK);
    if (!work_) {
        ended_ = true;
        SetWindowTextW(Item(IDC_PAGE_DIGESTS), Texts::ErrorCaption);
    }
    // A digest copied from a web page is compared at once.
    const std::wstring clipboard = GetClipboardText(Dialog);
    if (IsKnownDigestText(clipboard))
        SetWindowTextW(Item(IDC_PAGE_COMPARE), TrimmedDigestText(clipboard).c_str());
}

void TDigestPage::OnWork() {
    if (!work_)
        return;
    // One call may bring several files, or progress alone, so every part of the news is handled by
    // itself.
    TPageNews news = work_->Take();
    if (news.OptionsKnown && !optionsKnown_) {
        optionsKnown_ = true;
        options_ = news.Options;
    }
    for (TPageFile& file : news.Files) {
        text_ += file.Block + L"\r\n";
        records_.push_back(std::move(file.Record));
    }
    for (const std::wstring& block : news.Texts)
        text_ += block + L"\r\n";
    SendMessageW(Item(IDC_PAGE_PROGRESS), PBM_SETPOS, static_cast<WPARAM>(news.Ended ? 100 : news.Progress), 0);
    // ended_ lets the note about no chosen digests into the text once, even if further messages
    // follow the end.
    if (news.Ended && !ended_) {
        ended_ = true;
        if (optionsKnown_ && !options_.Digests.Any())
            text_ += Texts::PageNoDigests;
    }
    // News of progress alone leaves the field untouched, so the text is not replaced under a user
    // who is scrolling or selecting. The working line is added only for display and never enters
    // text_, which keeps it out of what CopyAll copies.
    if (!news.Files.empty() || !news.Texts.empty() || news.Ended)
        SetWindowTextW(Item(IDC_PAGE_DIGESTS), (ended_ ? text_ : text_ + Texts::PageWorking).c_str());
    Compare();
}

void TDigestPage::OnDestroy() {
    // The work stops at once and ends by itself; the page does not wait for it.
    if (work_)
        work_->Cancel();
    dialog_ = nullptr;
}

void TDigestPage::Compare() {
    if (!dialog_)
        return;
    const HWND field = Item(IDC_PAGE_COMPARE);
    // The buffer size counts the terminating null, which lands on the string's own terminator.
    std::wstring typed(static_cast<size_t>(GetWindowTextLengthW(field)), L'\0');
    GetWindowTextW(field, typed.data(), static_cast<int>(typed.size() + 1));
    // Until the settings are read every digest counts as on its way.
    TDigestChoice computed = options_.Digests;
    // With the defaults, CompareDigestText could report a digest as not computed before the user's
    // choice is known. Marking all as computed makes it answer that work is still going on.
    if (!optionsKnown_)
        for (const TDigestInfo& info : DigestTable)
            computed[info.Algorithm] = true;
    const TVerdict verdict = CompareDigestText(typed, records_, computed, ended_);
    // Set before the text changes, because repainting the field reads it. The field is then
    // redrawn in full, so a change of tone shows even where the text stays the same.
    tone_ = verdict.Tone;
    SetWindowTextW(Item(IDC_PAGE_VERDICT), verdict.Text.c_str());
    InvalidateRect(Item(IDC_PAGE_VERDICT), nullptr, TRUE);
}

void TDigestPage::CopyAll() {
    try {
        SetClipboardText(dialog_, text_);
    } catch (...) {
        MessageBeep(MB_ICONERROR);
    }
}

void TDigestPage::OpenInProgram() {
    const std::wstring program = JoinPath(ShellExtFolder(), L"Veskar.exe");
    std::wstring commandLine = Quoted(program);
    for (const std::wstring& path : paths_) {
        // The 3 stands for the blank and two quotes around a path: at 31,990 characters a path of
        // 7 still fits exactly, one of 8 ends the list. Stopping there passes on an unbroken
        // beginning of the selection.
        if (commandLine.size() + path.size() + 3 > MaxCommandLine)
            break;
        commandLine += L" " + Quoted(path);
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command line, hence the modifiable buffer. The program is
    // also named separately, so it is not searched for by parsing that line.
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        MessageBoxW(dialog_, Texts::PageOpenFailedText(program).c_str(), Texts::ErrorCaption, MB_OK | MB_ICONERROR);
        return;
    }
    // Closing the handles does not end the program; it runs on and the page does not wait for it.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

} // namespace

bool AddDigestPage(const std::vector<std::wstring>& Paths, LPFNSVADDPROPSHEETPAGE AddPage, LPARAM Param) {
    auto* page = new (std::nothrow) TDigestPage(Paths);
    if (!page)
        return false;
    PROPSHEETPAGEW sheetPage{};
    sheetPage.dwSize = sizeof sheetPage;
    sheetPage.dwFlags = PSP_USETITLE | PSP_USECALLBACK;
    sheetPage.hInstance = ShellExtInstance();
    sheetPage.pszTemplate = MAKEINTRESOURCEW(IDD_DIGESTPAGE);
    sheetPage.pszTitle = Texts::PageTitle;
    sheetPage.pfnDlgProc = &TDigestPage::DialogProc;
    sheetPage.lParam = reinterpret_cast<LPARAM>(page);
    sheetPage.pfnCallback = &TDigestPage::PageCallback;
    // From here the page's one reference is the sheet's: PSPCB_RELEASE gives it back, also when
    // the page is destroyed unused.
    const HPROPSHEETPAGE handle = CreatePropertySheetPageW(&sheetPage);
    // No sheet page exists in this case, so no release callback will come and the reference is
    // given back here. When AddPage refuses below, destroying the handle triggers the callback,
    // and a Release there would be one too many.
    if (!handle) {
        page->Release();
        return false;
    }
    if (!AddPage(handle, Param)) {
        DestroyPropertySheetPage(handle);
        return false;
    }
    return true;
}
