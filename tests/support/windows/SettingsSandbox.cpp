#include "support/windows/SettingsSandbox.h"

#include <shlobj.h>

#include <fstream>
#include <iterator>

#include "platform/MainThread.h"
#include "mainwindow/SettingsStore.h"
#include "mainwindow/ShellIntegration.h"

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
    std::ifstream in(iniPath_, std::ios::binary);
    if (!in)
        return "<none>";
    return std::string(std::istreambuf_iterator<char>(in), {});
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
