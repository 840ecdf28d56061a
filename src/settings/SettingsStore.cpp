#include "SettingsStore.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>

#include "FileAccess.h"
#include "IniFile.h"
#include "Registry.h"

namespace {

const wchar_t* const SettingsKey = L"SOFTWARE\\Veskar";
const wchar_t* const SectionSetting = L"Setting";
const wchar_t* const SectionPosition = L"Position";

void LoadFromIni(ISettingsHost& Host, const TIniFile& Ini) {
    for (int i = 0; i < Host.OptionCount(); ++i)
        Host.SetOptionChecked(i,
                              Ini.ReadBool(SectionSetting, SettingKeyName(Host.OptionName(i)), Host.OptionDefault(i)));
    if (Ini.ReadBool(SectionPosition, L"Maximized", false)) {
        Host.Maximize();
    } else {
        Host.SetWidth(Ini.ReadInteger(SectionPosition, L"Width", Host.Width()));
        Host.SetHeight(Ini.ReadInteger(SectionPosition, L"Height", Host.Height()));
    }
    if (Ini.ReadBool(SectionPosition, L"StayOnTop", false))
        Host.TurnStayOnTopOn();
}

void SaveToIni(const ISettingsHost& Host, TIniFile& Ini) {
    for (int i = 0; i < Host.OptionCount(); ++i)
        Ini.WriteBool(SectionSetting, SettingKeyName(Host.OptionName(i)), Host.OptionChecked(i));
    const bool maximized = Host.Maximized();
    Ini.WriteBool(SectionPosition, L"Maximized", maximized);
    if (!maximized) {
        Ini.WriteInteger(SectionPosition, L"Width", Host.Width());
        Ini.WriteInteger(SectionPosition, L"Height", Host.Height());
    }
    Ini.WriteBool(SectionPosition, L"StayOnTop", Host.StayOnTop());
}

void LoadFromRegistry(ISettingsHost& Host) {
    TRegistry registry(HKEY_CURRENT_USER);
    if (!registry.OpenKeyReadOnly(SettingsKey))
        return;
    for (int i = 0; i < Host.OptionCount(); ++i) {
        const std::wstring name = SettingKeyName(Host.OptionName(i));
        // A stored box is a one-byte boolean: only the value's lowest byte decides.
        if (registry.ValueExists(name))
            Host.SetOptionChecked(i, static_cast<unsigned char>(registry.ReadInteger(name)) != 0);
    }
    if (registry.ReadBool(L"Maximized")) {
        Host.Maximize();
    } else {
        // The host holds the window to its minimum size at its own DPI, so a stored size below
        // it never gets through.
        Host.SetWidth(registry.ReadInteger(L"Width"));
        Host.SetHeight(registry.ReadInteger(L"Height"));
    }
    if (registry.ReadBool(L"StayOnTop"))
        Host.TurnStayOnTopOn();
}

void SaveToRegistry(const ISettingsHost& Host) {
    TRegistry registry(HKEY_CURRENT_USER);
    if (!registry.OpenKey(SettingsKey, true))
        return;
    for (int i = 0; i < Host.OptionCount(); ++i)
        registry.WriteInteger(SettingKeyName(Host.OptionName(i)), Host.OptionChecked(i) ? 1 : 0);
    const bool maximized = Host.Maximized();
    registry.WriteBool(L"Maximized", maximized);
    if (!maximized) {
        registry.WriteInteger(L"Width", Host.Width());
        registry.WriteInteger(L"Height", Host.Height());
    }
    registry.WriteBool(L"StayOnTop", Host.StayOnTop());
}

} // namespace

std::wstring SettingKeyName(const std::wstring& ComponentName) {
    static const wchar_t Prefix[] = L"CB_";
    constexpr size_t PrefixLength = 3;
    std::wstring result;
    result.reserve(ComponentName.size());
    size_t i = 0;
    while (i < ComponentName.size()) {
        bool match = i + PrefixLength <= ComponentName.size();
        for (size_t k = 0; match && k < PrefixLength; ++k)
            match = std::towupper(ComponentName[i + k]) == static_cast<wint_t>(Prefix[k]);
        if (match) {
            i += PrefixLength;
        } else {
            result += ComponentName[i];
            ++i;
        }
    }
    return result;
}

std::wstring SettingsIniPath(const std::wstring& ProgramPath) {
    // The extension is the part after the last dot of the last path component.
    const size_t separator = ProgramPath.find_last_of(L"\\/:");
    const size_t dot = ProgramPath.find_last_of(L'.');
    if (dot != std::wstring::npos && (separator == std::wstring::npos || dot > separator))
        return ProgramPath.substr(0, dot) + L".ini";
    return ProgramPath + L".ini";
}

std::wstring MakeSettingsSignatureOf(const ISettingsHost& Host, unsigned char StayOnTopFlag) {
    std::wstring signature;
    for (int i = 0; i < Host.OptionCount(); ++i)
        signature += Host.OptionChecked(i) ? L'1' : L'0';
    return signature + std::to_wstring(StayOnTopFlag);
}

void LoadSaveSettingsOf(ISettingsHost& Host, int Mode, const std::wstring& IniPath) {
    // The store is silent: whatever fails ends this call and leaves the window and the store as
    // far as they got. The registry and INI objects release themselves on the way out.
    try {
        if (IsExistingFile(IniPath)) {
            TIniFile ini(IniPath);
            if (Mode == smLoad)
                LoadFromIni(Host, ini);
            else if (Mode == smSave)
                SaveToIni(Host, ini);
        } else {
            if (Mode == smLoad)
                LoadFromRegistry(Host);
            else if (Mode == smSave)
                SaveToRegistry(Host);
        }
    } catch (...) {
        // Swallowed on purpose: the store never reports an error (SettingsStore.h), and a load
        // or save that broke off leaves the window as it is.
    }
}
