// The progress bar's values of a job, from the file's index among FileCount and how much of it
// has been read: whole numbers from 0 to 100, the same on every machine.
#pragma once

#include <cstdint>

// Progress values, the share of the whole list that is done, computed in double precision left
// to right and rounded to the nearest integer, halves to even. Outside the range of int the
// value is held at its nearest end (a file that grew enormously after its size was read).
int RoundProgress(double Value);
// After an error block of the file at index iCount.
int ErrorProgress(int FileCount, int iCount);
// After each block of data of the file at index iCount; exactly 100 when nFileSize is 0.
int BlockProgress(int FileCount, int iCount, std::int64_t nFileSize, std::int64_t nProgressPos);
