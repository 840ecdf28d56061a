/*
 * Replaces the job controller's queued paths under its list lock, without starting a job.
 */
#include "support/windows/FormProbe.h"

void TFormMainProbe::Queue(const std::vector<std::wstring>& Paths) {
    TJobController& jobs = form_.jobs_;
    TLockGuard guard(*jobs.FileListLock);
    jobs.FileList->Clear();
    jobs.FileList->AddStrings(Paths);
}
