#include "ResultView.h"

#include "ResultViewWindow.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string_view>
#include <vector>

#include "PlatformError.h"
#include "ResultViewTone.h"
#include "Texts.h"
#include "WindowClass.h"

// --- The window --------------------------------------------------------------------------------------

namespace {

// With high contrast on, the view keeps to the system's colours.
bool HighContrastOn() {
    HIGHCONTRASTW contrast{};
    contrast.cbSize = sizeof contrast;
    return SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof contrast, &contrast, 0) &&
           (contrast.dwFlags & HCF_HIGHCONTRASTON) != 0;
}

// Whether a scroll bar shows the same: the same place, thumb and states.
bool SameLook(const SCROLLBARINFO& A, const SCROLLBARINFO& B) {
    return EqualRect(&A.rcScrollBar, &B.rcScrollBar) && A.dxyLineButton == B.dxyLineButton &&
           A.xyThumbTop == B.xyThumbTop && A.xyThumbBottom == B.xyThumbBottom &&
           std::equal(std::begin(A.rgstate), std::end(A.rgstate), std::begin(B.rgstate));
}

LRESULT CALLBACK ResultViewProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    TResultView* view = TResultView::Of(Wnd);
    if (Msg == WM_NCCREATE) {
        // The window owns its view from here on; WM_NCDESTROY takes it back and frees it.
        auto created = std::make_unique<TResultView>(Wnd);
        view = created.get();
        SetWindowLongPtrW(Wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created.release()));
    }
    if (!view)
        return DefWindowProcW(Wnd, Msg, WParam, LParam);
    if (Msg == WM_NCDESTROY) {
        const std::unique_ptr<TResultView> owned(view);
        SetWindowLongPtrW(Wnd, GWLP_USERDATA, 0);
        return DefWindowProcW(Wnd, Msg, WParam, LParam);
    }
    // Errors must not unwind through the system's frames: whatever a message's handling threw
    // (memory for a copy, a platform failure) ends here, shown in a box over the view's window.
    try {
        return view->Handle(Msg, WParam, LParam);
    } catch (...) {
        try {
            const std::wstring text = ExceptionText(std::current_exception());
            MessageBoxW(GetAncestor(Wnd, GA_ROOT), text.c_str(), Texts::AppName, MB_OK | MB_ICONERROR);
        } catch (...) {
            // No memory even for the text: the box is left out, and the error ends here.
        }
    }
    return 0;
}

} // namespace

TResultView* TResultView::Of(HWND Wnd) {
    return reinterpret_cast<TResultView*>(GetWindowLongPtrW(Wnd, GWLP_USERDATA));
}

HDC TResultView::FontDc() const {
    if (!fontDc_.Valid())
        fontDc_.Reset(CreateCompatibleDC(nullptr));
    // The DC exists only to measure with this font: it keeps whichever font was selected last,
    // and deleting the DC leaves the font (never the view's) alone.
    SelectObject(fontDc_.Get(), font_ ? static_cast<HGDIOBJ>(font_) : GetStockObject(DEFAULT_GUI_FONT));
    return fontDc_.Get();
}

size_t TResultView::LastTopLine() const {
    const auto visible = static_cast<size_t>(VisibleLines());
    return text_.LineCount() > visible ? text_.LineCount() - visible : 0;
}

int TResultView::VisibleLines() const {
    RECT rc;
    GetClientRect(wnd_, &rc);
    return std::max(1, static_cast<int>(rc.bottom - rc.top) / LineHeight());
}

int TResultView::TextWidth(HDC Dc, size_t From, size_t To) const {
    if (To <= From)
        return 0;
    SIZE size{};
    GetTextExtentPoint32W(Dc, text_.Chars(From, To), static_cast<int>(To - From), &size);
    return size.cx;
}

int TResultView::LineLeft(HDC Dc, size_t Line) const {
    int left = -xOffset_;
    if (centred_) {
        RECT rc;
        GetClientRect(wnd_, &rc);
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
        width = static_cast<uint16_t>(std::clamp<LONG>(size.cx, 1, 0xFFFF));
    }
    return width;
}

void TResultView::MeasureLines(size_t FirstLine) {
    int width = 0;
    text_.ForEachPiece(text_.LineStart(FirstLine), text_.Size(), [&](const wchar_t* Piece, size_t Length) {
        for (size_t i = 0; i < Length; ++i) {
            if (Piece[i] == L'\n') {
                maxWidth_ = std::max(maxWidth_, width);
                width = 0;
            } else {
                width += CharWidth(Piece[i]);
            }
        }
        return true;
    });
    maxWidth_ = std::max(maxWidth_, width);
}

