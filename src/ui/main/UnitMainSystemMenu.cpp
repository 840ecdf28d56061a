// The program's items in the window's system menu: the verify command, the key dialog, the
// Explorer verb, the Send To shortcut, the property page, stay-on-top and the About box. The verb, the shortcut and the page's keys
// themselves are ShellIntegration's.
#include "UnitMain.h"

#include <shlobj.h>

#include "SettingsStore.h"
#include "ShellIntegration.h"
#include "Texts.h"
#include "TrustedKeysFile.h"

namespace {

using Texts::AddPropertyPageFailed;
using Texts::AddSendToFailed;
using Texts::AddVerbFailed;
using Texts::ErrorCaption;
using Texts::RemovePropertyPageFailed;
using Texts::RemoveSendToFailed;
using Texts::RemoveVerbFailed;

using Texts::AboutCaption;
using Texts::AboutText;

UINT CheckFlag(bool Checked) {
    return Checked ? MF_CHECKED : MF_UNCHECKED;
}

} // namespace

void TFormMain::FindShellIntegration() {
    ContextMenuFlag = VerbKeyExists();
    // Empty when the shell cannot name the Send To folder: then there is no shortcut to find,
    // and adding one fails with its message rather than writing beside the current folder.
    SendToLinkPath = MakeSendToLinkPath(shellIo_.SpecialFolderPath(CSIDL_SENDTO));
    SendToFlag = !SendToLinkPath.empty() && IsExistingFile(SendToLinkPath);
    PropertyPageFlag = PropertyPageExists();
}

std::wstring TFormMain::TrustedKeysFile() const {
    return TrustedKeysPath(SettingsIniPath(ProgramFilePath()), shellIo_.SpecialFolderPath(CSIDL_APPDATA));
}

void TFormMain::BuildSystemMenu() {
    HMENU menu = GetSystemMenu(handle_, FALSE);
    // Position -1 appends, after the system's own items.
    const UINT end = static_cast<UINT>(-1);
    // The verify command and the keys it checks signatures with are a group of their own in
    // front of the settings-like items, which stay the menu's last six.
    InsertMenuW(menu, end, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
    InsertMenuW(menu, end, MF_BYPOSITION | MF_STRING, IDM_VERIFY, Texts::VerifyItem);
    InsertMenuW(menu, end, MF_BYPOSITION | MF_STRING, IDM_KEYS, Texts::KeysItem);
    InsertMenuW(menu, end, MF_BYPOSITION | MF_SEPARATOR, IDM_SEPARATOR, nullptr);
    InsertMenuW(menu, end, MF_BYPOSITION | MF_STRING | CheckFlag(ContextMenuFlag), IDM_CONTEXTMENU,
                Texts::ContextMenuItem);
    InsertMenuW(menu, end, MF_BYPOSITION | MF_STRING | CheckFlag(SendToFlag), IDM_SENDTO, Texts::SendToItem);
    InsertMenuW(menu, end, MF_BYPOSITION | MF_STRING | CheckFlag(PropertyPageFlag), IDM_PROPERTYPAGE,
                Texts::PropertyPageItem);
    InsertMenuW(menu, end, MF_BYPOSITION | MF_STRING | settings_.StayOnTopFlag(), IDM_STAYONTOP, Texts::StayOnTopItem);
    InsertMenuW(menu, end, MF_BYPOSITION | MF_STRING, IDM_ABOUT, Texts::AboutItem);
}

bool TFormMain::HandleSysMenuCommand(WPARAM Command) {
    auto showError = [this](const wchar_t* Text) {
        TModalScope modal(*this);
        MessageBoxW(handle_, Text, ErrorCaption, MB_OK | MB_ICONERROR);
    };
    auto setCheck = [this](UINT Id, UINT Flag) {
        CheckMenuItem(GetSystemMenu(handle_, FALSE), Id, MF_BYCOMMAND | Flag);
    };
    // One of the shell's footholds: removed when Present, else added; a failure shows its box,
    // and the item's check mark follows what is there now.
    auto toggle = [&](bool& Present, UINT Id, auto Add, auto Remove, const wchar_t* AddFailed,
                      const wchar_t* RemoveFailed) {
        if (Present ? Remove() : Add())
            Present = !Present;
        else
            showError(Present ? RemoveFailed : AddFailed);
        setCheck(Id, CheckFlag(Present));
    };

    switch (Command) {
    case IDM_CONTEXTMENU:
        // The verb comes with its drop target, through which Explorer hands over a whole
        // selection at once, and with its sibling on checksum files, which verifies them; the
        // check mark follows the verb. A refused value write throws: the error reaches the
        // window's handler, and the check mark is left as it was.
        toggle(
            ContextMenuFlag, IDM_CONTEXTMENU,
            [] {
                const std::wstring program = ProgramFilePath();
                return AddVerbKey(program) && AddDropTargetKeys(program) && AddVerifyVerbKeys(program);
            },
            // The verb's key goes last, so that a failure leaves the item checked with the verb
            // still there.
            [] { return RemoveVerifyVerbKeys() && RemoveDropTargetKeys() && RemoveVerbKey(); }, AddVerbFailed,
            RemoveVerbFailed);
        return true;

    case IDM_SENDTO:
        toggle(
            SendToFlag, IDM_SENDTO,
            [this] {
                // Whether the shortcut was written is judged by the file alone.
                if (!SendToLinkPath.empty())
                    CreateShortcut(ProgramFilePath(), SendToLinkPath);
                return !SendToLinkPath.empty() && IsExistingFile(SendToLinkPath);
            },
            [this] { return DeleteFileW(SendToLinkPath.c_str()) != FALSE; }, AddSendToFailed, RemoveSendToFailed);
        return true;

    case IDM_PROPERTYPAGE:
        // The handler and its class for all files; the DLLs are the ones beside the program.
        toggle(
            PropertyPageFlag, IDM_PROPERTYPAGE, [] { return AddPropertyPage(ProgramFilePath()); },
            [] { return RemovePropertyPage(); }, AddPropertyPageFailed, RemovePropertyPageFailed);
        return true;

    case IDM_STAYONTOP:
        // Saved at close with the other settings, when it differs from the start.
        settings_.SetStayOnTop(!settings_.StayOnTop());
        setCheck(IDM_STAYONTOP, settings_.StayOnTopFlag());
        return true;

    case IDM_VERIFY:
        VerifyChecksumFileClick();
        return true;

    case IDM_KEYS:
        ManageKeysClick();
        return true;

    case IDM_ABOUT: {
        MSGBOXPARAMSW params{};
        params.cbSize = sizeof params;
        params.hwndOwner = handle_;
        params.hInstance = GetModuleHandleW(nullptr);
        params.lpszText = AboutText;
        params.lpszCaption = AboutCaption;
        params.dwStyle = MB_USERICON;
        params.lpszIcon = L"MAINICON";
        params.dwContextHelpId = 1;
        TModalScope modal(*this);
        MessageBoxIndirectW(&params);
        return true;
    }

    default:
        return false;
    }
}
