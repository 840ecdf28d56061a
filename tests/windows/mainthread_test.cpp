// Hand-offs to the main thread: the job's results, progress and end step reach the window only
// this way, so they must run on the main thread, hold the worker until done, and be served by
// every loop of the main thread: the plain pump, a modal message box, and the wait at close.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>

#include "MainThread.h"

namespace {

constexpr DWORD PatienceMs = 30000;

class MainThreadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(InitMainThread()); }
};

TEST_F(MainThreadTest, WorkerWaitsUntilTheMainThreadHasRunItsCall) {
    const DWORD mainThread = GetCurrentThreadId();
    std::atomic<DWORD> ranOn{0};
    std::atomic<bool> workerPassed{false};
    std::string thrownBack; // written by the worker before it sets rethrown
    std::atomic<bool> rethrown{false};
    std::thread worker([&] {
        Synchronize([&] { ranOn = GetCurrentThreadId(); });
        workerPassed = true;
        try {
            Synchronize([] { throw std::runtime_error("from the main thread"); });
        } catch (const std::runtime_error& error) {
            thrownBack = error.what();
        }
        rethrown = true;
    });
    // Nobody serves hand-offs yet (as before the message loop starts): once the call has
    // arrived at this thread, the worker still stays put.
    const DWORD arrival = GetTickCount() + PatienceMs;
    while (!(HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE) && GetTickCount() < arrival)
        Sleep(1);
    EXPECT_TRUE(HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE) << "the call never arrived";
    EXPECT_EQ(0u, ranOn.load());
    EXPECT_FALSE(workerPassed.load());

    const DWORD deadline = GetTickCount() + PatienceMs;
    ProcessMessagesUntil([&] { return rethrown.load() || GetTickCount() > deadline; });
    worker.join();
    EXPECT_EQ(mainThread, ranOn.load());
    EXPECT_TRUE(workerPassed.load());
    EXPECT_EQ("from the main thread", thrownBack);

    // On the main thread itself the call runs at once.
    bool ranAtOnce = false;
    Synchronize([&] { ranAtOnce = IsMainThread(); });
    EXPECT_TRUE(ranAtOnce);
}

TEST_F(MainThreadTest, CallIsServedWhileAMessageBoxIsOpen) {
    const wchar_t* title = L"veskar-mainthread-test";
    std::atomic<bool> servedOnMain{false};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        HWND box = nullptr;
        for (DWORD waited = 0; !box && waited < PatienceMs; waited += 10) {
            Sleep(10);
            box = FindWindowW(L"#32770", title);
        }
        if (!box)
            return;
        // Closes the box from inside the hand-off: the box's own modal loop must serve it.
        Synchronize([&] {
            servedOnMain = IsMainThread();
            PostMessageW(box, WM_COMMAND, IDOK, 0);
        });
        done = true;
    });
    // Should the hand-off never be served, the box is closed anyway so the test fails, not hangs.
    std::thread watchdog([&] {
        for (DWORD waited = 0; !done && waited < PatienceMs; waited += 50)
            Sleep(50);
        if (!done)
            if (HWND box = FindWindowW(L"#32770", title))
                PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
    });
    const int answer = MessageBoxW(nullptr, L"waiting for a hand-off", title, MB_OKCANCEL);
    worker.join();
    watchdog.join();
    EXPECT_EQ(IDOK, answer);
    EXPECT_TRUE(servedOnMain.load());
    EXPECT_TRUE(done.load());
}

TEST_F(MainThreadTest, WaitGoesOnPastAQuitAndLeavesItForTheOuterLoop) {
    std::atomic<bool> served{false};
    std::atomic<int> polls{0};
    PostQuitMessage(7);
    std::thread worker([&] {
        // The pump asks its condition again only after it has dispatched what was queued, the
        // quit included: the hand-off is made after that.
        const DWORD start = GetTickCount();
        while (polls.load() < 2 && GetTickCount() - start < PatienceMs)
            Sleep(1);
        Synchronize([&] { served = true; });
    });
    const DWORD deadline = GetTickCount() + PatienceMs;
    ProcessMessagesUntil([&] {
        ++polls;
        return served.load() || GetTickCount() > deadline;
    });
    worker.join();
    EXPECT_TRUE(served.load());

    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(7u, msg.wParam);
}

} // namespace