size_t TResultView::PositionAt(POINT Pt) {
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
    GetTextExtentExPointW(dc, text_.Chars(start, end), n, INT_MAX, &fit, extents.data(), &size);
    // The nearer edge of the character under the point.
    for (int i = 0; i < n; ++i) {
        const int left = i ? extents[static_cast<size_t>(i) - 1] : 0;
        if (x < extents[static_cast<size_t>(i)])
            return start + static_cast<size_t>(x - left < extents[static_cast<size_t>(i)] - x ? i : i + 1);
    }
    return end;
}

POINT TResultView::PointOf(size_t Position) {
    const size_t line = text_.LineOf(Position);
    HDC dc = FontDc();
    const int x = LineLeft(dc, line) + TextWidth(dc, text_.LineStart(line), Position);
    const ptrdiff_t row = static_cast<ptrdiff_t>(line) - static_cast<ptrdiff_t>(topLine_);
    return POINT{x, static_cast<LONG>(row * LineHeight())};
}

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

bool TResultView::SetText(const wchar_t* Text, size_t Length) {
    const bool stored = content_.SetText(std::wstring_view(Text, Length));
    anchor_ = caret_ = 0;
    caretX_ = -1;
    topLine_ = 0;
    xOffset_ = 0;
    maxWidth_ = 0;
    MeasureLines(0);
    Changed();
    return stored;
}

bool TResultView::AddLines(const std::wstring& Text, bool Essential) {
    const size_t firstNew = text_.LineCount() - 1;
    return LinesAdded(firstNew, content_.AddLines(Text, Essential));
}

bool TResultView::AddFile(const TFileRecord& Record, const std::wstring& Block, const THashOptions& Options) {
    const size_t firstNew = text_.LineCount() - 1;
    return LinesAdded(firstNew, content_.AddFile(Record, Block, Options));
}

bool TResultView::LinesAdded(size_t FirstNew, bool Added) {
    if (!Added)
        return false;
    MeasureLines(FirstNew);
    // The bars follow with the scroll that comes after an append, or with the next paint, so
    // that they are redrawn once, not twice. The window is invalidated once until it is painted:
    // a flush appends a block at a time, and each InvalidateRect is a call to the server.
    barsStale_ = true;
    if (!paintPending_) {
        paintPending_ = true;
        InvalidateRect(wnd_, nullptr, FALSE);
    }
    return true;
}

void TResultView::Changed() {
    anchor_ = std::min(anchor_, text_.Size());
    caret_ = std::min(caret_, text_.Size());
    UpdateScrollBars();
    UpdateCaret();
    InvalidateRect(wnd_, nullptr, FALSE);
}

void TResultView::LinesDeleted(size_t First, size_t Gone, bool Whole) {
    // The line at the top stays at the top wherever it is now; if it went, the deletion's line
    // takes its place. So a deletion above the window leaves what the window shows as it was.
    const size_t oldTop = topLine_;
    if (oldTop >= First)
        topLine_ = oldTop > First + Gone || (Whole && oldTop == First + Gone) ? oldTop - Gone : First;
    // The window never shows more than the last page, as the bar's range says.
    if (topLine_ > LastTopLine()) {
        topLine_ = LastTopLine();
        Changed();
        return;
    }
    UpdateScrollBars();
    UpdateCaret();
    // The rows above line First show what they did. So do the rows below it when the lines after
    // the deletion kept their rows and line First, if it changed, is above the window.
    if (topLine_ + Gone == oldTop && (Whole || First < topLine_))
        return;
    RECT rc;
    GetClientRect(wnd_, &rc);
    if (First > topLine_) {
        const size_t rows = std::min<size_t>(First - topLine_, static_cast<size_t>(VisibleLines()) + 1);
        rc.top = std::min<LONG>(rc.bottom, static_cast<LONG>(rows) * LineHeight());
    }
    InvalidateRect(wnd_, &rc, FALSE);
}

