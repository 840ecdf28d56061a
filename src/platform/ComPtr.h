// Owns one reference to a COM interface: released on every way out, moved but never copied.
#pragma once

#include <unknwn.h>

#include <utility>

template <class T>
class TComPtr {
public:
    TComPtr() = default;
    ~TComPtr() { Reset(); }
    TComPtr(const TComPtr&) = delete;
    TComPtr& operator=(const TComPtr&) = delete;
    TComPtr(TComPtr&& Other) noexcept : ptr_(std::exchange(Other.ptr_, nullptr)) {}
    TComPtr& operator=(TComPtr&& Other) noexcept {
        if (this != &Other) {
            Reset();
            ptr_ = std::exchange(Other.ptr_, nullptr);
        }
        return *this;
    }

    explicit operator bool() const { return ptr_ != nullptr; }
    T* operator->() const { return ptr_; }
    T* Get() const { return ptr_; }
    // For a creating call's out-parameter: the reference held so far is released first.
    void** OutVoid() {
        Reset();
        return reinterpret_cast<void**>(&ptr_);
    }
    void Reset() {
        if (T* old = std::exchange(ptr_, nullptr))
            old->Release();
    }

private:
    T* ptr_ = nullptr;
};
