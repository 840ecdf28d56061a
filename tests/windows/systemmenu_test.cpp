// The program's items in the real window's system menu and what each command does, with its
// message box when it fails. HKEY_CURRENT_USER and the Send To folder are scratch ones
// (TSettingsSandbox); message boxes are answered by TMessageBoxCatcher.
#include <windows.h>
#include <shlwapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ShellIntegration.h"
#include "Texts.h"
#include "UnitMainDesign.h"
#include "support/windows/FormHarness.h"
#include "support/windows/MessageBoxCatcher.h"
#include "MainThread.h"
#include "support/windows/SettingsSandbox.h"

namespace {

const wchar_t Verb[] = L"Software\\Classes\\AllFileSystemObjects\\shell\\Veskar";
const wchar_t VerbCommand[] = L"Software\\Classes\\AllFileSystemObjects\\shell\\Veskar\\command";
const wchar_t VerbParent[] = L"Software\\Classes\\AllFileSystemObjects\\shell";
const wchar_t SettingsKey[] = L"SOFTWARE\\Veskar";

struct TMenuItem {
    UINT Id = 0;
    bool Separator = false;
    bool Checked = false;
    std::wstring Caption;
};

TMenuItem ItemAt(HMENU Menu, int Position) {
    wchar_t caption[128] = {};
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_ID | MIIM_FTYPE | MIIM_STATE | MIIM_STRING;
    info.dwTypeData = caption;
    info.cch = 127;
    TMenuItem item;
    if (!GetMenuItemInfoW(Menu, static_cast<UINT>(Position), TRUE, &info))
        return item;
    item.Id = info.wID;
    item.Separator = (info.fType & MFT_SEPARATOR) != 0;
    item.Checked = (info.fState & MFS_CHECKED) != 0;
    item.Caption = caption;
    return item;
}

// The last six items of the window's system menu.
constexpr int OurItemCount = 6;
std::vector<TMenuItem> OurItems(const TFormMain& Form) {
    HMENU menu = GetSystemMenu(Form.Handle(), FALSE);
    const int count = GetMenuItemCount(menu);
    std::vector<TMenuItem> items;
    for (int i = std::max(0, count - OurItemCount); i < count; ++i)
        items.push_back(ItemAt(menu, i));
    return items;
}

bool IsItemChecked(const TFormMain& Form, UINT Id) {
    return (GetMenuState(GetSystemMenu(Form.Handle(), FALSE), Id, MF_BYCOMMAND) & MF_CHECKED) != 0;
}

void Command(const TFormMain& Form, WPARAM Id) {
    SendMessageW(Form.Handle(), WM_SYSCOMMAND, Id, 0);
}

// Whether two icons show the same picture: the same handle, or the same bits of the picture.
bool SameIcon(HICON A, HICON B) {
    if (A == nullptr || B == nullptr)
        return false;
    if (A == B)
        return true;
    auto bits = [](HICON Icon) {
        std::vector<BYTE> data;
        ICONINFO info{};
        if (!GetIconInfo(Icon, &info))
            return data;
        const HBITMAP picture = info.hbmColor != nullptr ? info.hbmColor : info.hbmMask;
        BITMAP bitmap{};
        if (GetObjectW(picture, sizeof bitmap, &bitmap) != 0) {
            data.resize(static_cast<size_t>(bitmap.bmWidthBytes) * static_cast<size_t>(bitmap.bmHeight));
            data.resize(static_cast<size_t>(GetBitmapBits(picture, static_cast<LONG>(data.size()), data.data())));
        }
        if (info.hbmColor != nullptr)
            DeleteObject(info.hbmColor);
        if (info.hbmMask != nullptr)
            DeleteObject(info.hbmMask);
        return data;
    };
    const std::vector<BYTE> a = bits(A);
    return !a.empty() && a == bits(B);
}

HICON ErrorIcon() {
    return LoadIconW(nullptr, IDI_ERROR);
}

std::wstring BoxTexts(const TMessageBoxCatcher& Catcher) {
    std::wstring texts;
    for (const TCaughtBox& box : Catcher.Boxes())
        texts += box.Caption + L": " + box.Text + L";";
    return texts;
}

class SystemMenuTest : public ::testing::Test {
protected:
    TSettingsSandbox sandbox;
    std::unique_ptr<TFormMain> form;
    TMessageBoxCatcher boxes;

    void TearDown() override { CloseForm(form); }

