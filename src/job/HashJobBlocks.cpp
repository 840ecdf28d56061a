// The hash job's block loop: a file read block by block into the ring of the read buffer, its
// blocks fed to the digests on the job's own thread or on lanes of their own.
#include "HashJob.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "BlockRing.h"

// The lanes that digest one file's blocks while the job's thread reads the next ones: started at
// the file's first block that is not fed inline, ended before the file's digests are finished.
// Every way out aborts the ring and waits for the lane tasks, so that no lane touches the buffer
// or a context after the file; Finish and Abort pass on what a lane threw.
class THashJob::TDigestLanes {
public:
    TDigestLanes(BYTE* Buffer, int Slots) : buffer_(Buffer), slots_(std::max(Slots, 1)) {}
    ~TDigestLanes() {
        if (!ring_)
            return;
        ring_->Abort();
        try {
            Wait();
        } catch (...) {
            // Already on a way out; what the job itself threw, if anything, is what counts.
        }
    }
    TDigestLanes(const TDigestLanes&) = delete;
    TDigestLanes& operator=(const TDigestLanes&) = delete;

    bool Started() const { return ring_ != nullptr; }

    void Start(std::vector<std::vector<THashContext*>> Lanes) {
        ring_ = std::make_unique<TBlockRing>(slots_, static_cast<int>(Lanes.size()));
        tasks_.reserve(Lanes.size());
        for (size_t lane = 0; lane < Lanes.size(); ++lane)
            tasks_.push_back(
                TTask::Run([ring = ring_.get(), buffer = buffer_, lane = static_cast<int>(lane),
                            contexts = std::move(Lanes[lane])](TTask&) { RunLane(*ring, buffer, lane, contexts); }));
    }

    // Where the next block is read: the slot the ring gives it, or the first slot while no lane
    // runs (inline blocks are done with before the next read).
    BYTE* NextBlock() const { return buffer_ + SIZE_T(HashBlockSize) * (ring_ ? ring_->SlotOf(published_) : 0); }
    // False when a lane failed; Finish then passes its exception on.
    bool WaitForFreeSlot() { return ring_->WaitForFreeSlot(); }
    void Publish(DWORD Length) {
        ring_->Publish(Length);
        ++published_;
    }
    // Every published block digested.
    void Finish() {
        if (!ring_)
            return;
        ring_->Finish();
        Wait();
    }
    void Abort() {
        if (!ring_)
            return;
        ring_->Abort();
        Wait();
    }

private:
    static void RunLane(TBlockRing& Ring, const BYTE* Buffer, int Lane, const std::vector<THashContext*>& Contexts) {
        try {
            int slot = 0;
            uint32_t length = 0;
            while (Ring.Take(Lane, slot, length)) {
                const BYTE* data = Buffer + SIZE_T(HashBlockSize) * slot;
                for (THashContext* ctx : Contexts)
                    HashUpdate(*ctx, data, length);
                Ring.Done(Lane);
            }
        } catch (...) {
            // The reader must not wait for this lane any more.
            Ring.Abort();
            throw;
        }
    }

    void Wait() {
        std::vector<ITask> running;
        running.swap(tasks_);
        TTask::WaitForAll(running);
    }

    BYTE* const buffer_;
    const int slots_;
    std::unique_ptr<TBlockRing> ring_;
    std::vector<ITask> tasks_;
    int64_t published_ = 0;
};

bool THashJob::ReadBlocks(TTask& Task, HANDLE File, DWORD& ReadError, bool& Canceled) {
    // Every way out aborts the lanes and waits for them before the caller's guards finish the
    // digests and close the file.
    TDigestLanes lanes(static_cast<BYTE*>(BufferMemory), RingSlots);
    const auto readBlock = [&](BYTE* Into) {
        BytesRead = 0;
        if (Io.ReadFile(File, Into, HashBlockSize, &BytesRead, nullptr))
            return true;
        ReadError = GetLastError();
        return false;
    };

    // The job looks at the cancel mark before each read, and nowhere else; a cancelled file gets
    // no block.
    if (Task.Status() == TTaskStatus::Canceled) {
        Canceled = true;
        return true;
    }
    BYTE* block = lanes.NextBlock();
    bool readFailed = !readBlock(block);
    while (!readFailed && BytesRead > 0) {
        // Once lanes run, every later block goes to them too, so that each digest takes its
        // blocks in order.
        if (!lanes.Started() && BytesRead <= InlineBlockLimit) {
            FeedInline(block, BytesRead);
        } else {
            if (!lanes.Started())
                lanes.Start(LaneContexts());
            lanes.Publish(BytesRead);
        }
        nProgressPos += BytesRead;
        // A verification's count is that of its checksum file's entries, which does not grow.
        if (!Verifying)
            FileCount = ReadFileCount();
        // Handed over once the block is in the digests' hands; its value depends on nothing they do.
        Host.SynchronizeProgress(BlockProgress(FileCount, iCount, nFileSize, nProgressPos));
        if (BytesRead < HashBlockSize)
            break;
        if (Task.Status() == TTaskStatus::Canceled) {
            Canceled = true;
            return true;
        }
        // A lane that failed stops the reading; Finish below passes on why.
        if (lanes.Started() && !lanes.WaitForFreeSlot())
            break;
        block = lanes.NextBlock();
        readFailed = !readBlock(block);
    }
    if (readFailed) {
        lanes.Abort();
        return false;
    }
    lanes.Finish();
    return true;
}

void THashJob::FeedInline(const void* Data, DWORD Length) {
    for (const TDigestInfo& digest : DigestTable)
        if (Calc[digest.Algorithm])
            HashUpdate(Contexts[static_cast<size_t>(digest.Algorithm)], Data, Length);
}

std::vector<std::vector<THashContext*>> THashJob::LaneContexts() {
    std::vector<THashContext*> selected;
    std::vector<double> costs;
    for (const TDigestInfo& digest : DigestTable)
        if (Calc[digest.Algorithm]) {
            selected.push_back(&Contexts[static_cast<size_t>(digest.Algorithm)]);
            costs.push_back(digest.Cost);
        }
    unsigned processors = Processors;
    if (processors == 0) {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        processors = info.dwNumberOfProcessors;
    }
    std::vector<std::vector<THashContext*>> lanes;
    for (const std::vector<int>& plan : PlanLanes(costs, processors)) {
        std::vector<THashContext*>& lane = lanes.emplace_back();
        for (int index : plan)
            lane.push_back(selected[static_cast<size_t>(index)]);
    }
    return lanes;
}
