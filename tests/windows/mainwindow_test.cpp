// The real main window in this process: its controls as designed, the running and idle
// states around a job, stop and start, closing during a job, the size limits and the layout.
#include <windows.h>
#include <commctrl.h>
#include <richedit.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "MainThread.h"
#include "HashJob.h"
#include "UnitMain.h"
#include "UnitMainDesign.h"
#include "support/KnownDigests.h"
#include "support/TempDir.h"
#include "support/TextHelpers.h"
#include "support/windows/FormHarness.h"
#include "support/windows/StalledRead.h"

namespace {

using A = TChecksumAlgorithm;

const std::wstring AbcDigestLines = AllDigestLines(AbcDigests);

HWND ControlOf(TFormMain& Form, const TControlDesign& Design) {
    return Form.ControlOf(Design);
}

void Queue(TFormMain& Form, const std::vector<std::wstring>& Paths) {
    TLockGuard guard(*Form.FileListLock);
    Form.FileList->Clear();
    for (const auto& p : Paths)
        Form.FileList->Add(p);
}

void ExpectRunningState(TFormMain& Form) {
    EXPECT_FALSE(IsWindowEnabled(Form.Btn_Clear));
    EXPECT_FALSE(IsWindowEnabled(Form.Btn_Copy));
    EXPECT_FALSE(IsWindowEnabled(Form.Btn_Save));
    EXPECT_TRUE(IsWindowEnabled(Form.Btn_Stop));
    EXPECT_EQ(ControlText(Form.Btn_Stop), L"停止(&A)");
    EXPECT_EQ(Form.Btn_StopTag, 0);
    for (HWND box : Form.OptionBoxes())
        EXPECT_FALSE(IsWindowEnabled(box));
    // Intake and search stay available while a job runs.
    EXPECT_TRUE(IsWindowEnabled(Form.Btn_Browse));
    EXPECT_TRUE(IsWindowEnabled(Form.Btn_Exit));
    EXPECT_TRUE(IsWindowEnabled(Form.Ed_ComText));
}

// What a started job adds to the running state: the result view and its search.
void ExpectResultsShown(TFormMain& Form) {
    EXPECT_TRUE(IsWindowEnabled(Form.Btn_ComText));
    EXPECT_TRUE(IsWindowEnabled(Form.RichEdit1));
}

void ExpectIdleState(TFormMain& Form) {
    EXPECT_TRUE(IsWindowEnabled(Form.Btn_Clear));
    EXPECT_TRUE(IsWindowEnabled(Form.Btn_Copy));
    EXPECT_TRUE(IsWindowEnabled(Form.Btn_Save));
    EXPECT_TRUE(IsWindowEnabled(Form.Btn_Stop));
    EXPECT_EQ(ControlText(Form.Btn_Stop), L"开始(&R)");
    EXPECT_EQ(Form.Btn_StopTag, 1);
    for (HWND box : Form.OptionBoxes())
        EXPECT_TRUE(IsWindowEnabled(box));
}

// The algorithm row left to right, SHA512 after CRC32: in the component order and the keyboard
// order alike.
std::vector<HWND> AlgorithmRow(const TFormMain& Form) {
    return {Form.DigestBox(A::MD5), Form.DigestBox(A::SHA1), Form.DigestBox(A::SHA256), Form.DigestBox(A::CRC32),
            Form.DigestBox(A::SHA512)};
}

RECT ClientRectOf(HWND Parent, HWND Control) {
    RECT rc;
    GetWindowRect(Control, &rc);
    MapWindowPoints(nullptr, Parent, reinterpret_cast<POINT*>(&rc), 2);
    return rc;
}

TEST(MainWindow, StartsWithTheDesignedControlsAndTheHint) {
    TFormHarness h;
    TFormMain& form = h.Form();
    EXPECT_EQ(ControlText(form.Handle), L"Hash校验工具 1.4.2");
    for (int i = 0; i < FormMainDesignCount; ++i) {
        const TControlDesign& d = FormMainDesign[i];
        SCOPED_TRACE(d.Name);
        HWND ctl = ControlOf(form, d);
        ASSERT_NE(ctl, nullptr);
        EXPECT_EQ(GetDlgCtrlID(ctl), d.Id);
        EXPECT_EQ(IsWindowEnabled(ctl) != FALSE, d.Enabled);
        if (d.Class == TControlClass::CheckBox) {
            EXPECT_EQ(IsChecked(ctl), d.Checked);
        }
        if (d.Class == TControlClass::Label || d.Class == TControlClass::Button || d.Class == TControlClass::CheckBox) {
            EXPECT_EQ(ControlText(ctl), d.Caption);
        }
    }
    EXPECT_EQ(h.Text(), L"\r\n\r\n\r\n\r\n请拖拽文件或者文件夹到这里进行校验 ...");
    EXPECT_EQ(SendMessageW(form.ProgressBar, PBM_GETPOS, 0, 0), 0);
    EXPECT_EQ(SendMessageW(form.ProgressBar, PBM_GETRANGE, FALSE, 0), 100);
    EXPECT_EQ(form.Btn_StopTag, 0);
    EXPECT_FALSE(form.JobRunning());
    // The option boxes in the window's component order, as the settings store walks them: the
    // algorithm row, then the line options.
    std::vector<HWND> expected = AlgorithmRow(form);
    expected.insert(expected.end(),
                    {form.CB_Path, form.CB_Size, form.CB_Ver, form.CB_Time, form.CB_CalcTime, form.CB_Upcase});
    EXPECT_EQ(form.OptionBoxes(), expected);
    // SHA512 takes the free column after CRC32, below "计算时间", and starts unchecked.
    const RECT sha512 = ClientRectOf(form.Handle, form.DigestBox(A::SHA512));
    const RECT crc32 = ClientRectOf(form.Handle, form.DigestBox(A::CRC32));
    EXPECT_EQ(ControlText(form.DigestBox(A::SHA512)), L"SHA512");
    EXPECT_EQ(sha512.left, ClientRectOf(form.Handle, form.CB_CalcTime).left);
    EXPECT_EQ(sha512.top, crc32.top);
    EXPECT_GT(sha512.left, crc32.right);
    EXPECT_FALSE(IsChecked(form.DigestBox(A::SHA512)));
}

TEST(MainWindow, KeyboardOrderFollowsTheDesign) {
    TFormHarness h;
    TFormMain& form = h.Form();
    std::vector<HWND> expected = {form.RichEdit1};
    for (HWND box : AlgorithmRow(form))
        expected.push_back(box);
    expected.insert(expected.end(),
                    {form.ProgressBar, form.Ed_ComText, form.Btn_ComText, form.Btn_Browse, form.Btn_Clear,
                     form.Btn_Copy, form.Btn_Save, form.Btn_Stop, form.Btn_Exit, form.CB_Path, form.CB_Size,
                     form.CB_Ver, form.CB_Time, form.CB_CalcTime, form.CB_Upcase});
    std::vector<HWND> actual;
    for (HWND w = GetWindow(form.Handle, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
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
    form.SynchronizeResult(L"x"); // the view takes part once results show
    EnableWindow(form.RichEdit1, TRUE);
    SetForegroundWindow(form.Handle);
    SetFocus(form.RichEdit1);
    ASSERT_EQ(GetFocus(), form.RichEdit1);
    for (UINT message : {WM_KEYDOWN, WM_KEYUP}) {
        MSG msg{form.RichEdit1, message, VK_TAB, message == WM_KEYDOWN ? 0x000F0001 : 0xC00F0001, GetTickCount(), {}};
        if (!IsDialogMessageW(form.Handle, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    h.Pump();
    EXPECT_EQ(GetFocus(), form.DigestBox(A::MD5));
}

TEST(MainWindow, JobMovesControlsToRunningThenIdleAndAppendsBlocks) {
    TempDir dir;
    auto a = dir.WriteFile("a.txt", "abc").wstring();
    auto b = dir.WriteFile("b.txt", "abc").wstring();
    TFormHarness h;
    TFormMain& form = h.Form();
    UseShortBlocks(form);
    Queue(form, {a, b});
    form.StartHash();
    // The job cannot hand anything over before this thread pumps messages again.
    ASSERT_TRUE(form.JobRunning());
    ExpectRunningState(form);
    ExpectResultsShown(form);
    EXPECT_EQ(h.Text(), L"");

    ASSERT_TRUE(h.WaitForJobEnd());
    ExpectIdleState(form);
    const std::wstring blockA = L"文件名称: " + a + L"\r\n" + AbcDigestLines + L"\r\n";
    const std::wstring blockB = L"文件名称: " + b + L"\r\n" + AbcDigestLines + L"\r\n";
    EXPECT_EQ(h.Text(), blockA + blockB);
    EXPECT_EQ(SendMessageW(form.ProgressBar, PBM_GETPOS, 0, 0), 100);
    // The list stays; the start button runs it again and appends below.
    EXPECT_EQ(form.FileList->Count(), 2);
    SendMessageW(form.Btn_Stop, BM_CLICK, 0, 0);
    ASSERT_TRUE(h.WaitForJobEnd());
    EXPECT_EQ(h.Text(), blockA + blockB + blockA + blockB);
}

// SHA512 checked: its line follows CRC32's, and Find selects its digest like any other.
TEST(MainWindow, SHA512CheckedAddsItsLineAfterCRC32AndFindSelectsIt) {
    TempDir dir;
    auto a = dir.WriteFile("a.txt", "abc").wstring();
    TFormHarness h;
    TFormMain& form = h.Form();
    UseShortBlocks(form);
    SendMessageW(form.DigestBox(A::SHA512), BM_CLICK, 0, 0);
    Queue(form, {a});
    form.StartHash();
    ASSERT_TRUE(h.WaitForJobEnd());
    EXPECT_EQ(h.Text(), L"文件名称: " + a + L"\r\n" + AllDigestLines(AbcDigests, true) + L"\r\n");
    ASSERT_EQ(form.FileRecords.size(), 1u);
    EXPECT_EQ(form.FileRecords[0].Digest(A::SHA512), AbcDigests.Sha512);

    SetWindowTextW(form.Ed_ComText, Upper(AbcDigests.Sha512).c_str());
    form.Btn_ComTextClick();
    std::wstring selected(256, L'\0');
    selected.resize(
        static_cast<size_t>(SendMessageW(form.RichEdit1, EM_GETSELTEXT, 0, reinterpret_cast<LPARAM>(selected.data()))));
    EXPECT_EQ(selected, AbcDigests.Sha512);
    EXPECT_EQ(GetFocus(), form.RichEdit1);
}

TEST(MainWindow, StopCancelsAtOnceAndStartRunsTheListAgain) {
    TempDir dir;
    auto big = dir.WriteFile("big.bin", 3 * HashBlockSize, 'x').wstring();
    auto small = dir.WriteFile("small.txt", "abc").wstring();
    TFormHarness h;
    TFormMain& form = h.Form();
    UseShortBlocks(form);
    Queue(form, {big, small});
    form.StartHash();
    // Clicked before the job has read anything: the cancellation text shows at once, and the
    // job stops before its first read, so the big file gets no block.
    SendMessageW(form.Btn_Stop, BM_CLICK, 0, 0);
    EXPECT_EQ(h.Text(), L"取消操作！\r\n\r\n");
    // A second click before the job has ended writes the text once more and nothing else.
    SendMessageW(form.Btn_Stop, BM_CLICK, 0, 0);
    ASSERT_TRUE(h.WaitForJobEnd());
    EXPECT_EQ(h.Text(), L"取消操作！\r\n\r\n取消操作！\r\n\r\n");
    ExpectIdleState(form);

    SendMessageW(form.Btn_Stop, BM_CLICK, 0, 0);
    EXPECT_TRUE(form.JobRunning());
    ASSERT_TRUE(h.WaitForJobEnd());
    const std::wstring text = h.Text();
    EXPECT_NE(text.find(L"文件名称: " + big + L"\r\n"), std::wstring::npos);
    EXPECT_NE(text.find(L"文件名称: " + small + L"\r\n" + AbcDigestLines), std::wstring::npos);
}

TEST(MainWindow, CommandLineStartShowsTheRunningJob) {
    TempDir dir;
    auto a = dir.WriteFile("a.txt", "abc").wstring();
    TFormHarness h({a});
    TFormMain& form = h.Form();
    // Shown with the job started: hint gone, controls running. The job took its options as it
    // started and may have hashed the file already; its end step waits for this thread.
    EXPECT_TRUE(form.JobRunning());
    EXPECT_TRUE(IsWindowVisible(form.Handle));
    ExpectRunningState(form);
    ExpectResultsShown(form);
    ASSERT_TRUE(h.WaitForJobEnd());
    EXPECT_NE(h.Text().find(L"文件名称: " + a + L"\r\n"), std::wstring::npos);
    EXPECT_NE(h.Text().find(AbcDigestLines), std::wstring::npos);
}

size_t CountOf(const std::wstring& Text, const std::wstring& Part) {
    size_t n = 0;
    for (size_t at = Text.find(Part); at != std::wstring::npos; at = Text.find(Part, at + Part.size()))
        ++n;
    return n;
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
        paths.push_back(dir.WriteFile("big" + std::to_string(i) + ".bin", 2 * HashBlockSize, 'y').wstring());
    TFormHarness h;
    TViewAtClose view{&h.Form(), L"", false};
    ASSERT_TRUE(SetWindowSubclass(h.Form().RichEdit1, &KeepTextAtDestroy, 1, reinterpret_cast<DWORD_PTR>(&view)));
    Queue(h.Form(), paths);
    h.Form().StartHash();
    h.Pump(50); // let the job get into its blocks
    h.Form().FlushResults();
    const size_t blocksBefore = CountOf(h.Text(), L"文件名称: ");
    ASSERT_LT(blocksBefore, 3u) << "the job ended before the close";
    ULONGLONG start = GetTickCount64();
    h.Close();
    EXPECT_TRUE(h.Closed());
    EXPECT_LT(GetTickCount64() - start, 60000u);
    ASSERT_TRUE(view.Destroyed);
    // The close waited for the current block only: at most the file of that block got its
    // report, the later files none.
    EXPECT_LE(CountOf(view.Text, L"文件名称: "), blocksBefore + 1) << std::string(view.Text.begin(), view.Text.end());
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
        stall.Install(form.JobIo);
        Queue(form, {file});
        form.StartHash();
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
            SendMessageW(form.Btn_Stop, BM_CLICK, 0, 0);
            while (form.JobRunning() && GetTickCount64() - start < 5000)
                h.Pump(5);
            EXPECT_LT(GetTickCount64() - start, 1000u);
            ExpectIdleState(form);
            EXPECT_EQ(h.Text(), L"取消操作！\r\n\r\n");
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
    form.DisableControls();
    // Two paths and the job saw both: it ends, the controls go idle.
    EXPECT_FALSE(form.SynchronizeJobEnd(2, true));
    ExpectIdleState(form);
    form.DisableControls();
    // The list grew beyond what the job saw: it goes on, nothing changes here.
    EXPECT_TRUE(form.SynchronizeJobEnd(1, true));
    ExpectRunningState(form);
    // A cancelled or failed job ends whatever the list holds.
    EXPECT_FALSE(form.SynchronizeJobEnd(1, false));
    ExpectIdleState(form);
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
        SetWindowPos(form.Handle, nullptr, 0, 0, c.W, c.H, SWP_NOMOVE | SWP_NOZORDER);
        RECT rc;
        GetWindowRect(form.Handle, &rc);
        EXPECT_EQ(rc.right - rc.left, c.ExpectW) << c.W << "x" << c.H;
        EXPECT_EQ(rc.bottom - rc.top, c.ExpectH) << c.W << "x" << c.H;
    }
}

// A caption is never clipped, whatever font the system substitutes for the designed one, and
// no label or box is narrower than designed. A check box's caption starts after its mark (13
// pixels at 96 DPI) and a gap of at least 4.
TEST(MainWindow, LabelsAndCheckBoxesAreAtLeastAsWideAsTheirText) {
    TFormHarness h;
    TFormMain& form = h.Form();
    for (int i = 0; i < FormMainDesignCount; ++i) {
        const TControlDesign& d = FormMainDesign[i];
        if (d.Class != TControlClass::Label && d.Class != TControlClass::CheckBox)
            continue;
        SCOPED_TRACE(d.Name);
        HWND ctl = ControlOf(form, d);
        HDC dc = GetDC(ctl);
        const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(ctl, WM_GETFONT, 0, 0)));
        SIZE text{};
        ASSERT_TRUE(GetTextExtentPoint32W(dc, d.Caption, static_cast<int>(wcslen(d.Caption)), &text));
        SelectObject(dc, old);
        ReleaseDC(ctl, dc);
        const int dpi = static_cast<int>(form.Dpi());
        const int mark = d.Class == TControlClass::CheckBox ? MulDiv(13 + 4, dpi, 96) : 0;
        const RECT rc = ClientRectOf(form.Handle, ctl);
        EXPECT_GE(rc.right - rc.left, text.cx + mark) << "caption " << text.cx << " px";
        EXPECT_GE(rc.right - rc.left, MulDiv(d.Width, dpi, 96));
    }
}

TEST(MainWindow, ControlsFollowTheirAnchorsWhenTheWindowGrows) {
    TFormHarness h;
    TFormMain& form = h.Form();
    RECT client;
    GetClientRect(form.Handle, &client);
    RECT exitBefore = ClientRectOf(form.Handle, form.Btn_Exit);
    RECT viewBefore = ClientRectOf(form.Handle, form.RichEdit1);
    RECT md5Before = ClientRectOf(form.Handle, form.DigestBox(A::MD5));
    RECT barBefore = ClientRectOf(form.Handle, form.ProgressBar);

    RECT rc;
    GetWindowRect(form.Handle, &rc);
    SetWindowPos(form.Handle, nullptr, 0, 0, rc.right - rc.left + 120, rc.bottom - rc.top + 80,
                 SWP_NOMOVE | SWP_NOZORDER);
    RECT grown;
    GetClientRect(form.Handle, &grown);
    const int dx = grown.right - client.right, dy = grown.bottom - client.bottom;
    ASSERT_EQ(dx, 120);
    ASSERT_EQ(dy, 80);

    RECT exitAfter = ClientRectOf(form.Handle, form.Btn_Exit);         // right, bottom
    RECT viewAfter = ClientRectOf(form.Handle, form.RichEdit1);        // all four
    RECT md5After = ClientRectOf(form.Handle, form.DigestBox(A::MD5)); // left, bottom
    RECT barAfter = ClientRectOf(form.Handle, form.ProgressBar);       // left, right, bottom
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
    form.SynchronizeResult(L"x");
    SetWindowPos(form.Handle, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ShowWindow(form.Handle, SW_MAXIMIZE);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    auto drawn = [&](HWND Box) {
        RECT rc;
        GetWindowRect(Box, &rc);
        return CountColour(ScreenPixels(rc), face) > 0;
    };
    // Painting is asynchronous: pumped until every box shows, or long past any fair delay.
    ProcessMessagesUntil([&, deadline = GetTickCount64() + 10000] {
        const std::vector<HWND> boxes = form.OptionBoxes();
        return GetTickCount64() > deadline || std::all_of(boxes.begin(), boxes.end(), drawn);
    });
    for (HWND box : form.OptionBoxes()) {
        SCOPED_TRACE(ControlText(box));
        EXPECT_TRUE(drawn(box)) << "not drawn at its new place";
    }

    ShowWindow(form.Handle, SW_RESTORE);
    h.Pump(100);
    std::wstring lines;
    for (int i = 0; i < 60; ++i)
        lines += L"line " + std::to_wstring(i) + L"\r\n";
    form.SynchronizeResult(lines);
    SCROLLBARINFO bar{};
    bar.cbSize = sizeof bar;
    auto barDrawn = [&] {
        if (!GetScrollBarInfo(form.RichEdit1, OBJID_VSCROLL, &bar) || (bar.rgstate[0] & STATE_SYSTEM_INVISIBLE))
            return false;
        const std::vector<uint32_t> pixels = ScreenPixels(bar.rcScrollBar);
        return CountColour(pixels, GetSysColor(COLOR_WINDOW)) < pixels.size();
    };
    ProcessMessagesUntil(
        [&, deadline = GetTickCount64() + 10000] { return GetTickCount64() > deadline || barDrawn(); });
    ASSERT_TRUE(GetScrollBarInfo(form.RichEdit1, OBJID_VSCROLL, &bar));
    ASSERT_FALSE(bar.rgstate[0] & STATE_SYSTEM_INVISIBLE);
    const std::vector<uint32_t> pixels = ScreenPixels(bar.rcScrollBar);
    EXPECT_LT(CountColour(pixels, GetSysColor(COLOR_WINDOW)), pixels.size()) << "bar not drawn";
}

// The designed places scaled to other DPIs: a client area of the scaled design size gives
// every control its scaled design rectangle, whatever its anchors.
TEST(ControlPlacement, ScalesWithDpiAndHonoursAnchors) {
    for (UINT dpi : {96u, 120u, 144u, 192u}) {
        const int cw = MulDiv(DesignClientWidth, static_cast<int>(dpi), 96);
        const int ch = MulDiv(DesignClientHeight, static_cast<int>(dpi), 96);
        for (int i = 0; i < FormMainDesignCount; ++i) {
            const TControlDesign& d = FormMainDesign[i];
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
    for (int i = 0; i < FormMainDesignCount; ++i)
        if (FormMainDesign[i].Id == IDC_Btn_Exit)
            exitDesign = &FormMainDesign[i];
    ASSERT_NE(exitDesign, nullptr);
    RECT base = PlaceControl(*exitDesign, 743, 537, 144);
    RECT moved = PlaceControl(*exitDesign, 843, 637, 144);
    EXPECT_EQ(moved.left - base.left, 100);
    EXPECT_EQ(moved.top - base.top, 100);
    EXPECT_EQ(moved.right - moved.left, base.right - base.left);
}

} // namespace
