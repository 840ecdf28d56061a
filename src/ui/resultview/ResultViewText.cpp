#include "ResultViewText.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <new>

namespace {

bool IsBreak(wchar_t C) {
    return C == L'\r' || C == L'\n';
}

} // namespace

size_t TViewText::LineEnd(size_t Line) const {
    return Line + 1 < lineStarts_.size() ? lineStarts_[Line + 1] - 1 : text_.size();
}

size_t TViewText::LineOf(size_t Position) const {
    auto it = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), Position);
    return static_cast<size_t>(it - lineStarts_.begin()) - 1;
}

// --- TReservedArray -----------------------------------------------------------------------------

namespace {

// The first range is small (most arrays stay small); the second is large, since address space
// is cheap on 64-bit Windows (and scarce on 32-bit).
constexpr size_t SmallReserveBytes = size_t{1} << 16;
constexpr size_t LargeReserveBytes = sizeof(void*) == 8 ? size_t{1} << 34 : size_t{1} << 27;
constexpr size_t CommitStepBytes = size_t{1} << 20;

} // namespace

template <typename T>
void TReservedArray<T>::Grow(size_t Needed) {
    const size_t neededBytes = Needed * sizeof(T);
    if (Needed > reserved_) {
        // A new range, at least twice what is needed; smaller when refused.
        size_t bytes = std::max(reserved_ ? LargeReserveBytes : SmallReserveBytes, neededBytes * 2);
        void* range = nullptr;
        while (!range && bytes >= neededBytes) {
            range = VirtualAlloc(nullptr, bytes, MEM_RESERVE, PAGE_NOACCESS);
            if (!range)
                bytes = bytes / 2;
        }
        if (!range)
            throw std::bad_alloc();
        const size_t commit = std::min(bytes, (neededBytes + CommitStepBytes - 1) / CommitStepBytes * CommitStepBytes);
        if (!VirtualAlloc(range, commit, MEM_COMMIT, PAGE_READWRITE)) {
            VirtualFree(range, 0, MEM_RELEASE);
            throw std::bad_alloc();
        }
        if (size_)
            memcpy(range, base_, size_ * sizeof(T));
        if (base_)
            VirtualFree(base_, 0, MEM_RELEASE);
        base_ = static_cast<T*>(range);
        reserved_ = bytes / sizeof(T);
        committed_ = commit / sizeof(T);
        return;
    }
    // Committed in steps of an eighth of the size, at least a megabyte.
    const size_t step = std::max(CommitStepBytes, committed_ * sizeof(T) / 8);
    const size_t commit = std::min(reserved_ * sizeof(T), (neededBytes + step - 1) / step * step);
    if (!VirtualAlloc(base_, commit, MEM_COMMIT, PAGE_READWRITE))
        throw std::bad_alloc();
    committed_ = commit / sizeof(T);
}

template <typename T>
void TReservedArray<T>::Erase(size_t From, size_t To) {
    To = std::min(To, size_);
    if (From >= To)
        return;
    memmove(base_ + From, base_ + To, (size_ - To) * sizeof(T));
    size_ -= To - From;
}

template <typename T>
void TReservedArray<T>::Release() {
    if (base_)
        VirtualFree(base_, 0, MEM_RELEASE);
    base_ = nullptr;
    size_ = committed_ = reserved_ = 0;
}

template class TReservedArray<wchar_t>;
template class TReservedArray<size_t>;

// --- TViewText ------------------------------------------------------------------------------------

void TViewText::Append(const wchar_t* Text, size_t Length) {
    text_.Reserve(text_.size() + Length);
    for (size_t i = 0; i < Length; ++i) {
        wchar_t c = Text[i];
        if (IsBreak(c)) {
            if (c == L'\r' && i + 1 < Length && Text[i + 1] == L'\n')
                ++i;
            text_.push_back(L'\n');
            lineStarts_.push_back(text_.size());
        } else {
            text_.push_back(c);
        }
    }
}

void TViewText::Erase(size_t From, size_t To) {
    To = std::min(To, text_.size());
    if (From >= To)
        return;
    const size_t first = LineOf(From) + 1; // the first line start that may go
    const size_t last =
        static_cast<size_t>(std::upper_bound(lineStarts_.begin() + first, lineStarts_.end(), To) - lineStarts_.begin());
    lineStarts_.Erase(first, last);
    for (size_t line = first; line < lineStarts_.size(); ++line)
        lineStarts_[line] -= To - From;
    text_.Erase(From, To);
}

void TViewText::Clear() {
    text_.Release();
    lineStarts_.Release();
    lineStarts_.push_back(0);
}

size_t TViewText::CopyOut(wchar_t* Out, size_t Room) const {
    if (!Out || Room == 0)
        return 0;
    size_t n = 0;
    for (size_t i = 0; i < text_.size(); ++i) {
        if (text_[i] == L'\n') {
            if (n + 2 > Room - 1) // a break is never cut in half
                break;
            Out[n++] = L'\r';
            Out[n++] = L'\n';
        } else {
            if (n + 1 > Room - 1)
                break;
            Out[n++] = text_[i];
        }
    }
    Out[n] = L'\0';
    return n;
}

std::wstring TViewText::Range(size_t From, size_t To, const wchar_t* Break) const {
    To = std::min(To, text_.size());
    std::wstring out;
    if (From >= To)
        return out;
    const size_t breakLength = wcslen(Break);
    const size_t breaks = LineOf(To) - LineOf(From);
    out.reserve(To - From + breaks * (breakLength - 1));
    size_t start = From;
    for (size_t i = From; i < To; ++i) {
        if (text_[i] == L'\n') {
            out.append(text_.data() + start, i - start);
            out.append(Break, breakLength);
            start = i + 1;
        }
    }
    out.append(text_.data() + start, To - start);
    return out;
}

namespace {

// The upper-case form of a character; ASCII, by far the most of a report, without a call.
wchar_t Folded(wchar_t C) {
    if (C < 0x80)
        return C >= L'a' && C <= L'z' ? static_cast<wchar_t>(C - (L'a' - L'A')) : C;
    return static_cast<wchar_t>(
        reinterpret_cast<ULONG_PTR>(CharUpperW(reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(C)))));
}

struct TFoldedHash {
    size_t operator()(wchar_t C) const { return std::hash<wchar_t>()(Folded(C)); }
};

struct TFoldedEqual {
    bool operator()(wchar_t A, wchar_t B) const { return A == B || Folded(A) == Folded(B); }
};

} // namespace

ptrdiff_t TViewText::Find(const std::wstring& Needle, size_t From, size_t To, bool MatchCase) const {
    TViewText needle;
    needle.Append(Needle.data(), Needle.size());
    To = std::min(To, text_.size());
    const size_t n = needle.text_.size();
    if (n == 0 || From >= To || To - From < n)
        return -1;
    const wchar_t* begin = text_.begin() + From;
    const wchar_t* end = text_.begin() + To;
    // Boyer-Moore-Horspool looks at a small part of the text for a needle as long as a digest.
    auto hit = MatchCase ? std::search(begin, end,
                                       std::boyer_moore_horspool_searcher(needle.text_.begin(), needle.text_.end()))
                         : std::search(begin, end,
                                       std::boyer_moore_horspool_searcher(needle.text_.begin(), needle.text_.end(),
                                                                          TFoldedHash(), TFoldedEqual()));
    return hit == end ? -1 : static_cast<ptrdiff_t>(hit - text_.begin());
}
