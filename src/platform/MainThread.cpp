#include "MainThread.h"

#include <windows.h>

#include <exception>
#include <stdexcept>

#include "WindowClass.h"

namespace {

constexpr UINT WM_SYNCHRONIZE = WM_APP + 1;
constexpr wchar_t FormClassName[] = L"VeskarMainThreadCall";

DWORD g_mainThreadId = 0;
HWND g_callWindow = nullptr;

struct TCall {
    const std::function<void()>* Proc;
    std::exception_ptr Error;
};

LRESULT CALLBACK CallWindowProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    if (Msg == WM_SYNCHRONIZE) {
        auto* call = reinterpret_cast<TCall*>(LParam);
        try {
            (*call->Proc)();
        } catch (...) {
            // Passed on: the caller of the hand-off rethrows it on its own thread.
            call->Error = std::current_exception();
        }
        return 0;
    }
    return DefWindowProcW(Wnd, Msg, WParam, LParam);
}

// Dispatches what is waiting. A WM_QUIT is taken out of the queue and noted in QuitCode, so
// that the caller can post it again once it has finished waiting.
void DispatchPending(bool& QuitSeen, int& QuitCode) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            QuitSeen = true;
            QuitCode = static_cast<int>(msg.wParam);
            return;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

} // namespace

bool InitMainThread() {
    if (g_callWindow)
        return true;
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    if (!RegisterWindowClass(instance, {FormClassName, CallWindowProc}))
        return false;
    // A message-only window: sent messages reach it from any thread and are served by every
    // message loop of the main thread, the modal ones included.
    g_callWindow = CreateWindowExW(0, FormClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
    if (!g_callWindow)
        return false;
    g_mainThreadId = GetCurrentThreadId();
    return true;
}

bool IsMainThread() {
    return GetCurrentThreadId() == g_mainThreadId;
}

void Synchronize(const std::function<void()>& Proc) {
    if (IsMainThread()) {
        Proc();
        return;
    }
    // Running Proc here instead would let a worker touch the windows.
    if (!g_callWindow)
        throw std::logic_error("Synchronize: no main thread to hand the call to");
    TCall call{&Proc, nullptr};
    // SendMessage returns only once the main thread has run the call.
    SendMessageW(g_callWindow, WM_SYNCHRONIZE, 0, reinterpret_cast<LPARAM>(&call));
    if (call.Error)
        std::rethrow_exception(call.Error);
}

void ProcessMessages() {
    bool quit = false;
    int code = 0;
    DispatchPending(quit, code);
    if (quit)
        PostQuitMessage(code);
}

void ProcessMessagesUntil(const std::function<bool()>& Done) {
    bool quit = false;
    int code = 0;
    while (!Done()) {
        DispatchPending(quit, code);
        if (Done())
            break;
        // Wakes for posted and sent messages alike; the timeout keeps Done polled.
        MsgWaitForMultipleObjectsEx(0, nullptr, 50, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
    if (quit)
        PostQuitMessage(code);
}
