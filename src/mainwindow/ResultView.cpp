/*
 * Draws a block of text in a window of its own class and answers the edit and rich edit messages
 * that select, find and copy it. The window procedure ties a TResultView to the window and hands
 * messages to Handle, which turns them into calls on the view. A text change measures its lines
 * before the scroll bars are set, because the horizontal range comes from the widest line. Caret
 * and selection moves end in Select, while keys, wheel and bars scroll through ScrollTo, which
 * holds the limits. Positions index the stored text, where a line break counts as one character.
 */
#include "mainwindow/ResultView.h"

#include <commdlg.h>
#include <richedit.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

// --- The window --------------------------------------------------------------------------------------

namespace {

// Lives from WM_NCCREATE to WM_NCDESTROY of its window. It has no lock, so its methods belong on
// the window's thread.
class TResultView {
public:
    explicit TResultView(HWND Wnd) : wnd_(Wnd) {}

    LRESULT Handle(UINT Msg, WPARAM WParam, LPARAM LParam);
    void AddLines(const std::wstring& Text);
    std::wstring WholeText() const { return text_.Range(0, text_.Size()); }

private:
    // Geometry.
    int LineHeight() const { return lineHeight_ > 0 ? lineHeight_ : 1; }
    int VisibleLines() const;
    int TextWidth(HDC Dc, size_t From, size_t To) const;
    int LineWidth(HDC Dc, size_t Line) const { return TextWidth(Dc, text_.LineStart(Line), text_.LineEnd(Line)); }
    int LineLeft(HDC Dc, size_t Line) const;
    size_t PositionAt(POINT Pt);
    POINT PointOf(size_t Position);
    int CharWidth(wchar_t C);
    void MeasureLines(size_t FirstLine);

    // State changes.
    void SetFont(HFONT Font);
    void SetText(const wchar_t* Text, size_t Length);
    void Select(size_t Anchor, size_t Caret, bool ScrollIntoView);
    void MoveCaret(size_t Caret, bool Extend);
    void ScrollTo(ptrdiff_t TopLine, int XOffset);
    void ScrollCaretIntoView();
    void UpdateScrollBars();
    void UpdateCaret();
    void Changed();

    // Input.
    void KeyDown(WPARAM Key);
    void MouseDown(POINT Pt, bool Extend);
    void SelectWordAt(POINT Pt);
    void Scroll(int Bar, WORD Code);
    void Wheel(int Delta, bool Horizontal);
    void Copy();
    void Paint();

    size_t SelMin() const { return std::min(anchor_, caret_); }
    size_t SelMax() const { return std::max(anchor_, caret_); }
    bool ReadOnly() const { return (GetWindowLongW(wnd_, GWL_STYLE) & ES_READONLY) != 0; }
    HDC FontDc() const;

    HWND wnd_;
    TViewText text_;
    // Borrowed from the sender of WM_SETFONT and not deleted here; null selects the stock GUI
    // font.
    HFONT font_ = nullptr;
    int lineHeight_ = 16;
    int averageCharWidth_ = 6;
    int maxWidth_ = 0;         // the widest line measured, in pixels
    std::vector<uint16_t> charWidths_; // by character, 0 when not asked yet
    // The selection lies between these two in either order: anchor_ stays put while caret_ moves.
    // Equal values mean that nothing is selected.
    size_t anchor_ = 0, caret_ = 0;
    int caretX_ = -1; // the column that Up and Down keep to, or -1
    size_t topLine_ = 0;
    // Pixels scrolled to the right, which LineLeft subtracts from the start of a line.
    int xOffset_ = 0;
    bool centred_ = false;
    // Set by a left press and cleared by release, lost capture or lost focus; mouse moves extend
    // the selection only while it is set.
    bool tracking_ = false;
    int wheelRest_ = 0;
    bool updatingBars_ = false;
    bool barsStale_ = false; // lines came in since the bars were set
    SCROLLINFO barV_{}, barH_{}; // what the bars were told last
    // Made on first use, even from const methods, and kept so that measuring outside WM_PAINT
    // needs no new DC each time.
    mutable HDC fontDc_ = nullptr;
};

// Reads the window's user data as a view, so it must only be given windows of this class. The
// result is null before WM_NCCREATE and after WM_NCDESTROY.
TResultView* ViewOf(HWND Wnd) {
    return reinterpret_cast<TResultView*>(GetWindowLongPtrW(Wnd, GWLP_USERDATA));
}

LRESULT CALLBACK ResultViewProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    TResultView* view = ViewOf(Wnd);
    // The view has to exist before WM_CREATE, which already sets font and text. Messages that
    // arrive earlier find no view and take the default path below.
    if (Msg == WM_NCCREATE) {
        view = new TResultView(Wnd);
        SetWindowLongPtrW(Wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(view));
    }
    if (!view)
        return DefWindowProcW(Wnd, Msg, WParam, LParam);
    if (Msg == WM_NCDESTROY) {
        // The pointer is cleared before the delete, so that a later message finds null instead of
        // a dead view.
        SetWindowLongPtrW(Wnd, GWLP_USERDATA, 0);
        delete view;
        return DefWindowProcW(Wnd, Msg, WParam, LParam);
    }
    return view->Handle(Msg, WParam, LParam);
}