    // The one error box a command showed: owned by the window, caption "错误", the error icon,
    // one OK button.
    void ExpectOneErrorBox(const wchar_t* Text) {
        ASSERT_EQ(boxes.Boxes().size(), 1u) << BoxTexts(boxes);
        const TCaughtBox& box = boxes.Boxes()[0];
        EXPECT_EQ(box.Owner, form->Handle());
        EXPECT_EQ(box.Caption, Texts::ErrorCaption);
        EXPECT_EQ(box.Text, Text);
        ASSERT_FALSE(SameIcon(ErrorIcon(), LoadIconW(nullptr, IDI_WARNING))) << "icons cannot be told apart";
        EXPECT_TRUE(SameIcon(box.Icon, ErrorIcon())) << "not the error icon";
        EXPECT_EQ(box.Buttons, std::vector<int>{IDOK});
        boxes.Clear();
    }
};

// --- the items at start ---------------------------------------------------------------------

TEST_F(SystemMenuTest, ItemsInTheirGroupsCheckedAsTheShellAndTheSettingsStand) {
    struct Case {
        const char* What;
        bool Verb, Shortcut, Page, StayOnTop;
    } cases[] = {
        {"nothing registered", false, false, false, false},
        {"verb only", true, false, false, false},
        {"shortcut only", false, true, false, false},
        {"property page only", false, false, true, false},
        {"everything", true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        SHDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Classes");
        SHDeleteKeyW(HKEY_CURRENT_USER, SettingsKey);
        std::filesystem::remove(sandbox.SendToLink());
        if (c.Verb) // whatever its command: only the key's presence counts
            TestRegSetString(Verb, L"MUIVerb", L"old");
        if (c.Shortcut)
            std::ofstream(sandbox.SendToLink()) << "not even a real link";
        if (c.Page) // the handler's key alone counts
            TestRegSetString(PropertyPageHandlerKeyPath, L"", L"{00000000-0000-0000-0000-000000000000}");
        if (c.StayOnTop) { // the load reaches StayOnTop only past Maximized, Width and Height
            TestRegSetDword(SettingsKey, L"Maximized", 0);
            TestRegSetDword(SettingsKey, L"Width", 600);
            TestRegSetDword(SettingsKey, L"Height", 450);
            TestRegSetDword(SettingsKey, L"StayOnTop", 1);
        }

        form = sandbox.OpenForm();
        const std::vector<TMenuItem> items = OurItems(*form);
        ASSERT_EQ(items.size(), static_cast<size_t>(OurItemCount));
        EXPECT_EQ(items[0].Id, IDM_SEPARATOR);
        EXPECT_TRUE(items[0].Separator);
        const struct {
            UINT Id;
            const wchar_t* Caption;
            bool Checked;
        } expected[] = {
            {IDM_CONTEXTMENU, Texts::ContextMenuItem, c.Verb},   {IDM_SENDTO, Texts::SendToItem, c.Shortcut},
            {IDM_PROPERTYPAGE, Texts::PropertyPageItem, c.Page}, {IDM_STAYONTOP, Texts::StayOnTopItem, c.StayOnTop},
            {IDM_ABOUT, Texts::AboutItem, false},
        };
        for (size_t i = 0; i < std::size(expected); ++i) {
            EXPECT_EQ(items[i + 1].Id, expected[i].Id);
            EXPECT_FALSE(items[i + 1].Separator);
            EXPECT_EQ(items[i + 1].Caption, expected[i].Caption);
            EXPECT_EQ(items[i + 1].Checked, expected[i].Checked) << i;
        }
        EXPECT_EQ(IsTopmost(*form), c.StayOnTop);
        // In front of them, a group of their own: the verify command and the key dialog.
        HMENU menu = GetSystemMenu(form->Handle(), FALSE);
        const int group = GetMenuItemCount(menu) - OurItemCount - 3;
        EXPECT_TRUE(ItemAt(menu, group).Separator);
        const TMenuItem verify = ItemAt(menu, group + 1), keys = ItemAt(menu, group + 2);
        EXPECT_EQ(verify.Id, IDM_VERIFY);
        EXPECT_EQ(verify.Caption, Texts::VerifyItem);
        EXPECT_EQ(keys.Id, IDM_KEYS);
        EXPECT_EQ(keys.Caption, Texts::KeysItem);
        // The system's own items stay in front of ours.
        EXPECT_GT(GetMenuItemCount(GetSystemMenu(form->Handle(), FALSE)), OurItemCount);
        CloseForm(form);
    }
    EXPECT_TRUE(boxes.Boxes().empty()) << BoxTexts(boxes);
}

// --- the Explorer verb ------------------------------------------------------------------------

// The verb comes with the verify verb on checksum files, and both go together.
TEST_F(SystemMenuTest, VerbItemRegistersAndRemovesTheQuotedCommandWithTheVerifyVerb) {
    const wchar_t* const checksumFiles[] = {L".sha256", L".sha1", L".md5", L".sfv", L".sha512"};
    auto verifyVerb = [](const wchar_t* Extension) {
        return std::wstring(L"Software\\Classes\\SystemFileAssociations\\") + Extension + L"\\shell\\VeskarVerify";
    };
    form = sandbox.OpenForm();
    Command(*form, IDM_CONTEXTMENU);
    EXPECT_TRUE(TFormMainProbe(*form).ContextMenuFlag());
    EXPECT_TRUE(IsItemChecked(*form, IDM_CONTEXTMENU));
    EXPECT_EQ(TestRegGetString(Verb, L"MUIVerb"), Texts::VerbCaption);
    EXPECT_EQ(TestRegGetString(VerbCommand, L""), L"\"" + ProgramFilePath() + L"\" \"%1\"");
    // The drop target through which Explorer hands over a whole selection at once.
    EXPECT_EQ(TestRegGetString(DropTargetKeyPath(), L"CLSID"), DropTargetClsid);
    EXPECT_EQ(TestRegGetString(std::wstring(L"Software\\Classes\\CLSID\\") + DropTargetClsid + L"\\LocalServer32", L""),
              L"\"" + ProgramFilePath() + L"\"");
    for (const wchar_t* extension : checksumFiles) {
        EXPECT_EQ(TestRegGetString(verifyVerb(extension), L"MUIVerb"), Texts::VerifyVerbCaption);
        EXPECT_EQ(TestRegGetString(verifyVerb(extension) + L"\\command", L""),
                  L"\"" + ProgramFilePath() + L"\" /verify \"%1\"");
    }

    Command(*form, IDM_CONTEXTMENU);
    EXPECT_FALSE(TFormMainProbe(*form).ContextMenuFlag());
    EXPECT_FALSE(IsItemChecked(*form, IDM_CONTEXTMENU));
    EXPECT_FALSE(TestRegKeyExists(Verb));
    EXPECT_FALSE(TestRegKeyExists(L"Software\\Classes\\CLSID"));
    for (const wchar_t* extension : checksumFiles)
        EXPECT_FALSE(TestRegKeyExists(verifyVerb(extension)));
    EXPECT_TRUE(boxes.Boxes().empty()) << BoxTexts(boxes);
}

// --- the Send To shortcut ---------------------------------------------------------------------

TEST_F(SystemMenuTest, SendToItemWritesAndDeletesTheShortcutInTheSendToFolder) {
    form = sandbox.OpenForm();
    EXPECT_EQ(TFormMainProbe(*form).SendToLinkPath(), sandbox.SendToLink().wstring());
    Command(*form, IDM_SENDTO);
    EXPECT_TRUE(std::filesystem::exists(sandbox.SendToLink()));
    EXPECT_TRUE(TFormMainProbe(*form).SendToFlag());
    EXPECT_TRUE(IsItemChecked(*form, IDM_SENDTO));

    Command(*form, IDM_SENDTO);
    EXPECT_FALSE(std::filesystem::exists(sandbox.SendToLink()));
    EXPECT_FALSE(TFormMainProbe(*form).SendToFlag());
    EXPECT_FALSE(IsItemChecked(*form, IDM_SENDTO));
    EXPECT_TRUE(boxes.Boxes().empty()) << BoxTexts(boxes);
}

// --- failures of either -----------------------------------------------------------------------

// A verb or a shortcut that cannot be added, or was removed by someone else meanwhile, gets the
// command's own error box; the item keeps the check mark that tells what exists, and nothing is
// left behind or written back.
TEST_F(SystemMenuTest, AnAddOrARemoveThatFailsShowsItsBoxAndKeepsTheCheckMark) {
    // Below a volatile key no lasting key can be created.
    const auto volatileKey = [](const wchar_t* Key) {
        return [Key] {
            HKEY parent = nullptr;
            ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, Key, 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr,
                                      &parent, nullptr),
                      ERROR_SUCCESS);
            RegCloseKey(parent);
        };
    };
    const auto nothing = [] {};
    const std::filesystem::path besideCurrent = std::filesystem::current_path() / Texts::SendToLinkName;
    const auto noShortcutAnywhere = [&] {
        EXPECT_FALSE(std::filesystem::exists(sandbox.SendToLink()));
        EXPECT_FALSE(std::filesystem::exists(besideCurrent));
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(L"\\") / Texts::SendToLinkName));
    };
    const auto noVerb = [] { EXPECT_FALSE(TestRegKeyExists(Verb)); };
    struct TCase {
        const char* What;
        WPARAM Command;
        std::function<void()> Before;    // before the window opens and looks what exists
        std::function<void()> AfterOpen; // once it has looked
        const wchar_t* Box;
        bool CheckedAfter;
        std::function<void()> NothingLeft;
    } const cases[] = {
        // The volatile keys come last: a lasting key cannot be made below them again.
        {"verb, remove: removed outside since the start", IDM_CONTEXTMENU,
         [] { TestRegSetString(Verb, L"MUIVerb", Texts::VerbCaption); },
         [] { SHDeleteKeyW(HKEY_CURRENT_USER, Verb); }, Texts::RemoveVerbFailed, true, noVerb},
        {"shortcut, add: the Send To folder does not exist", IDM_SENDTO,
         [&] { sandbox.SetSendToFolder((sandbox.SendToFolder() / L"missing").wstring()); }, nothing,
         Texts::AddSendToFailed, false, noShortcutAnywhere},
        {"shortcut, add: the shell cannot name the Send To folder", IDM_SENDTO, [&] { sandbox.SetSendToFolder(L""); },
         nothing, Texts::AddSendToFailed, false, noShortcutAnywhere},
        {"shortcut, remove: removed outside since the start", IDM_SENDTO,
         [&] { std::ofstream(sandbox.SendToLink()) << "link"; },
         [&] { std::filesystem::remove(sandbox.SendToLink()); }, Texts::RemoveSendToFailed, true, noShortcutAnywhere},
        {"verb, add: the verb on all files cannot be made", IDM_CONTEXTMENU, volatileKey(VerbParent), nothing,
         Texts::AddVerbFailed, false, noVerb},
        {"verb, add: the verify verb on one kind of checksum file cannot be made", IDM_CONTEXTMENU,
         volatileKey(L"Software\\Classes\\SystemFileAssociations\\.md5\\shell"), nothing, Texts::AddVerbFailed, false,
         nothing},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        SHDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Classes");
        std::filesystem::remove(sandbox.SendToLink());
        sandbox.SetSendToFolder(sandbox.SendToFolder().wstring());
        c.Before();
        form = sandbox.OpenForm();
        c.AfterOpen();
        Command(*form, c.Command);
        ExpectOneErrorBox(c.Box);
        const TFormMainProbe probe(*form);
        EXPECT_EQ(c.Command == IDM_CONTEXTMENU ? probe.ContextMenuFlag() : probe.SendToFlag(), c.CheckedAfter);
        EXPECT_EQ(IsItemChecked(*form, static_cast<UINT>(c.Command)), c.CheckedAfter);
        c.NothingLeft();
        CloseForm(form);
    }
}

