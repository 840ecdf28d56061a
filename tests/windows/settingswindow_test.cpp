// The settings of the real window across runs: what the window loads at start, when the close
// writes and when it does not, the maximized state, sizes below the window's DPI-scaled
// minimum, and an INI file that appears or disappears while the window runs. The store's own
// rules are covered against a stand-in window in settingsstore_test. HKEY_CURRENT_USER, the
// Send To folder and the INI file beside this test program are scratch ones (TSettingsSandbox).
#include <windows.h>
#include <shlwapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "MainThread.h"
#include "UnitMainDesign.h"
#include "support/windows/FormHarness.h"
#include "support/windows/SettingsSandbox.h"

namespace {

using A = TChecksumAlgorithm;

const wchar_t Key[] = L"SOFTWARE\\Veskar";

// A box value no save would write: while it is still there, the close wrote nothing.
const DWORD Untouched = 77;

int MinWidth(const TFormMain& Form) {
    return MulDiv(511, static_cast<int>(Form.Dpi()), 96);
}
int MinHeight(const TFormMain& Form) {
    return MulDiv(397, static_cast<int>(Form.Dpi()), 96);
}

SIZE OuterSize(const TFormMain& Form) {
    RECT rc;
    GetWindowRect(Form.Handle(), &rc);
    return SIZE{rc.right - rc.left, rc.bottom - rc.top};
}

std::wstring Boxes(TFormMain& Form) {
    std::wstring text;
    // The digests' first row and the options; the second row of digests (off as designed, and
    // untouched by these tests) is left out so that the states read as they always did.
    int index = 0;
    for (const TCheckBox* box : Controls(Form).OptionBoxes()) {
        if (index < 5 || index >= 9)
            text += box->Checked() ? L'1' : L'0';
        ++index;
    }
    return text;
}

void Click(HWND Control) {
    SendMessageW(Control, BM_CLICK, 0, 0);
}

void SysCommand(const TFormMain& Form, WPARAM Command) {
    SendMessageW(Form.Handle(), WM_SYSCOMMAND, Command, 0);
    ProcessMessages();
}

// Width, height and maximized state stored in the registry, nothing else.
void StoreWindow(int Width, int Height, bool Maximized) {
    TestRegSetDword(Key, L"Maximized", Maximized ? 1 : 0);
    TestRegSetDword(Key, L"Width", static_cast<DWORD>(Width));
    TestRegSetDword(Key, L"Height", static_cast<DWORD>(Height));
    TestRegSetDword(Key, L"StayOnTop", 0);
}

class SettingsWindowTest : public ::testing::Test {
protected:
    TSettingsSandbox sandbox;
    std::unique_ptr<TFormMain> form;

