// The functions through which the program works with a result view by its window handle
// (ResultView.h): each finds the view's window object, and does nothing for a window that is none.
#include "ResultView.h"

#include "ResultViewWindow.h"

#include <richedit.h>

// Each function looks up the window object through TResultView::Of and forwards the call to it; a
// null lookup becomes false, an empty string, an empty record set or no action. The view's state
// lives in that object, not here. The alignment alone goes as a window message.
bool ResultViewAddLines(HWND View, const std::wstring& Text, bool Essential) {
    TResultView* view = TResultView::Of(View);
    return view && view->AddLines(Text, Essential);
}

bool ResultViewAddFile(HWND View, const TFileRecord& Record, const std::wstring& Block, const THashOptions& Options) {
    TResultView* view = TResultView::Of(View);
    return view && view->AddFile(Record, Block, Options);
}

void ResultViewDeleteSelection(HWND View) {
    if (TResultView* view = TResultView::Of(View))
        view->DeleteSelection();
}

void ResultViewClearRecords(HWND View) {
    if (TResultView* view = TResultView::Of(View))
        view->ClearRecords();
}

const TFileRecords& ResultViewRecords(HWND View) {
    // The function returns a reference, so a window that is no view needs an empty set that
    // outlives the call. For a view, the reference must not be used once its window object is
    // gone.
    static const TFileRecords none;
    const TResultView* view = TResultView::Of(View);
    return view ? view->Records() : none;
}

void ResultViewLimitBytes(HWND View, size_t Bytes) {
    if (TResultView* view = TResultView::Of(View))
        view->LimitBytes(Bytes);
}

std::wstring ResultViewText(HWND View) {
    TResultView* view = TResultView::Of(View);
    return view ? view->WholeText() : std::wstring();
}

void ResultViewVisitText(HWND View, const std::function<bool(const wchar_t*, size_t)>& Visit) {
    if (const TResultView* view = TResultView::Of(View))
        view->VisitText(0, view->Size(), Visit);
}

void ResultViewSetAlignment(HWND View, WORD Alignment) {
    // PARAFORMAT2 begins with the fields of PARAFORMAT, so the view's handler, which reads just
    // dwMask and wAlignment, can take it as the shorter structure.
    PARAFORMAT2 pf{};
    pf.cbSize = sizeof pf;
    pf.dwMask = PFM_ALIGNMENT;
    pf.wAlignment = Alignment;
    SendMessageW(View, EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf));
}