HDC TResultView::FontDc() const {
    if (!fontDc_)
        fontDc_ = CreateCompatibleDC(nullptr);
    // Selecting on each call means that a new font_ takes effect without any further step in
    // SetFont.
    SelectObject(fontDc_, font_ ? static_cast<HGDIOBJ>(font_) : GetStockObject(DEFAULT_GUI_FONT));
    return fontDc_;
}

int TResultView::VisibleLines() const {
    RECT rc;
    GetClientRect(wnd_, &rc);
    // Counts whole lines only, but at least one: a client height of 100 with lines of 16 gives 6.
    // The minimum keeps paging and the bar's page size above zero in a tiny window.
    return std::max(1, static_cast<int>(rc.bottom - rc.top) / LineHeight());
}

// Dc must already have the view's font selected. The range must stay within one line, since a
// break would be measured as a character.
int TResultView::TextWidth(HDC Dc, size_t From, size_t To) const {
    if (To <= From)
        return 0;
    SIZE size{};
    GetTextExtentPoint32W(Dc, text_.Data() + From, static_cast<int>(To - From), &size);
    return size.cx;
}

int TResultView::LineLeft(HDC Dc, size_t Line) const {
    int left = -xOffset_;
    if (centred_) {
        RECT rc;
        GetClientRect(wnd_, &rc);
        // A line wider than the window starts at the left edge instead of a negative place, so its
        // beginning can be reached by scrolling. In a client 300 wide, a line of 100 starts at 100
        // when xOffset_ is 0.
        left += std::max(0, (static_cast<int>(rc.right) - LineWidth(Dc, Line)) / 2);
    }
    return left;
}

// Lines are measured once, when they arrive, from the widths of their characters, each asked
// of the font once: a measuring call per line would cost more than the rest of an append.
int TResultView::CharWidth(wchar_t C) {
    if (charWidths_.empty())
        charWidths_.assign(0x10000, 0);
    uint16_t& width = charWidths_[C];
    if (!width) {
        SIZE size{};
        GetTextExtentPoint32W(FontDc(), &C, 1, &size);
        // The lower limit of 1 matters: a stored 0 would read as not asked yet, and a character
        // without width would be measured on every use.
        width = static_cast<uint16_t>(std::clamp<LONG>(size.cx, 1, 0xFFFF));
    }
    return width;
}

void TResultView::MeasureLines(size_t FirstLine) {
    for (size_t line = FirstLine; line < text_.LineCount(); ++line) {
        int width = 0;
        for (size_t i = text_.LineStart(line), end = text_.LineEnd(line); i < end; ++i)
            width += CharWidth(text_.At(i));
        maxWidth_ = std::max(maxWidth_, width);
    }
}

// Turns a client point into the nearest text position. Points outside the window are valid too, as
// a captured mouse delivers them: above the first line gives 0, and below the last gives the end
// of the text.
size_t TResultView::PositionAt(POINT Pt) {
    // Division rounds toward zero, so a y of -5 would land on the top line. Any negative y
    // therefore counts as the line just above it, which lets a drag or the Up key scroll back one
    // line.
    ptrdiff_t line = static_cast<ptrdiff_t>(topLine_) + (Pt.y >= 0 ? Pt.y / LineHeight() : -1);
    if (line < 0)
        return 0;
    if (static_cast<size_t>(line) >= text_.LineCount())
        return text_.Size();
    const size_t l = static_cast<size_t>(line);
    const size_t start = text_.LineStart(l), end = text_.LineEnd(l);
    HDC dc = FontDc();
    const int x = Pt.x - LineLeft(dc, l);
    if (x <= 0 || end == start)
        return start;
    const int n = static_cast<int>(end - start);
    std::vector<int> extents(static_cast<size_t>(n));
    int fit = 0;
    SIZE size{};
    // With no width limit, extents receives the running width up to the end of each character, and
    // one call serves the whole line.
    GetTextExtentExPointW(dc, text_.Data() + start, n, INT_MAX, &fit, extents.data(), &size);
    // The nearer edge of the character under the point.
    for (int i = 0; i < n; ++i) {
        // With extents 10 and 18, an x of 13 is 3 from the left edge and 5 from the right, so the
        // position before the second character wins. An x of 15 gives the one after it.
        const int left = i ? extents[static_cast<size_t>(i) - 1] : 0;
        if (x < extents[static_cast<size_t>(i)])
            return start + static_cast<size_t>(x - left < extents[static_cast<size_t>(i)] - x ? i : i + 1);
    }
    return end;
}

