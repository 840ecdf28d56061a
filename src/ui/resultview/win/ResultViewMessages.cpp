// The result view's messages: the edit and rich edit messages it answers, and the window's own
// (size, focus, cursor, painting); keys and mouse go on to its input.
#include "ResultViewWindow.h"

#include <commdlg.h>
#include <richedit.h>

#include <algorithm>
#include <cstring>
#include <string>

// Dispatches the window's messages: some are answered straight from the text, others by a handler,
// the unknown ones are offered to HandleInput, and what remains goes to DefWindowProcW. Handlers
// that change the font, the alignment or the selected text set the state first and then call
// Changed or LinesDeleted, which bring the bars, the caret and the drawing after it. The system
// caret is made when the focus comes and destroyed when it goes. Lengths exist in two counts,
// positions with one character a break and the external length with CR LF, and each message must
// answer in its own.
LRESULT TResultView::Handle(UINT Msg, WPARAM WParam, LPARAM LParam) {
    switch (Msg) {
    case WM_CREATE:
        return OnCreate(*reinterpret_cast<const CREATESTRUCTW*>(LParam));
    case WM_DESTROY:
        fontDc_.Reset();
        return 0;
    case WM_SETFONT:
        OnSetFont(reinterpret_cast<HFONT>(WParam));
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(font_);
    case WM_SETTEXT:
        return OnSetText(reinterpret_cast<const wchar_t*>(LParam));
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(text_.ExternalLength());
    case EM_GETTEXTLENGTHEX:
        return OnGetTextLengthEx(reinterpret_cast<const GETTEXTLENGTHEX*>(WParam));
    case EM_GETLINECOUNT:
        return static_cast<LRESULT>(text_.LineCount());
    case WM_GETTEXT:
        return static_cast<LRESULT>(text_.CopyOut(reinterpret_cast<wchar_t*>(LParam), static_cast<size_t>(WParam)));
    case EM_FINDTEXTW:
    case EM_FINDTEXTEXW:
        return OnFindText(Msg, WParam, reinterpret_cast<FINDTEXTEXW*>(LParam));
    case EM_SETREADONLY:
        OnSetReadOnly(WParam != 0);
        return TRUE;
    case EM_SETPARAFORMAT:
        OnSetParaFormat(reinterpret_cast<const PARAFORMAT*>(LParam));
        return TRUE;
    case EM_GETPARAFORMAT:
        return OnGetParaFormat(reinterpret_cast<PARAFORMAT*>(LParam));
    case WM_COPY:
        Copy();
        return 0;
    case WM_CLEAR:
        OnClear();
        return 0;
    case WM_GETDLGCODE:
        // Arrows and letters (Ctrl+A, Ctrl+C) stay in the view; Tab moves on to the next control.
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SIZE:
        OnSize();
        return 0;
    case WM_ENABLE:
        InvalidateRect(wnd_, nullptr, FALSE);
        return 0;
    case WM_SETFOCUS:
        OnSetFocus();
        return 0;
    case WM_KILLFOCUS:
        OnKillFocus();
        return 0;
    case WM_SETCURSOR:
        if (OnSetCursor(LParam))
            return TRUE;
        break;
    case WM_ERASEBKGND:
        // Claims the background as erased, which avoids a flash before each paint; the painting
        // must therefore fill the whole area itself, blank parts included.
        return 1;
    case WM_PAINT:
        OnPaint();
        return 0;
    default:
        if (LRESULT result = 0; HandleInput(Msg, WParam, LParam, result))
            return result;
        break;
    }
    // WM_RBUTTONUP, Shift+F10 and the menu key end here, which hands the parent a WM_CONTEXTMENU.
    return DefWindowProcW(wnd_, Msg, WParam, LParam);
}

LRESULT TResultView::OnCreate(const CREATESTRUCTW& Create) {
    SetFont(nullptr);
    if (Create.lpszName)
        SetText(Create.lpszName, wcslen(Create.lpszName));
    return 0;
}

void TResultView::ShowOwnCaret() {
    // CreateCaret replaces the caret made before, so calling this again after a change of font
    // gives one of the new height. A new caret starts hidden, so it is placed first and then
    // shown.
    CreateCaret(wnd_, nullptr, 1, LineHeight());
    UpdateCaret();
    ShowCaret(wnd_);
}

void TResultView::OnSetFont(HFONT Font) {
    SetFont(Font);
    Changed();
    // A thread's windows share one caret, so making it without the focus would take it from the
    // window that has it.
    if (GetFocus() == wnd_)
        ShowOwnCaret();
}

LRESULT TResultView::OnSetText(const wchar_t* Text) {
    return SetText(Text ? Text : L"", Text ? wcslen(Text) : 0) ? TRUE : FALSE;
}

