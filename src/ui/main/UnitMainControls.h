// The main window's controls, each behind a thin typed wrapper, so that the window's code reads
// as intent (Btn_Save.SetEnabled(false), CB_MD5.Checked()) rather than as messages. A wrapper
// only names its control: the control is a child of the window and is destroyed with it.
#pragma once

#include <windows.h>
#include <richedit.h>

#include <string>

#include "FileBlock.h"
#include "FileRecords.h"

class TControl {
public:
    HWND Handle() const { return handle_; }
    void Attach(HWND Handle) { handle_ = Handle; }
    bool Enabled() const;
    void SetEnabled(bool Enabled);
    std::wstring Text() const;
    void SetText(const std::wstring& Text);
    // The control draws with Font, which its owner keeps alive as long as the control uses it.
    void SetFont(HFONT Font);
    void Focus();

protected:
    LRESULT Send(UINT Msg, WPARAM WParam = 0, LPARAM LParam = 0) const;

private:
    HWND handle_ = nullptr;
};

class TLabel : public TControl {};
class TEdit : public TControl {};

class TButton : public TControl {
public:
    // Repaints at once: a caption changed in a long step would otherwise show only after it.
    void Repaint();
};

class TCheckBox : public TControl {
public:
    bool Checked() const;
    void SetChecked(bool Checked);
};

class TProgressBar : public TControl {
public:
    // The range is 0 to Max.
    void SetRange(int Max);
    int Position() const;
    // The bar keeps Position within its range; Position() tells what it shows.
    void SetPosition(int Position);
};

// The result view (ResultView): the read-only text view of our own. It answers the edit
// control's messages, so it is driven here as one; positions count a line break as one character.
class TResultViewControl : public TControl {
public:
    // The whole text with CR LF breaks.
    std::wstring AllText() const;
    // Replaces the text and aligns every line; the records go (a new start).
    void Reset(const std::wstring& Text, WORD Alignment);
    // Appends Text as new lines at the end; false, with the view unchanged, when memory ran out.
    // Essential lifts the view's byte limit (ResultViewLimitBytes).
    bool AppendLines(const std::wstring& Text, bool Essential = false);
    // Appends a file's block with its record behind it (ResultViewAddFile).
    bool AppendFile(const TFileRecord& Record, const std::wstring& Block, const THashOptions& Options);
    // The records of the files whose blocks the view shows.
    const TFileRecords& Records() const;
    // Scrolls to the last line.
    void ShowEnd();
    LONG Length() const;
    // The first occurrence of What in any letter case, or -1; an empty What is never found.
    LONG Find(const std::wstring& What) const;
    CHARRANGE Selection() const;
    void Select(CHARRANGE Range);
    std::wstring SelectedText() const;
    void CopySelection();
    // Deletes the selected text, and from the records what that breaks; the view stays read-only
    // for the user.
    void DeleteSelection();
};