// The result is relative to the client area and may lie outside it, with a negative y for lines
// above topLine_.
POINT TResultView::PointOf(size_t Position) {
    const size_t line = text_.LineOf(Position);
    HDC dc = FontDc();
    const int x = LineLeft(dc, line) + TextWidth(dc, text_.LineStart(line), Position);
    const ptrdiff_t row = static_cast<ptrdiff_t>(line) - static_cast<ptrdiff_t>(topLine_);
    return POINT{x, static_cast<LONG>(row * LineHeight())};
}

// Refreshes all that depends on the font, but neither bars nor caret; WM_SETFONT calls Changed
// afterwards for those.
void TResultView::SetFont(HFONT Font) {
    font_ = Font;
    TEXTMETRICW tm{};
    GetTextMetricsW(FontDc(), &tm);
    lineHeight_ = std::max<int>(1, tm.tmHeight + tm.tmExternalLeading);
    averageCharWidth_ = std::max<int>(tm.tmAveCharWidth, 1);
    charWidths_.clear();
    maxWidth_ = 0;
    MeasureLines(0);
}

// Replaces the text and returns caret and scroll position to the start. The old maximum width is
// dropped before measuring, or a long line that is gone would keep the horizontal range wide.
void TResultView::SetText(const wchar_t* Text, size_t Length) {
    text_.Clear();
    text_.Append(Text, Length);
    anchor_ = caret_ = 0;
    caretX_ = -1;
    topLine_ = 0;
    xOffset_ = 0;
    maxWidth_ = 0;
    MeasureLines(0);
    Changed();
}

// Appends Text as lines of its own and ends it with a break: "b" added to "a" leaves "a", a break,
// "b" and a break. Selection and scroll position stay as they are, since existing positions do not
// shift.
void TResultView::AddLines(const std::wstring& Text) {
    // The last line is either empty, after a closing break, or unfinished. Measuring starts there
    // in both cases, and measuring an unfinished line again does no harm.
    const size_t firstNew = text_.LineCount() - 1;
    if (text_.Size() > 0 && text_.At(text_.Size() - 1) != L'\n')
        text_.Append(L"\n", 1);
    text_.Append(Text.data(), Text.size());
    text_.Append(L"\n", 1);
    MeasureLines(firstNew);
    // The bars follow with the scroll that comes after an append, or with the next paint, so
    // that they are redrawn once, not twice.
    barsStale_ = true;
    InvalidateRect(wnd_, nullptr, FALSE);
}

// To be called after the text or layout was replaced. Positions are clamped first, because
// UpdateCaret looks up the line of caret_.
void TResultView::Changed() {
    anchor_ = std::min(anchor_, text_.Size());
    caret_ = std::min(caret_, text_.Size());
    UpdateScrollBars();
    UpdateCaret();
    InvalidateRect(wnd_, nullptr, FALSE);
}

// Accepts ends in either order and beyond the text; the latter are cut to its size. It also
// forgets the column kept for Up and Down, so callers that need that column must restore it.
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
    // Select clears caretX_, so the column is put back here. Without that, moving down through a
    // short line would lose the column of the longer line where the move began.
    const int keepX = caretX_;
    Select(Extend ? anchor_ : Caret, Caret, true);
    caretX_ = keepX;
}

// Brings both values into range before using them, so callers may pass negative numbers or values
// far past the end. With 100 lines and 20 visible, the highest top line is 80.
void TResultView::ScrollTo(ptrdiff_t TopLine, int XOffset) {
    const ptrdiff_t lastTop =
        std::max<ptrdiff_t>(0, static_cast<ptrdiff_t>(text_.LineCount()) - VisibleLines());
    TopLine = std::clamp<ptrdiff_t>(TopLine, 0, lastTop);
    RECT rc;
    GetClientRect(wnd_, &rc);
    XOffset = std::clamp(XOffset, 0, std::max(0, maxWidth_ - static_cast<int>(rc.right)));
    if (static_cast<size_t>(TopLine) == topLine_ && XOffset == xOffset_) {
        // After an append the position may be unchanged while the range has grown, so the bars
        // still need their update before the early return.
        if (barsStale_)
            UpdateScrollBars();
        return;
    }
    topLine_ = static_cast<size_t>(TopLine);
    xOffset_ = XOffset;
    UpdateScrollBars();
    UpdateCaret();
    InvalidateRect(wnd_, nullptr, FALSE);
}

