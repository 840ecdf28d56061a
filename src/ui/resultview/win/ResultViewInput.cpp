// The result view's input: keys, mouse, scroll bars, the wheel and copying the selection.
#include "ResultViewWindow.h"

#include <richedit.h>

#include <climits>
#include <cstring>

#include "Clipboard.h"
#include "PlatformError.h"

// Turns keys, mouse, scroll codes and selection messages into changes of one selection (anchor_,
// caret_) and one scroll position (topLine_, xOffset_). HandleInput unpacks the messages; caret
// moves and selections end in Select, which limits both ends to the text, while the bars and the
// wheel end in ScrollTo. Extending a selection moves the caret and leaves the anchor, so either
// may be the larger, and readers go through SelMin and SelMax. Select also forgets the column kept
// for Up and Down, so a caller that wants it must put it back afterwards, as MoveCaret does.
void TResultView::Select(size_t Anchor, size_t Caret, bool ScrollIntoView) {
    anchor_ = std::min(Anchor, text_.Size());
    caret_ = std::min(Caret, text_.Size());
    caretX_ = -1;
    if (ScrollIntoView)
        ScrollCaretIntoView();
    UpdateCaret();
    InvalidateRect(wnd_, nullptr, FALSE);
}

void TResultView::MoveCaret(size_t Caret, bool Extend) {
    // Saved because Select sets caretX_ to -1; put back, it lets Down pass through a short line
    // and return to the old column. Keys that move sideways set it to -1 before they call, so for
    // them nothing is kept.
    const int keepX = caretX_;
    Select(Extend ? anchor_ : Caret, Caret, true);
    caretX_ = keepX;
}

bool TResultView::HandleInput(UINT Msg, WPARAM WParam, LPARAM LParam, LRESULT& Result) {
    Result = 0;
    switch (Msg) {
    case EM_GETSEL: {
        if (WParam)
            *reinterpret_cast<DWORD*>(WParam) = static_cast<DWORD>(SelMin());
        if (LParam)
            *reinterpret_cast<DWORD*>(LParam) = static_cast<DWORD>(SelMax());
        // The packed result has 16 bits for each end, so a selection that ends past 65535 answers
        // -1 and its ends are had through the two pointers alone.
        Result = SelMax() > 0xFFFF ? -1 : MAKELRESULT(SelMin(), SelMax());
        return true;
    }
    case EM_SETSEL: {
        // Narrowed to int first, so that a -1 that arrives as 0xFFFFFFFF in a 64-bit parameter is
        // still negative. A negative start drops the selection at the caret, and a negative end
        // means the end of the text: 0 and -1 select everything.
        const auto from = static_cast<ptrdiff_t>(static_cast<int>(WParam));
        const auto to = static_cast<ptrdiff_t>(static_cast<int>(LParam));
        if (from < 0)
            Select(caret_, caret_, true);
        else
            Select(static_cast<size_t>(from), to < 0 ? text_.Size() : static_cast<size_t>(to), true);
        return true;
    }
    case EM_EXGETSEL: {
        auto* range = reinterpret_cast<CHARRANGE*>(LParam);
        range->cpMin = static_cast<LONG>(SelMin());
        range->cpMax = static_cast<LONG>(SelMax());
        return true;
    }
    case EM_EXSETSEL: {
        const auto* range = reinterpret_cast<const CHARRANGE*>(LParam);
        if (range->cpMin < 0)
            Select(caret_, caret_, true);
        else
            Select(static_cast<size_t>(range->cpMin),
                   range->cpMax < 0 ? text_.Size() : static_cast<size_t>(range->cpMax), true);
        // The end after Select has limited it: in a text of 10 characters the range 2 to 50
        // answers 10.
        Result = static_cast<LRESULT>(SelMax());
        return true;
    }
    case EM_GETSELTEXT: {
        // As a rich edit does: one CR for every break, so the text fits the selection's length.
        const std::wstring s = text_.Range(SelMin(), SelMax(), L"\r");
        // Copies the terminating null too, so the caller's buffer must hold the selection's length
        // plus one character.
        memcpy(reinterpret_cast<wchar_t*>(LParam), s.c_str(), (s.size() + 1) * sizeof(wchar_t));
        Result = static_cast<LRESULT>(s.size());
        return true;
    }
    case WM_VSCROLL:
        Scroll(SB_VERT, LOWORD(WParam));
        return true;
    case WM_HSCROLL:
        Scroll(SB_HORZ, LOWORD(WParam));
        return true;
    case WM_MOUSEWHEEL:
        Wheel(GET_WHEEL_DELTA_WPARAM(WParam), false);
        return true;
    case WM_MOUSEHWHEEL:
        Wheel(GET_WHEEL_DELTA_WPARAM(WParam), true);
        return true;
    case WM_KEYDOWN:
        KeyDown(WParam);
        return true;
    case WM_CHAR:
        return true;
    case WM_LBUTTONDOWN:
        // The casts to short keep the sign: during a drag the pointer may be left of or above the
        // window, and 0xFFFB has to read as -5, not 65531.
        MouseDown(POINT{static_cast<short>(LOWORD(LParam)), static_cast<short>(HIWORD(LParam))},
                  (WParam & MK_SHIFT) != 0);
        return true;
    case WM_LBUTTONDBLCLK:
        SelectWordAt(POINT{static_cast<short>(LOWORD(LParam)), static_cast<short>(HIWORD(LParam))});
        return true;
    case WM_MOUSEMOVE:
        if (tracking_) {
            const POINT pt{static_cast<short>(LOWORD(LParam)), static_cast<short>(HIWORD(LParam))};
            Select(anchor_, PositionAt(pt), true);
        }
        return true;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
        if (tracking_) {
            // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED to this window at once;
            // that nested message then finds nothing left to do. When the capture was lost to
            // another window, there is none to release.
            tracking_ = false;
            if (Msg == WM_LBUTTONUP)
                ReleaseCapture();
        }
        return true;
    case WM_RBUTTONDOWN:
        SetFocus(wnd_);
        return true;
    default:
        return false;
    }
}

