#include "UnitMainDesign.h"

#include "UnitMain.h"
#include "Dpi.h"
#include "Texts.h"

// In the order the window owns its controls; the settings store walks the check boxes in
// this order. TabOrder gives the keyboard order.
// One control a line, as the design reads.
// clang-format off
const TControlDesign FormMainDesign[] = {
    {L"Lb3", TControlClass::Label, &TFormMain::Lb3, IDC_Lb3, 14, 273, 36, 13, akLeft | akBottom, Texts::ProgressLabel, true, false, -1},
    {L"Lb4", TControlClass::Label, &TFormMain::Lb4, IDC_Lb4, 14, 297, 36, 13, akLeft | akBottom, Texts::CompareLabel, true, false, -1},
    {L"Lb1", TControlClass::Label, &TFormMain::Lb1, IDC_Lb1, 14, 221, 36, 13, akLeft | akBottom, Texts::SettingsLabel, true, false, -1},
    {L"Lb2", TControlClass::Label, &TFormMain::Lb2, IDC_Lb2, 14, 245, 36, 13, akLeft | akBottom, Texts::AlgorithmsLabel, true, false, -1},
    {L"CB_MD5", TControlClass::CheckBox, &TFormMain::CB_MD5, IDC_CB_MD5, 56, 243, 38, 17, akLeft | akBottom, L"MD5", true, true, 1},
    {L"CB_SHA1", TControlClass::CheckBox, &TFormMain::CB_SHA1, IDC_CB_SHA1, 128, 243, 42, 17, akLeft | akBottom, L"SHA1", true, true, 2},
    {L"CB_CRC32", TControlClass::CheckBox, &TFormMain::CB_CRC32, IDC_CB_CRC32, 272, 243, 50, 17, akLeft | akBottom, L"CRC32", true, true, 3},
    {L"ProgressBar", TControlClass::ProgressBar, &TFormMain::ProgressBar, IDC_ProgressBar, 56, 273, 423, 14, akLeft | akRight | akBottom, L"", true, false, 4},
    {L"Ed_ComText", TControlClass::Edit, &TFormMain::Ed_ComText, IDC_Ed_ComText, 56, 294, 361, 21, akLeft | akRight | akBottom, L"", true, false, 5},
    {L"Btn_ComText", TControlClass::Button, &TFormMain::Btn_ComText, IDC_Btn_ComText, 424, 293, 56, 23, akRight | akBottom, Texts::FindCaption, false, false, 6},
    {L"Btn_Browse", TControlClass::Button, &TFormMain::Btn_Browse, IDC_Btn_Browse, 14, 326, 69, 23, akLeft | akBottom, Texts::BrowseCaption, true, false, 7},
    {L"Btn_Clear", TControlClass::Button, &TFormMain::Btn_Clear, IDC_Btn_Clear, 89, 326, 69, 23, akLeft | akBottom, Texts::ClearCaption, false, false, 8},
    {L"Btn_Copy", TControlClass::Button, &TFormMain::Btn_Copy, IDC_Btn_Copy, 164, 326, 69, 23, akLeft | akBottom, Texts::CopyCaption, false, false, 9},
    {L"Btn_Save", TControlClass::Button, &TFormMain::Btn_Save, IDC_Btn_Save, 239, 326, 69, 23, akLeft | akBottom, Texts::SaveCaption, false, false, 10},
    {L"Btn_Stop", TControlClass::Button, &TFormMain::Btn_Stop, IDC_Btn_Stop, 337, 326, 69, 23, akRight | akBottom, Texts::StopCaption, false, false, 11},
    {L"Btn_Exit", TControlClass::Button, &TFormMain::Btn_Exit, IDC_Btn_Exit, 411, 326, 69, 23, akRight | akBottom, Texts::ExitCaption, true, false, 12},
    {L"RichEdit1", TControlClass::RichEdit, &TFormMain::RichEdit1, IDC_RichEdit1, 8, 8, 479, 201, akLeft | akTop | akRight | akBottom, L"", false, false, 0},
    {L"CB_SHA256", TControlClass::CheckBox, &TFormMain::CB_SHA256, IDC_CB_SHA256, 200, 243, 56, 17, akLeft | akBottom, L"SHA256", true, true, 13},
    {L"CB_Path", TControlClass::CheckBox, &TFormMain::CB_Path, IDC_CB_Path, 56, 219, 66, 17, akLeft | akBottom, Texts::PathOption, true, true, 14},
    {L"CB_Size", TControlClass::CheckBox, &TFormMain::CB_Size, IDC_CB_Size, 128, 219, 66, 17, akLeft | akBottom, Texts::SizeOption, true, true, 15},
    {L"CB_Ver", TControlClass::CheckBox, &TFormMain::CB_Ver, IDC_CB_Ver, 200, 219, 66, 17, akLeft | akBottom, Texts::VersionOption, true, true, 16},
    {L"CB_Time", TControlClass::CheckBox, &TFormMain::CB_Time, IDC_CB_Time, 272, 219, 66, 17, akLeft | akBottom, Texts::TimeOption, true, true, 17},
    {L"CB_CalcTime", TControlClass::CheckBox, &TFormMain::CB_CalcTime, IDC_CB_CalcTime, 344, 219, 66, 17, akLeft | akBottom, Texts::CalcTimeOption, true, false, 18},
    {L"CB_Upcase", TControlClass::CheckBox, &TFormMain::CB_Upcase, IDC_CB_Upcase, 416, 219, 66, 17, akLeft | akBottom, Texts::UpcaseOption, true, false, 19},
};
// clang-format on

const int FormMainDesignCount = static_cast<int>(sizeof FormMainDesign / sizeof FormMainDesign[0]);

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
