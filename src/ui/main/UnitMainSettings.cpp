// The window's side of the settings store: the option boxes, the size, the maximized state and
// stay-on-top as the store reads and sets them, and the settings steps of the window's start and
// close.
#include "UnitMainSettings.h"

#include "FileAccess.h"
#include "UnitMainDesign.h"

namespace {

// The design entry of option box Index (the Index-th check box in component order), or null.
const TControlDesign* OptionDesign(int Index) {
    int seen = 0;
    for (const TControlDesign& d : FormMainDesign()) {
        if (d.Class != TControlClass::CheckBox)
            continue;
        if (seen == Index)
            return &d;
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

TSettingsAdapter::TSettingsAdapter(ISettingsWindow& Window, TFormMainControls& Controls)
    : window_(Window), controls_(Controls) {
}

// --- Settings steps of the start and the close -------------------------------------------------

void TSettingsAdapter::LoadSave(int Mode) {
    // The INI file is looked for beside the program at every call, so that one created or
    // deleted while the program runs takes or gives up the save at close.
    LoadSaveSettingsOf(*this, Mode, SettingsIniPath(ProgramFilePath()));
}

std::wstring TSettingsAdapter::MakeSettingsSignature() const {
    return MakeSettingsSignatureOf(*this, stayOnTopFlag_);
}

void TSettingsAdapter::TakeStartState() {
    startWidth_ = Width();
    startHeight_ = Height();
    settingsSignature_ = MakeSettingsSignature();
}

void TSettingsAdapter::Load() {
    LoadSave(smLoad);
    TakeStartState();
}

void TSettingsAdapter::SaveOnClose() {
    // The position is not stored, so moving the window alone writes nothing. A maximized
    // window differs from the start size and is saved (with its stored size kept).
    if (MakeSettingsSignature() != settingsSignature_ || Width() != startWidth_ || Height() != startHeight_)
        LoadSave(smSave);
}

void TSettingsAdapter::SaveNow() {
    SaveOnClose();
    TakeStartState();
}

void TSettingsAdapter::SetStayOnTop(bool OnTop) {
    SetWindowPos(window_.Handle(), OnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    stayOnTopFlag_ = OnTop ? MF_CHECKED : MF_UNCHECKED;
}

// --- The window as the settings store sees it --------------------------------------------------

int TSettingsAdapter::OptionCount() const {
    return static_cast<int>(controls_.OptionBoxes().size());
}

std::wstring TSettingsAdapter::OptionName(int Index) const {
    const TControlDesign* design = OptionDesign(Index);
    return design ? design->Name : L"";
}

bool TSettingsAdapter::OptionDefault(int Index) const {
    // A digest's box takes its designed state. The first four digests are designed checked, as
    // the rule for every box has it; a digest added later stays off for a file written before
    // it, so that the file's blocks stay as they were.
    const TControlDesign* design = OptionDesign(Index);
    return !design || !design->DigestBox() || design->Checked;
}

bool TSettingsAdapter::OptionChecked(int Index) const {
    const TControlDesign* design = OptionDesign(Index);
    return design && static_cast<const TCheckBox&>(design->Of(controls_)).Checked();
}

void TSettingsAdapter::SetOptionChecked(int Index, bool Checked) {
    if (const TControlDesign* design = OptionDesign(Index))
        static_cast<TCheckBox&>(design->Of(controls_)).SetChecked(Checked);
}

bool TSettingsAdapter::Maximized() const {
    // Before the window is first shown the maximized state is only asked for.
    return shown_ ? IsZoomed(window_.Handle()) != FALSE : showMaximized_;
}

void TSettingsAdapter::Maximize() {
    if (shown_)
        ShowWindow(window_.Handle(), SW_MAXIMIZE);
    else
        showMaximized_ = true; // taken up by the first ShowWindow
}

int TSettingsAdapter::Width() const {
    RECT rc = SizeRect(window_.Handle());
    return rc.right - rc.left;
}

int TSettingsAdapter::Height() const {
    RECT rc = SizeRect(window_.Handle());
    return rc.bottom - rc.top;
}

void TSettingsAdapter::SetWidth(int Value) {
    // The store hands the stored size on as it is: the window's own minimum (511 x 397 at 96 DPI,
    // scaled with its DPI) raises a smaller one here.
    int width = Value, height = Height();
    window_.FormCanResize(width, height);
    ResizeWindow(window_.Handle(), width, height);
}

void TSettingsAdapter::SetHeight(int Value) {
    int width = Width(), height = Value;
    window_.FormCanResize(width, height);
    ResizeWindow(window_.Handle(), width, height);
}

bool TSettingsAdapter::StayOnTop() const {
    return stayOnTopFlag_ == MF_CHECKED;
}

void TSettingsAdapter::TurnStayOnTopOn() {
    SetStayOnTop(true);
}