void TResultView::ScrollCaretIntoView() {
    const size_t line = text_.LineOf(caret_);
    const int visible = VisibleLines();
    ptrdiff_t top = static_cast<ptrdiff_t>(topLine_);
    if (line < topLine_)
        top = static_cast<ptrdiff_t>(line);
    else if (line >= topLine_ + static_cast<size_t>(visible))
        top = static_cast<ptrdiff_t>(line) - visible + 1;
    RECT rc;
    GetClientRect(wnd_, &rc);
    HDC dc = FontDc();
    // Adding xOffset_ back cancels the scrolling inside LineLeft, so x is measured from the
    // unscrolled left edge and can be compared with offset.
    const int x = LineLeft(dc, line) + xOffset_ + TextWidth(dc, text_.LineStart(line), caret_);
    int offset = xOffset_;
    // Sideways moves go about four average characters further than needed, so that the next
    // keystrokes do not each cause another scroll.
    const int margin = averageCharWidth_ * 4;
    if (x < offset)
        offset = std::max(0, x - margin);
    else if (x >= offset + rc.right)
        offset = x - static_cast<int>(rc.right) + margin;
    ScrollTo(top, offset);
}

void TResultView::UpdateScrollBars() {
    // SetScrollInfo can show or hide a bar, which sends WM_SIZE before it returns, and that
    // handler comes back here. The flag stops the nested call; the second pass below picks up the
    // new client size.
    if (updatingBars_)
        return;
    updatingBars_ = true;
    barsStale_ = false;
    // A bar is only told what changed: redrawing it costs more than an append.
    auto set = [this](int Bar, int Max, int Page, int Pos, SCROLLINFO& Last) {
        // Both page values are at least 1 while the records start at zero, so the first call for
        // each bar gets through.
        if (Last.nMax == Max && Last.nPage == static_cast<UINT>(Page) && Last.nPos == Pos)
            return;
        Last = SCROLLINFO{sizeof Last, SIF_RANGE | SIF_PAGE | SIF_POS, 0, Max, static_cast<UINT>(Page), Pos, 0};
        SetScrollInfo(wnd_, Bar, &Last, TRUE);
    };
    // Showing or hiding one bar changes the client area, and so the other bar's page.
    for (int pass = 0; pass < 2; ++pass) {
        RECT rc;
        GetClientRect(wnd_, &rc);
        const int lines = static_cast<int>(std::min<size_t>(text_.LineCount(), INT_MAX));
        set(SB_VERT, lines - 1, VisibleLines(), static_cast<int>(topLine_), barV_);
        set(SB_HORZ, std::max(0, maxWidth_ - 1), std::max<int>(rc.right, 1), xOffset_, barH_);
    }
    updatingBars_ = false;
}

void TResultView::UpdateCaret() {
    // The system caret is shared by the windows of a thread, so a view without focus must not move
    // it.
    if (GetFocus() != wnd_)
        return;
    const POINT pt = PointOf(caret_);
    SetCaretPos(pt.x, pt.y);
}

