/*
 * Prepares a scratch settings store and opens the real main window over it, as often as a test
 * needs. The constructor starts OLE, takes the scratch folders and removes a leftover INI file;
 * the destructor removes the file again. OpenForm passes the scratch folders in through TShellIo,
 * and CloseForm ends the window while the store stays for the next run.
 */
#include "support/windows/SettingsSandbox.h"

#include <shlobj.h>

#include <fstream>

#include "MainThread.h"
#include "SettingsStore.h"
#include "ShellIntegration.h"
#include "Texts.h"
#include "support/TextHelpers.h"

TSettingsSandbox::TSettingsSandbox()
    : com_(OleInitialize(nullptr)), sendToFolder_(sendTo_.Path().wstring()),
      iniPath_(SettingsIniPath(ProgramFilePath())) {
    RemoveIni();
}

TSettingsSandbox::~TSettingsSandbox() {
    RemoveIni();
    // OleUninitialize must balance each successful OleInitialize, and S_FALSE (already initialised
    // on this thread) counts as success too.
    if (SUCCEEDED(com_))
        OleUninitialize();
}

std::filesystem::path TSettingsSandbox::SendToLink() const {
    return sendTo_.Path() / Texts::SendToLinkName;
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
    // The error_code overload does not throw, so a file that is not there is no problem.
    std::filesystem::remove(iniPath_, ignored);
}

std::unique_ptr<TFormMain> TSettingsSandbox::OpenForm() const {
    TShellIo shell;
    // Both paths are captured by value, so a later SetSendToFolder affects only windows opened
    // after it. Folders other than these two come from the real shell.
    shell.SpecialFolderPath = [sendTo = sendToFolder_, appData = appData_.Path().wstring()](int Csidl) {
        return Csidl == CSIDL_SENDTO ? sendTo : Csidl == CSIDL_APPDATA ? appData : SpecialFolderPath(Csidl);
    };
    auto form = TFormMain::Create({}, SW_SHOWNOACTIVATE, false, std::move(shell));
    ProcessMessages();
    return form;
}

void CloseForm(std::unique_ptr<TFormMain>& Form) {
    Form.reset(); // the form closes a window that is still open with WM_CLOSE
    ProcessMessages();
}

std::wstring IniString(const std::filesystem::path& Path, const wchar_t* Section, const wchar_t* Name) {
    // Values longer than 255 characters come back cut to fit.
    wchar_t buffer[256] = {};
    GetPrivateProfileStringW(Section, Name, L"<missing>", buffer, 256, Path.c_str());
    return buffer;
}
