#include "UnitMainDesign.h"

#include "Dpi.h"

namespace {

// In the order the window owns its controls; the settings store walks the check boxes in
// this order. TabOrder gives the keyboard order.
// One control a line, as the design reads.
// clang-format off
const TControlDesign Design[] = {
    {L"Lb3", &TFormMainControls::Lb3, IDC_Lb3, 14, 273, 36, 13, akLeft | akBottom, L"进度：", true, false, -1},
    {L"Lb4", &TFormMainControls::Lb4, IDC_Lb4, 14, 297, 36, 13, akLeft | akBottom, L"比较：", true, false, -1},
    {L"Lb1", &TFormMainControls::Lb1, IDC_Lb1, 14, 221, 36, 13, akLeft | akBottom, L"设置：", true, false, -1},
    {L"Lb2", &TFormMainControls::Lb2, IDC_Lb2, 14, 245, 36, 13, akLeft | akBottom, L"算法：", true, false, -1},
    {L"CB_MD5", &TFormMainControls::CB_MD5, IDC_CB_MD5, 56, 243, 38, 17, akLeft | akBottom, L"MD5", true, true, 1},
    {L"CB_SHA1", &TFormMainControls::CB_SHA1, IDC_CB_SHA1, 128, 243, 42, 17, akLeft | akBottom, L"SHA1", true, true, 2},
    {L"CB_CRC32", &TFormMainControls::CB_CRC32, IDC_CB_CRC32, 272, 243, 50, 17, akLeft | akBottom, L"CRC32", true, true, 3},
    {L"ProgressBar", &TFormMainControls::ProgressBar, IDC_ProgressBar, 56, 273, 423, 14, akLeft | akRight | akBottom, L"", true, false, 4},
    {L"Ed_ComText", &TFormMainControls::Ed_ComText, IDC_Ed_ComText, 56, 294, 361, 21, akLeft | akRight | akBottom, L"", true, false, 5},
    {L"Btn_ComText", &TFormMainControls::Btn_ComText, IDC_Btn_ComText, 424, 293, 56, 23, akRight | akBottom, L"查找(&F)", false, false, 6},
    {L"Btn_Browse", &TFormMainControls::Btn_Browse, IDC_Btn_Browse, 14, 326, 69, 23, akLeft | akBottom, L"浏览(&B)...", true, false, 7},
    {L"Btn_Clear", &TFormMainControls::Btn_Clear, IDC_Btn_Clear, 89, 326, 69, 23, akLeft | akBottom, L"清除(&E)", false, false, 8},
    {L"Btn_Copy", &TFormMainControls::Btn_Copy, IDC_Btn_Copy, 164, 326, 69, 23, akLeft | akBottom, L"复制(&C)", false, false, 9},
    {L"Btn_Save", &TFormMainControls::Btn_Save, IDC_Btn_Save, 239, 326, 69, 23, akLeft | akBottom, L"保存(&S)", false, false, 10},
    {L"Btn_Stop", &TFormMainControls::Btn_Stop, IDC_Btn_Stop, 337, 326, 69, 23, akRight | akBottom, L"停止(&A)", false, false, 11},
    {L"Btn_Exit", &TFormMainControls::Btn_Exit, IDC_Btn_Exit, 411, 326, 69, 23, akRight | akBottom, L"退出(&X)", true, false, 12},
    {L"RichEdit1", &TFormMainControls::RichEdit1, IDC_RichEdit1, 8, 8, 479, 201, akLeft | akTop | akRight | akBottom, L"", false, false, 0},
    {L"CB_SHA256", &TFormMainControls::CB_SHA256, IDC_CB_SHA256, 200, 243, 56, 17, akLeft | akBottom, L"SHA256", true, true, 13},
    {L"CB_Path", &TFormMainControls::CB_Path, IDC_CB_Path, 56, 219, 66, 17, akLeft | akBottom, L"文件路径", true, true, 14},
    {L"CB_Size", &TFormMainControls::CB_Size, IDC_CB_Size, 128, 219, 66, 17, akLeft | akBottom, L"文件大小", true, true, 15},
    {L"CB_Ver", &TFormMainControls::CB_Ver, IDC_CB_Ver, 200, 219, 66, 17, akLeft | akBottom, L"文件版本", true, true, 16},
    {L"CB_Time", &TFormMainControls::CB_Time, IDC_CB_Time, 272, 219, 66, 17, akLeft | akBottom, L"修改时间", true, true, 17},
    {L"CB_CalcTime", &TFormMainControls::CB_CalcTime, IDC_CB_CalcTime, 344, 219, 66, 17, akLeft | akBottom, L"计算时间", true, false, 18},
    {L"CB_Upcase", &TFormMainControls::CB_Upcase, IDC_CB_Upcase, 416, 219, 66, 17, akLeft | akBottom, L"结果大写", true, false, 19},
};
// clang-format on

} // namespace

std::span<const TControlDesign> FormMainDesign() {
    return Design;
}

TControl& TControlDesign::Of(TFormMainControls& Controls) const {
    return std::visit([&Controls](auto Member) -> TControl& { return Controls.*Member; }, Field);
}

std::vector<TCheckBox*> TFormMainControls::OptionBoxes() {
    std::vector<TCheckBox*> boxes;
    for (const TControlDesign& d : Design)
        if (auto* member = std::get_if<TCheckBox TFormMainControls::*>(&d.Field))
            boxes.push_back(&(this->**member));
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
