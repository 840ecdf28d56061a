// Tasks on the default thread pool: the hash job runs as one and feeds every block to the digests
// through more of them, waiting for those from inside its own task.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

#include "Tasks.h"

namespace {

// A manual-reset event owned by one test.
class TEvent {
public:
    TEvent() : handle_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~TEvent() { CloseHandle(handle_); }
    TEvent(const TEvent&) = delete;
    TEvent& operator=(const TEvent&) = delete;
    void Set() const { SetEvent(handle_); }
    bool WaitFor(DWORD Ms) const { return WaitForSingleObject(handle_, Ms) == WAIT_OBJECT_0; }
    HANDLE Handle() const { return handle_; }

private:
    HANDLE handle_;
};

constexpr DWORD PatienceMs = 30000;

TEST(TasksTest, RunsBodyOnPoolThreadAndWaitSeesItsWork) {
    const DWORD testThread = GetCurrentThreadId();
    std::atomic<DWORD> bodyThread{0};
    int result = 0;
    TTaskPtr task = TTask::Run([&](TTask&) {
        bodyThread = GetCurrentThreadId();
        result = 42;
    });
    task->Wait();
    EXPECT_EQ(42, result);
    EXPECT_NE(0u, bodyThread.load());
    EXPECT_NE(testThread, bodyThread.load());
    EXPECT_EQ(TTaskStatus::Completed, task->Status());
}

TEST(TasksTest, ThrowingBodyEndsInExceptionAndWaitRethrows) {
    TTaskPtr task = TTask::Run([](TTask&) { throw std::runtime_error("body failed"); });
    try {
        task->Wait();
        FAIL() << "Wait did not rethrow";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ("body failed", error.what());
    }
    EXPECT_EQ(TTaskStatus::Exception, task->Status());
}

TEST(TasksTest, WaitForAllRethrowsFirstInListOnlyAfterAllFinished) {
    // How long the last task keeps looking for an early return once both failures are in.
    constexpr DWORD EarlyReturnWindowMs = 300;
    TEvent returned;
    std::atomic<bool> returnedWhileRunning{false};
    std::atomic<bool> lastDone{false};
    TTaskPtr second = TTask::Run([](TTask&) { throw std::runtime_error("second"); });
    // The first task of the list throws last in time: WaitForAll must name it, not the quicker one.
    TTaskPtr first = TTask::Run([second](TTask&) {
        try {
            second->Wait();
        } catch (const std::runtime_error&) {
        }
        throw std::runtime_error("first");
    });
    // Runs on past both failures and watches for WaitForAll giving up before it has returned.
    TTaskPtr last = TTask::Run([&, first, second](TTask&) {
        for (const TTaskPtr& failing : {first, second}) {
            try {
                failing->Wait();
            } catch (const std::runtime_error&) {
            }
        }
        returnedWhileRunning = returned.WaitFor(EarlyReturnWindowMs);
        lastDone = true;
    });
    const std::vector<TTaskPtr> tasks{first, second, last};
    std::string thrown;
    try {
        TTask::WaitForAll(tasks);
    } catch (const std::runtime_error& error) {
        thrown = error.what();
    }
    returned.Set();
    EXPECT_EQ("first", thrown);
    EXPECT_TRUE(lastDone.load());
    last->Wait();
    EXPECT_FALSE(returnedWhileRunning.load()) << "WaitForAll returned while a task was running";
    for (const TTaskPtr& task : tasks)
        EXPECT_NE(TTaskStatus::Running, task->Status());
}

TEST(TasksTest, CancelOnlyMarksAndBodyEndsWhenItLooks) {
    TEvent started;
    std::atomic<int> looksAfterMark{0};
    TTaskPtr task = TTask::Run([&](TTask& self) {
        started.Set();
        while (!self.IsCanceled())
            Sleep(1);
        // Still running after the mark: nothing stopped the body, it stops itself.
        looksAfterMark = self.Status() == TTaskStatus::Canceled ? 1 : 2;
    });
    ASSERT_TRUE(started.WaitFor(PatienceMs));
    EXPECT_EQ(TTaskStatus::Running, task->Status());
    EXPECT_FALSE(task->IsCanceled());
    task->Cancel();
    EXPECT_TRUE(task->IsCanceled());
    EXPECT_EQ(TTaskStatus::Canceled, task->Status());
    task->Wait();
    EXPECT_EQ(1, looksAfterMark.load());
    // The mark stays after the body has returned.
    EXPECT_EQ(TTaskStatus::Canceled, task->Status());
}

TEST(TasksTest, ABodyWaitingForSomethingElseIsWokenByTheCancel) {
    TEvent started;
    TEvent never; // what the body waits for: it never comes
    std::atomic<DWORD> woken{WAIT_FAILED};
    TTaskPtr task = TTask::Run([&](TTask& self) {
        started.Set();
        const HANDLE waits[] = {never.Handle(), self.CancelEvent()};
        woken = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
    });
    ASSERT_TRUE(started.WaitFor(PatienceMs));
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(task->CancelEvent(), 0));
    task->Cancel();
    task->Wait();
    EXPECT_EQ(DWORD(WAIT_OBJECT_0 + 1), woken.load());
}

TEST(TasksTest, TasksWaitingForTheirOwnTasksDoNotStarveThePool) {
    // Many more waiting parents than processors, each with children that can only run on other
    // pool threads: a pool that queued the children behind their waiting parents would hang.
    constexpr int Parents = 64;
    constexpr int Children = 4;
    std::atomic<int> childrenRun{0};
    TEvent allDone;
    TTaskPtr root = TTask::Run([&](TTask&) {
        std::vector<TTaskPtr> parents;
        for (int p = 0; p < Parents; ++p)
            parents.push_back(TTask::Run([&](TTask&) {
                std::vector<TTaskPtr> children;
                for (int c = 0; c < Children; ++c)
                    children.push_back(TTask::Run([&](TTask&) { ++childrenRun; }));
                TTask::WaitForAll(children);
            }));
        TTask::WaitForAll(parents);
        allDone.Set();
    });
    ASSERT_TRUE(allDone.WaitFor(PatienceMs)) << "nested waits did not finish";
    root->Wait();
    EXPECT_EQ(Parents * Children, childrenRun.load());
}

} // namespace
