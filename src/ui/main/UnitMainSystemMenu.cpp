// The program's items in the window's system menu: the Explorer verb, the Send To shortcut,
// stay-on-top and the About box. The verb and the shortcut themselves are ShellIntegration's.
#include "UnitMain.h"

#include <shlobj.h>

#include "ShellIntegration.h"

namespace {

// Ids of the appended items. They are compared whole: none is a multiple of 16, so the system's
// own commands (whose low four bits the system uses) cannot be mistaken for them.
constexpr UINT IDM_SEPARATOR = 1025;
constexpr UINT IDM_CONTEXTMENU = 1026;
constexpr UINT IDM_SENDTO = 1027;
constexpr UINT IDM_STAYONTOP = 1028;
constexpr UINT IDM_ABOUT = 1029;
static_assert(IDM_VERIFY % 16 != 0, "the system uses the low four bits of its own commands");

constexpr wchar_t ErrorCaption[] = L"错误";
constexpr wchar_t RemoveVerbFailed[] = L"移除右键菜单失败！";
constexpr wchar_t AddVerbFailed[] = L"增加右键菜单失败！";
constexpr wchar_t RemoveSendToFailed[] = L"移除发送菜单失败！";
constexpr wchar_t AddSendToFailed[] = L"增加发送菜单失败！";

constexpr wchar_t AboutCaption[] = L"关于";
constexpr wchar_t AboutText[] = L"Hash校验工具 by Veskar 开发团队\r\n"
                                L"联系方式：见本项目的 README 文件\r\n"
                                L"\r\n"
                                L"功能特点：\r\n"
                                L"* 采用并行计算，提高计算速度\r\n"
                                L"* 支持多个文件或文件夹拖放操作\r\n"
                                L"* 支持参数启动(参数为一个或多个文件或文件夹路径)\r\n"
                                L"* 支持保存个人设置(默认保存在注册表，如果存在同名ini文件，则保存在ini文件)\r\n";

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
}

void TFormMain::BuildSystemMenu() {
    HMENU menu = GetSystemMenu(handle_, FALSE);
    // Position -1 appends, after the system's own items.
    const UINT end = static_cast<UINT>(-1);
    // The verify command is a group of its own in front of the settings-like items, which stay
    // the menu's last five.
    InsertMenuW(menu, end, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
    InsertMenuW(menu, end, MF_BYPOSITION | MF_STRING, IDM_VERIFY, L"验证校验文件(&V)...");
    InsertMenuW(menu, end, MF_BYPOSITION | MF_SEPARATOR, IDM_SEPARATOR, nullptr);
    InsertMenuW(menu, end, MF_BYPOSITION | MF_STRING | CheckFlag(ContextMenuFlag), IDM_CONTEXTMENU,
                L"增加右键菜单(&R)");
    InsertMenuW(menu, end, MF_BYPOSITION | MF_STRING | CheckFlag(SendToFlag), IDM_SENDTO, L"增加发送菜单(&T)");
    InsertMenuW(menu, end, MF_BYPOSITION | MF_STRING | settings_.StayOnTopFlag(), IDM_STAYONTOP, L"窗口置顶(&O)");
    InsertMenuW(menu, end, MF_BYPOSITION | MF_STRING, IDM_ABOUT, L"关于(&A)");
}

bool TFormMain::HandleSysMenuCommand(WPARAM Command) {
    auto showError = [this](const wchar_t* Text) {
        TModalScope modal(*this);
        MessageBoxW(handle_, Text, ErrorCaption, MB_OK | MB_ICONERROR);
    };
    auto setCheck = [this](UINT Id, UINT Flag) {
        CheckMenuItem(GetSystemMenu(handle_, FALSE), Id, MF_BYCOMMAND | Flag);
    };

    switch (Command) {
    case IDM_CONTEXTMENU:
        // The verb comes with its sibling on checksum files, which verifies them; the check mark
        // follows the verb. A refused value write throws: the error reaches the window's
        // handler, and the check mark is left as it was.
        if (ContextMenuFlag) {
            // The checksum files' verbs go first, so that a failure leaves the item checked
            // with the verb still there.
            if (RemoveVerifyVerbKeys() && RemoveVerbKey())
                ContextMenuFlag = false;
            else
                showError(RemoveVerbFailed);
        } else {
            const std::wstring program = ProgramFilePath();
            if (AddVerbKey(program) && AddVerifyVerbKeys(program))
                ContextMenuFlag = true;
            else
                showError(AddVerbFailed);
        }
        setCheck(IDM_CONTEXTMENU, CheckFlag(ContextMenuFlag));
        return true;

    case IDM_SENDTO:
        if (SendToFlag) {
            if (DeleteFileW(SendToLinkPath.c_str()))
                SendToFlag = false;
            else
                showError(RemoveSendToFailed);
        } else {
            // Whether the shortcut was written is judged by the file alone.
            if (!SendToLinkPath.empty())
                CreateShortcut(ProgramFilePath(), SendToLinkPath);
            if (!SendToLinkPath.empty() && IsExistingFile(SendToLinkPath))
                SendToFlag = true;
            else
                showError(AddSendToFailed);
        }
        setCheck(IDM_SENDTO, CheckFlag(SendToFlag));
        return true;

    case IDM_STAYONTOP:
        // Saved at close with the other settings, when it differs from the start.
        settings_.SetStayOnTop(!settings_.StayOnTop());
        setCheck(IDM_STAYONTOP, settings_.StayOnTopFlag());
        return true;

    case IDM_VERIFY:
        VerifyChecksumFileClick();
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