void TResultView::KeyDown(WPARAM Key) {
    const bool shift = GetKeyState(VK_SHIFT) < 0, control = GetKeyState(VK_CONTROL) < 0;
    const size_t line = text_.LineOf(caret_);
    auto toLine = [&](ptrdiff_t Line) {
        Line = std::clamp<ptrdiff_t>(Line, 0, static_cast<ptrdiff_t>(text_.LineCount()) - 1);
        if (caretX_ < 0)
            caretX_ = PointOf(caret_).x;
        const ptrdiff_t row = Line - static_cast<ptrdiff_t>(topLine_);
        const POINT target{caretX_, static_cast<LONG>(row * LineHeight())};
        MoveCaret(PositionAt(target), shift);
    };
    // At either end of the text the position comes back unchanged. With a pair at 5 and 6, a step
    // left from 7 gives 5 and a step right from 5 gives 7.
    auto stepOver = [&](size_t Position, int Direction) {
        // Keeps a surrogate pair together.
        if (Direction < 0 && Position > 0) {
            --Position;
            if (Position > 0 && IS_LOW_SURROGATE(text_.At(Position)) && IS_HIGH_SURROGATE(text_.At(Position - 1)))
                --Position;
        } else if (Direction > 0 && Position < text_.Size()) {
            ++Position;
            if (Position < text_.Size() && IS_LOW_SURROGATE(text_.At(Position)) &&
                IS_HIGH_SURROGATE(text_.At(Position - 1)))
                ++Position;
        }
        return Position;
    };
    const ptrdiff_t page = VisibleLines();
    switch (Key) {
    case VK_LEFT:
        caretX_ = -1;
        // Without Shift, a selection collapses to its left edge and the caret steps no further;
        // Right does the same with the right edge.
        MoveCaret(!shift && anchor_ != caret_ ? SelMin() : stepOver(caret_, -1), shift);
        break;
    case VK_RIGHT:
        caretX_ = -1;
        MoveCaret(!shift && anchor_ != caret_ ? SelMax() : stepOver(caret_, 1), shift);
        break;
    case VK_UP:
        toLine(static_cast<ptrdiff_t>(line) - 1);
        break;
    case VK_DOWN:
        toLine(static_cast<ptrdiff_t>(line) + 1);
        break;
    case VK_PRIOR:
        // Scrolls before the caret moves, since toLine counts its row from the new topLine_. Both
        // go by the same number of lines, so away from the text's ends the caret keeps its row in
        // the window.
        ScrollTo(static_cast<ptrdiff_t>(topLine_) - page, xOffset_);
        toLine(static_cast<ptrdiff_t>(line) - page);
        break;
    case VK_NEXT:
        ScrollTo(static_cast<ptrdiff_t>(topLine_) + page, xOffset_);
        toLine(static_cast<ptrdiff_t>(line) + page);
        break;
    case VK_HOME:
        caretX_ = -1;
        MoveCaret(control ? 0 : text_.LineStart(line), shift);
        break;
    case VK_END:
        caretX_ = -1;
        MoveCaret(control ? text_.Size() : text_.LineEnd(line), shift);
        break;
    // Selects without scrolling: the caret goes to the end of the text, but the window stays on
    // the lines being read.
    case 'A':
        if (control)
            Select(0, text_.Size(), false);
        break;
    case 'C':
    case VK_INSERT:
        if (control)
            Copy();
        break;
    default:
        break;
    }
}

