// Sends a window WM_NULL in a loop from a thread of its own and keeps the longest round trip:
// how long the window's thread, busy with whatever it does, left a message waiting. The first
// round trip is kept apart: a window found while its thread still builds it answers only once
// that thread first serves messages, so the first one measures the window's start.
#pragma once

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

class TRoundTripProbe {
public:
    // FindWindow is asked again until it gives a window (it may not exist yet).
    explicit TRoundTripProbe(std::function<HWND()> FindWindow)
        : find_(std::move(FindWindow)), thread_([this] { Run(); }) {}
    ~TRoundTripProbe() {
        stop_ = true;
        thread_.join();
    }
    // The longest round trip since the last call, in ms.
    double TakeWorst() { return static_cast<double>(worstUs_.exchange(0)) / 1000.0; }
    // The first round trip, in ms (0 until it has ended).
    double FirstMs() const { return static_cast<double>(firstUs_.load()) / 1000.0; }
    long long Count() const { return count_; }
    // Round trips longer than 100 ms since the last call.
    long long TakeSlow() { return slow_.exchange(0); }

private:
    void Run() {
        HWND wnd = nullptr;
        while (!stop_) {
            if (!wnd || !IsWindow(wnd)) {
                wnd = find_();
                Sleep(1);
                continue;
            }
            const auto start = std::chrono::steady_clock::now();
            DWORD_PTR result = 0;
            SendMessageTimeoutW(wnd, WM_NULL, 0, 0, SMTO_NORMAL, 600000, &result);
            const auto us = static_cast<int64_t>(
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
            if (firstUs_ == 0) {
                firstUs_ = us > 0 ? us : 1;
                Sleep(2);
                continue;
            }
            int64_t seen = worstUs_.load();
            while (us > seen && !worstUs_.compare_exchange_weak(seen, us)) {
            }
            ++count_;
            if (us > 100000)
                ++slow_;
            Sleep(2);
        }
    }

    std::function<HWND()> find_;
    std::atomic<bool> stop_{false};
    std::atomic<int64_t> worstUs_{0};
    std::atomic<int64_t> firstUs_{0};
    std::atomic<long long> count_{0};
    std::atomic<long long> slow_{0};
    std::thread thread_;
};