void TResultView::ScrollTo(ptrdiff_t TopLine, int XOffset) {
    TopLine = std::clamp<ptrdiff_t>(TopLine, 0, static_cast<ptrdiff_t>(LastTopLine()));
    RECT rc;
    GetClientRect(wnd_, &rc);
    XOffset = std::clamp(XOffset, 0, std::max(0, maxWidth_ - static_cast<int>(rc.right)));
    if (static_cast<size_t>(TopLine) == topLine_ && XOffset == xOffset_) {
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
    const int x = LineLeft(dc, line) + xOffset_ + TextWidth(dc, text_.LineStart(line), caret_);
    int offset = xOffset_;
    const int margin = averageCharWidth_ * 4;
    if (x < offset)
        offset = std::max(0, x - margin);
    else if (x >= offset + rc.right)
        offset = x - static_cast<int>(rc.right) + margin;
    ScrollTo(top, offset);
}

void TResultView::UpdateScrollBars() {
    if (updatingBars_)
        return;
    updatingBars_ = true;
    barsStale_ = false;
    // A bar is only told what changed, and drawn again only when it looks different: redrawing it
    // costs more than an append or a deletion, and in a long text a few lines more or less seldom
    // move its thumb by a pixel.
    auto set = [this](int Bar, int Max, int Page, int Pos, SCROLLINFO& Last) {
        if (Last.nMax == Max && Last.nPage == static_cast<UINT>(Page) && Last.nPos == Pos)
            return;
        Last = SCROLLINFO{sizeof Last, SIF_RANGE | SIF_PAGE | SIF_POS, 0, Max, static_cast<UINT>(Page), Pos, 0};
        const LONG object = Bar == SB_VERT ? OBJID_VSCROLL : OBJID_HSCROLL;
        SCROLLBARINFO before{}, after{};
        before.cbSize = after.cbSize = sizeof(SCROLLBARINFO);
        const bool known = GetScrollBarInfo(wnd_, object, &before) != FALSE;
        SetScrollInfo(wnd_, Bar, &Last, FALSE);
        if (!known || !GetScrollBarInfo(wnd_, object, &after) || !SameLook(before, after))
            RedrawWindow(wnd_, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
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
    if (GetFocus() != wnd_)
        return;
    const POINT pt = PointOf(caret_);
    SetCaretPos(pt.x, pt.y);
}

void TResultView::OnPaint() {
    paintPending_ = false;
    if (barsStale_)
        UpdateScrollBars();
    Paint();
}

void TResultView::Paint() {
    PAINTSTRUCT ps;
    const TPaintDc paint = BeginPaintDc(wnd_, ps);
    if (!paint.Valid())
        return;
    const HDC dc = ps.hdc;
    RECT client;
    GetClientRect(wnd_, &client);
    const bool enabled = IsWindowEnabled(wnd_) != FALSE;
    const bool focused = GetFocus() == wnd_;
    const COLORREF back = GetSysColor(enabled ? COLOR_WINDOW : COLOR_BTNFACE);
    const COLORREF fore = GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
    const COLORREF selBack = GetSysColor(focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE);
    const COLORREF selFore = GetSysColor(focused ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
    // Mismatches and errors in red, matches in green; the disabled view shows only its hint.
    const bool toned = enabled && !HighContrastOn();
    const TSelectedObject font =
        SelectIntoDc(dc, font_ ? static_cast<HGDIOBJ>(font_) : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, OPAQUE);
    const int height = LineHeight();
    const size_t selMin = SelMin(), selMax = SelMax();
    int y = 0;
    for (size_t line = topLine_; line < text_.LineCount() && y < client.bottom; ++line, y += height) {
        if (y + height <= ps.rcPaint.top)
            continue;
        const size_t start = text_.LineStart(line), end = text_.LineEnd(line);
        const COLORREF lineFore = toned ? ToneColour(content_.Tone(line), back, fore) : fore;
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
            SetTextColor(dc, selected ? selFore : lineFore);
            const int w = TextWidth(dc, from, to);
            RECT cell{x, y, x + w, y + height};
            ExtTextOutW(dc, x, y, ETO_OPAQUE | ETO_CLIPPED, &cell, text_.Chars(from, to), static_cast<UINT>(to - from),
                        nullptr);
            x += w;
        }
        // A selected line break shows as a narrow selected cell after the line.
        if (selMin <= end && end < selMax && end < text_.Size()) {
            RECT cell{x, y, x + averageCharWidth_, y + height};
            SetBkColor(dc, selBack);
            ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &cell, nullptr, 0, nullptr);
            x += averageCharWidth_;
        }
        row.left = std::max<LONG>(x, 0);
        SetBkColor(dc, back);
        ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &row, nullptr, 0, nullptr);
    }
    if (y < client.bottom) {
        RECT rest{0, y, client.right, client.bottom};
        SetBkColor(dc, back);
        ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &rest, nullptr, 0, nullptr);
    }
}

// --- The window class --------------------------------------------------------------------------------

bool RegisterResultViewClass(HINSTANCE Instance) {
    return RegisterWindowClass(Instance, {ResultViewClassName, ResultViewProc, LoadCursorW(nullptr, IDC_IBEAM)});
}
