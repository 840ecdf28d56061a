// The real main window in this process: its controls as designed, the running and idle
// states around a job, stop and start, closing during a job, the size limits and the layout.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "MainThread.h"
#include "UnitMain.h"
#include "UnitMainDesign.h"
#include "support/KnownDigests.h"
#include "support/TempDir.h"
#include "support/TextHelpers.h"
#include "support/windows/FormHarness.h"
#include "support/windows/HeldRead.h"
#include "support/windows/StalledRead.h"

namespace {

const std::wstring AbcDigestLines = AllDigestLines(AbcDigests);

TControl& ControlOf(TFormMain& Form, const TControlDesign& Design) {
    return Design.Of(Controls(Form));
}

void Queue(TFormMain& Form, const std::vector<std::wstring>& Paths) {
    TFormMainProbe(Form).Queue(Paths);
}

// The controls as a running job (Running) or an idle window has them: the view's commands and
// the options wait while a job runs; intake, search, Exit and the stop button stay.
void ExpectJobControls(TFormMain& Form, bool Running) {
    TFormMainControls& c = Controls(Form);
    const TControl* const idleOnly[] = {&c.Btn_Clear, &c.Btn_Copy,  &c.Btn_Save,   &c.CB_MD5,  &c.CB_SHA1,
                                        &c.CB_SHA256, &c.CB_CRC32,  &c.CB_Path,    &c.CB_Size, &c.CB_Ver,
                                        &c.CB_Time,   &c.CB_Upcase, &c.CB_CalcTime};
    for (const TControl* control : idleOnly)
        EXPECT_EQ(control->Enabled(), !Running) << Narrow(control->Text());
    for (const TControl* control :
         std::initializer_list<const TControl*>{&c.Btn_Stop, &c.Btn_Browse, &c.Btn_Exit, &c.Ed_ComText})
        EXPECT_TRUE(control->Enabled()) << Narrow(control->Text());
    EXPECT_EQ(c.Btn_Stop.Text(), Running ? L"停止(&A)" : L"开始(&R)");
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

TEST(MainWindow, StartsWithTheDesignedControlsAndTheHint) {
    TFormHarness h;
    TFormMain& form = h.Form();
    EXPECT_EQ(ControlText(form.Handle()), L"Hash校验工具 1.4.2");
    for (const TControlDesign& d : FormMainDesign()) {
        SCOPED_TRACE(d.Name);
        TControl& ctl = ControlOf(form, d);
        ASSERT_NE(ctl.Handle(), nullptr);
        EXPECT_EQ(GetDlgCtrlID(ctl.Handle()), d.Id);
        EXPECT_EQ(ctl.Enabled(), d.Enabled);
        if (d.Class() == TControlClass::CheckBox) {
            EXPECT_EQ(static_cast<TCheckBox&>(ctl).Checked(), d.Checked);
        }
        if (d.Class() == TControlClass::Label || d.Class() == TControlClass::Button ||
            d.Class() == TControlClass::CheckBox) {
            EXPECT_EQ(ctl.Text(), d.Caption);
        }
    }
    EXPECT_EQ(h.Text(), L"\r\n\r\n\r\n\r\n请拖拽文件或者文件夹到这里进行校验 ...");
    EXPECT_EQ(SendMessageW(Controls(form).ProgressBar.Handle(), PBM_GETPOS, 0, 0), 0);
    EXPECT_EQ(SendMessageW(Controls(form).ProgressBar.Handle(), PBM_GETRANGE, FALSE, 0), 100);
    EXPECT_EQ(TFormMainProbe(form).StopButtonRole(), TStopButtonRole::Stop);
    EXPECT_FALSE(form.JobRunning());
    // The option boxes in the window's component order, as the settings store walks them.
    TFormMainControls& c = Controls(form);
    const std::vector<TCheckBox*> expected{&c.CB_MD5,  &c.CB_SHA1, &c.CB_CRC32, &c.CB_SHA256,   &c.CB_Path,
                                           &c.CB_Size, &c.CB_Ver,  &c.CB_Time,  &c.CB_CalcTime, &c.CB_Upcase};
    EXPECT_EQ(c.OptionBoxes(), expected);
}

TEST(MainWindow, KeyboardOrderFollowsTheDesign) {
    TFormHarness h;
    TFormMain& form = h.Form();
    std::vector<HWND> expected{
        Controls(form).RichEdit1.Handle(),   Controls(form).CB_MD5.Handle(),      Controls(form).CB_SHA1.Handle(),
        Controls(form).CB_CRC32.Handle(),    Controls(form).ProgressBar.Handle(), Controls(form).Ed_ComText.Handle(),
        Controls(form).Btn_ComText.Handle(), Controls(form).Btn_Browse.Handle(),  Controls(form).Btn_Clear.Handle(),
        Controls(form).Btn_Copy.Handle(),    Controls(form).Btn_Save.Handle(),    Controls(form).Btn_Stop.Handle(),
        Controls(form).Btn_Exit.Handle(),    Controls(form).CB_SHA256.Handle(),   Controls(form).CB_Path.Handle(),
        Controls(form).CB_Size.Handle(),     Controls(form).CB_Ver.Handle(),      Controls(form).CB_Time.Handle(),
        Controls(form).CB_CalcTime.Handle(), Controls(form).CB_Upcase.Handle()};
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
    EXPECT_EQ(GetFocus(), Controls(form).CB_MD5.Handle());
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
    // The job cannot hand anything over before this thread pumps messages again.
    ASSERT_TRUE(form.JobRunning());
    ExpectJobControls(form, true);
    ExpectResultsShown(form);
    EXPECT_EQ(h.Text(), L"");

    ASSERT_TRUE(h.WaitForJobEnd());
    ExpectJobControls(form, false);
    const std::wstring blockA = L"文件名称: " + a + L"\r\n" + AbcDigestLines + L"\r\n";
    const std::wstring blockB = L"文件名称: " + b + L"\r\n" + AbcDigestLines + L"\r\n";
    EXPECT_EQ(h.Text(), blockA + blockB);
    EXPECT_EQ(SendMessageW(Controls(form).ProgressBar.Handle(), PBM_GETPOS, 0, 0), 100);
    // The list stays; the start button runs it again and appends below.
    EXPECT_EQ(form.Jobs().Queued().size(), 2u);
    SendMessageW(Controls(form).Btn_Stop.Handle(), BM_CLICK, 0, 0);
    ASSERT_TRUE(h.WaitForJobEnd());
    EXPECT_EQ(h.Text(), blockA + blockB + blockA + blockB);
}

TEST(MainWindow, StopCancelsAtOnceAndStartRunsTheListAgain) {
    TempDir dir;
    auto held = dir.WriteFile("held.txt", "abc").wstring();
    auto small = dir.WriteFile("small.txt", "abc").wstring();
    TFormHarness h;
    TFormMain& form = h.Form();
    UseShortBlocks(form);
    THeldRead read;
    read.Install(TFormMainProbe(form).JobIo());
    Queue(form, {held, small});
    form.Jobs().StartHash();
    ASSERT_TRUE(read.WaitUntilHeld());
    // Clicked while the job reads its first file: the cancellation text shows at once, and the
    // file being read gets no block.
    SendMessageW(Controls(form).Btn_Stop.Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(h.Text(), L"取消操作！\r\n\r\n");
    // A second click before the job has ended writes the text once more and nothing else.
    SendMessageW(Controls(form).Btn_Stop.Handle(), BM_CLICK, 0, 0);
    ASSERT_TRUE(h.WaitForJobEnd());
    EXPECT_TRUE(read.Cancelled());
    EXPECT_EQ(h.Text(), L"取消操作！\r\n\r\n取消操作！\r\n\r\n");
    ExpectJobControls(form, false);

    SendMessageW(Controls(form).Btn_Stop.Handle(), BM_CLICK, 0, 0);
    EXPECT_TRUE(form.JobRunning());
    ASSERT_TRUE(h.WaitForJobEnd());
    EXPECT_EQ(h.Text(), L"取消操作！\r\n\r\n取消操作！\r\n\r\n文件名称: " + held + L"\r\n" + AbcDigestLines +
                            L"\r\n文件名称: " + small + L"\r\n" + AbcDigestLines + L"\r\n");
}

TEST(MainWindow, CommandLineStartShowsTheRunningJob) {
    TempDir dir;
    auto a = dir.WriteFile("a.txt", "abc").wstring();
    TFormHarness h({a});
    TFormMain& form = h.Form();
    // Shown with the job started: hint gone, controls running, nothing written yet.
    EXPECT_TRUE(form.JobRunning());
    EXPECT_TRUE(IsWindowVisible(form.Handle()));
    ExpectJobControls(form, true);
    ExpectResultsShown(form);
    EXPECT_EQ(h.Text(), L"");
    ASSERT_TRUE(h.WaitForJobEnd());
    EXPECT_NE(h.Text().find(L"文件名称: " + a + L"\r\n"), std::wstring::npos);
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
    // The job reads each file at once; it is held at the second.
    THeldRead read(2);
    read.Install(TFormMainProbe(h.Form()).JobIo());
    Queue(h.Form(), paths);
    h.Form().Jobs().StartHash();
    ASSERT_TRUE(read.WaitUntilHeld());
    ULONGLONG start = GetTickCount64();
    h.Close();
    EXPECT_TRUE(h.Closed());
    EXPECT_LT(GetTickCount64() - start, 60000u);
    ASSERT_TRUE(view.Destroyed);
    // The close cancelled the read under way and waited for the job: the view, as the close
    // left it, holds the file read before, and nothing of the file being read or of the next.
    EXPECT_TRUE(read.Cancelled());
    EXPECT_EQ(view.Text, L"文件名称: " + paths[0] + L"\r\n" + AbcDigestLines + L"\r\n") << Narrow(view.Text);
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

// A caption is never clipped, whatever font the system substitutes for the designed one, and
// no label or box is narrower than designed. A check box's caption starts after its mark (13
// pixels at 96 DPI) and a gap of at least 4.
TEST(MainWindow, LabelsAndCheckBoxesAreAtLeastAsWideAsTheirText) {
    TFormHarness h;
    TFormMain& form = h.Form();
    for (const TControlDesign& d : FormMainDesign()) {
        if (d.Class() != TControlClass::Label && d.Class() != TControlClass::CheckBox)
            continue;
        SCOPED_TRACE(d.Name);
        HWND ctl = ControlOf(form, d).Handle();
        HDC dc = GetDC(ctl);
        const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(ctl, WM_GETFONT, 0, 0)));
        SIZE text{};
        ASSERT_TRUE(GetTextExtentPoint32W(dc, d.Caption, static_cast<int>(wcslen(d.Caption)), &text));
        SelectObject(dc, old);
        ReleaseDC(ctl, dc);
        const int dpi = static_cast<int>(form.Dpi());
        const int mark = d.Class() == TControlClass::CheckBox ? MulDiv(13 + 4, dpi, 96) : 0;
        const RECT rc = ClientRectOf(form.Handle(), ctl);
        EXPECT_GE(rc.right - rc.left, text.cx + mark) << "caption " << text.cx << " px";
        EXPECT_GE(rc.right - rc.left, MulDiv(d.Width, dpi, 96));
    }
}

TEST(MainWindow, ControlsFollowTheirAnchorsWhenTheWindowGrows) {
    TFormHarness h;
    TFormMain& form = h.Form();
    RECT client;
    GetClientRect(form.Handle(), &client);
    RECT exitBefore = ClientRectOf(form.Handle(), Controls(form).Btn_Exit.Handle());
    RECT viewBefore = ClientRectOf(form.Handle(), Controls(form).RichEdit1.Handle());
    RECT md5Before = ClientRectOf(form.Handle(), Controls(form).CB_MD5.Handle());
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

    RECT exitAfter = ClientRectOf(form.Handle(), Controls(form).Btn_Exit.Handle());   // right, bottom
    RECT viewAfter = ClientRectOf(form.Handle(), Controls(form).RichEdit1.Handle());  // all four
    RECT md5After = ClientRectOf(form.Handle(), Controls(form).CB_MD5.Handle());      // left, bottom
    RECT barAfter = ClientRectOf(form.Handle(), Controls(form).ProgressBar.Handle()); // left, right, bottom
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
