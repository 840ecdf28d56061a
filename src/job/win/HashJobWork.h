// Inside the hash job: one file in flight, from its path to its record and block, and the digests
// begun for it. Shared by the job's sources only.
#pragma once

#include <optional>

#include "HashJob.h"

// One file from its place in the list to its report. Filled by FillWork, prepared by PrepareFile
// (on a pool task or on the job's thread), finished by HashLargeFile when it is large, handed to
// the host by Report.
struct THashJob::TFileWork {
    // Prepared: Record and Block are made. Missing: a file of a checksum file is not there.
    // Large: open and sized, for the job's thread to read. Canceled: the cancel mark ended its
    // read. Thrown: Exception holds what its preparation threw.
    enum class TStage { Listed, Prepared, Missing, Large, Canceled, Thrown };

    int32_t Index = 0;
    std::wstring Path; // as the list or the checksum file gave it
    DWORD ListError = ERROR_SUCCESS;
    std::optional<TChecksumEntry> Expected; // in a verification, the entry it is checked against
    // The digest it was checked with: the entry's, or for an entry of several candidates the one
    // its file matched (else the one decided for them, else the first).
    TChecksumAlgorithm CheckedWith{};
    TDigestChoice Calc{};
    // A detached signature that the file's bytes are fed to, in order, on the reading thread
    // (a signature opened itself); the file then has no digests.
    TDetachedCheck* Signature = nullptr;

    TFileHandle File;
    std::wstring OpenPath; // the extended form the file system is asked with
    int64_t SizeAtOpen = 0;
    std::array<THashContext, ChecksumAlgorithmCount> Contexts{};

    TStage Stage = TStage::Listed;
    // Read before its turn came: the cancel mark is looked at when it is reported, where the job
    // that reads one file after the other would have looked before reading it.
    bool ReadAhead = false;
    int64_t BlockRead = 0; // the one block of a small file, handed over as progress when reported
    TFileRecord Record;
    std::wstring Block;
    std::exception_ptr Exception;
};

// The digests begun for one file. Each is finished exactly once: into the file's record, or, on
// any other way out of the file's processing, finished with its text thrown away, so that no
// platform handle outlives the file.
class THashJob::TFileDigests {
public:
    explicit TFileDigests(TFileWork& Work) : work_(Work) {}
    ~TFileDigests() { Discard(); }
    TFileDigests(const TFileDigests&) = delete;
    TFileDigests& operator=(const TFileDigests&) = delete;

    // Begins every digest the file asks for, in the order of DigestTable; false, with
    // Failure set, when one could not start (those begun are discarded).
    bool Begin(TDigestFailure& Failure);
    // Feeds every digest on this thread; false when one failed (the contexts tell why).
    bool Feed(const void* Data, DWORD Length);
    // Finishes every digest into the record's digests; false, with the first failure in Failure,
    // when any digest failed on the way or at its finish.
    bool Finish(TDigestFailure& Failure);
    void Discard();

private:
    TFileWork& work_;
    std::array<bool, ChecksumAlgorithmCount> begun_{};
};
