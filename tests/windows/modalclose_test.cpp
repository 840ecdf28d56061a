// A close request or the end of the session that reaches the real main window while one of its
// modal dialogs or message boxes is open. The dialogs are the real common dialogs and boxes,
// answered from a second thread as a user would, after the request has been handled. The window
// must outlive the dialog and close once it has ended, changed settings must be saved (at the
// latest when the session's end has been announced, since the process may be ended right after),
// and the file being saved must be written whole or not touched at all.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <ostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "MainThread.h"
#include "ScopedHandle.h"
#include "UnitMainDesign.h"
#include "support/TempDir.h"
#include "support/TextHelpers.h"
#include "support/windows/DropFiles.h"
#include "support/windows/FormHarness.h"
#include "support/windows/HeldRead.h"
#include "support/windows/SettingsSandbox.h"

namespace {

const wchar_t Key[] = L"SOFTWARE\\Veskar";
constexpr int MessageBoxTextId = 0xFFFF;
constexpr DWORD WaitMs = 20000;

const char OldContents[] = "old contents, not ours";

std::wstring W(const std::filesystem::path& P) {
    return P.wstring();
}

// A saved file's text: UTF-8 after a byte order mark, else the system's ANSI code page.
std::wstring DecodeSaved(const std::string& Bytes) {
    UINT codePage = CP_ACP;
    std::string body = Bytes;
    if (body.rfind("\xEF\xBB\xBF", 0) == 0) {
        codePage = CP_UTF8;
        body.erase(0, 3);
    }
    if (body.empty())
        return {};
    const int n = MultiByteToWideChar(codePage, 0, body.data(), static_cast<int>(body.size()), nullptr, 0);
    std::wstring text(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(codePage, 0, body.data(), static_cast<int>(body.size()), text.data(), n);
    return text;
}

// --- the driver: finds the dialogs of the window's thread and answers them -------------------

struct TDialogSearch {
    HWND Owner;
    bool MessageBox;
    HWND Found;
};

BOOL CALLBACK MatchDialog(HWND Wnd, LPARAM Param) {
    auto* s = reinterpret_cast<TDialogSearch*>(Param);
    wchar_t cls[16] = {};
    GetClassNameW(Wnd, cls, 16);
    if (std::wstring(cls) == L"#32770" && IsWindowVisible(Wnd) && GetWindow(Wnd, GW_OWNER) == s->Owner &&
        (GetDlgItem(Wnd, MessageBoxTextId) != nullptr) == s->MessageBox) {
        s->Found = Wnd;
        return FALSE;
    }
    return TRUE;
}

// The visible dialog (a message box or not) owned by Owner on Thread; null after WaitMs.
HWND WaitForDialog(DWORD Thread, HWND Owner, bool MessageBox) {
    const ULONGLONG end = GetTickCount64() + WaitMs;
    while (GetTickCount64() < end) {
        TDialogSearch s{Owner, MessageBox, nullptr};
        EnumThreadWindows(Thread, MatchDialog, reinterpret_cast<LPARAM>(&s));
        if (s.Found)
            return s.Found;
        Sleep(10);
    }
    return nullptr;
}

BOOL CALLBACK DescribeWindow(HWND Wnd, LPARAM Param) {
    wchar_t cls[64] = {};
    GetClassNameW(Wnd, cls, 64);
    char line[160];
    snprintf(line, sizeof line, "[%p %ls owner %p%s] ", static_cast<void*>(Wnd), cls,
             static_cast<void*>(GetWindow(Wnd, GW_OWNER)), IsWindowVisible(Wnd) ? " visible" : "");
    *reinterpret_cast<std::string*>(Param) += line;
    return TRUE;
}

// The thread's top-level windows, for a failure's message.
std::string ThreadWindows(DWORD Thread) {
    std::string text;
    EnumThreadWindows(Thread, DescribeWindow, reinterpret_cast<LPARAM>(&text));
    return text;
}

bool WaitForGone(HWND Wnd) {
    const ULONGLONG end = GetTickCount64() + WaitMs;
    while (IsWindow(Wnd) && GetTickCount64() < end)
        Sleep(10);
    return !IsWindow(Wnd);
}

BOOL CALLBACK CancelDialog(HWND Wnd, LPARAM) {
    wchar_t cls[16] = {};
    GetClassNameW(Wnd, cls, 16);
    if (std::wstring(cls) == L"#32770")
        PostMessageW(Wnd, WM_COMMAND, IDCANCEL, 0);
    return TRUE;
}

// Lets a test that went wrong end: every dialog of the thread is cancelled.
void CancelDialogs(DWORD Thread) {
    EnumThreadWindows(Thread, CancelDialog, 0);
}

// Clicks a dialog's button from its own modal loop.
void Answer(HWND Dialog, int Id) {
    PostMessageW(Dialog, WM_COMMAND, MAKEWPARAM(Id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(Dialog, Id)));
}

// --- the cases ----------------------------------------------------------------------------------

// The modal state the request finds: a file dialog, the save dialog's own replace prompt, the
// error box of a save whose file cannot be written (reached through the replace prompt), or one
// of the window's message boxes.
enum class TModal { SaveDialog, ReplacePrompt, SaveErrorBox, OpenDialog, MessageBox };
enum class TRequest { Close, SessionEnd };
enum class TSaveTarget { None, NewFile, ExistingFile };
enum class TFileAfter { NotTouched, WrittenWhole };

struct TCase {
    const char* Name;
    bool JobRuns; // a long job runs while the dialog is open
    TModal Modal;
    // How the dialog is opened: a command or a system command posted to the window; 0 for a
    // request that arrives with no dialog open.
    UINT OpenMessage;
    WPARAM OpenParam;
    TSaveTarget Target; // the name the save dialog proposes
    TRequest Request;
    int Reply;          // the button that answers the dialog after the request
    int ThenFileDialog; // after the prompt: the button that answers the file dialog (or 0)
    TFileAfter File;
};

constexpr TCase Cases[] = {
    {"CloseDuringTheSaveDialogThenSave", false, TModal::SaveDialog, WM_COMMAND, IDC_Btn_Save, TSaveTarget::NewFile,
     TRequest::Close, IDOK, 0, TFileAfter::WrittenWhole},
    {"CloseDuringTheSaveDialogThenCancel", false, TModal::SaveDialog, WM_COMMAND, IDC_Btn_Save, TSaveTarget::NewFile,
     TRequest::Close, IDCANCEL, 0, TFileAfter::NotTouched},
    {"CloseDuringTheReplacePromptThenReplace", false, TModal::ReplacePrompt, WM_COMMAND, IDC_Btn_Save,
     TSaveTarget::ExistingFile, TRequest::Close, IDYES, 0, TFileAfter::WrittenWhole},
    {"CloseDuringTheReplacePromptThenKeepAndCancel", false, TModal::ReplacePrompt, WM_COMMAND, IDC_Btn_Save,
     TSaveTarget::ExistingFile, TRequest::Close, IDNO, IDCANCEL, TFileAfter::NotTouched},
    {"CloseDuringTheSaveErrorBox", false, TModal::SaveErrorBox, WM_COMMAND, IDC_Btn_Save, TSaveTarget::ExistingFile,
     TRequest::Close, IDOK, 0, TFileAfter::NotTouched},
    {"CloseDuringBrowseThenCancel", false, TModal::OpenDialog, WM_COMMAND, IDC_Btn_Browse, TSaveTarget::None,
     TRequest::Close, IDCANCEL, 0, TFileAfter::NotTouched},
    {"CloseDuringVerifyThenCancel", false, TModal::OpenDialog, WM_SYSCOMMAND, IDM_VERIFY, TSaveTarget::None,
     TRequest::Close, IDCANCEL, 0, TFileAfter::NotTouched},
    {"CloseDuringFindsNoMatchBox", false, TModal::MessageBox, WM_COMMAND, IDC_Btn_ComText, TSaveTarget::None,
     TRequest::Close, IDOK, 0, TFileAfter::NotTouched},
    {"CloseDuringASystemMenuErrorBox", false, TModal::MessageBox, WM_SYSCOMMAND, IDM_SENDTO, TSaveTarget::None,
     TRequest::Close, IDOK, 0, TFileAfter::NotTouched},
    {"CloseDuringAbout", false, TModal::MessageBox, WM_SYSCOMMAND, IDM_ABOUT, TSaveTarget::None, TRequest::Close, IDOK,
     0, TFileAfter::NotTouched},
    {"CloseDuringAJobWithFindsBoxOpen", true, TModal::MessageBox, WM_COMMAND, IDC_Btn_ComText, TSaveTarget::None,
     TRequest::Close, IDOK, 0, TFileAfter::NotTouched},
    {"CloseDuringAJobWithBrowseOpen", true, TModal::OpenDialog, WM_COMMAND, IDC_Btn_Browse, TSaveTarget::None,
     TRequest::Close, IDCANCEL, 0, TFileAfter::NotTouched},
    {"SessionEndsWithNoDialogOpen", false, TModal::MessageBox, 0, 0, TSaveTarget::None, TRequest::SessionEnd, 0, 0,
     TFileAfter::NotTouched},
    {"SessionEndsDuringAJobWithNoDialogOpen", true, TModal::MessageBox, 0, 0, TSaveTarget::None, TRequest::SessionEnd,
     0, 0, TFileAfter::NotTouched},
    {"SessionEndsDuringTheSaveDialog", false, TModal::SaveDialog, WM_COMMAND, IDC_Btn_Save, TSaveTarget::NewFile,
     TRequest::SessionEnd, IDCANCEL, 0, TFileAfter::NotTouched},
    {"SessionEndsDuringTheReplacePrompt", false, TModal::ReplacePrompt, WM_COMMAND, IDC_Btn_Save,
     TSaveTarget::ExistingFile, TRequest::SessionEnd, IDYES, 0, TFileAfter::WrittenWhole},
    {"SessionEndsDuringTheSaveErrorBox", false, TModal::SaveErrorBox, WM_COMMAND, IDC_Btn_Save,
     TSaveTarget::ExistingFile, TRequest::SessionEnd, IDOK, 0, TFileAfter::NotTouched},
    {"SessionEndsDuringBrowse", false, TModal::OpenDialog, WM_COMMAND, IDC_Btn_Browse, TSaveTarget::None,
     TRequest::SessionEnd, IDCANCEL, 0, TFileAfter::NotTouched},
    {"SessionEndsDuringVerify", false, TModal::OpenDialog, WM_SYSCOMMAND, IDM_VERIFY, TSaveTarget::None,
     TRequest::SessionEnd, IDCANCEL, 0, TFileAfter::NotTouched},
    {"SessionEndsDuringVerifyFromTheViewsMenu", false, TModal::OpenDialog, WM_COMMAND, IDM_Pop_Verify,
     TSaveTarget::None, TRequest::SessionEnd, IDCANCEL, 0, TFileAfter::NotTouched},
    {"SessionEndsDuringFindsNoMatchBox", false, TModal::MessageBox, WM_COMMAND, IDC_Btn_ComText, TSaveTarget::None,
     TRequest::SessionEnd, IDOK, 0, TFileAfter::NotTouched},
    {"SessionEndsDuringASystemMenuErrorBox", false, TModal::MessageBox, WM_SYSCOMMAND, IDM_SENDTO, TSaveTarget::None,
     TRequest::SessionEnd, IDOK, 0, TFileAfter::NotTouched},
    {"SessionEndsDuringAbout", false, TModal::MessageBox, WM_SYSCOMMAND, IDM_ABOUT, TSaveTarget::None,
     TRequest::SessionEnd, IDOK, 0, TFileAfter::NotTouched},
    {"SessionEndsDuringAJobWithFindsBoxOpen", true, TModal::MessageBox, WM_COMMAND, IDC_Btn_ComText, TSaveTarget::None,
     TRequest::SessionEnd, IDOK, 0, TFileAfter::NotTouched},
};

void PrintTo(const TCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

// What the driver saw; written by the driver thread, read after it has been joined.
struct TDriverReport {
    std::string Failure; // empty when every dialog showed as expected
    bool WindowAliveAtReply = false;
    LRESULT QueryEndSession = -1;
    std::optional<DWORD> UpcaseAfterSessionEnd;
    bool DialogGoneAfterReply = false;
};

class ModalClose : public ::testing::TestWithParam<TCase> {};

TEST_P(ModalClose, WindowClosesAfterTheDialogSavingSettingsAndTheFileStaysWhole) {
    const TCase& c = GetParam();
    TSettingsSandbox sandbox;
    TempDir dir;
    // The system-menu error: the shell names no Send To folder, so the shortcut cannot be made.
    if (c.OpenMessage == WM_SYSCOMMAND && c.OpenParam == IDM_SENDTO)
        sandbox.SetSendToFolder(L"");
    std::unique_ptr<TFormMain> form = sandbox.OpenForm();
    const HWND wnd = form->Handle();

    // A changed option, which the close must save; fewer lines keep the report short.
    TFormMainControls& controls = Controls(*form);
    for (TCheckBox* box : {&controls.CB_Size, &controls.CB_Ver, &controls.CB_Time})
        box->SetChecked(false);
    controls.CB_Upcase.SetChecked(true);
    const std::wstring small = W(dir.WriteFile(L"abc.txt", "abc"));
    SendDrop(wnd, {small});
    ProcessMessagesUntil([&] { return !form->JobRunning(); });
    // Find looks for a text the view does not hold.
    controls.Ed_ComText.SetText(L"no such digest");

    std::wstring target;
    if (c.Target == TSaveTarget::NewFile)
        target = W(dir.Path() / L"new.txt");
    if (c.Target == TSaveTarget::ExistingFile)
        target = W(dir.WriteFile(L"existing.txt", OldContents));
    TFormMainProbe(*form).ProposeSaveName(target);
    // The save cannot write a file that another program holds open without sharing.
    std::optional<TFileHandle> lock;
    if (c.Modal == TModal::SaveErrorBox)
        lock.emplace(CreateFileW(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));

    // A job that is still reading when the request arrives, however fast the machine.
    std::wstring held;
    THeldRead read;
    if (c.JobRuns) {
        held = W(dir.WriteFile(L"held.txt", "abc"));
        read.Install(TFormMainProbe(*form).JobIo());
        SendDrop(wnd, {held});
        ASSERT_TRUE(form->JobRunning());
        ASSERT_TRUE(read.WaitUntilHeld());
    }
    const std::wstring viewBefore = form->ResultText();

    TDriverReport report;
    const DWORD thread = GetCurrentThreadId();
    std::thread driver([&] {
        HWND dialog = nullptr;
        if (c.OpenMessage != 0) {
            const bool box = c.Modal == TModal::MessageBox;
            dialog = WaitForDialog(thread, wnd, box);
            if (!dialog) {
                report.Failure = "the dialog did not show: " + ThreadWindows(thread);
                CancelDialogs(thread);
                return;
            }
        }
        HWND fileDialog = nullptr;
        if (c.Modal == TModal::ReplacePrompt || c.Modal == TModal::SaveErrorBox) {
            fileDialog = dialog;
            Answer(fileDialog, IDOK);
            dialog = WaitForDialog(thread, fileDialog, true);
            if (dialog && c.Modal == TModal::SaveErrorBox) {
                Answer(dialog, IDYES);
                dialog = WaitForDialog(thread, wnd, true);
            }
            if (!dialog) {
                report.Failure = "the prompt did not show: " + ThreadWindows(thread);
                CancelDialogs(thread);
                return;
            }
        }
        if (c.Request == TRequest::Close) {
            DWORD_PTR ignored = 0;
            SendMessageTimeoutW(wnd, WM_CLOSE, 0, 0, SMTO_NORMAL, WaitMs, &ignored);
        } else {
            DWORD_PTR result = 0;
            if (SendMessageTimeoutW(wnd, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, WaitMs, &result))
                report.QueryEndSession = static_cast<LRESULT>(result);
            SendMessageTimeoutW(wnd, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_NORMAL, WaitMs, &result);
            report.UpcaseAfterSessionEnd = TestRegGetDword(Key, L"Upcase");
        }
        if (!dialog)
            return;
        report.WindowAliveAtReply = IsWindow(wnd) != FALSE;
        Answer(dialog, c.Reply);
        // Wakes whatever loop runs on the thread, as the user's next mouse move would: a dialog
        // loop whose window went away notices only then.
        PostThreadMessageW(thread, WM_NULL, 0, 0);
        report.DialogGoneAfterReply = WaitForGone(dialog);
        if (c.ThenFileDialog != 0) {
            Answer(fileDialog, c.ThenFileDialog);
            report.DialogGoneAfterReply = WaitForGone(fileDialog);
        }
    });
    if (c.OpenMessage != 0)
        PostMessageW(wnd, c.OpenMessage, c.OpenParam, 0);
    const ULONGLONG end = GetTickCount64() + 3 * WaitMs;
    ProcessMessagesUntil([&] { return !IsWindow(wnd) || GetTickCount64() >= end; });
    driver.join();
    lock.reset();

    ASSERT_EQ(report.Failure, "");
    EXPECT_FALSE(IsWindow(wnd)) << "the window did not close";
    if (c.OpenMessage != 0) {
        EXPECT_TRUE(report.WindowAliveAtReply) << "the window went away under its dialog";
        EXPECT_TRUE(report.DialogGoneAfterReply);
    }
    if (c.Request == TRequest::SessionEnd) {
        // Never in the way of logging off, and nothing left to save once it is announced.
        EXPECT_EQ(report.QueryEndSession, TRUE);
        EXPECT_EQ(report.UpcaseAfterSessionEnd, std::optional<DWORD>(1));
    }
    EXPECT_EQ(TestRegGetDword(Key, L"Upcase"), std::optional<DWORD>(1));
    if (c.JobRuns) { // cancelled by the close: the file being read got no report block
        EXPECT_TRUE(read.Cancelled());
        EXPECT_EQ(form->ResultText().find(held), std::wstring::npos);
    }

    if (c.Target != TSaveTarget::None) {
        const std::string bytes = ReadBytes(target, "<none>");
        if (c.File == TFileAfter::WrittenWhole)
            EXPECT_EQ(DecodeSaved(bytes), viewBefore);
        else if (c.Target == TSaveTarget::ExistingFile)
            EXPECT_EQ(bytes, OldContents);
        else
            EXPECT_EQ(bytes, "<none>");
    }
    CloseForm(form);
}

INSTANTIATE_TEST_SUITE_P(EveryModalState, ModalClose, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<TCase>& Info) { return std::string(Info.param.Name); });

} // namespace
