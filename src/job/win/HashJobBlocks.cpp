// The hash job's block loop: a file read block by block into the ring of the read buffer, its
// blocks fed to the digests on the job's own thread or on lanes of their own; the job's reads,
// each of which a cancel can end.
#include "HashJobWork.h"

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
                bool fed = true;
                for (THashContext* ctx : Contexts)
                    fed = HashUpdate(*ctx, data, length) && fed;
                Ring.Done(Lane);
                // The file ends with an error block: reading on would be wasted. The context
                // keeps why.
                if (!fed) {
                    Ring.Abort();
                    return;
                }
            }
        } catch (...) {
            // The reader must not wait for this lane any more.
            Ring.Abort();
            throw;
        }
    }

    void Wait() {
        std::vector<TTaskPtr> running;
        running.swap(tasks_);
        TTask::WaitForAll(running);
    }

    BYTE* const buffer_;
    const int slots_;
    std::unique_ptr<TBlockRing> ring_;
    std::vector<TTaskPtr> tasks_;
    int64_t published_ = 0;
};

THashJob::TReadResult THashJob::ReadBlocks(TTask& Task, TFileWork& Work, TFileDigests& Digests, DWORD& ReadError) {
    // Every way out aborts the lanes and waits for them before the caller's guards finish the
    // digests and close the file.
    TDigestLanes lanes(ring_.Memory, RingSlots);
    const HANDLE file = Work.File.Get();

    // The job looks at the cancel mark before each read; a read under way ends when the mark is
    // set. A cancelled file gets no block.
    if (Task.Status() == TTaskStatus::Canceled)
        return TReadResult::Canceled;
    BYTE* block = lanes.NextBlock();
    DWORD bytesRead = 0;
    TReadResult read = ReadAt(Task, file, ring_, block, HashBlockSize, progressPos_, bytesRead, ReadError);
    while (read == TReadResult::Done && bytesRead > 0) {
        // Once lanes run, every later block goes to them too, so that each digest takes its
        // blocks in order.
        // A signature check is fed on this thread, with no digests beside it.
        if (!lanes.Started() && (bytesRead <= InlineBlockLimit || Work.Signature)) {
            if (!Digests.Feed(block, bytesRead))
                break; // a digest failed: the digests tell why
        } else {
            if (!lanes.Started())
                lanes.Start(LaneContexts(Work));
            lanes.Publish(bytesRead);
        }
        progressPos_ += bytesRead;
        // A verification's count is that of its checksum file's entries, which does not grow.
        if (!verifying_)
            fileCount_ = ReadFileCount();
        // Handed over once the block is in the digests' hands; its value depends on nothing they do.
        host_.SynchronizeProgress(BlockProgress(fileCount_, itemIndex_, fileSize_, progressPos_));
        if (bytesRead < HashBlockSize)
            break;
        if (Task.Status() == TTaskStatus::Canceled)
            return TReadResult::Canceled;
        // A lane that failed stops the reading; Finish below passes on an exception, the
        // digests tell of a failed update.
        if (lanes.Started() && !lanes.WaitForFreeSlot())
            break;
        block = lanes.NextBlock();
        read = ReadAt(Task, file, ring_, block, HashBlockSize, progressPos_, bytesRead, ReadError);
    }
    if (read != TReadResult::Done) {
        lanes.Abort();
        return read;
    }
    lanes.Finish();
    return TReadResult::Done;
}

THashJob::TReadResult THashJob::ReadAt(TTask& Task, HANDLE File, TReadBuffer& Buffer, BYTE* Into, DWORD Size,
                                       int64_t Offset, DWORD& Read, DWORD& Error) {
    std::unique_ptr<TReadRequest>& Request = Buffer.Request;
    Read = 0;
    if (Request && Request->Pending) {
        // The last read never ended: its buffer cannot be read into again.
        Error = ERROR_IO_PENDING;
        return TReadResult::Failed;
    }
    if (!Request) {
        auto request = std::make_unique<TReadRequest>();
        request->Event.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        if (!request->Event.Valid()) {
            Error = GetLastError();
            return TReadResult::Failed;
        }
        Request = std::move(request);
    }
    OVERLAPPED& overlapped = Request->Overlapped;
    overlapped = OVERLAPPED{};
    // The event's low bit set: the read is posted to no completion port. The handle has none, and
    // the bit spares the system from looking for one at every read.
    const HANDLE event = Request->Event.Get();
    overlapped.hEvent = reinterpret_cast<HANDLE>(reinterpret_cast<ULONG_PTR>(event) | 1);
    overlapped.Offset = static_cast<DWORD>(static_cast<uint64_t>(Offset));
    overlapped.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(Offset) >> 32);

    if (!Io.ReadFile(File, Into, Size, nullptr, &overlapped)) {
        const DWORD code = GetLastError();
        if (code == ERROR_HANDLE_EOF)
            return TReadResult::Done;
        if (code != ERROR_IO_PENDING) {
            Error = code;
            return TReadResult::Failed;
        }
        // A read that ended already (a small file from the cache) needs no wait.
        if (!HasOverlappedIoCompleted(&overlapped)) {
            const TReadResult waited = WaitForRead(Task, File, *Request, Error);
            if (waited != TReadResult::Done)
                return waited;
        }
    }
    if (!GetOverlappedResult(File, &overlapped, &Read, FALSE)) {
        const DWORD code = GetLastError();
        Read = 0;
        if (code == ERROR_HANDLE_EOF)
            return TReadResult::Done;
        Error = code;
        return TReadResult::Failed;
    }
    return TReadResult::Done;
}

