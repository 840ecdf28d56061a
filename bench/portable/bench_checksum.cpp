// Cost of reading and writing a checksum file of 100,000 lines, against decoding the same bytes
// alone, so that the figures show what the line forms and the name resolution add.
#include "ChecksumParser.h"
#include "ChecksumWriter.h"
#include "TextCodec.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int Lines = 100000;
constexpr int Rounds = 5;

template <typename F>
double MedianMs(F&& Work) {
    std::vector<double> ms;
    for (int r = 0; r < Rounds; ++r) {
        const auto start = std::chrono::steady_clock::now();
        Work();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    return ms[Rounds / 2];
}

} // namespace

int main() {
    TFileRecords records;
    for (int i = 0; i < Lines; ++i) {
        TFileRecord r;
        r.Path = L"C:\\数据\\第 " + std::to_wstring(i / 1000) + L" 组\\文件 " + std::to_wstring(i) + L".bin";
        r.Digests[static_cast<int>(TChecksumAlgorithm::SHA256)] =
            L"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
        records.push_back(std::move(r));
    }
    const std::wstring checksumPath = L"C:\\数据\\SHA256SUMS";

    TChecksumText text;
    const double writeMs = MedianMs([&] { text = WriteChecksumText(records, TChecksumFormat::SHA256, checksumPath); });
    std::size_t decoded = 0;
    const double decodeMs = MedianMs([&] { decoded = FromUtf8(text.Bytes)->size(); });
    TChecksumFile file;
    const double parseMs = MedianMs([&] { file = ParseChecksumFile(text.Bytes, checksumPath, nullptr); });

    std::printf("checksum file of %d lines, %zu bytes (%zu characters), median of %d rounds\n", Lines,
                text.Bytes.size(), decoded, Rounds);
    std::printf("decode UTF-8 only (baseline) %8.1f ms\n", decodeMs);
    std::printf("parse and resolve names      %8.1f ms  %5.1f x baseline  %6.0f lines/ms\n", parseMs,
                parseMs / decodeMs, Lines / parseMs);
    std::printf("write from records           %8.1f ms  %5.1f x baseline\n", writeMs, writeMs / decodeMs);
    const bool ok = file.Entries.size() == static_cast<std::size_t>(Lines) && file.BadLines.empty() &&
                    file.Entries.back().Path == records.back().Path;
    std::printf("entries %zu, bad lines %zu%s\n", file.Entries.size(), file.BadLines.size(), ok ? "" : "  MISMATCH");
    return ok ? 0 : 1;
}
