#include "UnitMainDesign.h"

#include <iterator>
#include <type_traits>

#include "Dpi.h"
#include "Texts.h"

namespace {

// The algorithm row: a check box per digest in DigestTable's order, a column each, next in the
// keyboard order after the result view.
constexpr int AlgorithmRowLeft = 56;
constexpr int AlgorithmRowTop = 243;
constexpr int AlgorithmColumnWidth = 72;
constexpr int AlgorithmBoxHeight = 17;
constexpr int AlgorithmRowTab = 1;
// Where the keyboard order goes on after the algorithm row.
constexpr int AfterRow = AlgorithmRowTab + static_cast<int>(ChecksumAlgorithmCount);

// The labels, which the window owns before the algorithm row, and its other controls, which it
// owns after the row. One control a line, as the design reads.
// clang-format off
const TControlDesign Labels[] = {
    {L"Lb3", TControlClass::Label, &TFormMainControls::Lb3, IDC_Lb3, 14, 273, 36, 13, akLeft | akBottom, Texts::ProgressLabel, true, false, -1},
    {L"Lb4", TControlClass::Label, &TFormMainControls::Lb4, IDC_Lb4, 14, 297, 36, 13, akLeft | akBottom, Texts::CompareLabel, true, false, -1},
    {L"Lb1", TControlClass::Label, &TFormMainControls::Lb1, IDC_Lb1, 14, 221, 36, 13, akLeft | akBottom, Texts::SettingsLabel, true, false, -1},
    {L"Lb2", TControlClass::Label, &TFormMainControls::Lb2, IDC_Lb2, 14, 245, 36, 13, akLeft | akBottom, Texts::AlgorithmsLabel, true, false, -1},
};
const TControlDesign Controls[] = {
    {L"ProgressBar", TControlClass::ProgressBar, &TFormMainControls::ProgressBar, IDC_ProgressBar, 56, 273, 423, 14, akLeft | akRight | akBottom, L"", true, false, AfterRow},
    {L"Ed_ComText", TControlClass::Edit, &TFormMainControls::Ed_ComText, IDC_Ed_ComText, 56, 294, 361, 21, akLeft | akRight | akBottom, L"", true, false, AfterRow + 1},
    {L"Btn_ComText", TControlClass::Button, &TFormMainControls::Btn_ComText, IDC_Btn_ComText, 424, 293, 56, 23, akRight | akBottom, Texts::FindCaption, false, false, AfterRow + 2},
    {L"Btn_Browse", TControlClass::Button, &TFormMainControls::Btn_Browse, IDC_Btn_Browse, 14, 326, 69, 23, akLeft | akBottom, Texts::BrowseCaption, true, false, AfterRow + 3},
    {L"Btn_Clear", TControlClass::Button, &TFormMainControls::Btn_Clear, IDC_Btn_Clear, 89, 326, 69, 23, akLeft | akBottom, Texts::ClearCaption, false, false, AfterRow + 4},
    {L"Btn_Copy", TControlClass::Button, &TFormMainControls::Btn_Copy, IDC_Btn_Copy, 164, 326, 69, 23, akLeft | akBottom, Texts::CopyCaption, false, false, AfterRow + 5},
    {L"Btn_Save", TControlClass::Button, &TFormMainControls::Btn_Save, IDC_Btn_Save, 239, 326, 69, 23, akLeft | akBottom, Texts::SaveCaption, false, false, AfterRow + 6},
    {L"Btn_Stop", TControlClass::Button, &TFormMainControls::Btn_Stop, IDC_Btn_Stop, 337, 326, 69, 23, akRight | akBottom, Texts::StopCaption, false, false, AfterRow + 7},
    {L"Btn_Exit", TControlClass::Button, &TFormMainControls::Btn_Exit, IDC_Btn_Exit, 411, 326, 69, 23, akRight | akBottom, Texts::ExitCaption, true, false, AfterRow + 8},
    {L"RichEdit1", TControlClass::RichEdit, &TFormMainControls::RichEdit1, IDC_RichEdit1, 8, 8, 479, 201, akLeft | akTop | akRight | akBottom, L"", false, false, 0},
    {L"CB_Path", TControlClass::CheckBox, &TFormMainControls::CB_Path, IDC_CB_Path, 56, 219, 66, 17, akLeft | akBottom, Texts::PathOption, true, true, AfterRow + 9},
    {L"CB_Size", TControlClass::CheckBox, &TFormMainControls::CB_Size, IDC_CB_Size, 128, 219, 66, 17, akLeft | akBottom, Texts::SizeOption, true, true, AfterRow + 10},
    {L"CB_Ver", TControlClass::CheckBox, &TFormMainControls::CB_Ver, IDC_CB_Ver, 200, 219, 66, 17, akLeft | akBottom, Texts::VersionOption, true, true, AfterRow + 11},
    {L"CB_Time", TControlClass::CheckBox, &TFormMainControls::CB_Time, IDC_CB_Time, 272, 219, 66, 17, akLeft | akBottom, Texts::TimeOption, true, true, AfterRow + 12},
    {L"CB_CalcTime", TControlClass::CheckBox, &TFormMainControls::CB_CalcTime, IDC_CB_CalcTime, 344, 219, 66, 17, akLeft | akBottom, Texts::CalcTimeOption, true, false, AfterRow + 13},
    {L"CB_Upcase", TControlClass::CheckBox, &TFormMainControls::CB_Upcase, IDC_CB_Upcase, 416, 219, 66, 17, akLeft | akBottom, Texts::UpcaseOption, true, false, AfterRow + 14},
};
// clang-format on

std::vector<TControlDesign> BuildFormMainDesign() {
    std::vector<TControlDesign> design(std::begin(Labels), std::end(Labels));
    for (const TDigestInfo& digest : DigestTable) {
        const int row = static_cast<int>(digest.Algorithm);
        design.push_back({digest.BoxName, TControlClass::CheckBox, TDigestBoxField{digest.Algorithm},
                          IDC_CB_Digest + row, AlgorithmRowLeft + row * AlgorithmColumnWidth, AlgorithmRowTop,
                          digest.BoxWidth, AlgorithmBoxHeight, akLeft | akBottom, digest.Name, true, digest.Checked,
                          AlgorithmRowTab + row});
    }
    design.insert(design.end(), std::begin(Controls), std::end(Controls));
    return design;
}

} // namespace

