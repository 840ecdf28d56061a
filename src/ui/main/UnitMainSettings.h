// The window as the settings store sees it (ISettingsHost): the option boxes, the size, the
// maximized state and stay-on-top; and the settings steps of the window's start and close. The
// rules of the store itself live in SettingsStore.
#pragma once

#include <windows.h>

#include <string>

#include "SettingsStore.h"

struct TFormMainControls;

// What the settings adapter needs of the window.
class ISettingsWindow {
public:
    virtual ~ISettingsWindow() = default;
    virtual HWND Handle() const = 0;
    // Raises a requested outer size to the window's minimum, each dimension on its own.
    virtual void FormCanResize(int& NewWidth, int& NewHeight) const = 0;
};

class TSettingsAdapter final : public ISettingsHost {
public:
    TSettingsAdapter(ISettingsWindow& Window, TFormMainControls& Controls);
    TSettingsAdapter(const TSettingsAdapter&) = delete;
    TSettingsAdapter& operator=(const TSettingsAdapter&) = delete;

    // The window's start: the stored settings applied, and what they gave taken as the start
    // state that the close compares with.
    void Load();
    // The window is shown from now on; before, the maximized state is only asked for.
    void Shown() { shown_ = true; }
    // Whether the first show should maximize the window (the settings asked for it).
    bool ShowMaximized() const { return showMaximized_; }
    // The last step of the close: saves when the options, stay-on-top or the size changed.
    void SaveOnClose();
    // Saves at once (the session ends) and takes what was saved as the start state, so that
    // the close that follows writes only what changes after this.
    void SaveNow();

    // Only the window's band changes: the window is not re-created, so the system menu's items,
    // the drop registration and the taskbar button stay as they are.
    void SetStayOnTop(bool OnTop);
    // MF_CHECKED while the window stays on top, else MF_UNCHECKED: the flag of its menu item.
    UINT StayOnTopFlag() const { return stayOnTopFlag_; }

    // --- ISettingsHost ---------------------------------------------------------------------------
    int OptionCount() const override;
    std::wstring OptionName(int Index) const override;
    bool OptionDefault(int Index) const override;
    bool OptionChecked(int Index) const override;
    void SetOptionChecked(int Index, bool Checked) override;
    bool Maximized() const override;
    void Maximize() override;
    int Width() const override;
    int Height() const override;
    void SetWidth(int Value) override;
    void SetHeight(int Value) override;
    bool StayOnTop() const override;
    void TurnStayOnTopOn() override;

private:
    friend class TFormMainProbe;

    void LoadSave(int Mode);
    std::wstring MakeSettingsSignature() const;
    // Takes the settings as they stand as the start state.
    void TakeStartState();

    ISettingsWindow& window_;
    TFormMainControls& controls_;
    unsigned char stayOnTopFlag_ = MF_UNCHECKED;
    // The settings and the size at the start (or at the last save), which the close compares with.
    std::wstring settingsSignature_;
    int startWidth_ = 0, startHeight_ = 0;
    bool showMaximized_ = false; // maximized when first shown (the settings asked for it)
    bool shown_ = false;
};
