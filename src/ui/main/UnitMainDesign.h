// The main window's design: its controls in the order the window owns them, each with its
// place at 96 DPI, anchors, caption and initial state. TFormMain creates its controls from this
// table and lays them out from it again whenever the window's size or DPI changes. The algorithm
// rows hold one check box per row of DigestTable.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <span>
#include <variant>
#include <vector>

#include "DigestTable.h"
#include "UnitMainControls.h"

// The main window's controls, named as its design names them.
struct TFormMainControls {
    TLabel Lb3, Lb4, Lb1, Lb2;
    // The algorithm rows' check boxes, indexed by TChecksumAlgorithm like DigestTable; each is
    // named there (CB_MD5, CB_SHA1 ...).
    std::array<TCheckBox, ChecksumAlgorithmCount> DigestBoxes;
    TProgressBar ProgressBar;
    TEdit Ed_ComText;
    TButton Btn_ComText, Btn_Browse, Btn_Clear, Btn_Copy, Btn_Save, Btn_Stop, Btn_Exit;
    TResultViewControl RichEdit1; // the result view, our own control rather than a rich edit
    TCheckBox CB_Path, CB_Size, CB_Ver, CB_Time, CB_CalcTime, CB_Upcase;

    TCheckBox& DigestBox(TChecksumAlgorithm Algorithm) { return DigestBoxes[static_cast<size_t>(Algorithm)]; }
    const TCheckBox& DigestBox(TChecksumAlgorithm Algorithm) const {
        return DigestBoxes[static_cast<size_t>(Algorithm)];
    }
    // The option boxes (every check box) in the design's order, which the settings store walks.
    std::vector<TCheckBox*> OptionBoxes();
};

enum class TControlClass { Label, CheckBox, ProgressBar, Edit, Button, RichEdit };

enum TAnchor : uint8_t { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };

// A digest's check box: the element of DigestBoxes for its row of DigestTable.
struct TDigestBoxField {
    TChecksumAlgorithm Algorithm;
};

// Where TFormMainControls keeps a control.
using TControlField = std::variant<TDigestBoxField, TLabel TFormMainControls::*, TCheckBox TFormMainControls::*,
                                   TProgressBar TFormMainControls::*, TEdit TFormMainControls::*,
                                   TButton TFormMainControls::*, TResultViewControl TFormMainControls::*>;

struct TControlDesign {
    const wchar_t* Name;
    TControlClass Class;
    TControlField Field;
    int Id; // control id, also the WM_COMMAND id of its click
    int Left, Top, Width, Height;
    uint8_t Anchors;
    const wchar_t* Caption;
    bool Enabled;
    bool Checked;
    int TabOrder; // keyboard order from 0; -1 for controls outside it (labels)

    TControl& Of(TFormMainControls& Window) const;
    // The row of a digest's check box, or null for the other controls.
    const TDigestBoxField* DigestBox() const { return std::get_if<TDigestBoxField>(&Field); }
};

// The designed client area at 96 DPI.
constexpr int DesignClientWidth = 495;
constexpr int DesignClientHeight = 358;
// The lowest outer size the window may have, at 96 DPI.
constexpr int DesignMinWidth = 511;
constexpr int DesignMinHeight = 397;
// The window's font: Tahoma, height -11 at 96 DPI.
constexpr wchar_t DesignFontName[] = L"Tahoma";
constexpr int DesignFontHeight = -11;

// The design, in the order the window owns its controls; the settings store walks the check
// boxes in this order.
std::span<const TControlDesign> FormMainDesign();

// Control ids.
enum : int {
    IDC_Lb3 = 100,
    IDC_Lb4,
    IDC_Lb1,
    IDC_Lb2,
    IDC_ProgressBar,
    IDC_Ed_ComText,
    IDC_Btn_ComText,
    IDC_Btn_Browse,
    IDC_Btn_Clear,
    IDC_Btn_Copy,
    IDC_Btn_Save,
    IDC_Btn_Stop,
    IDC_Btn_Exit,
    IDC_RichEdit1,
    IDC_CB_Path,
    IDC_CB_Size,
    IDC_CB_Ver,
    IDC_CB_Time,
    IDC_CB_CalcTime,
    IDC_CB_Upcase,
    // The algorithm rows' check boxes: this id plus the digest's row of DigestTable.
    IDC_CB_Digest = 150,
    // Items of the result view's context menu.
    IDM_Pop_Copy = 200,
    IDM_Pop_Clear,
    IDM_Pop_All,
    IDM_Pop_Verify,
};

// The program's items in the window's system menu: the verify command and the key dialog, then a
// separator and the other items. They are compared whole: none is a multiple of 16, so the system's own commands
// (whose low four bits the system uses) cannot be mistaken for them.
constexpr UINT IDM_VERIFY = 1031;
constexpr UINT IDM_SEPARATOR = 1025;
constexpr UINT IDM_CONTEXTMENU = 1026;
constexpr UINT IDM_SENDTO = 1027;
constexpr UINT IDM_STAYONTOP = 1028;
constexpr UINT IDM_ABOUT = 1029;
constexpr UINT IDM_PROPERTYPAGE = 1036;
constexpr UINT IDM_KEYS = 1037;
static_assert(IDM_VERIFY % 16 != 0 && IDM_KEYS % 16 != 0 && IDM_SEPARATOR % 16 != 0 && IDM_CONTEXTMENU % 16 != 0 && IDM_SENDTO % 16 != 0 &&
                  IDM_STAYONTOP % 16 != 0 && IDM_ABOUT % 16 != 0,
              "the system uses the low four bits of its own commands");

// A designed rectangle placed into a client area of the given size (pixels at Dpi), honouring
// the anchors: an edge anchored to the right or bottom keeps its scaled distance from that
// edge; a control anchored on both sides stretches.
RECT PlaceControl(const TControlDesign& Design, int ClientWidth, int ClientHeight, UINT Dpi);