// TabOrder gives the keyboard order.
std::span<const TControlDesign> FormMainDesign() {
    static const std::vector<TControlDesign> design = BuildFormMainDesign();
    return design;
}

TControl& TControlDesign::Of(TFormMainControls& Window) const {
    return std::visit(
        [&Window](auto Member) -> TControl& {
            if constexpr (std::is_same_v<decltype(Member), TDigestBoxField>)
                return Window.DigestBox(Member.Algorithm);
            else
                return Window.*Member;
        },
        Field);
}

std::vector<TCheckBox*> TFormMainControls::OptionBoxes() {
    std::vector<TCheckBox*> boxes;
    for (const TControlDesign& d : FormMainDesign())
        if (d.Class == TControlClass::CheckBox)
            boxes.push_back(&static_cast<TCheckBox&>(d.Of(*this)));
    return boxes;
}

RECT PlaceControl(const TControlDesign& Design, int ClientWidth, int ClientHeight, UINT Dpi) {
    auto scale = [Dpi](int Value) {
        return ScaleForDpi(Value, Dpi);
    };
    int left = scale(Design.Left), top = scale(Design.Top);
    int width = scale(Design.Width), height = scale(Design.Height);
    const int rightGap = scale(DesignClientWidth - Design.Left - Design.Width);
    const int bottomGap = scale(DesignClientHeight - Design.Top - Design.Height);
    if (Design.Anchors & akRight) {
        if (Design.Anchors & akLeft)
            width = ClientWidth - rightGap - left;
        else
            left = ClientWidth - rightGap - width;
    }
    if (Design.Anchors & akBottom) {
        if (Design.Anchors & akTop)
            height = ClientHeight - bottomGap - top;
        else
            top = ClientHeight - bottomGap - height;
    }
    if (width < 0)
        width = 0;
    if (height < 0)
        height = 0;
    return RECT{left, top, left + width, top + height};
}
