// The text of the result view: one buffer in which every line break is a single L'\n', with
// the position where each line starts. Kept apart from the window so that it can be tested
// on its own.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

// A growing array of plain values in one reserved range of address space, committed as it
// grows: growing copies nothing (until the range is full, when a range twice the size takes
// over) and the memory follows the size, never twice it.
template <typename T>
class TReservedArray {
public:
    TReservedArray() = default;
    ~TReservedArray() { Release(); }
    TReservedArray(const TReservedArray&) = delete;
    TReservedArray& operator=(const TReservedArray&) = delete;

    size_t size() const { return size_; }
    T* data() { return base_; }
    const T* data() const { return base_; }
    T* begin() { return base_; }
    T* end() { return base_ + size_; }
    const T* begin() const { return base_; }
    const T* end() const { return base_ + size_; }
    T& operator[](size_t I) { return base_[I]; }
    const T& operator[](size_t I) const { return base_[I]; }
    void push_back(T Value) {
        if (size_ == committed_)
            Grow(size_ + 1);
        base_[size_++] = Value;
    }
    void Reserve(size_t Needed) {
        if (Needed > committed_)
            Grow(Needed);
    }
    void Erase(size_t From, size_t To);
    // Gives all memory and address space back.
    void Release();

private:
    void Grow(size_t Needed);

    T* base_ = nullptr;
    size_t size_ = 0, committed_ = 0, reserved_ = 0;
};

// The view's text: one buffer with every line break stored as a single L'\n', and the
// position where each line starts.
class TViewText {
public:
    TViewText() { lineStarts_.push_back(0); }
    size_t Size() const { return text_.size(); }
    size_t LineCount() const { return lineStarts_.size(); }
    size_t LineStart(size_t Line) const { return lineStarts_[Line]; }
    // The line's end, its break not included.
    size_t LineEnd(size_t Line) const;
    size_t LineOf(size_t Position) const;
    const wchar_t* Data() const { return text_.data(); }
    wchar_t At(size_t Position) const { return text_[Position]; }

    // Appends Text; "\r\n", a lone "\r" and a lone "\n" each become one break.
    void Append(const wchar_t* Text, size_t Length);
    void Erase(size_t From, size_t To);
    void Clear();
    // The characters From..To with every break as Break (CR LF outside, CR for EM_GETSELTEXT).
    std::wstring Range(size_t From, size_t To, const wchar_t* Break = L"\r\n") const;
    // Copies as much of the text with CR LF breaks as fits into Room characters with the
    // terminating zero, as WM_GETTEXT does; returns the characters copied.
    size_t CopyOut(wchar_t* Out, size_t Room) const;
    // The length of Range(0, Size()) with CR LF breaks.
    size_t ExternalLength() const { return text_.size() + lineStarts_.size() - 1; }
    // The first occurrence of Needle (breaks as in Append) that lies within From..To, or -1.
    // Without MatchCase letters are compared by their upper-case forms.
    ptrdiff_t Find(const std::wstring& Needle, size_t From, size_t To, bool MatchCase) const;

private:
    TReservedArray<wchar_t> text_;
    TReservedArray<size_t> lineStarts_;
};
