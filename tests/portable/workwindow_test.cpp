// The hand-over between the workers that prepare files and the thread that reports them in order,
// with real threads.
#include "WorkWindow.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(WorkWindow, ItemsReachTheReporterInOrderAndNoPlaceIsRefilledBeforeItsItemIsReported) {
    constexpr int64_t ItemCount = 300;
    const struct { int Size, Workers; } cases[] = {{1, 1}, {1, 3}, {2, 2}, {3, 1}, {4, 2}, {8, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "a window of " << c.Size << ", " << c.Workers << " workers");
        TWorkWindow window(c.Size);
        // Each place holds the number of the item whose result it holds.
        std::vector<std::atomic<int64_t>> places(static_cast<size_t>(c.Size));
        for (auto& place : places)
            place = -1;
        std::atomic<int64_t> reported{0};
        std::atomic<int> tooFarAhead{0};
        std::vector<std::thread> workers;
        for (int w = 0; w < c.Workers; ++w)
            workers.emplace_back([&, w] {
                int64_t item = 0;
                while (window.Take(item)) {
                    // Its place still holds an item that was not reported: the reporter is let go.
                    if (item >= reported.load() + c.Size) {
                        ++tooFarAhead;
                        window.Close();
                    }
                    // Worker 0 dawdles, so that the others run ahead of it.
                    for (int i = 0; i < (w == 0 ? 200 : 1); ++i)
                        std::this_thread::yield();
                    places[static_cast<size_t>(window.PlaceOf(item))] = item;
                    window.Done(item);
                }
            });
        // The list grows while the items are worked on, as paths come in during a job.
        int64_t count = 5;
        window.Extend(count);
        std::vector<int64_t> seen;
        for (int64_t item = 0; item < ItemCount; ++item) {
            if (item == count - 2 && count < ItemCount)
                window.Extend(count = std::min(ItemCount, count + 7));
            if (!window.WaitDone(item))
                break;
            // Dawdling here too: the workers fill the window meanwhile.
            for (int i = 0; i < 50; ++i)
                std::this_thread::yield();
            seen.push_back(places[static_cast<size_t>(window.PlaceOf(item))].load());
            reported = item + 1;
            window.Reported();
        }
        window.Close();
        for (std::thread& worker : workers)
            worker.join();

        std::vector<int64_t> all(ItemCount);
        for (int64_t item = 0; item < ItemCount; ++item)
            all[static_cast<size_t>(item)] = item;
        EXPECT_EQ(all, seen);
        EXPECT_EQ(0, tooFarAhead.load());
    }
}

TEST(WorkWindow, WorkersTakeNothingBeyondTheCountAndCloseReleasesThem) {
    TWorkWindow window(4);
    window.Extend(2);
    std::atomic<int> taken{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 3; ++w)
        workers.emplace_back([&] {
            int64_t item = 0;
            while (window.Take(item)) {
                ++taken;
                window.Done(item);
            }
        });
    ASSERT_TRUE(window.WaitDone(0));
    window.Reported();
    ASSERT_TRUE(window.WaitDone(1));
    window.Reported();
    // Item 2 does not exist: the workers wait until the window closes, and the reporter is told
    // that it was never done.
    for (int i = 0; i < 1000; ++i)
        std::this_thread::yield();
    EXPECT_EQ(2, taken.load());
    window.Close();
    EXPECT_FALSE(window.WaitDone(2));
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(2, taken.load());
}

} // namespace