THashJob::TReadResult THashJob::WaitForRead(TTask& Task, HANDLE File, TReadRequest& Request, DWORD& Error) {
    OVERLAPPED& overlapped = Request.Overlapped;
    const HANDLE event = Request.Event.Get();
    Request.Pending = true;
    const HANDLE waits[] = {event, Task.CancelEvent()};
    DWORD waited;
    for (;;) {
        waited = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
        if (waited != WAIT_OBJECT_0 || HasOverlappedIoCompleted(&overlapped))
            break;
        // The event was set by the end of an earlier read that was taken as ended before it was
        // set; this one is still under way.
        ResetEvent(event);
        if (HasOverlappedIoCompleted(&overlapped))
            break;
    }
    if (waited == WAIT_OBJECT_0) {
        Request.Pending = false;
        return TReadResult::Done;
    }
    const bool canceled = waited == WAIT_OBJECT_0 + 1;
    const DWORD waitError = GetLastError();
    // The read must end before its buffer may be used again or released. Asked to end for a
    // cancel it is given a moment: one that outlasts it stays pending with the buffer (see
    // ReleaseBuffer), and the job ends.
    Io.CancelIoEx(File, &overlapped);
    if (WaitForSingleObject(event, canceled ? CancelledReadGraceMs : INFINITE) == WAIT_OBJECT_0 &&
        HasOverlappedIoCompleted(&overlapped))
        Request.Pending = false;
    if (canceled)
        return TReadResult::Canceled;
    Error = waitError;
    return TReadResult::Failed;
}

bool THashJob::CommitBuffer(TReadBuffer& Buffer, SIZE_T Size, DWORD& Error) {
    if (Buffer.Memory)
        return true;
    Buffer.Memory = static_cast<BYTE*>(Io.VirtualAlloc(nullptr, Size, MEM_COMMIT, PAGE_READWRITE));
    if (Buffer.Memory)
        return true;
    Error = GetLastError();
    return false;
}

// A read that a cancel could not end, with the buffer it reads into: both are released by a
// pool wait once the read's event tells that the system is done with them.
struct THashJob::TLeftRead {
    void* Buffer;
    std::unique_ptr<TReadRequest> Request;
};

void CALLBACK THashJob::ReleaseLeftRead(PTP_CALLBACK_INSTANCE, void* Context, PTP_WAIT Wait, TP_WAIT_RESULT) {
    auto* read = static_cast<TLeftRead*>(Context);
    const HANDLE event = read->Request->Event.Get();
    if (!HasOverlappedIoCompleted(&read->Request->Overlapped)) {
        // Set by the end of an earlier read: this one still writes into the buffer.
        ResetEvent(event);
        if (!HasOverlappedIoCompleted(&read->Request->Overlapped)) {
            SetThreadpoolWait(Wait, event, nullptr);
            return;
        }
    }
    std::unique_ptr<TLeftRead> left(read);
    VirtualFree(left->Buffer, 0, MEM_RELEASE);
    CloseThreadpoolWait(Wait);
}

void THashJob::ReleaseBuffer(TReadBuffer& Buffer) {
    if (Buffer.Request && Buffer.Request->Pending && Buffer.Memory) {
        auto left = std::make_unique<TLeftRead>(TLeftRead{Buffer.Memory, std::move(Buffer.Request)});
        Buffer.Memory = nullptr;
        const HANDLE event = left->Request->Event.Get();
        if (PTP_WAIT wait = CreateThreadpoolWait(&THashJob::ReleaseLeftRead, left.get(), nullptr)) {
            SetThreadpoolWait(wait, event, nullptr);
            (void)left.release();
        } else {
            // Kept until the process ends rather than released under a read that may still
            // write into them.
            (void)left->Request.release();
        }
        return;
    }
    if (Buffer.Memory)
        VirtualFree(Buffer.Memory, 0, MEM_RELEASE);
    Buffer.Memory = nullptr;
}

std::vector<std::vector<THashContext*>> THashJob::LaneContexts(TFileWork& Work) {
    std::vector<THashContext*> selected;
    std::vector<double> costs;
    for (const TDigestInfo& info : DigestTable)
        if (Work.Calc[info.Algorithm]) {
            selected.push_back(&Work.Contexts[static_cast<size_t>(info.Algorithm)]);
            costs.push_back(info.Cost);
        }
    std::vector<std::vector<THashContext*>> lanes;
    for (const std::vector<int>& plan : PlanLanes(costs, ProcessorCount())) {
        std::vector<THashContext*>& lane = lanes.emplace_back();
        for (int index : plan)
            lane.push_back(selected[static_cast<size_t>(index)]);
    }
    return lanes;
}