// --- the property page -----------------------------------------------------------------------

// The handler for all files and its class, the DLLs beside the program; removed with nothing of
// them left, while what other programs keep below "*" stays.
TEST_F(SystemMenuTest, PropertyPageItemRegistersTheHandlerAndRemovesExactlyItsKeys) {
    const std::wstring otherHandler = L"Software\\Classes\\*\\shellex\\ContextMenuHandlers\\Other";
    TestRegSetString(otherHandler, L"", L"{00000000-0000-0000-0000-000000000002}");
    form = sandbox.OpenForm();
    Command(*form, IDM_PROPERTYPAGE);
    EXPECT_TRUE(IsItemChecked(*form, IDM_PROPERTYPAGE));
    EXPECT_EQ(TestRegGetString(PropertyPageHandlerKeyPath, L""), PropertyPageClsid);
    const std::wstring server = std::wstring(L"Software\\Classes\\CLSID\\") + PropertyPageClsid + L"\\InprocServer32";
    const std::wstring folder = ProgramFilePath().substr(0, ProgramFilePath().find_last_of(L'\\'));
    // This process's width: the 64-bit DLL in a 64-bit test.
    EXPECT_EQ(TestRegGetString(server, L""),
              folder + L"\\" + (sizeof(void*) == 8 ? PropertyPageDll64 : PropertyPageDll32));
    EXPECT_EQ(TestRegGetString(server, L"ThreadingModel"), L"Apartment");

    Command(*form, IDM_PROPERTYPAGE);
    EXPECT_FALSE(IsItemChecked(*form, IDM_PROPERTYPAGE));
    EXPECT_FALSE(TestRegKeyExists(PropertyPageHandlerKeyPath));
    EXPECT_FALSE(TestRegKeyExists(L"Software\\Classes\\*\\shellex\\PropertySheetHandlers"));
    EXPECT_FALSE(TestRegKeyExists(L"Software\\Classes\\CLSID"));
    EXPECT_TRUE(TestRegKeyExists(otherHandler));
    EXPECT_TRUE(boxes.Boxes().empty()) << BoxTexts(boxes);
}

