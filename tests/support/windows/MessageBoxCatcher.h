// Answers the message boxes that the calling thread shows while a TMessageBoxCatcher lives: each
// box is recorded (caption, text, icon) and closed with its OK button, or the button Answer
// chose, so that a test of code that reports through message boxes neither hangs nor needs a
// person.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct TCaughtBox {
    HWND Owner = nullptr;
    std::wstring Caption;
    std::wstring Text;
    HICON Icon = nullptr;     // the icon the box shows, null without one
    std::vector<int> Buttons; // ids of the buttons the box shows (IDOK ...), in window order
};

class TMessageBoxCatcher {
public:
    TMessageBoxCatcher();
    ~TMessageBoxCatcher();
    TMessageBoxCatcher(const TMessageBoxCatcher&) = delete;
    TMessageBoxCatcher& operator=(const TMessageBoxCatcher&) = delete;

    const std::vector<TCaughtBox>& Boxes() const { return boxes_; }
    void Clear() { boxes_.clear(); }
    // The boxes that follow are closed with Button (IDYES, IDNO, ...) when they show it, else
    // with OK as before.
    void Answer(int Button) { answer_ = Button; }

private:
    static LRESULT CALLBACK HookProc(int Code, WPARAM WParam, LPARAM LParam);
    void Catch(HWND Box);

    HHOOK hook_ = nullptr;
    TMessageBoxCatcher* previous_ = nullptr;
    std::vector<HWND> seen_;
    std::vector<TCaughtBox> boxes_;
    int answer_ = IDOK;
};
