/*
 * Turns calls on the window's controls into window messages and Win32 calls, made on the handle
 * that Attach stored. The wrappers keep no copy of text, check marks, position or selection: each
 * getter asks the control again. The result view is driven partly by edit-control messages and
 * partly by the ResultView functions, which also look after the file records that belong to its
 * text.
 */
#include "UnitMainControls.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>

#include "ResultView.h"

// --- TControl ------------------------------------------------------------------------------------

LRESULT TControl::Send(UINT Msg, WPARAM WParam, LPARAM LParam) const {
    return SendMessageW(handle_, Msg, WParam, LParam);
}

bool TControl::Enabled() const {
    return IsWindowEnabled(handle_) != FALSE;
}

void TControl::SetEnabled(bool Enabled) {
    EnableWindow(handle_, Enabled ? TRUE : FALSE);
}

std::wstring TControl::Text() const {
    // The buffer has room for the terminator, which GetWindowTextW counts in its limit but not in
    // its result: a text of 5 characters is read into 6 and cut back to 5.
    const int n = GetWindowTextLengthW(handle_);
    std::wstring text(static_cast<size_t>(n) + 1, L'\0');
    text.resize(static_cast<size_t>(std::max(GetWindowTextW(handle_, text.data(), n + 1), 0)));
    return text;
}

void TControl::SetText(const std::wstring& Text) {
    SetWindowTextW(handle_, Text.c_str());
}

void TControl::SetFont(HFONT Font) {
    // FALSE: the control does not redraw itself for the new font, so the caller has to see to the
    // repaint.
    Send(WM_SETFONT, reinterpret_cast<WPARAM>(Font), FALSE);
}

void TControl::Focus() {
    SetFocus(handle_);
}

// --- Buttons, check boxes, the progress bar --------------------------------------------------------

void TButton::Repaint() {
    UpdateWindow(Handle());
}

bool TCheckBox::Checked() const {
    return Send(BM_GETCHECK) == BST_CHECKED;
}

void TCheckBox::SetChecked(bool Checked) {
    Send(BM_SETCHECK, Checked ? BST_CHECKED : BST_UNCHECKED);
}

void TProgressBar::SetRange(int Max) {
    Send(PBM_SETRANGE32, 0, Max);
}

int TProgressBar::Position() const {
    return static_cast<int>(Send(PBM_GETPOS));
}

void TProgressBar::SetPosition(int Position) {
    Send(PBM_SETPOS, static_cast<WPARAM>(Position));
}

// --- The result view ------------------------------------------------------------------------------

namespace {

// The code page number of UTF-16 LE, the text the view is asked about.
constexpr UINT CodePageUtf16 = 1200;

} // namespace

std::wstring TResultViewControl::AllText() const {
    return ResultViewText(Handle());
}

void TResultViewControl::Reset(const std::wstring& Text, WORD Alignment) {
    SetText(Text);
    // The records go with the text they describe; left behind, they would name files whose blocks
    // are no longer shown.
    ResultViewClearRecords(Handle());
    ResultViewSetAlignment(Handle(), Alignment);
}

bool TResultViewControl::AppendLines(const std::wstring& Text, bool Essential) {
    // Appended as new lines at the end: the view's text then ends with a line break.
    return ResultViewAddLines(Handle(), Text, Essential);
}

bool TResultViewControl::AppendFile(const TFileRecord& Record, const std::wstring& Block, const THashOptions& Options) {
    return ResultViewAddFile(Handle(), Record, Block, Options);
}

const TFileRecords& TResultViewControl::Records() const {
    return ResultViewRecords(Handle());
}

void TResultViewControl::ShowEnd() {
    Send(WM_VSCROLL, SB_BOTTOM);
}

LONG TResultViewControl::Length() const {
    // GTL_USECRLF is left out, so that a line break counts as one character and the length can
    // serve as an end position in a CHARRANGE.
    GETTEXTLENGTHEX query{GTL_NUMCHARS | GTL_PRECISE, CodePageUtf16};
    return static_cast<LONG>(Send(EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&query)));
}

LONG TResultViewControl::Find(const std::wstring& What) const {
    // The view would report an empty text as found at the start; it is no match here.
    if (What.empty())
        return -1;
    // The range is the whole text, so a repeated call finds the same first match again.
    FINDTEXTW find{};
    find.chrg = CHARRANGE{0, Length()};
    find.lpstrText = What.c_str();
    // Forward only: without FR_MATCHCASE and FR_WHOLEWORD the view ignores case.
    return static_cast<LONG>(Send(EM_FINDTEXTW, FR_DOWN, reinterpret_cast<LPARAM>(&find)));
}

CHARRANGE TResultViewControl::Selection() const {
    CHARRANGE range{};
    Send(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range));
    return range;
}

void TResultViewControl::Select(CHARRANGE Range) {
    Send(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&Range));
}

std::wstring TResultViewControl::SelectedText() const {
    const CHARRANGE range = Selection();
    if (range.cpMax <= range.cpMin)
        return {};
    // EM_GETSELTEXT is told no buffer size, so the buffer must hold the whole selection and its
    // terminator: positions 3 to 8 need 6 characters.
    std::wstring text(static_cast<size_t>(range.cpMax - range.cpMin) + 1, L'\0');
    const LRESULT n = Send(EM_GETSELTEXT, 0, reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(std::max<LRESULT>(n, 0)));
    return text;
}

void TResultViewControl::CopySelection() {
    Send(WM_COPY);
}

void TResultViewControl::DeleteSelection() {
    ResultViewDeleteSelection(Handle());
}