// --- stay on top and About --------------------------------------------------------------------

TEST_F(SystemMenuTest, StayOnTopMovesTheSameWindowInAndOutOfTheTopmostBand) {
    form = sandbox.OpenForm();
    const HWND handle = form->Handle();
    HMENU menu = GetSystemMenu(handle, FALSE);
    const int items = GetMenuItemCount(menu);
    RECT before;
    GetWindowRect(handle, &before);

    for (bool on : {true, false}) {
        SCOPED_TRACE(on ? "on" : "off");
        Command(*form, IDM_STAYONTOP);
        EXPECT_EQ(IsTopmost(*form), on);
        EXPECT_EQ(TFormMainProbe(*form).Settings().StayOnTopFlag(), on ? MF_CHECKED : MF_UNCHECKED);
        EXPECT_EQ(IsItemChecked(*form, IDM_STAYONTOP), on);
        // Not re-created: same window, same menu with our items, same place and size.
        EXPECT_EQ(form->Handle(), handle);
        EXPECT_EQ(GetSystemMenu(handle, FALSE), menu);
        EXPECT_EQ(GetMenuItemCount(menu), items);
        EXPECT_EQ(OurItems(*form).back().Id, IDM_ABOUT);
        RECT now;
        GetWindowRect(handle, &now);
        EXPECT_TRUE(EqualRect(&now, &before));
    }
    EXPECT_TRUE(boxes.Boxes().empty()) << BoxTexts(boxes);
}