void TResultView::KeyDown(WPARAM Key) {
    const bool shift = GetKeyState(VK_SHIFT) < 0, control = GetKeyState(VK_CONTROL) < 0;
    const size_t line = text_.LineOf(caret_);
    auto toLine = [&](ptrdiff_t Line) {
        Line = std::clamp<ptrdiff_t>(Line, 0, static_cast<ptrdiff_t>(text_.LineCount()) - 1);
        // The column is taken only on the first vertical step; later steps reuse it, and sideways
        // keys clear it.
        if (caretX_ < 0)
            caretX_ = PointOf(caret_).x;
        const ptrdiff_t row = Line - static_cast<ptrdiff_t>(topLine_);
        const POINT target{caretX_, static_cast<LONG>(row * LineHeight())};
        MoveCaret(PositionAt(target), shift);
    };
    auto stepOver = [&](size_t Position, int Direction) {
        // Keeps a surrogate pair together.
        if (Direction < 0 && Position > 0) {
            --Position;
            if (Position > 0 && IS_LOW_SURROGATE(text_.At(Position)) &&
                IS_HIGH_SURROGATE(text_.At(Position - 1)))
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
        // Without Shift, an existing selection collapses to its near edge instead of moving one
        // character on.
        MoveCaret(!shift && anchor_ != caret_ ? SelMin() : stepOver(caret_, -1), shift);
        break;
    case VK_RIGHT:
        caretX_ = -1;
        MoveCaret(!shift && anchor_ != caret_ ? SelMax() : stepOver(caret_, 1), shift);
        break;
    case VK_UP: toLine(static_cast<ptrdiff_t>(line) - 1); break;
    case VK_DOWN: toLine(static_cast<ptrdiff_t>(line) + 1); break;
    case VK_PRIOR:
        // The view scrolls before the caret moves, so toLine works out its row from the new
        // topLine_. Since line was read earlier, the caret shifts by one page and normally keeps
        // its row.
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
    case 'A':
        // The view is not scrolled, so selecting everything leaves the reader's place alone.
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
    // Capture keeps the mouse moves coming when the pointer leaves the window, so a drag can go on
    // selecting and scrolling.
    SetCapture(wnd_);
    tracking_ = true;
    const size_t at = PositionAt(Pt);
    // With Shift the old anchor stays and the selection reaches to the click; otherwise both ends
    // start at the click.
    Select(Extend ? anchor_ : at, at, true);
}

// Grows the selection from the click in both directions until a space, tab or line break.
// Punctuation does not stop it, so a path without spaces is taken whole.
void TResultView::SelectWordAt(POINT Pt) {
    const size_t at = PositionAt(Pt);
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
    // The thumb position is read from here because the scroll message carries just 16 bits of it,
    // too few for more than 65535 lines.
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(wnd_, Bar, &si);
    const bool vertical = Bar == SB_VERT;
    ptrdiff_t pos = vertical ? static_cast<ptrdiff_t>(topLine_) : xOffset_;
    const ptrdiff_t line = vertical ? 1 : averageCharWidth_ * 4;
    const ptrdiff_t page = vertical ? VisibleLines() : std::max<ptrdiff_t>(static_cast<ptrdiff_t>(si.nPage), 1);
    switch (Code) {
    case SB_LINEUP: pos -= line; break;
    case SB_LINEDOWN: pos += line; break;
    case SB_PAGEUP: pos -= page; break;
    case SB_PAGEDOWN: pos += page; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: pos = si.nTrackPos; break;
    case SB_TOP: pos = 0; break;
    // Deliberately past the last valid position; ScrollTo cuts it back.
    case SB_BOTTOM: pos = vertical ? static_cast<ptrdiff_t>(text_.LineCount()) : maxWidth_; break;
    default: return;
    }
    if (vertical)
        ScrollTo(pos, xOffset_);
    else
        ScrollTo(static_cast<ptrdiff_t>(topLine_), static_cast<int>(std::min<ptrdiff_t>(pos, INT_MAX)));
}

void TResultView::Wheel(int Delta, bool Horizontal) {
    // Stands if the system setting cannot be read.
    UINT lines = 3;
    SystemParametersInfoW(Horizontal ? 0x006C /* SPI_GETWHEELSCROLLCHARS */ : SPI_GETWHEELSCROLLLINES,
                          0, &lines, 0);
    // Fine wheels send less than a full notch at a time, so the remainder is carried over. Three
    // deltas of 40 make one notch of 120, and a delta of -150 gives one notch back and leaves -30.
    wheelRest_ += Delta;
    const int notches = wheelRest_ / WHEEL_DELTA;
    wheelRest_ %= WHEEL_DELTA;
    if (!notches)
        return;
    if (Horizontal) {
        ScrollTo(static_cast<ptrdiff_t>(topLine_),
                 xOffset_ + notches * static_cast<int>(lines) * averageCharWidth_);
    } else if (lines == WHEEL_PAGESCROLL) {
        // A positive delta means away from the user, which lowers the top line; in the horizontal
        // case above, positive means right and raises the offset.
        ScrollTo(static_cast<ptrdiff_t>(topLine_) - notches * VisibleLines(), xOffset_);
    } else {
        ScrollTo(static_cast<ptrdiff_t>(topLine_) - notches * static_cast<ptrdiff_t>(lines), xOffset_);
    }
}

void TResultView::Copy() {
    // Nothing selected leaves the present clipboard contents untouched.
    if (anchor_ == caret_)
        return;
    const std::wstring text = text_.Range(SelMin(), SelMax());
    if (!OpenClipboard(wnd_))
        return;
    EmptyClipboard();
    // Includes the closing null that CF_UNICODETEXT requires.
    const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
        if (void* p = GlobalLock(memory)) {
            memcpy(p, text.c_str(), bytes);
            GlobalUnlock(memory);
        }
        if (!SetClipboardData(CF_UNICODETEXT, memory))
            GlobalFree(memory); // otherwise the clipboard owns it
    }
    CloseClipboard();
}

// Paints every part of the client area with an opaque fill, since WM_ERASEBKGND erases nothing. A
// gap between the fills would keep old pixels on screen.
void TResultView::Paint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(wnd_, &ps);
    RECT client;
    GetClientRect(wnd_, &client);
    const bool enabled = IsWindowEnabled(wnd_) != FALSE;
    const bool focused = GetFocus() == wnd_;
    const COLORREF back = GetSysColor(enabled ? COLOR_WINDOW : COLOR_BTNFACE);
    const COLORREF fore = GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
    const COLORREF selBack = GetSysColor(focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE);
    const COLORREF selFore = GetSysColor(focused ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
    HGDIOBJ oldFont = SelectObject(dc, font_ ? static_cast<HGDIOBJ>(font_) : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, OPAQUE);
    const int height = LineHeight();
    const size_t selMin = SelMin(), selMax = SelMax();
    int y = 0;
    for (size_t line = topLine_; line < text_.LineCount() && y < client.bottom; ++line, y += height) {
        // Rows wholly above the update area are passed over without being measured.
        if (y + height <= ps.rcPaint.top)
            continue;
        const size_t start = text_.LineStart(line), end = text_.LineEnd(line);
        int x = LineLeft(dc, line);
        RECT row{0, y, client.right, y + height};
        // Up to three runs: before, in and after the selection.
        const size_t cuts[4] = {start, std::clamp(selMin, start, end), std::clamp(selMax, start, end), end};
        RECT left{0, y, std::max<LONG>(0, x), y + height};
        SetBkColor(dc, back);
        ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &left, nullptr, 0, nullptr);
        for (int run = 0; run < 3; ++run) {
            const size_t from = cuts[run], to = cuts[run + 1];
            if (from >= to)
                continue;
            const bool selected = run == 1;
            SetBkColor(dc, selected ? selBack : back);
            SetTextColor(dc, selected ? selFore : fore);
            const int w = TextWidth(dc, from, to);
            RECT cell{x, y, x + w, y + height};
            ExtTextOutW(dc, x, y, ETO_OPAQUE | ETO_CLIPPED, &cell, text_.Data() + from,
                        static_cast<UINT>(to - from), nullptr);
            x += w;
        }
        // A selected line break shows as a narrow selected cell after the line.
        if (selMin <= end && end < selMax && end < text_.Size()) {
            RECT cell{x, y, x + averageCharWidth_, y + height};
            SetBkColor(dc, selBack);
            ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &cell, nullptr, 0, nullptr);
            x += averageCharWidth_;
        }
        // Clears from the end of the text to the right edge, which also removes what a longer line
        // left there.
        row.left = std::max<LONG>(x, 0);
        SetBkColor(dc, back);
        ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &row, nullptr, 0, nullptr);
    }
    if (y < client.bottom) {
        RECT rest{0, y, client.right, client.bottom};
        SetBkColor(dc, back);
        ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &rest, nullptr, 0, nullptr);
    }
    SelectObject(dc, oldFont);
    EndPaint(wnd_, &ps);
}

