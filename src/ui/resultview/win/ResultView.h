// The result view: a read-only text view of our own over a chunked text store with a line
// index (ResultViewText.h), drawing only the lines that are visible. Appending costs the same
// however much the view holds, clearing frees the chunks at once, and a report takes about one
// byte a character.
//
// It answers what programs ask of an edit control: WM_GETTEXT and WM_GETTEXTLENGTH (line
// breaks as CR LF, for tools and screen readers), WM_SETTEXT, EM_GETTEXTLENGTHEX,
// EM_GETLINECOUNT, EM_GETSEL, EM_SETSEL, EM_EXGETSEL, EM_EXSETSEL, EM_GETSELTEXT, EM_FINDTEXTW,
// EM_FINDTEXTEXW, EM_SETREADONLY (ES_READONLY), EM_SETPARAFORMAT and EM_GETPARAFORMAT (the
// alignment of all lines), WM_COPY, WM_CLEAR, WM_SETFONT, WM_VSCROLL and WM_HSCROLL. Character
// positions count a line break as one character, as a rich edit control does. A right-click
// reaches the parent as WM_CONTEXTMENU. The view never owns the font it is given.
//
// Errors in the view: none are shown or thrown; a message it cannot serve answers as an edit
// control would (0, -1 or FALSE), and a paint that cannot begin is skipped.
//
// A file's block comes in with its record (ResultViewAddFile): the view keeps the records of the
// files whose blocks it shows, knows each record's lines and follows every deletion (the context
// menu's "删除") with them, so that a checksum file saved from the view lists exactly the files
// whose blocks are in it: a block whose name line or a digest line was deleted is left out of the
// checksum files of every digest, or of that digest (ResultViewContent.h). WM_SETTEXT replaces the
// text alone; ResultViewClearRecords empties the records.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "FileBlock.h"
#include "FileRecords.h"

constexpr wchar_t ResultViewClassName[] = L"VeskarResultView";

// Registers the view's window class; later calls do nothing.
bool RegisterResultViewClass(HINSTANCE Instance);

// Appends Text to the view as new lines at the end, as a line list does: a last line without
// its break gets one first, and Text is followed by a break. The selection stays where it is.
// False, with the view unchanged, when memory ran out; Essential lifts the byte limit below (for
// the short text that says so).
bool ResultViewAddLines(HWND View, const std::wstring& Text, bool Essential = false);
// Appends Block, the block FileBlock wrote for Record under Options, as ResultViewAddLines does,
// with Record behind it in ResultViewRecords. False, with neither in, when memory ran out.
bool ResultViewAddFile(HWND View, const TFileRecord& Record, const std::wstring& Block, const THashOptions& Options);
// Deletes the selected text as WM_CLEAR does, also while the view is read-only: the program's own
// "删除", as its appends, needs no change of the view's style (a change of style redraws the frame
// with both scroll bars).
void ResultViewDeleteSelection(HWND View);
// The records of the files whose blocks the view shows, in the view's order.
const TFileRecords& ResultViewRecords(HWND View);
void ResultViewClearRecords(HWND View);
// A cap on the bytes the view's text may hold, below what memory allows: an append past it
// fails as when memory runs out.
void ResultViewLimitBytes(HWND View, size_t Bytes);
// The view's whole text with CR LF breaks.
std::wstring ResultViewText(HWND View);
// The same text in pieces, in order, without a copy of the whole: Visit(Piece, Length) is called
// while it returns true.
void ResultViewVisitText(HWND View, const std::function<bool(const wchar_t*, size_t)>& Visit);
// Every line of the view aligned as Alignment says (PFA_LEFT or PFA_CENTER), as EM_SETPARAFORMAT.
void ResultViewSetAlignment(HWND View, WORD Alignment);
