// The result view's window object, shared by the files that make it up: ResultView.cpp (text,
// geometry, painting and the messages), ResultViewInput.cpp (keys, mouse, scrolling and copying)
// and ResultViewCalls.cpp (the functions of ResultView.h). Nothing outside the view uses it;
// others go through ResultView.h.
#pragma once

#include <windows.h>
#include <richedit.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ResultViewContent.h"
#include "ScopedHandle.h"

class TResultView {
public:
    explicit TResultView(HWND Wnd) : wnd_(Wnd) {}
    // The object of a result view's window, or null for any other window.
    static TResultView* Of(HWND Wnd);

    LRESULT Handle(UINT Msg, WPARAM WParam, LPARAM LParam);
    bool AddLines(const std::wstring& Text, bool Essential);
    bool AddFile(const TFileRecord& Record, const std::wstring& Block, const THashOptions& Options);
    const TFileRecords& Records() const { return content_.Records(); }
    void ClearRecords() { content_.ClearRecords(); }
    // Deletes the selection, read-only or not (WM_CLEAR heeds ES_READONLY).
    void DeleteSelection();
    std::wstring WholeText() const { return text_.Range(0, text_.Size()); }
    // Visit(Piece, Length) over the characters From..To with CR LF breaks, while it returns true.
    template <typename TVisit>
    void VisitText(size_t From, size_t To, TVisit&& Visit) const {
        wchar_t buffer[4096];
        size_t n = 0;
        bool goOn = true;
        text_.ForEachPiece(From, To, [&](const wchar_t* Piece, size_t Length) {
            for (size_t i = 0; i < Length && goOn; ++i) {
                if (n + 2 > sizeof buffer / sizeof buffer[0]) {
                    goOn = Visit(static_cast<const wchar_t*>(buffer), n);
                    n = 0;
                }
                if (Piece[i] == L'\n')
                    buffer[n++] = L'\r';
                buffer[n++] = Piece[i];
            }
            return goOn;
        });
        if (goOn && n)
            Visit(static_cast<const wchar_t*>(buffer), n);
    }
    size_t Size() const { return text_.Size(); }
    void LimitBytes(size_t Bytes) { content_.LimitBytes(Bytes); }

private:
    // The messages, one handler each where a case takes more than a line.
    LRESULT OnCreate(const CREATESTRUCTW& Create);
    void OnSetFont(HFONT Font);
    LRESULT OnSetText(const wchar_t* Text);
    LRESULT OnGetTextLengthEx(const GETTEXTLENGTHEX* Query) const;
    LRESULT OnFindText(UINT Msg, WPARAM Flags, FINDTEXTEXW* Find) const;
    void OnSetReadOnly(bool ReadOnly);
    void OnSetParaFormat(const PARAFORMAT* Format);
    LRESULT OnGetParaFormat(PARAFORMAT* Format) const;
    void OnClear();
    void OnSize();
    void OnSetFocus();
    void OnKillFocus();
    bool OnSetCursor(LPARAM LParam);
    void OnPaint();
    // The caret, made for the font's line height, where the caret position is.
    void ShowOwnCaret();
    // Lines from FirstNew on came in (Added), or nothing did.
    bool LinesAdded(size_t FirstNew, bool Added);

    // Geometry.
    int LineHeight() const { return lineHeight_ > 0 ? lineHeight_ : 1; }
    int VisibleLines() const;
    // The top line of the last page: the window shows no line beyond the text's last.
    size_t LastTopLine() const;
    int TextWidth(HDC Dc, size_t From, size_t To) const;
    int LineWidth(HDC Dc, size_t Line) const { return TextWidth(Dc, text_.LineStart(Line), text_.LineEnd(Line)); }
    int LineLeft(HDC Dc, size_t Line) const;
    size_t PositionAt(POINT Pt);
    POINT PointOf(size_t Position);
    int CharWidth(wchar_t C);
    void MeasureLines(size_t FirstLine);

    // State changes.
    void SetFont(HFONT Font);
    bool SetText(const wchar_t* Text, size_t Length);
    void Select(size_t Anchor, size_t Caret, bool ScrollIntoView);
    void MoveCaret(size_t Caret, bool Extend);
    void ScrollTo(ptrdiff_t TopLine, int XOffset);
    void ScrollCaretIntoView();
    void UpdateScrollBars();
    void UpdateCaret();
    // The text changed: the bars and the caret follow, and the view is drawn again.
    void Changed();
    // The text from line First on lost Gone line breaks: with Whole, lines First to First + Gone - 1
    // went whole; otherwise what was left of lines First to First + Gone joined in line First.
    // Only the rows from line First down are drawn again, and none when the deletion was above
    // the window.
    void LinesDeleted(size_t First, size_t Gone, bool Whole);

    // Input: keys, mouse, scroll bars and the selection messages. False for other messages.
    bool HandleInput(UINT Msg, WPARAM WParam, LPARAM LParam, LRESULT& Result);
    static POINT PointOfMessage(LPARAM LParam);
    LRESULT OnGetSel(DWORD* From, DWORD* To) const;
    void OnSetSel(LONG From, LONG To);
    LRESULT OnGetSelText(wchar_t* Out) const;
    void OnButtonUp(bool Released);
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
    TViewContent content_;
    const TViewText& text_ = content_.Text();
    HFONT font_ = nullptr;
    int lineHeight_ = 16;
    int averageCharWidth_ = 6;
    int maxWidth_ = 0;                 // the widest line measured, in pixels
    std::vector<uint16_t> charWidths_; // by character, 0 when not asked yet
    size_t anchor_ = 0, caret_ = 0;
    int caretX_ = -1; // the column that Up and Down keep to, or -1
    size_t topLine_ = 0;
    int xOffset_ = 0;
    bool centred_ = false;
    bool tracking_ = false;
    int wheelRest_ = 0;
    bool updatingBars_ = false;
    bool barsStale_ = false;     // lines came in since the bars were set
    bool paintPending_ = false;  // AddLines invalidated the window, which has not been painted since
    SCROLLINFO barV_{}, barH_{}; // what the bars were told last
    mutable TDcHandle fontDc_;   // the font's measuring DC, made at the first measure
};
