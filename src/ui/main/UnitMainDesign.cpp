/*
 * Holds the window's layout as tables and joins them into one list of control descriptions, which
 * is built once and then shared. The list's order is that in which the window owns its controls
 * and the option boxes are walked; the keyboard order is kept apart from it. TControlDesign::Of
 * leads from a description to the wrapper in a given TFormMainControls, and PlaceControl turns its
 * designed place into pixels for the current client size and DPI.
 */
#include "UnitMainDesign.h"

#include <iterator>
#include <type_traits>

#include "Dpi.h"
#include "Texts.h"

namespace {

using A = TChecksumAlgorithm;

// The algorithm rows: a check box per digest, a column each. The five digests the window always
// had keep their row; the later ones take a second row below it, so that every box shows its state
// at the smallest window size. The keyboard goes through them row by row after the result view.
constexpr int AlgorithmRowLeft = 56;
// The rows start at 221 and 243; the second ends at 243 + 17 = 260, which leaves 13 units above
// the progress bar at 273. A third row would run into it.
constexpr int AlgorithmRowTop = 221;
constexpr int AlgorithmRowHeight = 22;
// A box must stay narrower than a column or it covers its neighbour; the widest is now 70 of 72.
constexpr int AlgorithmColumnWidth = 72;
constexpr int AlgorithmBoxHeight = 17;
// The result view has place 0. With nine digests the boxes take 1 to 9, and the controls after
// them go on from 10.
constexpr int AlgorithmRowTab = 1;
// Where the keyboard order goes on after the algorithm rows.
constexpr int AfterRow = AlgorithmRowTab + static_cast<int>(ChecksumAlgorithmCount);

// Each digest's box: its row and column, its width at 96 DPI sized to its caption, and the caption
// (the digest's name, with an access key where one is free). In DigestTable's order.
struct TDigestBoxPlace {
    TChecksumAlgorithm Algorithm;
    int Row, Column, Width;
    const wchar_t* Caption;
};
// clang-format off
constexpr TDigestBoxPlace DigestBoxPlaces[] = {
    {A::MD5,      0, 0, 38, L"MD5"},
    {A::SHA1,     0, 1, 42, L"SHA1"},
    {A::SHA256,   0, 2, 56, L"SHA256"},
    {A::CRC32,    0, 3, 50, L"CRC32"},
    {A::SHA512,   0, 4, 56, L"SHA512"},
    {A::BLAKE3,   1, 0, 60, Texts::Blake3Caption},
    {A::BLAKE2b,  1, 1, 64, Texts::Blake2bCaption},
    {A::SHA3_256, 1, 2, 70, Texts::Sha3_256Caption},
    {A::XXH128,   1, 3, 60, Texts::Xxh128Caption},
};
// clang-format on
constexpr bool PlacedInTableOrder() {
    // Each entry's algorithm value must equal its index, which rules out duplicates and gaps; the
    // count after the loop catches a digest that was left off the end.
    for (std::size_t i = 0; i < std::size(DigestBoxPlaces); ++i)
        if (static_cast<std::size_t>(DigestBoxPlaces[i].Algorithm) != i)
            return false;
    return std::size(DigestBoxPlaces) == ChecksumAlgorithmCount;
}
// BuildFormMainDesign derives ids and keyboard places from the algorithm's value, so a digest
// added without its place here has to stop the build.
static_assert(PlacedInTableOrder(), "every digest has one place in the window, in DigestTable's order");

// The labels, which the window owns before the algorithm row, and its other controls, which it
// owns after the row. One control a line, as the design reads.
// clang-format off
const TControlDesign Labels[] = {
    {L"Lb3", TControlClass::Label, &TFormMainControls::Lb3, IDC_Lb3, 14, 273, 36, 13, akLeft | akBottom, Texts::ProgressLabel, true, false, -1},
    {L"Lb4", TControlClass::Label, &TFormMainControls::Lb4, IDC_Lb4, 14, 297, 36, 13, akLeft | akBottom, Texts::CompareLabel, true, false, -1},
    {L"Lb1", TControlClass::Label, &TFormMainControls::Lb1, IDC_Lb1, 14, 199, 36, 13, akLeft | akBottom, Texts::SettingsLabel, true, false, -1},
    {L"Lb2", TControlClass::Label, &TFormMainControls::Lb2, IDC_Lb2, 14, 223, 36, 13, akLeft | akBottom, Texts::AlgorithmsLabel, true, false, -1},
};
// The keyboard places here run without a gap from AfterRow to AfterRow + 14, apart from the result
// view, which comes first with 0 although it stands in the middle of the table. A control put in
// between has to move the numbers after it. Moving a check box's line changes the order in which
// OptionBoxes returns it.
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
    {L"RichEdit1", TControlClass::RichEdit, &TFormMainControls::RichEdit1, IDC_RichEdit1, 8, 8, 479, 179, akLeft | akTop | akRight | akBottom, L"", false, false, 0},
    {L"CB_Path", TControlClass::CheckBox, &TFormMainControls::CB_Path, IDC_CB_Path, 56, 197, 66, 17, akLeft | akBottom, Texts::PathOption, true, true, AfterRow + 9},
    {L"CB_Size", TControlClass::CheckBox, &TFormMainControls::CB_Size, IDC_CB_Size, 128, 197, 66, 17, akLeft | akBottom, Texts::SizeOption, true, true, AfterRow + 10},
    {L"CB_Ver", TControlClass::CheckBox, &TFormMainControls::CB_Ver, IDC_CB_Ver, 200, 197, 66, 17, akLeft | akBottom, Texts::VersionOption, true, true, AfterRow + 11},
    {L"CB_Time", TControlClass::CheckBox, &TFormMainControls::CB_Time, IDC_CB_Time, 272, 197, 66, 17, akLeft | akBottom, Texts::TimeOption, true, true, AfterRow + 12},
    {L"CB_CalcTime", TControlClass::CheckBox, &TFormMainControls::CB_CalcTime, IDC_CB_CalcTime, 344, 197, 66, 17, akLeft | akBottom, Texts::CalcTimeOption, true, false, AfterRow + 13},
    {L"CB_Upcase", TControlClass::CheckBox, &TFormMainControls::CB_Upcase, IDC_CB_Upcase, 416, 197, 66, 17, akLeft | akBottom, Texts::UpcaseOption, true, false, AfterRow + 14},
};
// clang-format on

