// The window's side of the settings store: the option boxes, the size, the maximized state and
// stay-on-top as the store reads and sets them, and the settings steps of FormCreate and
// FormClose. The rules of the store itself live in SettingsStore.
#include "UnitMain.h"

#include "SettingsStore.h"
#include "ShellIntegration.h"
#include "UnitMainDesign.h"

namespace {

// The design entry of option box Index (the Index-th check box in component order), or null.
const TControlDesign* OptionDesign(int Index) {
    int seen = 0;
    for (int i = 0; i < FormMainDesignCount; ++i) {
        if (FormMainDesign[i].Class != TControlClass::CheckBox)
            continue;
        if (seen == Index)
            return &FormMainDesign[i];
        ++seen;
    }
    return nullptr;
}

// The outer rectangle that counts as the window's size. A minimized window counts with the
// size it comes back to: its iconic rectangle says nothing about the size the user gave it.
RECT SizeRect(HWND Wnd) {
    WINDOWPLACEMENT wp{};
    wp.length = sizeof wp;
    if (IsIconic(Wnd) && GetWindowPlacement(Wnd, &wp))
        return wp.rcNormalPosition;
    RECT rc{};
    GetWindowRect(Wnd, &rc);
    return rc;
}

// Gives the window a new outer size without moving it. A minimized or maximized window keeps
// its state and gets the size for when it is restored.
void ResizeWindow(HWND Wnd, int NewWidth, int NewHeight) {
    WINDOWPLACEMENT wp{};
    wp.length = sizeof wp;
    if ((IsIconic(Wnd) || IsZoomed(Wnd)) && GetWindowPlacement(Wnd, &wp)) {
        wp.rcNormalPosition.right = wp.rcNormalPosition.left + NewWidth;
        wp.rcNormalPosition.bottom = wp.rcNormalPosition.top + NewHeight;
        SetWindowPlacement(Wnd, &wp);
        return;
    }
    SetWindowPos(Wnd, nullptr, 0, 0, NewWidth, NewHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace

// --- Settings steps of FormCreate and FormClose ---------------------------------------------

void TFormMain::LoadSaveSettings(int Mode) {
    // The INI file is looked for beside the program at every call, so that one created or
    // deleted while the program runs takes or gives up the save at close.
    LoadSaveSettingsOf(*this, Mode, SettingsIniPath(ProgramFilePath()));
}

std::wstring TFormMain::MakeSettingsSignature() const {
    return MakeSettingsSignatureOf(*this, StayOnTopFlag);
}

void TFormMain::SaveSettingsOnClose() {
    // The position is not stored, so moving the window alone writes nothing. A maximized
    // window differs from the start size and is saved (with its stored size kept).
    if (MakeSettingsSignature() != SettingsSignature || Width() != StartWidth || Height() != StartHeight)
        LoadSaveSettings(smSave);
}

void TFormMain::SetStayOnTop(bool OnTop) {
    // Only the window's band changes: the window is not re-created, so the system menu's items,
    // the drop registration and the taskbar button stay as they are.
    SetWindowPos(Handle, OnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    StayOnTopFlag = OnTop ? MF_CHECKED : MF_UNCHECKED;
}

// --- The window as the settings store sees it --------------------------------------------------

int TFormMain::OptionCount() const {
    return static_cast<int>(OptionBoxes().size());
}

std::wstring TFormMain::OptionName(int Index) const {
    const TControlDesign* design = OptionDesign(Index);
    return design ? design->Name : L"";
}

bool TFormMain::OptionDefault(int Index) const {
    // A digest's box takes its designed state. The first four digests are designed checked, as
    // the rule for every box has it; a digest added later stays off for a file written before
    // it, so that the file's blocks stay as they were.
    const TControlDesign* design = OptionDesign(Index);
    return !design || design->Digest < 0 || design->Checked;
}

bool TFormMain::OptionChecked(int Index) const {
    const TControlDesign* design = OptionDesign(Index);
    return design && SendMessageW(ControlOf(*design), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void TFormMain::SetOptionChecked(int Index, bool Checked) {
    if (const TControlDesign* design = OptionDesign(Index))
        SendMessageW(ControlOf(*design), BM_SETCHECK, Checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool TFormMain::Maximized() const {
    // Before the window is first shown the maximized state is only asked for.
    return shown_ ? IsZoomed(Handle) != FALSE : showMaximized_;
}

void TFormMain::Maximize() {
    if (shown_)
        ShowWindow(Handle, SW_MAXIMIZE);
    else
        showMaximized_ = true; // taken up by the first ShowWindow
}

int TFormMain::Width() const {
    RECT rc = SizeRect(Handle);
    return rc.right - rc.left;
}

int TFormMain::Height() const {
    RECT rc = SizeRect(Handle);
    return rc.bottom - rc.top;
}

void TFormMain::SetWidth(int Value) {
    // The window's minimum is scaled with its DPI, so a stored size that passed the store's own
    // 511 x 397 floor may still be raised here.
    int width = Value, height = Height();
    FormCanResize(width, height);
    ResizeWindow(Handle, width, height);
}

void TFormMain::SetHeight(int Value) {
    int width = Width(), height = Value;
    FormCanResize(width, height);
    ResizeWindow(Handle, width, height);
}

bool TFormMain::StayOnTop() const {
    return StayOnTopFlag == MF_CHECKED;
}

void TFormMain::TurnStayOnTopOn() {
    SetStayOnTop(true);
}