TEST_F(SystemMenuTest, AboutShowsTheProgramsIconAndItsText) {
    form = sandbox.OpenForm();
    Command(*form, IDM_ABOUT);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    const TCaughtBox& box = boxes.Boxes()[0];
    EXPECT_EQ(box.Owner, form->Handle());
    EXPECT_EQ(box.Caption, Texts::AboutCaption);
    EXPECT_TRUE(SameIcon(box.Icon, LoadIconW(GetModuleHandleW(nullptr), L"MAINICON")))
        << "MB_USERICON with the program's MAINICON";
    EXPECT_EQ(box.Buttons, std::vector<int>{IDOK});
    EXPECT_EQ(box.Text, Texts::AboutText);
}

// --- everything else goes to the system -------------------------------------------------------

TEST_F(SystemMenuTest, OtherCommandsReachTheDefaultHandlingUntouched) {
    form = sandbox.OpenForm();
    // Neighbours of our ids, and a standard command with low bits set, run none of ours.
    for (WPARAM other : {WPARAM{1024}, WPARAM{1030}, WPARAM{1040}, WPARAM{1026 + 0x10000}}) {
        Command(*form, other);
    }
    EXPECT_TRUE(boxes.Boxes().empty()) << BoxTexts(boxes);
    EXPECT_FALSE(TestRegKeyExists(Verb));
    EXPECT_FALSE(std::filesystem::exists(sandbox.SendToLink()));
    EXPECT_FALSE(IsTopmost(*form));
    EXPECT_EQ(TFormMainProbe(*form).Settings().StayOnTopFlag(), 0);

    Command(*form, SC_MINIMIZE);
    ProcessMessages();
    EXPECT_TRUE(IsIconic(form->Handle()));
    Command(*form, SC_RESTORE);
    ProcessMessages();
    EXPECT_FALSE(IsIconic(form->Handle()));
    Command(*form, SC_MAXIMIZE);
    ProcessMessages();
    EXPECT_TRUE(IsZoomed(form->Handle()));
    // Our own commands are passed on as well, and the system leaves them alone.
    Command(*form, IDM_STAYONTOP);
    EXPECT_TRUE(IsZoomed(form->Handle()));
    EXPECT_TRUE(IsTopmost(*form));
}

} // namespace
