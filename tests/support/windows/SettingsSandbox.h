// Keeps the real main window off the user's settings for a whole test, across several runs of
// the window, so that a test can prepare the store before the window loads it, look at it after
// the window has closed, and start the window again over the same store:
// - HKEY_CURRENT_USER goes to a scratch key (THkcuSandbox) for the sandbox's lifetime;
// - the Send To and application-data folders of the windows it opens are scratch folders (the
//   imported public keys live in the latter unless an INI file is there);
// - the INI file beside the test program, which the window would use, is removed on entry and
//   on exit;
// - COM is initialised on the thread, as the program's start does, for the shell link.
#pragma once

#include <windows.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "UnitMain.h"
#include "support/TempDir.h"
#include "support/windows/HkcuSandbox.h"

class TSettingsSandbox {
public:
    TSettingsSandbox();
    ~TSettingsSandbox();
    TSettingsSandbox(const TSettingsSandbox&) = delete;
    TSettingsSandbox& operator=(const TSettingsSandbox&) = delete;

    // The scratch Send To folder, and where the window looks for its shortcut.
    const std::filesystem::path& SendToFolder() const { return sendTo_.Path(); }
    std::filesystem::path SendToLink() const;
    // Makes the Send To folder Path ("" for: the shell cannot name it), for windows opened
    // afterwards.
    void SetSendToFolder(const std::wstring& Path) { sendToFolder_ = Path; }

    // The scratch application-data folder the windows see.
    const std::filesystem::path& AppDataFolder() const { return appData_.Path(); }

    // Opens the window as the program's start does, without paths on the command line, shown
    // without taking the focus, with the sandbox's Send To folder.
    std::unique_ptr<TFormMain> OpenForm() const;

    // The INI file beside the running test program (its path with ".ini").
    const std::filesystem::path& IniPath() const { return iniPath_; }
    void WriteIni(std::string_view Bytes) const;
    // The file's bytes; "<none>" when there is no file.
    std::string ReadIni() const;
    void RemoveIni() const;

private:
    HRESULT com_;
    THkcuSandbox registry_;
    TempDir sendTo_;
    TempDir appData_;
    std::wstring sendToFolder_;
    std::filesystem::path iniPath_;
};

// The value of Name in Section of the INI file at Path; "<missing>" when it has none.
std::wstring IniString(const std::filesystem::path& Path, const wchar_t* Section, const wchar_t* Name);

// Closes the window as the user would (WM_CLOSE: the close steps run, the settings are saved)
// and destroys it.
void CloseForm(std::unique_ptr<TFormMain>& Form);
