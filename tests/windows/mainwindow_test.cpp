// The real main window in this process: its controls as designed, the running and idle
// states around a job, stop and start, closing during a job, the size limits and the layout.
#include <windows.h>
#include <cderr.h>
#include <commctrl.h>
#include <commdlg.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "MainThread.h"
#include "ResultView.h"
#include "UnitMain.h"
#include "UnitMainDesign.h"
#include "Texts.h"
#include "VeskarVersion.h"
#include "support/KnownDigests.h"
#include "support/TempDir.h"
#include "support/TextHelpers.h"
#include "support/windows/ClipboardText.h"
#include "support/windows/DropFiles.h"
#include "support/windows/FormHarness.h"
#include "support/windows/HeldRead.h"
#include "support/windows/MessageBoxCatcher.h"
#include "support/windows/StalledRead.h"

namespace {

using A = TChecksumAlgorithm;

const std::wstring AbcDigestLines = AllDigestLines(AbcDigests);
// What Stop adds to the view: its line and the blank line after every block.
const std::wstring Cancelled = Texts::CancelText + std::wstring(L"\r\n\r\n");

void Queue(TFormMain& Form, const std::vector<std::wstring>& Paths) {
    TFormMainProbe(Form).Queue(Paths);
}

// The controls as a running job (Running) or an idle window has them: the view's commands and
// the options wait while a job runs; intake, search, Exit and the stop button stay.
void ExpectJobControls(TFormMain& Form, bool Running) {
    TFormMainControls& c = Controls(Form);
    std::vector<const TControl*> idleOnly = {&c.Btn_Clear, &c.Btn_Copy, &c.Btn_Save,  &c.CB_Path,    &c.CB_Size,
                                             &c.CB_Ver,    &c.CB_Time,  &c.CB_Upcase, &c.CB_CalcTime};
    for (const TCheckBox& box : c.DigestBoxes)
        idleOnly.push_back(&box);
    for (const TControl* control : idleOnly)
        EXPECT_EQ(control->Enabled(), !Running) << Narrow(control->Text());
    for (const TControl* control :
         std::initializer_list<const TControl*>{&c.Btn_Stop, &c.Btn_Browse, &c.Btn_Exit, &c.Ed_ComText})
        EXPECT_TRUE(control->Enabled()) << Narrow(control->Text());
    EXPECT_EQ(c.Btn_Stop.Text(), Running ? Texts::StopCaption : Texts::StartCaption);
    EXPECT_EQ(TFormMainProbe(Form).StopButtonRole(), Running ? TStopButtonRole::Stop : TStopButtonRole::Start);
}

// What a started job adds to the running state: the result view and its search.
void ExpectResultsShown(TFormMain& Form) {
    EXPECT_TRUE(Controls(Form).Btn_ComText.Enabled());
    EXPECT_TRUE(Controls(Form).RichEdit1.Enabled());
}

RECT ClientRectOf(HWND Parent, HWND Control) {
    RECT rc;
    GetWindowRect(Control, &rc);
    MapWindowPoints(nullptr, Parent, reinterpret_cast<POINT*>(&rc), 2);
    return rc;
}

// A control as the user sees it: its caption, a check box's mark, "(greyed)" when disabled.
std::wstring Look(HWND Control) {
    wchar_t cls[64] = {};
    GetClassNameW(Control, cls, 64);
    std::wstring look;
    if (_wcsicmp(cls, L"Edit") == 0) {
        look = L"<edit>" + ControlText(Control);
    } else if (_wcsicmp(cls, PROGRESS_CLASSW) == 0) {
        look = L"<progress " + std::to_wstring(SendMessageW(Control, PBM_GETPOS, 0, 0)) + L"/" +
               std::to_wstring(SendMessageW(Control, PBM_GETRANGE, FALSE, 0)) + L">";
    } else if (_wcsicmp(cls, L"Button") == 0 &&
               (GetWindowLongPtrW(Control, GWL_STYLE) & BS_TYPEMASK) == BS_AUTOCHECKBOX) {
        look = (SendMessageW(Control, BM_GETCHECK, 0, 0) == BST_CHECKED ? L"[x] " : L"[ ] ") + ControlText(Control);
    } else if (_wcsicmp(cls, L"Static") == 0 || _wcsicmp(cls, L"Button") == 0) {
        look = ControlText(Control);
    } else {
        look = std::wstring(L"<") + cls + L">";
    }
    return IsWindowEnabled(Control) ? look : look + L" (greyed)";
}

// The window's controls in rows from top to bottom, each row left to right: a control joins the
// row of the first control whose height it shares.
std::vector<std::wstring> Rows(HWND Form) {
    struct TPlaced {
        RECT Rc;
        HWND Control;
    };
    std::vector<TPlaced> placed;
    for (HWND w = GetWindow(Form, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
        placed.push_back({ClientRectOf(Form, w), w});
    std::sort(placed.begin(), placed.end(),
              [](const TPlaced& One, const TPlaced& Other) { return One.Rc.top < Other.Rc.top; });
    std::vector<std::vector<TPlaced>> rows;
    for (const TPlaced& p : placed) {
        if (rows.empty() || p.Rc.top >= rows.back().front().Rc.bottom)
            rows.emplace_back();
        rows.back().push_back(p);
    }
    std::vector<std::wstring> looks;
    for (std::vector<TPlaced>& row : rows) {
        std::sort(row.begin(), row.end(),
                  [](const TPlaced& One, const TPlaced& Other) { return One.Rc.left < Other.Rc.left; });
        std::wstring look;
        for (const TPlaced& p : row)
            look += (look.empty() ? L"" : L" | ") + Look(p.Control);
        looks.push_back(look);
    }
    return looks;
}

// The window as the user first sees it, against its designed captions, order and states written
// out here (not read from the table the window is built from).
TEST(MainWindow, StartsWithTheDesignedControlsAndTheHint) {
    TFormHarness h;
    TFormMain& form = h.Form();
    EXPECT_EQ(ControlText(form.Handle()), Texts::AppName + std::wstring(L" ") + VESKAR_VERSION_SHORT_W);
    const std::vector<std::wstring> expected = {
        L"<VeskarResultView> (greyed)",
        Texts::SettingsLabel + (L" | [x] " + std::wstring(Texts::PathOption)) + L" | [x] " + Texts::SizeOption +
            L" | [x] " + Texts::VersionOption + L" | [x] " + Texts::TimeOption + L" | [ ] " + Texts::CalcTimeOption +
            L" | [ ] " + Texts::UpcaseOption,
        Texts::AlgorithmsLabel + std::wstring(L" | [x] MD5 | [x] SHA1 | [x] SHA256 | [x] CRC32 | [ ] SHA512"),
        // The later digests in a row of their own, off, each with its access key.
        std::wstring(L"[ ] BLAKE&3 | [ ] BLAKE&2b | [ ] SHA3-25&6 | [ ] XXH&128"),
        Texts::ProgressLabel + std::wstring(L" | <progress 0/100>"),
        Texts::CompareLabel + (L" | <edit> | " + std::wstring(Texts::FindCaption)) + L" (greyed)",
        // The stop button is greyed until the first job.
        Texts::BrowseCaption + (L" | " + std::wstring(Texts::ClearCaption)) + L" (greyed) | " + Texts::CopyCaption +
            L" (greyed) | " + Texts::SaveCaption + L" (greyed) | " + Texts::StopCaption + L" (greyed) | " +
            Texts::ExitCaption,
    };
    const std::vector<std::wstring> rows = Rows(form.Handle());
    EXPECT_EQ(rows, expected) << Narrow(rows.empty() ? L"" : rows[0]);
    EXPECT_EQ(h.Text(), Texts::StartupHint);
    EXPECT_FALSE(form.JobRunning());
    // SHA512 takes the free column after CRC32, below "计算时间".
    const TFormMainControls& c = Controls(form);
    const RECT sha512 = ClientRectOf(form.Handle(), c.DigestBox(A::SHA512).Handle());
    const RECT crc32 = ClientRectOf(form.Handle(), c.DigestBox(A::CRC32).Handle());
    EXPECT_EQ(sha512.left, ClientRectOf(form.Handle(), c.CB_CalcTime.Handle()).left);
    EXPECT_EQ(sha512.top, crc32.top);
    EXPECT_GT(sha512.left, crc32.right);
}

// The child whose caption is Caption, found as a user finds it.
HWND ChildWithText(HWND Parent, const wchar_t* Caption) {
    for (HWND w = GetWindow(Parent, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
        if (ControlText(w) == Caption)
            return w;
    return nullptr;
}

// A click on each button reaches that button's own command: the id a control carries is the one
// its command is handled under.
TEST(MainWindow, EachButtonRunsItsOwnCommand) {
    TempDir dir;
    const std::wstring a = dir.WriteFile("a.txt", "abc").wstring();
    TFormHarness h;
    TFormMain& form = h.Form();
    UseShortBlocks(form);
    int opened = 0, saved = 0;
    TFormMainProbe(form).Dialogs().Open = [&](OPENFILENAMEW&, DWORD& Error) {
        ++opened;
        Error = 0;
        return false;
    };
    TFormMainProbe(form).Dialogs().Save = [&](OPENFILENAMEW&, DWORD& Error) {
        ++saved;
        Error = 0;
        return false;
    };
    TMessageBoxCatcher boxes;
    SendDrop(form.Handle(), {a});
    ASSERT_TRUE(h.WaitForJobEnd());
    const std::wstring block = Texts::FileNameLabel + a + L"\r\n" + AbcDigestLines + L"\r\n";
    ASSERT_EQ(h.Text(), block);
    SetWindowTextW(Controls(form).Ed_ComText.Handle(), L"A9993E36");
    SetClipboard(L"earlier contents");

    const struct {
        const wchar_t* Caption;
        std::function<bool()> Ran;
    } cases[] = {
        {Texts::BrowseCaption,
         [&] {
             return opened == 1;
         }},
        {Texts::SaveCaption,
         [&] {
             return saved == 1;
         }},
        {Texts::CopyCaption,
         [&] {
             return ClipboardText() == block;
         }},
        {Texts::FindCaption,
         [&] {
             return Controls(form).RichEdit1.SelectedText() == L"a9993e36";
         }},
        {Texts::StartCaption,
         [&] {
             // The job over one small file may end within the pump after the click: its second
             // block shows that it ran.
             return h.WaitForJobEnd() && h.Text() == block + block;
         }},
        {Texts::ClearCaption,
         [&] {
             return h.Text().empty();
         }},
        {Texts::ExitCaption,
         [&] {
             return form.Closing();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.Caption));
        const HWND button = ChildWithText(form.Handle(), c.Caption);
        ASSERT_NE(button, nullptr);
        SendMessageW(button, BM_CLICK, 0, 0);
        h.Pump();
        EXPECT_TRUE(c.Ran());
    }
    EXPECT_TRUE(boxes.Boxes().empty()) << Narrow(boxes.Boxes().empty() ? L"" : boxes.Boxes()[0].Text);
}

TEST(MainWindow, KeyboardOrderFollowsTheDesign) {
    TFormHarness h;
    TFormMain& form = h.Form();
    TFormMainControls& c = Controls(form);
    // The algorithm rows left to right, SHA512 after CRC32, the second row after the first,
    // then the other controls.
    const TControl* const order[] = {&c.RichEdit1,
                                     &c.DigestBox(A::MD5),
                                     &c.DigestBox(A::SHA1),
                                     &c.DigestBox(A::SHA256),
                                     &c.DigestBox(A::CRC32),
                                     &c.DigestBox(A::SHA512),
                                     &c.DigestBox(A::BLAKE3),
                                     &c.DigestBox(A::BLAKE2b),
                                     &c.DigestBox(A::SHA3_256),
                                     &c.DigestBox(A::XXH128),
                                     &c.ProgressBar,
                                     &c.Ed_ComText,
                                     &c.Btn_ComText,
                                     &c.Btn_Browse,
                                     &c.Btn_Clear,
                                     &c.Btn_Copy,
                                     &c.Btn_Save,
                                     &c.Btn_Stop,
                                     &c.Btn_Exit,
                                     &c.CB_Path,
                                     &c.CB_Size,
                                     &c.CB_Ver,
                                     &c.CB_Time,
                                     &c.CB_CalcTime,
                                     &c.CB_Upcase};
    std::vector<HWND> expected;
    for (const TControl* control : order)
        expected.push_back(control->Handle());
    std::vector<HWND> actual;
    for (HWND w = GetWindow(form.Handle(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
        wchar_t cls[32] = {};
        GetClassNameW(w, cls, 32);
        if (_wcsicmp(cls, L"Static") != 0)
            actual.push_back(w);
    }
    EXPECT_EQ(actual, expected);
}

// Tab in the result view goes on to the next control, as the program's message loop passes
// keys to the window's dialog navigation; the view does not keep the focus for itself.
TEST(MainWindow, TabLeavesTheResultViewForTheNextControl) {
    TFormHarness h;
    TFormMain& form = h.Form();
    form.Jobs().SynchronizeResult(L"x"); // the view takes part once results show
    EnableWindow(Controls(form).RichEdit1.Handle(), TRUE);
    SetForegroundWindow(form.Handle());
    SetFocus(Controls(form).RichEdit1.Handle());
    ASSERT_EQ(GetFocus(), Controls(form).RichEdit1.Handle());
    for (UINT message : {WM_KEYDOWN, WM_KEYUP}) {
        MSG msg{Controls(form).RichEdit1.Handle(),
                message,
                VK_TAB,
                message == WM_KEYDOWN ? 0x000F0001 : 0xC00F0001,
                GetTickCount(),
                {}};
        if (!IsDialogMessageW(form.Handle(), &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    h.Pump();
    EXPECT_EQ(GetFocus(), Controls(form).DigestBox(A::MD5).Handle());
}

TEST(MainWindow, JobMovesControlsToRunningThenIdleAndAppendsBlocks) {
    TempDir dir;
    auto a = dir.WriteFile("a.txt", "abc").wstring();
    auto b = dir.WriteFile("b.txt", "abc").wstring();
    TFormHarness h;
    TFormMain& form = h.Form();
    UseShortBlocks(form);
    Queue(form, {a, b});
    form.Jobs().StartHash();
    // The job may have queued its blocks already, but only this thread puts them into the view,
    // and it has not pumped messages since the start.
    ASSERT_TRUE(form.JobRunning());
    ExpectJobControls(form, true);
    ExpectResultsShown(form);
    EXPECT_EQ(ResultViewText(Controls(form).RichEdit1.Handle()), L"");

    ASSERT_TRUE(h.WaitForJobEnd());
    ExpectJobControls(form, false);
    const std::wstring blockA = Texts::FileNameLabel + a + L"\r\n" + AbcDigestLines + L"\r\n";
    const std::wstring blockB = Texts::FileNameLabel + b + L"\r\n" + AbcDigestLines + L"\r\n";
    EXPECT_EQ(h.Text(), blockA + blockB);
    EXPECT_EQ(SendMessageW(Controls(form).ProgressBar.Handle(), PBM_GETPOS, 0, 0), 100);
    // The list stays; the start button runs it again and appends below.
    EXPECT_EQ(form.Jobs().Queued().size(), 2u);
    SendMessageW(Controls(form).Btn_Stop.Handle(), BM_CLICK, 0, 0);
    ASSERT_TRUE(h.WaitForJobEnd());
    EXPECT_EQ(h.Text(), blockA + blockB + blockA + blockB);
}

// A post that fails (a full message queue) must not stop the hand-offs: the next value or block
// posts again, so the bar and the view follow the job without waiting for its end.
std::atomic<int> failingPosts{0};
BOOL WINAPI PostThatFails(HWND Window, UINT Msg, WPARAM WParam, LPARAM LParam) {
    if (failingPosts.fetch_sub(1) > 0) {
        SetLastError(ERROR_NOT_ENOUGH_QUOTA);
        return FALSE;
    }
    return PostMessageW(Window, Msg, WParam, LParam);
}

TEST(MainWindow, AHandOffWhosePostFailedIsPostedAgainByTheNext) {
    TFormHarness h;
    TFormMain& form = h.Form();
    SetWindowTextW(Controls(form).RichEdit1.Handle(), L"");
    TFormMainProbe(form).HandOffPost() = &PostThatFails;
    const HWND bar = Controls(form).ProgressBar.Handle();
    auto onJobThread = [](const std::function<void()>& Call) { std::thread(Call).join(); };

    failingPosts = 1;
    onJobThread([&] { form.Jobs().SynchronizeProgress(30); });
    onJobThread([&] { form.Jobs().SynchronizeProgress(60); });
    EXPECT_TRUE(h.WaitUntil([&] { return SendMessageW(bar, PBM_GETPOS, 0, 0) == 60; }, 2000))
        << SendMessageW(bar, PBM_GETPOS, 0, 0);

    failingPosts = 1;
    onJobThread([&] { form.Jobs().SynchronizeResult(L"first\r\n"); });
    onJobThread([&] { form.Jobs().SynchronizeResult(L"second\r\n"); });
    // Read without a flush of its own: only the posted messages bring the blocks in.
    const HWND view = Controls(form).RichEdit1.Handle();
    EXPECT_TRUE(h.WaitUntil([&] { return ResultViewText(view) == L"first\r\n\r\nsecond\r\n\r\n"; }, 2000))
        << Narrow(ResultViewText(view));
}

// Errors in the window are shown to the user: an open or save dialog that fails (not one the user
// cancelled) and whatever a message's handling throws end in the window's error box with their
// text, and the window goes on. Each command runs as the window receives it (WM_COMMAND).
TEST(MainWindow, FailedDialogsAndEveryExceptionEndInTheErrorBox) {
    using TDialogProc = std::function<bool(OPENFILENAMEW&, DWORD&)>;
    const auto failing = [](DWORD Code) -> TDialogProc {
        return [Code](OPENFILENAMEW&, DWORD& Error) {
            Error = Code;
            return false;
        };
    };
    const TDialogProc throwsRuntimeError = [](OPENFILENAMEW&, DWORD&) -> bool {
        throw std::runtime_error("stand-in broke");
    };
    const TDialogProc throwsNoStdException = [](OPENFILENAMEW&, DWORD&) -> bool { throw 42; };
    struct TCase {
        const char* What;
        int Command;
        TDialogProc Dialog;
        const wchar_t* Box; // the box's text; null: no box
    } const cases[] = {
        {"Browse's dialog fails", IDC_Btn_Browse, failing(CDERR_MEMALLOCFAILURE), L"0x0009"},
        {"the verify command's dialog fails", IDM_Pop_Verify, failing(CDERR_INITIALIZATION), L"0x0002"},
        {"Save's dialog fails", IDC_Btn_Save, failing(FNERR_INVALIDFILENAME), L"0x3002"},
        {"Browse cancelled", IDC_Btn_Browse, failing(0), nullptr},
        {"Save cancelled", IDC_Btn_Save, failing(0), nullptr},
        {"a std::exception", IDC_Btn_Browse, throwsRuntimeError, L"stand-in broke"},
        {"anything else thrown", IDC_Btn_Browse, throwsNoStdException, Texts::UnknownFailureReason},
    };
    TFormHarness h;
    TFormMain& form = h.Form();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TFormMainProbe(form).Dialogs().Open = c.Dialog;
        TFormMainProbe(form).Dialogs().Save = c.Dialog;
        TMessageBoxCatcher boxes;
        SendMessageW(form.Handle(), WM_COMMAND, MAKEWPARAM(c.Command, BN_CLICKED), 0);
        if (!c.Box) {
            EXPECT_TRUE(boxes.Boxes().empty());
            continue;
        }
        EXPECT_EQ(boxes.Boxes().size(), 1u);
        if (boxes.Boxes().size() != 1)
            continue;
        EXPECT_EQ(boxes.Boxes()[0].Caption, Texts::AppName);
        const std::wstring code = c.Box;
        const std::wstring expected = code.rfind(L"0x", 0) == 0 ? Texts::FileDialogFailedText(code) : code;
        EXPECT_EQ(boxes.Boxes()[0].Text, expected) << Narrow(boxes.Boxes()[0].Text);
        EXPECT_FALSE(form.JobRunning());
        EXPECT_FALSE(form.Closing());
    }
}

// SHA512 checked: its line follows CRC32's, and Find selects its digest like any other.
TEST(MainWindow, SHA512CheckedAddsItsLineAfterCRC32AndFindSelectsIt) {
    TempDir dir;
    auto a = dir.WriteFile("a.txt", "abc").wstring();
    TFormHarness h;
    TFormMain& form = h.Form();
    TFormMainControls& c = Controls(form);
    UseShortBlocks(form);
    SendMessageW(c.DigestBox(A::SHA512).Handle(), BM_CLICK, 0, 0);
    Queue(form, {a});
    form.Jobs().StartHash();
    ASSERT_TRUE(h.WaitForJobEnd());
    EXPECT_EQ(h.Text(), Texts::FileNameLabel + a + L"\r\n" + AllDigestLines(AbcDigests, true) + L"\r\n");
    ASSERT_EQ(form.Jobs().Records().size(), 1u);
    EXPECT_EQ(form.Jobs().Records()[0].Digest(A::SHA512), AbcDigests.Sha512);

    c.Ed_ComText.SetText(Upper(AbcDigests.Sha512));
    TFormMainProbe(form).Command(IDC_Btn_ComText);
    EXPECT_EQ(c.RichEdit1.SelectedText(), AbcDigests.Sha512);
    EXPECT_EQ(GetFocus(), c.RichEdit1.Handle());
}

TEST(MainWindow, StopCancelsAtOnceAndStartRunsTheListAgain) {
    TempDir dir;
    auto held = dir.WriteFile("held.txt", "abc").wstring();
    auto small = dir.WriteFile("small.txt", "abc").wstring();
    TFormHarness h;
    TFormMain& form = h.Form();
    UseShortBlocks(form);
    THeldRead read(L"held.txt");
    read.Install(TFormMainProbe(form).JobIo());
    Queue(form, {held, small});
    form.Jobs().StartHash();
    ASSERT_TRUE(read.WaitUntilHeld());
    // Clicked while the job reads its first file: the cancellation text shows at once, and the
    // file being read gets no block.
    SendMessageW(Controls(form).Btn_Stop.Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(h.Text(), Cancelled);
    // A second click before the job has ended writes the text once more and nothing else.
    SendMessageW(Controls(form).Btn_Stop.Handle(), BM_CLICK, 0, 0);
    ASSERT_TRUE(h.WaitForJobEnd());
    EXPECT_TRUE(read.Cancelled());
    EXPECT_EQ(h.Text(), Cancelled + Cancelled);
    ExpectJobControls(form, false);

    SendMessageW(Controls(form).Btn_Stop.Handle(), BM_CLICK, 0, 0);
    EXPECT_TRUE(form.JobRunning());
    ASSERT_TRUE(h.WaitForJobEnd());
    EXPECT_EQ(h.Text(), Cancelled + Cancelled + Texts::FileNameLabel + held + L"\r\n" + AbcDigestLines + L"\r\n" +
                            Texts::FileNameLabel + small + L"\r\n" + AbcDigestLines + L"\r\n");
}

TEST(MainWindow, CommandLineStartShowsTheRunningJob) {
    TempDir dir;
    auto a = dir.WriteFile("a.txt", "abc").wstring();
    TFormHarness h({a});
    TFormMain& form = h.Form();
    // Shown with the job started: hint gone, controls running. The job took its options as it
    // started and may have hashed the file already; its end step waits for this thread.
    EXPECT_TRUE(form.JobRunning());
    EXPECT_TRUE(IsWindowVisible(form.Handle()));
    ExpectJobControls(form, true);
    ExpectResultsShown(form);
    ASSERT_TRUE(h.WaitForJobEnd());
    EXPECT_NE(h.Text().find(Texts::FileNameLabel + a + L"\r\n"), std::wstring::npos);
    EXPECT_NE(h.Text().find(AbcDigestLines), std::wstring::npos);
}

// Keeps the view's last text when the window's close destroys it.
struct TViewAtClose {
    TFormMain* Form;
    std::wstring Text;
    bool Destroyed = false;
};

LRESULT CALLBACK KeepTextAtDestroy(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam, UINT_PTR, DWORD_PTR Data) {
    if (Msg == WM_DESTROY) {
        auto* view = reinterpret_cast<TViewAtClose*>(Data);
        view->Text = view->Form->ResultText();
        view->Destroyed = true;
    }
    return DefSubclassProc(Wnd, Msg, WParam, LParam);
}

TEST(MainWindow, ClosingDuringAJobWaitsForItAndReturns) {
    TempDir dir;
    std::vector<std::wstring> paths;
    for (int i = 0; i < 3; ++i)
        paths.push_back(dir.WriteFile("file" + std::to_string(i) + ".txt", "abc").wstring());
    TFormHarness h;
    UseShortBlocks(h.Form());
    TViewAtClose view{&h.Form(), L"", false};
    ASSERT_TRUE(SetWindowSubclass(Controls(h.Form()).RichEdit1.Handle(), &KeepTextAtDestroy, 1,
                                  reinterpret_cast<DWORD_PTR>(&view)));
    // The job reads each file at once; it is held at the second. The first file's block is in
    // the view before the close: the files after the one being read may have been read ahead,
    // and they get no block.
    THeldRead read(L"file1.txt");
    read.Install(TFormMainProbe(h.Form()).JobIo());
    Queue(h.Form(), paths);
    h.Form().Jobs().StartHash();
    ASSERT_TRUE(read.WaitUntilHeld());
    const std::wstring first = Texts::FileNameLabel + paths[0] + L"\r\n" + AbcDigestLines + L"\r\n";
    ASSERT_TRUE(h.WaitUntil([&] { return h.Text() == first; })) << Narrow(h.Text());
    ULONGLONG start = GetTickCount64();
    h.Close();
    EXPECT_TRUE(h.Closed());
    EXPECT_LT(GetTickCount64() - start, 60000u);
    ASSERT_TRUE(view.Destroyed);
    // The close cancelled the read under way and waited for the job: the view, as the close
    // left it, holds the file read before, and nothing of the file being read or of the next.
    EXPECT_TRUE(read.Cancelled());
    EXPECT_EQ(view.Text, first) << Narrow(view.Text);
}

// A read that never ends by itself (a stalled share or device) must not hold the window: Stop
// brings the start button back within a second, and a close ends the window within a few
// seconds, also when the system does not honour the cancel of the read.
TEST(MainWindow, StopAndCloseEndAReadThatNeverEnds) {
    const struct {
        const char* What;
        bool Close;
        TStalledRead::TCancel Cancel;
    } cases[] = {
        {"Stop", false, TStalledRead::TCancel::Honoured},
        {"Stop, the cancel of the read ignored", false, TStalledRead::TCancel::Ignored},
        {"close", true, TStalledRead::TCancel::Honoured},
        {"close, the cancel of the read ignored", true, TStalledRead::TCancel::Ignored},
    };
    TempDir dir;
    const std::wstring file = dir.WriteFile("stalled.bin", "abc").wstring();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TStalledRead stall(c.Cancel);
        TFormHarness h;
        TFormMain& form = h.Form();
        UseShortBlocks(form);
        stall.Install(TFormMainProbe(form).JobIo());
        Queue(form, {file});
        form.Jobs().StartHash();
        for (int i = 0; i < 2000 && !stall.WaitUntilStalled(0); ++i)
            h.Pump(10);
        ASSERT_TRUE(stall.WaitUntilStalled(0));
        ASSERT_TRUE(form.JobRunning());

        const ULONGLONG start = GetTickCount64();
        if (c.Close) {
            h.Close();
            EXPECT_TRUE(h.Closed());
            EXPECT_LT(GetTickCount64() - start, 3000u);
        } else {
            SendMessageW(Controls(form).Btn_Stop.Handle(), BM_CLICK, 0, 0);
            while (form.JobRunning() && GetTickCount64() - start < 5000)
                h.Pump(5);
            EXPECT_LT(GetTickCount64() - start, 1000u);
            ExpectJobControls(form, false);
            EXPECT_EQ(h.Text(), Cancelled);
        }
        EXPECT_GE(stall.Cancels(), 1);
        // The read left behind ends before its stand-in goes.
        if (c.Cancel == TStalledRead::TCancel::Ignored) {
            EXPECT_TRUE(stall.Release());
        }
    }
}

TEST(MainWindow, EndStepContinuesOnlyForPathsItHasNotSeen) {
    TFormHarness h;
    TFormMain& form = h.Form();
    Queue(form, {L"x", L"y"});
    TFormMainProbe(form).ShowJobState(true);
    // Two paths and the job saw both: it ends, the controls go idle.
    EXPECT_FALSE(form.Jobs().SynchronizeJobEnd(2, true));
    ExpectJobControls(form, false);
    TFormMainProbe(form).ShowJobState(true);
    // The list grew beyond what the job saw: it goes on, nothing changes here.
    EXPECT_TRUE(form.Jobs().SynchronizeJobEnd(1, true));
    ExpectJobControls(form, true);
    // A cancelled or failed job ends whatever the list holds.
    EXPECT_FALSE(form.Jobs().SynchronizeJobEnd(1, false));
    ExpectJobControls(form, false);
}

TEST(MainWindow, SizeHasALowerLimitAndLargerSizesAreGranted) {
    TFormHarness h;
    TFormMain& form = h.Form();
    const int minW = MulDiv(DesignMinWidth, static_cast<int>(form.Dpi()), 96);
    const int minH = MulDiv(DesignMinHeight, static_cast<int>(form.Dpi()), 96);
    struct Case {
        int W, H, ExpectW, ExpectH;
    } cases[] = {
        {100, 100, minW, minH},
        {100, minH + 50, minW, minH + 50},
        {minW + 40, 100, minW + 40, minH},
        {minW + 300, minH + 200, minW + 300, minH + 200},
    };
    for (const Case& c : cases) {
        SetWindowPos(form.Handle(), nullptr, 0, 0, c.W, c.H, SWP_NOMOVE | SWP_NOZORDER);
        RECT rc;
        GetWindowRect(form.Handle(), &rc);
        EXPECT_EQ(rc.right - rc.left, c.ExpectW) << c.W << "x" << c.H;
        EXPECT_EQ(rc.bottom - rc.top, c.ExpectH) << c.W << "x" << c.H;
    }
}

// A caption is never clipped, whatever font the system substitutes for the designed one. A check
// box's caption starts after its mark (13 pixels at 96 DPI) and a gap of at least 4.
TEST(MainWindow, LabelsAndCheckBoxesAreAtLeastAsWideAsTheirText) {
    TFormHarness h;
    TFormMain& form = h.Form();
    for (HWND ctl = GetWindow(form.Handle(), GW_CHILD); ctl; ctl = GetWindow(ctl, GW_HWNDNEXT)) {
        wchar_t cls[64] = {};
        GetClassNameW(ctl, cls, 64);
        const bool checkBox = (GetWindowLongPtrW(ctl, GWL_STYLE) & BS_TYPEMASK) == BS_AUTOCHECKBOX;
        if (_wcsicmp(cls, L"Static") != 0 && (_wcsicmp(cls, L"Button") != 0 || !checkBox))
            continue;
        const std::wstring caption = ControlText(ctl);
        SCOPED_TRACE(Narrow(caption));
        HDC dc = GetDC(ctl);
        const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(ctl, WM_GETFONT, 0, 0)));
        SIZE text{};
        ASSERT_TRUE(GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &text));
        SelectObject(dc, old);
        ReleaseDC(ctl, dc);
        const int mark = checkBox ? MulDiv(13 + 4, static_cast<int>(form.Dpi()), 96) : 0;
        const RECT rc = ClientRectOf(form.Handle(), ctl);
        EXPECT_GE(rc.right - rc.left, text.cx + mark) << "caption " << text.cx << " px";
    }
}

TEST(MainWindow, ControlsFollowTheirAnchorsWhenTheWindowGrows) {
    TFormHarness h;
    TFormMain& form = h.Form();
    RECT client;
    GetClientRect(form.Handle(), &client);
    RECT exitBefore = ClientRectOf(form.Handle(), Controls(form).Btn_Exit.Handle());
    RECT viewBefore = ClientRectOf(form.Handle(), Controls(form).RichEdit1.Handle());
    RECT md5Before = ClientRectOf(form.Handle(), Controls(form).DigestBox(A::MD5).Handle());
    RECT barBefore = ClientRectOf(form.Handle(), Controls(form).ProgressBar.Handle());

    RECT rc;
    GetWindowRect(form.Handle(), &rc);
    SetWindowPos(form.Handle(), nullptr, 0, 0, rc.right - rc.left + 120, rc.bottom - rc.top + 80,
                 SWP_NOMOVE | SWP_NOZORDER);
    RECT grown;
    GetClientRect(form.Handle(), &grown);
    const int dx = grown.right - client.right, dy = grown.bottom - client.bottom;
    ASSERT_EQ(dx, 120);
    ASSERT_EQ(dy, 80);

    RECT exitAfter = ClientRectOf(form.Handle(), Controls(form).Btn_Exit.Handle());         // right, bottom
    RECT viewAfter = ClientRectOf(form.Handle(), Controls(form).RichEdit1.Handle());        // all four
    RECT md5After = ClientRectOf(form.Handle(), Controls(form).DigestBox(A::MD5).Handle()); // left, bottom
    RECT barAfter = ClientRectOf(form.Handle(), Controls(form).ProgressBar.Handle());       // left, right, bottom
    EXPECT_EQ(exitAfter.left, exitBefore.left + dx);
    EXPECT_EQ(exitAfter.top, exitBefore.top + dy);
    EXPECT_EQ(exitAfter.right - exitAfter.left, exitBefore.right - exitBefore.left);
    EXPECT_EQ(viewAfter.left, viewBefore.left);
    EXPECT_EQ(viewAfter.top, viewBefore.top);
    EXPECT_EQ(viewAfter.right, viewBefore.right + dx);
    EXPECT_EQ(viewAfter.bottom, viewBefore.bottom + dy);
    EXPECT_EQ(md5After.left, md5Before.left);
    EXPECT_EQ(md5After.top, md5Before.top + dy);
    EXPECT_EQ(barAfter.left, barBefore.left);
    EXPECT_EQ(barAfter.right, barBefore.right + dx);
}

// What the display shows in a rectangle of screen coordinates, as 0x00RRGGBB values.
std::vector<uint32_t> ScreenPixels(const RECT& Rc) {
    const int w = Rc.right - Rc.left, h = Rc.bottom - Rc.top;
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h));
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, w, h, screen, Rc.left, Rc.top, SRCCOPY);
    GdiFlush();
    memcpy(pixels.data(), bits, pixels.size() * sizeof(uint32_t));
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return pixels;
}

size_t CountColour(const std::vector<uint32_t>& Pixels, COLORREF Colour) {
    const uint32_t rgb = (uint32_t{GetRValue(Colour)} << 16) | (uint32_t{GetGValue(Colour)} << 8) | GetBValue(Colour);
    return static_cast<size_t>(
        std::count_if(Pixels.begin(), Pixels.end(), [rgb](uint32_t P) { return (P & 0xFFFFFF) == rgb; }));
}

// What the screen shows after the window jumps to a new size: every moved control drawn
// afresh, and the view's scroll bar drawn once the results overflow it.
TEST(MainWindowPainting, ControlsAndScrollBarShowAfterLayoutAndAppends) {
    TFormHarness h;
    TFormMain& form = h.Form();
    form.Jobs().SynchronizeResult(L"x");
    SetWindowPos(form.Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ShowWindow(form.Handle(), SW_MAXIMIZE);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    auto drawn = [&](const TCheckBox* Box) {
        RECT rc;
        GetWindowRect(Box->Handle(), &rc);
        return CountColour(ScreenPixels(rc), face) > 0;
    };
    const std::vector<TCheckBox*> boxes = Controls(form).OptionBoxes();
    // Painting is asynchronous: pumped until every box shows, or long past any fair delay.
    ProcessMessagesUntil([&, deadline = GetTickCount64() + 10000] {
        return GetTickCount64() > deadline || std::all_of(boxes.begin(), boxes.end(), drawn);
    });
    for (const TCheckBox* box : boxes) {
        SCOPED_TRACE(box->Text());
        EXPECT_TRUE(drawn(box)) << "not drawn at its new place";
    }

    ShowWindow(form.Handle(), SW_RESTORE);
    h.Pump(100);
    std::wstring lines;
    for (int i = 0; i < 60; ++i)
        lines += L"line " + std::to_wstring(i) + L"\r\n";
    form.Jobs().SynchronizeResult(lines);
    SCROLLBARINFO bar{};
    bar.cbSize = sizeof bar;
    auto barDrawn = [&] {
        if (!GetScrollBarInfo(Controls(form).RichEdit1.Handle(), OBJID_VSCROLL, &bar) ||
            (bar.rgstate[0] & STATE_SYSTEM_INVISIBLE))
            return false;
        const std::vector<uint32_t> pixels = ScreenPixels(bar.rcScrollBar);
        return CountColour(pixels, GetSysColor(COLOR_WINDOW)) < pixels.size();
    };
    ProcessMessagesUntil(
        [&, deadline = GetTickCount64() + 10000] { return GetTickCount64() > deadline || barDrawn(); });
    ASSERT_TRUE(GetScrollBarInfo(Controls(form).RichEdit1.Handle(), OBJID_VSCROLL, &bar));
    ASSERT_FALSE(bar.rgstate[0] & STATE_SYSTEM_INVISIBLE);
    const std::vector<uint32_t> pixels = ScreenPixels(bar.rcScrollBar);
    EXPECT_LT(CountColour(pixels, GetSysColor(COLOR_WINDOW)), pixels.size()) << "bar not drawn";
}

// At the designed (smallest) client size, at every DPI up to 200 %, no control covers another:
// the second algorithm row found room between the option rows and the progress bar.
TEST(ControlPlacement, NoControlsOverlapAtTheSmallestSize) {
    for (UINT dpi : {96u, 120u, 144u, 192u}) {
        const int cw = MulDiv(DesignClientWidth, static_cast<int>(dpi), 96);
        const int ch = MulDiv(DesignClientHeight, static_cast<int>(dpi), 96);
        const std::span<const TControlDesign> design = FormMainDesign();
        for (std::size_t i = 0; i < design.size(); ++i)
            for (std::size_t j = i + 1; j < design.size(); ++j) {
                const RECT a = PlaceControl(design[i], cw, ch, dpi);
                const RECT b = PlaceControl(design[j], cw, ch, dpi);
                RECT both;
                EXPECT_FALSE(IntersectRect(&both, &a, &b))
                    << dpi << " DPI: " << Narrow(design[i].Name) << " and " << Narrow(design[j].Name);
            }
    }
}

// The designed places scaled to other DPIs: a client area of the scaled design size gives
// every control its scaled design rectangle, whatever its anchors.
TEST(ControlPlacement, ScalesWithDpiAndHonoursAnchors) {
    for (UINT dpi : {96u, 120u, 144u, 192u}) {
        const int cw = MulDiv(DesignClientWidth, static_cast<int>(dpi), 96);
        const int ch = MulDiv(DesignClientHeight, static_cast<int>(dpi), 96);
        for (const TControlDesign& d : FormMainDesign()) {
            RECT rc = PlaceControl(d, cw, ch, dpi);
            SCOPED_TRACE(std::to_wstring(dpi) + L" " + d.Name);
            auto s = [dpi](int v) {
                return MulDiv(v, static_cast<int>(dpi), 96);
            };
            EXPECT_NEAR(rc.left, s(d.Left), 1);
            EXPECT_NEAR(rc.top, s(d.Top), 1);
            EXPECT_NEAR(rc.right - rc.left, s(d.Width), 1);
            EXPECT_NEAR(rc.bottom - rc.top, s(d.Height), 1);
        }
    }
    // At 150 % a window grown by 100 pixels moves right-anchored controls by exactly 100.
    const TControlDesign* exitDesign = nullptr;
    for (const TControlDesign& d : FormMainDesign())
        if (d.Id == IDC_Btn_Exit)
            exitDesign = &d;
    ASSERT_NE(exitDesign, nullptr);
    RECT base = PlaceControl(*exitDesign, 743, 537, 144);
    RECT moved = PlaceControl(*exitDesign, 843, 637, 144);
    EXPECT_EQ(moved.left - base.left, 100);
    EXPECT_EQ(moved.top - base.top, 100);
    EXPECT_EQ(moved.right - moved.left, base.right - base.left);
}

} // namespace
