// The hand-over between the workers that prepare files side by side and the one thread that
// reports them in the list's order. Items are numbered 0, 1, 2, ...; workers take them in that
// order, but only while an item lies fewer than Size items ahead of the first one not yet
// reported. So at most Size items are taken and not reported at any time, each in a place of its
// own (PlaceOf) where its result waits for the reporter.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class TWorkWindow {
public:
    explicit TWorkWindow(int Size);
    ~TWorkWindow();
    TWorkWindow(const TWorkWindow&) = delete;
    TWorkWindow& operator=(const TWorkWindow&) = delete;

    int Size() const { return size_; }
    // The place of Item's result: no two items taken and not reported share one.
    int PlaceOf(int64_t Item) const { return static_cast<int>(Item % size_); }

    // Reporter. Items below Count exist and may be taken; a smaller count than before changes
    // nothing.
    void Extend(int64_t Count);
    // Reporter. Waits until Item, the first one not yet reported, is done; false when the window
    // was closed before that.
    bool WaitDone(int64_t Item);
    // Reporter. The first item not yet reported is reported: its place may take the item Size
    // further on.
    void Reported();
    // Workers stop taking items; an item already taken is still done. Any thread, any number of
    // times.
    void Close();

    // Worker. Waits for the next item: true with it, false once the window is closed.
    bool Take(int64_t& Item);
    // Worker. Item's result is in its place.
    void Done(int64_t Item);

private:
    struct TSync;
    class TGuard;
    const int size_;
    const std::unique_ptr<TSync> sync_; // the lock over what follows, and the wait for a change
    std::vector<char> done_;            // per place, whether its item is done
    int64_t count_ = 0;                 // items that exist
    int64_t taken_ = 0;                 // items taken by workers
    int64_t reported_ = 0;              // items reported
    bool closed_ = false;
};