    void TearDown() override { CloseForm(form); }
};

// --- when the close writes nothing ----------------------------------------------------------

TEST_F(SettingsWindowTest, ARunThatEndsAsItStartedWritesNothing) {
    struct Case {
        const char* What;
        std::function<void(TFormMain&)> Act;
    } cases[] = {
        {"nothing done",
         [](TFormMain&) {
         }},
        {"a box changed and changed back",
         [](TFormMain& F) {
             Click(Controls(F).CB_CalcTime.Handle());
             Click(Controls(F).CB_CalcTime.Handle());
         }},
        {"stay on top toggled twice",
         [](TFormMain& F) {
             SysCommand(F, IDM_STAYONTOP);
             SysCommand(F, IDM_STAYONTOP);
         }},
        {"only moved",
         [](TFormMain& F) {
             SetWindowPos(F.Handle(), nullptr, 3, 5, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
         }},
        {"maximized and restored",
         [](TFormMain& F) {
             SysCommand(F, SC_MAXIMIZE);
             SysCommand(F, SC_RESTORE);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        form = sandbox.OpenForm();
        EXPECT_EQ(Boxes(*form), L"11110111100") << "first run: the designed states";
        EXPECT_FALSE(IsTopmost(*form));
        c.Act(*form);
        CloseForm(form);
        EXPECT_FALSE(TestRegKeyExists(Key)) << "the registry key was created";
        EXPECT_EQ(sandbox.ReadIni(), "<none>") << "the program never creates the INI file";
    }
}

// --- what the close writes and the next start brings back -----------------------------------

TEST_F(SettingsWindowTest, ChangesAreSavedAtCloseAndComeBackAtTheNextStart) {
    form = sandbox.OpenForm();
    const int width = MinWidth(*form) + 97, height = MinHeight(*form) + 61;
    Click(Controls(*form).DigestBox(A::MD5).Handle());
    Click(Controls(*form).DigestBox(A::SHA512).Handle());
    Click(Controls(*form).CB_Upcase.Handle());
    SysCommand(*form, IDM_STAYONTOP);
    SetWindowPos(form->Handle(), nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    CloseForm(form);

    const std::pair<const wchar_t*, DWORD> stored[] = {
        {L"MD5", 0},
        {L"SHA1", 1},
        {L"CRC32", 1},
        {L"SHA256", 1},
        {L"SHA512", 1},
        {L"Path", 1},
        {L"Size", 1},
        {L"Ver", 1},
        {L"Time", 1},
        {L"CalcTime", 0},
        {L"Upcase", 1},
        {L"Maximized", 0},
        {L"Width", static_cast<DWORD>(width)},
        {L"Height", static_cast<DWORD>(height)},
        {L"StayOnTop", 1},
        {L"BLAKE3", 0},
        {L"BLAKE2b", 0},
        {L"SHA3-256", 0},
        {L"XXH128", 0},
    };
    for (const auto& [name, value] : stored)
        EXPECT_EQ(TestRegGetDword(Key, name), std::optional<DWORD>(value)) << std::string(name, name + wcslen(name));
    EXPECT_EQ(TestRegValueNames(Key).size(), std::size(stored));

    form = sandbox.OpenForm();
    EXPECT_EQ(Boxes(*form), L"01111111101");
    EXPECT_EQ(OuterSize(*form).cx, width);
    EXPECT_EQ(OuterSize(*form).cy, height);
    EXPECT_TRUE(IsTopmost(*form));
    EXPECT_EQ(TFormMainProbe(*form).Settings().StayOnTopFlag(), MF_CHECKED);
    EXPECT_TRUE(GetMenuState(GetSystemMenu(form->Handle(), FALSE), IDM_STAYONTOP, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_EQ(TFormMainProbe(*form).SettingsSignature(), L"0111100001111018");
    TestRegSetDword(Key, L"MD5", Untouched);
    CloseForm(form);
    EXPECT_EQ(TestRegGetDword(Key, L"MD5"), Untouched) << "the second run changed nothing";
}

TEST_F(SettingsWindowTest, StayOnTopTurnedOffIsSavedAndComesBackOff) {
    StoreWindow(640, 480, false);
    TestRegSetDword(Key, L"StayOnTop", 1);
    form = sandbox.OpenForm();
    ASSERT_TRUE(IsTopmost(*form));
    SysCommand(*form, IDM_STAYONTOP);
    EXPECT_FALSE(IsTopmost(*form));
    CloseForm(form);
    EXPECT_EQ(TestRegGetDword(Key, L"StayOnTop"), 0u);
    form = sandbox.OpenForm();
    EXPECT_FALSE(IsTopmost(*form));
    EXPECT_EQ(TFormMainProbe(*form).Settings().StayOnTopFlag(), 0);
}

// --- sizes --------------------------------------------------------------------------------------

TEST_F(SettingsWindowTest, StoredSizesBelowTheScaledMinimumOpenAtTheMinimum) {
    struct Case {
        const char* What;
        std::optional<std::pair<DWORD, DWORD>> Registry; // else the INI text
        const char* Ini;
        int Width, Height; // what the INI or the registry holds
    } cases[] = {
        {"registry, both too small", std::pair<DWORD, DWORD>{100, 50}, nullptr, 100, 50},
        {"registry, negative height", std::pair<DWORD, DWORD>{600, 0xFFFFFFFF}, nullptr, 600, -1},
        {"registry, at the unscaled minimum", std::pair<DWORD, DWORD>{511, 397}, nullptr, 511, 397},
        {"registry, large enough", std::pair<DWORD, DWORD>{900, 700}, nullptr, 900, 700},
        {"INI, both too small", std::nullopt, "[Position]\r\nWidth=100\r\nHeight=-5\r\n", 100, -5},
        {"INI, large enough", std::nullopt, "[Position]\r\nWidth=880\r\nHeight=640\r\n", 880, 640},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        SHDeleteKeyW(HKEY_CURRENT_USER, Key);
        sandbox.RemoveIni();
        if (c.Registry)
            StoreWindow(static_cast<int>(c.Registry->first), static_cast<int>(c.Registry->second), false);
        else
            sandbox.WriteIni(c.Ini);

        form = sandbox.OpenForm();
        EXPECT_EQ(OuterSize(*form).cx, std::max(c.Width, MinWidth(*form)));
        EXPECT_EQ(OuterSize(*form).cy, std::max(c.Height, MinHeight(*form)));
        EXPECT_EQ(TFormMainProbe(*form).StartWidth(), OuterSize(*form).cx);
        EXPECT_EQ(TFormMainProbe(*form).StartHeight(), OuterSize(*form).cy);
        // The raised size is what the window started with: closing unchanged keeps the store.
        if (c.Registry)
            TestRegSetDword(Key, L"MD5", Untouched);
        CloseForm(form);
        if (c.Registry) {
            EXPECT_EQ(TestRegGetDword(Key, L"MD5"), Untouched);
            EXPECT_EQ(TestRegGetDword(Key, L"Width"), c.Registry->first);
        } else {
            EXPECT_EQ(sandbox.ReadIni(), c.Ini);
        }
    }
}

TEST_F(SettingsWindowTest, SettingTheSizeHonoursTheScaledMinimum) {
    form = sandbox.OpenForm();
    const int minW = MinWidth(*form), minH = MinHeight(*form);
    const std::pair<int, int> cases[] = {{100, 100}, {minW - 1, minH - 1}, {minW + 10, minH + 20}};
    for (const auto& [w, h] : cases) {
        TFormMainProbe(*form).Settings().SetWidth(w);
        TFormMainProbe(*form).Settings().SetHeight(h);
        EXPECT_EQ(TFormMainProbe(*form).Settings().Width(), std::max(w, minW)) << w;
        EXPECT_EQ(TFormMainProbe(*form).Settings().Height(), std::max(h, minH)) << h;
        EXPECT_EQ(OuterSize(*form).cx, TFormMainProbe(*form).Settings().Width());
    }
    // Stay-on-top leaves the size alone.
    SysCommand(*form, IDM_STAYONTOP);
    EXPECT_EQ(TFormMainProbe(*form).Settings().Width(), minW + 10);
    EXPECT_EQ(TFormMainProbe(*form).Settings().Height(), minH + 20);
}

TEST_F(SettingsWindowTest, MinimizedWindowCountsWithTheSizeItComesBackTo) {
    form = sandbox.OpenForm();
    const int width = MinWidth(*form) + 50, height = MinHeight(*form) + 40;
    SetWindowPos(form->Handle(), nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SysCommand(*form, SC_MINIMIZE);
    ASSERT_TRUE(IsIconic(form->Handle()));
    EXPECT_FALSE(TFormMainProbe(*form).Settings().Maximized());
    CloseForm(form);
    EXPECT_EQ(TestRegGetDword(Key, L"Width"), static_cast<DWORD>(width));
    EXPECT_EQ(TestRegGetDword(Key, L"Height"), static_cast<DWORD>(height));
    EXPECT_EQ(TestRegGetDword(Key, L"Maximized"), 0u);
}

// --- maximized ------------------------------------------------------------------------------------

TEST_F(SettingsWindowTest, MaximizedAtCloseKeepsTheStoredSizeAndOpensMaximized) {
    // A stored size above the minimum at the screen's DPI, which the window takes on.
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    const int width = MulDiv(511, dpi, 96) + 150, height = MulDiv(397, dpi, 96) + 100;
    StoreWindow(width, height, false);
    form = sandbox.OpenForm();
    ASSERT_EQ(OuterSize(*form).cx, width) << "DPI " << dpi << " / " << form->Dpi();
    SysCommand(*form, SC_MAXIMIZE);
    ASSERT_TRUE(IsZoomed(form->Handle()));
    EXPECT_TRUE(TFormMainProbe(*form).Settings().Maximized());
    EXPECT_GT(TFormMainProbe(*form).Settings().Width(), width) << "a maximized window's width is the maximized width";
    CloseForm(form);
    EXPECT_EQ(TestRegGetDword(Key, L"Maximized"), 1u);
    EXPECT_EQ(TestRegGetDword(Key, L"Width"), static_cast<DWORD>(width));
    EXPECT_EQ(TestRegGetDword(Key, L"Height"), static_cast<DWORD>(height));

    // Opened maximized, restored and closed: the restored size is the one taken at start, so
    // nothing is written and the next start opens maximized again.
    form = sandbox.OpenForm();
    EXPECT_TRUE(IsZoomed(form->Handle()));
    const SIZE designed{TFormMainProbe(*form).StartWidth(), TFormMainProbe(*form).StartHeight()};
    EXPECT_NE(designed.cx, width) << "the stored size is not applied to a maximized window";
    SysCommand(*form, SC_RESTORE);
    EXPECT_EQ(OuterSize(*form).cx, designed.cx);
    EXPECT_EQ(OuterSize(*form).cy, designed.cy);
    TestRegSetDword(Key, L"MD5", Untouched);
    CloseForm(form);
    EXPECT_EQ(TestRegGetDword(Key, L"MD5"), Untouched);
    EXPECT_EQ(TestRegGetDword(Key, L"Maximized"), 1u);

    // Opened and closed maximized: saved again, since the width differs from the start's.
    form = sandbox.OpenForm();
    EXPECT_TRUE(IsZoomed(form->Handle()));
    CloseForm(form);
    EXPECT_EQ(TestRegGetDword(Key, L"MD5"), 1u) << "saved again";
    EXPECT_EQ(TestRegGetDword(Key, L"Maximized"), 1u);
    EXPECT_EQ(TestRegGetDword(Key, L"Width"), static_cast<DWORD>(width));
}

// --- the INI file beside the program ----------------------------------------------------------

// Every box without an entry is checked, except a digest designed off (SHA512).
TEST_F(SettingsWindowTest, EmptyIniChecksTheBoxesButSHA512AndStaysEmpty) {
    sandbox.WriteIni("");
    form = sandbox.OpenForm();
    EXPECT_EQ(Boxes(*form), L"11110111111");
    EXPECT_FALSE(IsTopmost(*form));
    EXPECT_FALSE(IsZoomed(form->Handle()));
    EXPECT_EQ(TFormMainProbe(*form).SettingsSignature(), L"1111000001111110");
    CloseForm(form);
    EXPECT_EQ(sandbox.ReadIni(), "");
    EXPECT_FALSE(TestRegKeyExists(Key));
}

TEST_F(SettingsWindowTest, IniCreatedWhileRunningTakesTheSave) {
    form = sandbox.OpenForm();
    sandbox.WriteIni("");
    Click(Controls(*form).DigestBox(A::MD5).Handle());
    CloseForm(form);
    EXPECT_EQ(IniString(sandbox.IniPath(), L"Setting", L"MD5"), L"0");
    EXPECT_EQ(IniString(sandbox.IniPath(), L"Setting", L"SHA512"), L"0");
    EXPECT_EQ(IniString(sandbox.IniPath(), L"Setting", L"Upcase"), L"0");
    EXPECT_EQ(IniString(sandbox.IniPath(), L"Position", L"StayOnTop"), L"0");
    EXPECT_FALSE(TestRegKeyExists(Key));

    form = sandbox.OpenForm();
    EXPECT_EQ(Boxes(*form), L"01110111100") << "loaded back from the INI file";
}

TEST_F(SettingsWindowTest, IniDeletedWhileRunningSendsTheSaveToTheRegistry) {
    sandbox.WriteIni("[Setting]\r\nUpcase=0\r\n");
    form = sandbox.OpenForm();
    EXPECT_EQ(Boxes(*form), L"11110111110");
    sandbox.RemoveIni();
    Click(Controls(*form).DigestBox(A::MD5).Handle());
    CloseForm(form);
    EXPECT_EQ(sandbox.ReadIni(), "<none>") << "not created again";
    EXPECT_EQ(TestRegGetDword(Key, L"MD5"), 0u);
    EXPECT_EQ(TestRegGetDword(Key, L"CalcTime"), 1u);
    EXPECT_EQ(TestRegGetDword(Key, L"Upcase"), 0u);
}

// An INI file that a version without SHA512 wrote loads as it did then and is left as it was;
// SHA512 takes its entry like the other boxes.
TEST_F(SettingsWindowTest, IniWithoutSHA512KeepsItOffAndAnEntryTurnsItOn) {
    const std::string tenBoxes = "[Setting]\r\nMD5=1\r\nSHA1=1\r\nCRC32=1\r\nSHA256=1\r\nPath=1\r\nSize=1\r\nVer=1\r\n"
                                 "Time=1\r\nCalcTime=0\r\nUpcase=0\r\n";
    const struct {
        const char* What;
        std::string Ini;
        const wchar_t* Boxes;
    } cases[] = {
        {"written before SHA512", tenBoxes, L"11110111100"},
        {"SHA512 on", tenBoxes + "SHA512=1\r\n", L"11111111100"},
        {"SHA512 off, MD5 off", "[Setting]\r\nSHA512=0\r\nMD5=0\r\n", L"01110111111"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        sandbox.WriteIni(c.Ini);
        form = sandbox.OpenForm();
        EXPECT_EQ(Boxes(*form), c.Boxes);
        CloseForm(form);
        EXPECT_EQ(sandbox.ReadIni(), c.Ini) << "nothing changed, nothing written";
    }
}

} // namespace
