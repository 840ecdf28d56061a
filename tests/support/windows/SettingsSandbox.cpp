#include "support/windows/SettingsSandbox.h"

#include <shlobj.h>

#include <fstream>

#include "platform/MainThread.h"
#include "mainwindow/SettingsStore.h"
#include "mainwindow/ShellIntegration.h"
#include "support/TextHelpers.h"

TSettingsSandbox::TSettingsSandbox()
    : com_(OleInitialize(nullptr)), iniPath_(SettingsIniPath(ProgramFilePath())) {
    SetSendToFolder(sendTo_.Path().wstring());
    RemoveIni();
}

TSettingsSandbox::~TSettingsSandbox() {
    RemoveIni();
    ClearSpecialFolderOverride(CSIDL_SENDTO);
    if (SUCCEEDED(com_))
        OleUninitialize();
}

std::filesystem::path TSettingsSandbox::SendToLink() const {
    return sendTo_.Path() / SendToLinkName;
}

void TSettingsSandbox::SetSendToFolder(const std::wstring& Path) const {
    SetSpecialFolderOverride(CSIDL_SENDTO, Path);
}

void TSettingsSandbox::WriteIni(std::string_view Bytes) const {
    std::ofstream out(iniPath_, std::ios::binary | std::ios::trunc);
    out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
}

std::string TSettingsSandbox::ReadIni() const {
    return ReadBytes(iniPath_, "<none>");
}

void TSettingsSandbox::RemoveIni() const {
    std::error_code ignored;
    std::filesystem::remove(iniPath_, ignored);
}

std::unique_ptr<TFormMain> OpenForm() {
    auto form = TFormMain::Create({}, SW_SHOWNOACTIVATE, false);
    ProcessMessages();
    return form;
}

void CloseForm(std::unique_ptr<TFormMain>& Form) {
    Form.reset(); // the form closes a window that is still open with WM_CLOSE
    ProcessMessages();
}

std::wstring IniString(const std::filesystem::path& Path, const wchar_t* Section, const wchar_t* Name) {
    wchar_t buffer[256] = {};
    GetPrivateProfileStringW(Section, Name, L"<missing>", buffer, 256, Path.c_str());
    return buffer;
}
