// The settings store: the option boxes, the window's size, its maximized state and
// stay-on-top, kept in an INI file beside the program when one exists there, else under
// HKEY_CURRENT_USER\SOFTWARE\Veskar. The store reaches the window only through ISettingsHost, so
// that its load and save rules run against a test double as well as against the real window.
//
// Errors in settings: none leave the store. The settings are a convenience: whatever cannot be
// read or written ends the load or the save silently, and the window keeps the state it has.
#pragma once

#include <string>

// What the store needs of the window. Option boxes are those whose class is exactly the check
// box, in the window's component order.
class ISettingsHost {
public:
    virtual ~ISettingsHost() = default;
    virtual int OptionCount() const = 0;
    // The component name of option box Index ("CB_MD5").
    virtual std::wstring OptionName(int Index) const = 0;
    // The state of option box Index when an INI file has no entry for it.
    virtual bool OptionDefault(int Index) const {
        (void)Index;
        return true;
    }
    virtual bool OptionChecked(int Index) const = 0;
    virtual void SetOptionChecked(int Index, bool Checked) = 0;

    virtual bool Maximized() const = 0;
    virtual void Maximize() = 0;
    // Outer width and height in pixels. Setting them is subject to the window's minimum size.
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual void SetWidth(int Value) = 0;
    virtual void SetHeight(int Value) = 0;
    virtual bool StayOnTop() const = 0;
    // Called with true only: loading turns stay-on-top on, never off. The host also sets its
    // stay-on-top menu flag.
    virtual void TurnStayOnTopOn() = 0;
};

enum TSettingsMode { smLoad = 0, smSave = 1 };

// The key name of an option box: its component name with every "CB_" removed, in any letter case.
std::wstring SettingKeyName(const std::wstring& ComponentName);

// The INI path for a program file: its extension replaced by ".ini", or ".ini" appended.
std::wstring SettingsIniPath(const std::wstring& ProgramPath);

// One character per option box ("1" checked, "0" not), then the stay-on-top flag (0 or 8) in
// decimal.
std::wstring MakeSettingsSignatureOf(const ISettingsHost& Host, unsigned char StayOnTopFlag);

// Loads (smLoad) or saves (smSave). Works on the INI file when a file exists at IniPath at the
// time of the call, else on the registry. Never throws: the first error ends the call silently,
// leaving what was applied or written before it.
void LoadSaveSettingsOf(ISettingsHost& Host, int Mode, const std::wstring& IniPath);
