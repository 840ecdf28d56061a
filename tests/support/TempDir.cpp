/*
 * Gives each object a folder of its own under the system's temporary directory, writes files and
 * subfolders below it on request, and removes the whole tree in the destructor.
 */
#include "support/TempDir.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

TempDir::TempDir() {
    static std::atomic<unsigned> serial{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    // The clock value sets runs apart, and the serial sets apart folders made within one clock
    // tick.
    path_ = fs::temp_directory_path() / ("veskar-test-" + std::to_string(stamp) + "-" + std::to_string(serial++));
    fs::create_directories(path_);
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The error_code overload reports a failed removal without throwing, which a destructor must
    // not do.
    fs::remove_all(path_, ignored);
}

fs::path TempDir::MakeDir(const fs::path& relative) const {
    fs::path full = path_ / relative;
    fs::create_directories(full);
    return full;
}

fs::path TempDir::WriteFile(const fs::path& relative, std::string_view bytes) const {
    fs::path full = path_ / relative;
    fs::create_directories(full.parent_path());
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open also sets the stream's fail state, so it throws here too.
    if (!out)
        throw std::runtime_error("cannot write test file " + full.string());
    return full;
}

fs::path TempDir::WriteFile(const fs::path& relative, uint64_t size, char fill) const {
    fs::path full = path_ / relative;
    fs::create_directories(full.parent_path());
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    const std::string chunk(1 << 16, fill);
    // 100000 bytes go out as 65536 and then 34464; size 0 leaves an empty file.
    for (uint64_t left = size; left != 0;) {
        const auto n = static_cast<std::streamsize>(left < chunk.size() ? left : chunk.size());
        out.write(chunk.data(), n);
        left -= static_cast<uint64_t>(n);
    }
    if (!out)
        throw std::runtime_error("cannot write test file " + full.string());
    return full;
}