std::vector<TControlDesign> BuildFormMainDesign() {
    // Labels, then digests, then the rest: the digest boxes therefore come before CB_Path and the
    // other options in OptionBoxes.
    std::vector<TControlDesign> design(std::begin(Labels), std::end(Labels));
    for (const TDigestBoxPlace& place : DigestBoxPlaces) {
        const TDigestInfo& digest = AlgorithmInfo(place.Algorithm);
        const int index = static_cast<int>(place.Algorithm);
        // For SHA3_256, with index 7, row 1 and column 2, this gives the id 157, left 56 + 2 * 72
        // = 200, top 221 + 22 = 243 and keyboard place 8.
        design.push_back({digest.BoxName, TControlClass::CheckBox, TDigestBoxField{place.Algorithm},
                          IDC_CB_Digest + index, AlgorithmRowLeft + place.Column * AlgorithmColumnWidth,
                          AlgorithmRowTop + place.Row * AlgorithmRowHeight, place.Width, AlgorithmBoxHeight,
                          akLeft | akBottom, place.Caption, true, digest.Checked, AlgorithmRowTab + index});
    }
    design.insert(design.end(), std::begin(Controls), std::end(Controls));
    return design;
}

} // namespace

// TabOrder gives the keyboard order.
std::span<const TControlDesign> FormMainDesign() {
    // Built at the first call and kept until the program ends, so the returned span stays valid.
    // The entries hold member pointers, not controls, and so serve any TFormMainControls.
    static const std::vector<TControlDesign> design = BuildFormMainDesign();
    return design;
}

TControl& TControlDesign::Of(TFormMainControls& Window) const {
    // The lambda names its return type because std::visit needs the same one for every
    // alternative, while the members are of different wrapper classes.
    return std::visit(
        [&Window](auto Member) -> TControl& {
            // A digest's field is an algorithm and not a member pointer, so the other branch would
            // not compile for it; the choice has to be made at compile time.
            if constexpr (std::is_same_v<decltype(Member), TDigestBoxField>)
                return Window.DigestBox(Member.Algorithm);
            else
                return Window.*Member;
        },
        Field);
}

// The pointers lead into this object and are good only as long as it lives and stays in place. The
// cast relies on the table: an entry with the class CheckBox must have a TCheckBox as its field.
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
    // The gaps come from the design, not from the current window, so repeated resizing adds up no
    // rounding errors. Ed_ComText has a right gap of 495 - 56 - 361 = 78.
    const int rightGap = scale(DesignClientWidth - Design.Left - Design.Width);
    const int bottomGap = scale(DesignClientHeight - Design.Top - Design.Height);
    // At 96 DPI and a client width of 595, Ed_ComText, anchored on both sides, becomes 595 - 78 -
    // 56 = 461 wide. Btn_Exit, anchored only to the right with a gap of 15, keeps its width and
    // moves to 595 - 15 - 69 = 511. Without akRight the scaled left and width stand.
    if (Design.Anchors & akRight) {
        if (Design.Anchors & akLeft)
            width = ClientWidth - rightGap - left;
        else
            left = ClientWidth - rightGap - width;
    }
    // The same for the height: in a client area 458 high the result view, with a bottom gap of
    // 171, grows to 458 - 171 - 8 = 279, while a control without akTop moves down by the same 100.
    if (Design.Anchors & akBottom) {
        if (Design.Anchors & akTop)
            height = ClientHeight - bottomGap - top;
        else
            top = ClientHeight - bottomGap - height;
    }
    // A client area smaller than the gaps would give a stretched control a negative size, and a
    // rectangle whose right edge lies left of its left one; it becomes empty instead.
    if (width < 0)
        width = 0;
    if (height < 0)
        height = 0;
    return RECT{left, top, left + width, top + height};
}