LRESULT TResultView::OnGetTextLengthEx(const GETTEXTLENGTHEX* Query) const {
    // Counted in positions (a break is one character) unless CR LF is asked for.
    const bool crlf = Query && (Query->flags & GTL_USECRLF);
    return static_cast<LRESULT>(crlf ? text_.ExternalLength() : text_.Size());
}

LRESULT TResultView::OnFindText(UINT Msg, WPARAM Flags, FINDTEXTEXW* Find) const {
    // Searches run forward only: without FR_DOWN the answer is -1, as for no match.
    if (!Find || !Find->lpstrText || !(Flags & FR_DOWN))
        return -1;
    const size_t from = static_cast<size_t>(std::max<LONG>(Find->chrg.cpMin, 0));
    const size_t to = Find->chrg.cpMax < 0 ? text_.Size() : static_cast<size_t>(Find->chrg.cpMax);
    const std::wstring needle = Find->lpstrText;
    const ptrdiff_t at = text_.Find(needle, from, to, (Flags & FR_MATCHCASE) != 0);
    // EM_FINDTEXTW passes the shorter FINDTEXTW, which ends before chrgText, so writing the range
    // for it would overrun the caller's structure. A needle of 3 characters found at 10 gives the
    // range 10 to 13.
    if (Msg == EM_FINDTEXTEXW) {
        Find->chrgText.cpMin = static_cast<LONG>(at);
        Find->chrgText.cpMax = at < 0 ? -1 : static_cast<LONG>(at + static_cast<ptrdiff_t>(needle.size()));
    }
    return static_cast<LRESULT>(at);
}

void TResultView::OnSetReadOnly(bool ReadOnly) {
    // The window style is the one place that holds this state; ReadOnly() reads it back from
    // there.
    LONG style = GetWindowLongW(wnd_, GWL_STYLE);
    style = ReadOnly ? (style | ES_READONLY) : (style & ~static_cast<LONG>(ES_READONLY));
    SetWindowLongW(wnd_, GWL_STYLE, style);
}

void TResultView::OnSetParaFormat(const PARAFORMAT* Format) {
    if (Format && (Format->dwMask & PFM_ALIGNMENT)) {
        // Any alignment other than PFA_CENTER shows as left, and EM_GETPARAFORMAT then reports
        // PFA_LEFT.
        centred_ = Format->wAlignment == PFA_CENTER;
        xOffset_ = 0;
        Changed();
    }
}

LRESULT TResultView::OnGetParaFormat(PARAFORMAT* Format) const {
    if (Format) {
        Format->dwMask = PFM_ALIGNMENT;
        Format->wAlignment = centred_ ? PFA_CENTER : PFA_LEFT;
    }
    return PFM_ALIGNMENT;
}

void TResultView::OnClear() {
    if (!ReadOnly())
        DeleteSelection();
}

void TResultView::DeleteSelection() {
    if (anchor_ == caret_)
        return;
    const size_t from = SelMin(), to = SelMax();
    const size_t firstLine = text_.LineOf(from), lastLine = text_.LineOf(to);
    const bool wholeLines = from == text_.LineStart(firstLine) && to == text_.LineStart(lastLine);
    // Goes through content_, which owns the text and the records; text_ is just a read-only
    // reference to the same text.
    content_.Erase(from, to);
    anchor_ = caret_ = from;
    caretX_ = -1;
    // The widest line's width stays the horizontal bar's range: measuring every line again would
    // make a deletion cost the whole view.
    LinesDeleted(firstLine, lastLine - firstLine, wholeLines);
}

void TResultView::OnSize() {
    UpdateScrollBars();
    // Asks for the position it already has so that the limits apply anew: in a taller window the
    // old top line may leave empty rows below the text.
    ScrollTo(static_cast<ptrdiff_t>(topLine_), xOffset_);
    InvalidateRect(wnd_, nullptr, FALSE);
}

void TResultView::OnSetFocus() {
    ShowOwnCaret();
    InvalidateRect(wnd_, nullptr, FALSE);
}

void TResultView::OnKillFocus() {
    DestroyCaret();
    if (tracking_) {
        // Cleared before the release for the same reason as at button up: WM_CAPTURECHANGED
        // arrives during the call.
        tracking_ = false;
        ReleaseCapture();
    }
    InvalidateRect(wnd_, nullptr, FALSE);
}

bool TResultView::OnSetCursor(LPARAM LParam) {
    // Over the scroll bars and the frame the answer is false, and Handle leaves the cursor to
    // DefWindowProcW.
    if (LOWORD(LParam) != HTCLIENT)
        return false;
    SetCursor(LoadCursorW(nullptr, IDC_IBEAM));
    return true;
}
