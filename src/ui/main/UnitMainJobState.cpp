// The window's side of a job: the controls' running and idle states, the view and the progress
// bar as the job controller drives them, the options the job reads, and Stop/Start.
#include "UnitMain.h"

#include <richedit.h>

#include "Texts.h"

namespace {

using Texts::StartCaption;
using Texts::StopCaption;

} // namespace

THashOptions TFormMain::Options() const {
    const TFormMainControls& c = controls_;
    THashOptions o;
    for (const TDigestInfo& digest : DigestTable)
        o.Digests[digest.Algorithm] = c.DigestBox(digest.Algorithm).Checked();
    o.Path = c.CB_Path.Checked();
    o.Size = c.CB_Size.Checked();
    o.Ver = c.CB_Ver.Checked();
    o.Time = c.CB_Time.Checked();
    o.CalcTime = c.CB_CalcTime.Checked();
    o.Upcase = c.CB_Upcase.Checked();
    return o;
}

void TFormMain::ShowJobState(bool Running) {
    TFormMainControls& c = controls_;
    // The stop button may have been greyed by the window's start; a job always offers it.
    if (Running)
        c.Btn_Stop.SetEnabled(true);
    c.Btn_Clear.SetEnabled(!Running);
    c.Btn_Copy.SetEnabled(!Running);
    c.Btn_Save.SetEnabled(!Running);
    c.Btn_Stop.SetText(Running ? StopCaption : StartCaption);
    Btn_StopTag = Running ? TStopButtonRole::Stop : TStopButtonRole::Start;
    c.Btn_Stop.Repaint();
    for (TCheckBox* box : c.OptionBoxes())
        box->SetEnabled(!Running);
    EnableVerifyCommand(!Running);
}

bool TFormMain::ReadyView() {
    TResultViewControl& view = controls_.RichEdit1;
    // A disabled view shows the start-up hint.
    const bool hint = !view.Enabled();
    if (hint)
        view.Reset(L"", PFA_LEFT);
    view.SetEnabled(true);
    controls_.Btn_ComText.SetEnabled(true);
    return hint;
}

bool TFormMain::AppendToView(const std::wstring& Text, bool Essential) {
    return controls_.RichEdit1.AppendLines(Text, Essential);
}

bool TFormMain::AppendFileToView(const TFileRecord& Record, const std::wstring& Block, const THashOptions& Options) {
    return controls_.RichEdit1.AppendFile(Record, Block, Options);
}

const TFileRecords& TFormMain::ViewRecords() const {
    return controls_.RichEdit1.Records();
}

void TFormMain::ShowViewEnd() {
    controls_.RichEdit1.ShowEnd();
}

int TFormMain::ShowProgress(int Position) {
    controls_.ProgressBar.SetPosition(Position);
    return controls_.ProgressBar.Position();
}

bool TFormMain::ShowOpenDialog(OPENFILENAMEW& Ofn, DWORD& Error) {
    TModalScope modal(*this);
    return dialogs_.Open(Ofn, Error);
}

void TFormMain::Btn_StopClick() {
    if (Btn_StopTag == TStopButtonRole::Start)
        jobs_.StartAgain();
    else
        jobs_.Stop();
}