void TResultView::MouseDown(POINT Pt, bool Extend) {
    SetFocus(wnd_);
    // With the capture, mouse moves keep coming while the pointer is outside the window, so a drag
    // past an edge goes on selecting.
    SetCapture(wnd_);
    tracking_ = true;
    const size_t at = PositionAt(Pt);
    Select(Extend ? anchor_ : at, at, true);
}

void TResultView::SelectWordAt(POINT Pt) {
    const size_t at = PositionAt(Pt);
    // A word is a run without blanks, tabs or breaks, so punctuation belongs to it and a path
    // without blanks is taken whole. In "ab  cd", position 2 selects "ab", while position 3,
    // between two blanks, selects nothing.
    auto inWord = [this](size_t P) {
        const wchar_t c = text_.At(P);
        return c != L'\n' && c != L' ' && c != L'\t';
    };
    size_t from = at, to = at;
    while (from > 0 && inWord(from - 1))
        --from;
    while (to < text_.Size() && inWord(to))
        ++to;
    Select(from, to, true);
}

void TResultView::Scroll(int Bar, WORD Code) {
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(wnd_, Bar, &si);
    const bool vertical = Bar == SB_VERT;
    ptrdiff_t pos = vertical ? static_cast<ptrdiff_t>(topLine_) : xOffset_;
    const ptrdiff_t line = vertical ? 1 : averageCharWidth_ * 4;
    const ptrdiff_t page = vertical ? VisibleLines() : std::max<ptrdiff_t>(static_cast<ptrdiff_t>(si.nPage), 1);
    switch (Code) {
    case SB_LINEUP:
        pos -= line;
        break;
    case SB_LINEDOWN:
        pos += line;
        break;
    case SB_PAGEUP:
        pos -= page;
        break;
    case SB_PAGEDOWN:
        pos += page;
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        pos = si.nTrackPos;
        break;
    case SB_TOP:
        pos = 0;
        break;
    case SB_BOTTOM:
        // One past the last line, or the full width: this and the steps above may leave the range,
        // and ScrollTo has to limit them.
        pos = vertical ? static_cast<ptrdiff_t>(text_.LineCount()) : maxWidth_;
        break;
    default:
        return;
    }
    if (vertical)
        ScrollTo(pos, xOffset_);
    else
        ScrollTo(static_cast<ptrdiff_t>(topLine_), static_cast<int>(std::min<ptrdiff_t>(pos, INT_MAX)));
}

void TResultView::Wheel(int Delta, bool Horizontal) {
    UINT lines = 3;
    SystemParametersInfoW(Horizontal ? SPI_GETWHEELSCROLLCHARS : SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    // Fine wheels send parts of a notch, so the remainder is kept for the next message: three
    // deltas of 50 add up to 150, which scrolls one notch and leaves 30. Division and remainder
    // both round toward zero, so the other direction works alike.
    wheelRest_ += Delta;
    const int notches = wheelRest_ / WHEEL_DELTA;
    wheelRest_ %= WHEEL_DELTA;
    if (!notches)
        return;
    // A positive delta means right on the horizontal wheel but up on the vertical one, so it is
    // added to the offset and subtracted from the top line.
    if (Horizontal) {
        ScrollTo(static_cast<ptrdiff_t>(topLine_), xOffset_ + notches * static_cast<int>(lines) * averageCharWidth_);
    } else if (lines == WHEEL_PAGESCROLL) {
        // WHEEL_PAGESCROLL is a marker for a page a notch, not a count of lines, and must not
        // reach the multiplication below.
        ScrollTo(static_cast<ptrdiff_t>(topLine_) - notches * VisibleLines(), xOffset_);
    } else {
        ScrollTo(static_cast<ptrdiff_t>(topLine_) - notches * static_cast<ptrdiff_t>(lines), xOffset_);
    }
}

void TResultView::Copy() {
    if (anchor_ == caret_)
        return;
    // A key press has nobody to tell of a clipboard that stays busy: the copy is then dropped.
    try {
        // The first pass counts and the second writes, so no second copy of the selection is
        // built. The count cannot come from the positions, as breaks go out as CR LF: "a", break,
        // "b" is 3 positions but 4 characters. Both passes must cover the same range, since the
        // second writes without checking the length.
        size_t length = 0;
        VisitText(SelMin(), SelMax(), [&](const wchar_t*, size_t Length) {
            length += Length;
            return true;
        });
        SetClipboardText(wnd_, length, [&](wchar_t* Out) {
            VisitText(SelMin(), SelMax(), [&](const wchar_t* Piece, size_t Length) {
                Out = std::copy_n(Piece, Length, Out);
                return true;
            });
        });
    } catch (const EPlatformError&) {
    }
}
