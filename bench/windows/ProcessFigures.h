// The process's own figures that the benchmarks through the window print.
#pragma once

#include <windows.h>
#include <psapi.h>

#include <cstdint>

// The process's processor time so far (user and kernel, all threads), in seconds: on a machine
// shared with other work it moves far less than the time on the clock.
inline double ProcessorSeconds() {
    FILETIME created{}, exited{}, kernel{}, user{};
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    auto seconds = [](const FILETIME& T) {
        return static_cast<double>((static_cast<uint64_t>(T.dwHighDateTime) << 32) | T.dwLowDateTime) / 1e7;
    };
    return seconds(kernel) + seconds(user);
}

inline double MB(SIZE_T Bytes) {
    return static_cast<double>(Bytes) / 1048576.0;
}

// The process's memory counters (peak working set, private bytes) as they stand.
inline PROCESS_MEMORY_COUNTERS MemoryCounters() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return counters;
}
