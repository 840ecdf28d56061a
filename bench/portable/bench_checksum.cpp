// Cost of reading and writing checksum files, against decoding the same bytes alone, so that the
// figures show what the line forms and the name resolution add; and, for each case, the same at
// half the size, so that a ratio near 2 shows the work growing in step with the input (a
// quadratic step would show 4): a file of 100,000 lines, the same with one line that is not
// UTF-8, and one line of 10 MB in each form.
#include "ChecksumParser.h"
#include "ChecksumWriter.h"
#include "TextCodec.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int Lines = 100000;
constexpr std::size_t LongLine = 10 * 1000 * 1000;
constexpr int Rounds = 5;
const std::string Sha256 = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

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

TFileRecords RecordsOf(int Count) {
    TFileRecords records;
    for (int i = 0; i < Count; ++i) {
        TFileRecord r;
        r.Path = L"C:\\数据\\第 " + std::to_wstring(i / 1000) + L" 组\\文件 " + std::to_wstring(i) + L".bin";
        r.Digests[static_cast<int>(TChecksumAlgorithm::SHA256)] = std::wstring(Sha256.begin(), Sha256.end());
        records.push_back(std::move(r));
    }
    return records;
}

struct TParseCase {
    const char* What;
    std::function<std::string(std::size_t)> Make; // the bytes of a file of about that size
    std::size_t Size;
    const wchar_t* ChecksumPath;
    std::size_t Entries, BadLines; // what the parse must find
};

// Parses the case's bytes and its half and prints the time against decoding alone.
bool RunParseCase(const TParseCase& Case, const TChecksumLimits& Limits) {
    const std::string bytes = Case.Make(Case.Size), half = Case.Make(Case.Size / 2);
    TChecksumFile file;
    const double decodeMs = MedianMs([&] { DecodeChecksumText(bytes, nullptr); });
    const double parseMs = MedianMs([&] { file = ParseChecksumFile(bytes, Case.ChecksumPath, nullptr, Limits); });
    const double halfMs = MedianMs([&] { ParseChecksumFile(half, Case.ChecksumPath, nullptr, Limits); });
    const bool ok = file.Entries.size() == Case.Entries && file.BadLines.size() == Case.BadLines;
    std::printf("%-42s %9zu bytes  decode %7.1f ms  parse %7.1f ms (%4.1f x decode)  whole/half %4.2f%s\n", Case.What,
                bytes.size(), decodeMs, parseMs, parseMs / decodeMs, parseMs / halfMs, ok ? "" : "  MISMATCH");
    return ok;
}

} // namespace

int main() {
    const TFileRecords records = RecordsOf(Lines);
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
    bool ok = file.Entries.size() == static_cast<std::size_t>(Lines) && file.BadLines.empty() &&
              file.Entries.back().Path == records.back().Path;
    std::printf("entries %zu, bad lines %zu%s\n\n", file.Entries.size(), file.BadLines.size(), ok ? "" : "  MISMATCH");

    // The lines of that file, as many as asked for; with a byte that is no UTF-8 in the middle line.
    auto linesOf = [](bool StrayByte) {
        return [StrayByte](std::size_t Count) {
            std::string bytes =
                WriteChecksumText(RecordsOf(static_cast<int>(Count)), TChecksumFormat::SHA256, L"C:\\数据\\SHA256SUMS")
                    .Bytes;
            if (StrayByte)
                bytes.insert(bytes.find('\n', bytes.size() / 2) + 1, Sha256 + "  \xFF.bin\n");
            return bytes;
        };
    };
    auto name = [](std::size_t Size, const std::string& Unit) {
        std::string n;
        while (n.size() + Unit.size() <= Size)
            n += Unit;
        return n;
    };
    const wchar_t* sums = L"C:\\数据\\SHA256SUMS";
    const std::vector<TParseCase> cases = {
        {"100,000 lines", linesOf(false), Lines, sums, Lines, 0},
        {"100,000 lines, one not UTF-8", linesOf(true), Lines, sums, Lines + 1, 0},
        {"10 MB GNU line, one name", [&](std::size_t Size) { return Sha256 + "  " + name(Size, "n") + "\n"; }, LongLine,
         sums, 1, 0},
        {"10 MB GNU line, a folder every 2 characters",
         [&](std::size_t Size) { return Sha256 + "  " + name(Size, "a/") + "b\n"; }, LongLine, sums, 1, 0},
        {"10 MB GNU line, climbing out with ../",
         [&](std::size_t Size) { return Sha256 + "  " + name(Size, "../") + "b\n"; }, LongLine, sums, 1, 0},
        {"10 MB escaped GNU line",
         [&](std::size_t Size) { return "\\" + Sha256 + "  " + name(Size, "\\n\\\\") + "\n"; }, LongLine, sums, 1, 0},
        {"10 MB BSD tag, parentheses in the name",
         [&](std::size_t Size) { return "SHA256 (" + name(Size, "(a)") + ") = " + Sha256 + "\n"; }, LongLine, sums, 1,
         0},
        {"10 MB SFV line, blanks in the name", [&](std::size_t Size) { return name(Size, "a ") + "b DEADBEEF\n"; },
         LongLine, L"C:\\数据\\x.sfv", 1, 0},
        {"10 MB line that is no entry", [&](std::size_t Size) { return name(Size, "zz ") + "\n"; }, LongLine, sums, 0,
         1},
    };
    // The line limit raised to let the long lines through.
    TChecksumLimits limits;
    limits.LineLength = LongLine + 200;
    for (const auto& c : cases)
        ok &= RunParseCase(c, limits);

    // With the program's own limit the same line refuses the file.
    const std::string refused = Sha256 + "  " + name(LongLine, "n") + "\n";
    TChecksumFile refusedFile;
    const double refuseMs = MedianMs([&] { refusedFile = ParseChecksumFile(refused, checksumPath, nullptr); });
    std::printf("10 MB line against the limit of %zu characters: refused in %.1f ms%s\n", MaxChecksumLineLength,
                refuseMs, refusedFile.Exceeded == TChecksumLimit::LineLength ? "" : "  NOT REFUSED");
    ok &= refusedFile.Exceeded == TChecksumLimit::LineLength;
    return ok ? 0 : 1;
}