// Cases that return have dealt with the message fully; those that break go on to the default
// procedure at the end.
LRESULT TResultView::Handle(UINT Msg, WPARAM WParam, LPARAM LParam) {
    switch (Msg) {
    case WM_CREATE: {
        const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(LParam);
        // The stock font is set up first, because measuring the initial text needs valid metrics.
        SetFont(nullptr);
        if (cs->lpszName)
            SetText(cs->lpszName, wcslen(cs->lpszName));
        return 0;
    }
    case WM_DESTROY:
        if (fontDc_) {
            DeleteDC(fontDc_);
            fontDc_ = nullptr;
        }
        return 0;
    case WM_SETFONT:
        SetFont(reinterpret_cast<HFONT>(WParam));
        Changed();
        if (GetFocus() == wnd_) {
            // A caret has a fixed height, so a new line height calls for a new caret.
            CreateCaret(wnd_, nullptr, 1, LineHeight());
            UpdateCaret();
            ShowCaret(wnd_);
        }
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(font_);
    case WM_SETTEXT: {
        const auto* s = reinterpret_cast<const wchar_t*>(LParam);
        SetText(s ? s : L"", s ? wcslen(s) : 0);
        return TRUE;
    }
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(text_.ExternalLength());
    case EM_GETTEXTLENGTHEX: {
        // Counted in positions (a break is one character) unless CR LF is asked for.
        const auto* query = reinterpret_cast<const GETTEXTLENGTHEX*>(WParam);
        const bool crlf = query && (query->flags & GTL_USECRLF);
        return static_cast<LRESULT>(crlf ? text_.ExternalLength() : text_.Size());
    }
    case EM_GETLINECOUNT:
        return static_cast<LRESULT>(text_.LineCount());
    case WM_GETTEXT:
        return static_cast<LRESULT>(
            text_.CopyOut(reinterpret_cast<wchar_t*>(LParam), static_cast<size_t>(WParam)));
    case EM_GETSEL: {
        if (WParam)
            *reinterpret_cast<DWORD*>(WParam) = static_cast<DWORD>(SelMin());
        if (LParam)
            *reinterpret_cast<DWORD*>(LParam) = static_cast<DWORD>(SelMax());
        // The return value has 16 bits for each end, so larger positions give -1; the two pointers
        // receive the full values.
        return SelMax() > 0xFFFF ? -1 : MAKELRESULT(SelMin(), SelMax());
    }
    case EM_SETSEL: {
        const auto from = static_cast<ptrdiff_t>(static_cast<int>(WParam));
        const auto to = static_cast<ptrdiff_t>(static_cast<int>(LParam));
        // A negative start drops the selection at the caret, while a negative end stands for the
        // end of the text. Thus 0 and -1 select everything.
        if (from < 0)
            Select(caret_, caret_, true);
        else
            Select(static_cast<size_t>(from), to < 0 ? text_.Size() : static_cast<size_t>(to), true);
        return 0;
    }
    case EM_EXGETSEL: {
        auto* range = reinterpret_cast<CHARRANGE*>(LParam);
        range->cpMin = static_cast<LONG>(SelMin());
        range->cpMax = static_cast<LONG>(SelMax());
        return 0;
    }
    case EM_EXSETSEL: {
        const auto* range = reinterpret_cast<const CHARRANGE*>(LParam);
        if (range->cpMin < 0)
            Select(caret_, caret_, true);
        else
            Select(static_cast<size_t>(range->cpMin),
                   range->cpMax < 0 ? text_.Size() : static_cast<size_t>(range->cpMax), true);
        return static_cast<LRESULT>(SelMax());
    }
    case EM_GETSELTEXT: {
        // As a rich edit does: one CR for every break, so the text fits the selection's length.
        const std::wstring s = text_.Range(SelMin(), SelMax(), L"\r");
        // The caller must supply room for the selected characters and a closing null, as the
        // message carries no buffer size.
        memcpy(reinterpret_cast<wchar_t*>(LParam), s.c_str(), (s.size() + 1) * sizeof(wchar_t));
        return static_cast<LRESULT>(s.size());
    }
    case EM_FINDTEXTW:
    case EM_FINDTEXTEXW: {
        // FINDTEXTW begins with the same members as FINDTEXTEXW, so one cast serves both messages.
        // Only chrgText is extra, and it is written for EM_FINDTEXTEXW alone.
        auto* find = reinterpret_cast<FINDTEXTEXW*>(LParam);
        // Only searches toward the end are supported; one without FR_DOWN reports no match.
        if (!find || !find->lpstrText || !(WParam & FR_DOWN))
            return -1;
        const size_t from = static_cast<size_t>(std::max<LONG>(find->chrg.cpMin, 0));
        const size_t to = find->chrg.cpMax < 0 ? text_.Size() : static_cast<size_t>(find->chrg.cpMax);
        const std::wstring needle = find->lpstrText;
        const ptrdiff_t at = text_.Find(needle, from, to, (WParam & FR_MATCHCASE) != 0);
        if (Msg == EM_FINDTEXTEXW) {
            find->chrgText.cpMin = static_cast<LONG>(at);
            find->chrgText.cpMax = at < 0 ? -1 : static_cast<LONG>(at + static_cast<ptrdiff_t>(needle.size()));
        }
        return static_cast<LRESULT>(at);
    }
    case EM_SETREADONLY: {
        LONG style = GetWindowLongW(wnd_, GWL_STYLE);
        style = WParam ? (style | ES_READONLY) : (style & ~static_cast<LONG>(ES_READONLY));
        SetWindowLongW(wnd_, GWL_STYLE, style);
        return TRUE;
    }
    case EM_SETPARAFORMAT: {
        const auto* pf = reinterpret_cast<const PARAFORMAT*>(LParam);
        if (pf && (pf->dwMask & PFM_ALIGNMENT)) {
            centred_ = pf->wAlignment == PFA_CENTER;
            xOffset_ = 0;
            Changed();
        }
        return TRUE;
    }
    case EM_GETPARAFORMAT: {
        auto* pf = reinterpret_cast<PARAFORMAT*>(LParam);
        if (pf) {
            pf->dwMask = PFM_ALIGNMENT;
            pf->wAlignment = centred_ ? PFA_CENTER : PFA_LEFT;
        }
        return PFM_ALIGNMENT;
    }
    case WM_COPY:
        Copy();
        return 0;
    case WM_CLEAR:
        if (!ReadOnly() && anchor_ != caret_) {
            const size_t from = SelMin();
            text_.Erase(from, SelMax());
            anchor_ = caret_ = from;
            caretX_ = -1;
            // The erased part may have held the widest line, so the maximum is built up again from
            // all lines.
            maxWidth_ = 0;
            MeasureLines(0);
            Changed();
        }
        return 0;
    case WM_GETDLGCODE:
        // Arrows and letters (Ctrl+A, Ctrl+C) stay in the view; Tab moves on to the next control.
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SIZE:
        UpdateScrollBars();
        // A larger window lowers the last valid top line, so the old position is passed through
        // the limits again.
        ScrollTo(static_cast<ptrdiff_t>(topLine_), xOffset_);
        // ScrollTo does nothing when the position still fits, yet centred lines move with the
        // width, so a repaint is requested here in any case.
        InvalidateRect(wnd_, nullptr, FALSE);
        return 0;
    case WM_ENABLE:
        InvalidateRect(wnd_, nullptr, FALSE);
        return 0;
    case WM_SETFOCUS:
        CreateCaret(wnd_, nullptr, 1, LineHeight());
        UpdateCaret();
        ShowCaret(wnd_);
        // The selection colours depend on focus, so gaining or losing it needs a repaint.
        InvalidateRect(wnd_, nullptr, FALSE);
        return 0;
    case WM_KILLFOCUS:
        DestroyCaret();
        if (tracking_) {
            // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; that case then
            // finds nothing left to do.
            tracking_ = false;
            ReleaseCapture();
        }
        InvalidateRect(wnd_, nullptr, FALSE);
        return 0;
    case WM_VSCROLL:
        Scroll(SB_VERT, LOWORD(WParam));
        return 0;
    case WM_HSCROLL:
        Scroll(SB_HORZ, LOWORD(WParam));
        return 0;
    case WM_MOUSEWHEEL:
        Wheel(GET_WHEEL_DELTA_WPARAM(WParam), false);
        return 0;
    case 0x020E: // WM_MOUSEHWHEEL
        Wheel(GET_WHEEL_DELTA_WPARAM(WParam), true);
        return 0;
    case WM_KEYDOWN:
        KeyDown(WParam);
        return 0;
    case WM_CHAR:
        // Typed characters are swallowed, whether or not the read-only style is set.
        return 0;
    case WM_LBUTTONDOWN:
        MouseDown(POINT{static_cast<short>(LOWORD(LParam)), static_cast<short>(HIWORD(LParam))},
                  (WParam & MK_SHIFT) != 0);
        return 0;
    case WM_LBUTTONDBLCLK:
        SelectWordAt(POINT{static_cast<short>(LOWORD(LParam)), static_cast<short>(HIWORD(LParam))});
        return 0;
    case WM_MOUSEMOVE:
        if (tracking_) {
            const POINT pt{static_cast<short>(LOWORD(LParam)), static_cast<short>(HIWORD(LParam))};
            Select(anchor_, PositionAt(pt), true);
        }
        return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
        if (tracking_) {
            tracking_ = false;
            if (Msg == WM_LBUTTONUP)
                ReleaseCapture();
        }
        return 0;
    case WM_RBUTTONDOWN:
        // The selection is left as it is, so a context menu can act on it.
        SetFocus(wnd_);
        return 0;
    case WM_SETCURSOR:
        if (LOWORD(LParam) == HTCLIENT) {
            SetCursor(LoadCursorW(nullptr, IDC_IBEAM));
            return TRUE;
        }
        break;
    case WM_ERASEBKGND:
        // Claims the background as erased, which avoids a flash before Paint fills it.
        return 1;
    case WM_PAINT:
        // Done before BeginPaint because a bar that appears or goes changes the client area to be
        // painted.
        if (barsStale_)
            UpdateScrollBars();
        Paint();
        return 0;
    default:
        break;
    }
    // WM_RBUTTONUP, Shift+F10 and the menu key end here, which hands the parent a WM_CONTEXTMENU.
    return DefWindowProcW(wnd_, Msg, WParam, LParam);
}

} // namespace

// May be called repeatedly. After a failure the flag stays false, so the next call tries again.
bool RegisterResultViewClass(HINSTANCE Instance) {
    static bool registered = false;
    if (registered)
        return true;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = ResultViewProc;
    wc.hInstance = Instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_IBEAM);
    wc.lpszClassName = ResultViewClassName;
    registered = RegisterClassExW(&wc) != 0;
    return registered;
}

// Calls the view directly and not by message, so it must run on the window's thread. Without a
// view the text is dropped.
void ResultViewAddLines(HWND View, const std::wstring& Text) {
    if (TResultView* view = ViewOf(View))
        view->AddLines(Text);
}

std::wstring ResultViewText(HWND View) {
    TResultView* view = ViewOf(View);
    return view ? view->WholeText() : std::wstring();
}
