#include "VerifyReport.h"

#include "VisibleName.h"

namespace {

constexpr wchar_t SignatureLine[] = L"签名: 校验文件带有 OpenPGP 签名，未验证签名\r\n";

std::wstring ChecksumFileLine(const std::wstring& ChecksumPath) {
    return L"校验文件: " + VisibleName(ChecksumPath) + L"\r\n";
}

std::wstring ProblemReason(TChecksumFileProblem Problem, const TChecksumFile& File) {
    switch (Problem) {
    case TChecksumFileProblem::None:
        break;
    case TChecksumFileProblem::Empty:
        return L"校验文件为空";
    case TChecksumFileProblem::NoChecksumLine:
        return L"校验文件中没有校验行";
    case TChecksumFileProblem::NoUsableLine:
        return L"校验文件中没有可识别的校验行";
    case TChecksumFileProblem::TooLarge:
        return L"校验文件过大（超过 " + std::to_wstring(MaxChecksumFileSize / (1024 * 1024)) + L" MB）";
    case TChecksumFileProblem::LineTooLong:
        return L"校验文件第 " + std::to_wstring(File.ExceededLine) + L" 行过长（超过 " +
               std::to_wstring(MaxChecksumLineLength) + L" 个字符）";
    case TChecksumFileProblem::TooManyEntries:
        return L"校验文件的校验行过多（超过 " + std::to_wstring(MaxChecksumEntries) + L" 行）";
    }
    return {};
}

} // namespace

void TVerifyTally::Add(TVerifyOutcome Outcome) {
    switch (Outcome) {
    case TVerifyOutcome::Equal:
        ++Equal;
        break;
    case TVerifyOutcome::Different:
        ++Different;
        break;
    case TVerifyOutcome::Unreadable:
        ++Unreadable;
        break;
    case TVerifyOutcome::Missing:
        ++Missing;
        break;
    }
}

TVerifyVerdict TVerifyTally::Verdict() const {
    if (Different != 0 || Unreadable != 0 || NoneExists())
        return TVerifyVerdict::Fault;
    return Missing != 0 ? TVerifyVerdict::MissingOnly : TVerifyVerdict::Clean;
}

std::wstring VerifyResultLine(bool Equal, const std::wstring& Expected) {
    if (Equal)
        return L"校验结果: 一致\r\n";
    return L"校验结果: 不一致（校验文件中为 " + Expected + L"）\r\n";
}

std::wstring BadLinesLine(const std::vector<int>& BadLines) {
    if (BadLines.empty())
        return {};
    std::wstring line = L"无法识别的行: " + std::to_wstring(BadLines.size()) + L" 行（第 ";
    for (std::size_t i = 0; i < BadLines.size() && i < BadLineNumbersShown; ++i) {
        if (i > 0)
            line += L"、";
        line += std::to_wstring(BadLines[i]);
    }
    line += L" 行";
    if (BadLines.size() > BadLineNumbersShown)
        line += L"等";
    return line + L"）\r\n";
}

std::wstring MissingFilesBlock(const std::vector<std::wstring>& Paths) {
    if (Paths.empty())
        return {};
    std::wstring block = L"未找到的文件 (" + std::to_wstring(Paths.size()) + L" 个):\r\n";
    for (const auto& path : Paths)
        block += VisibleName(path) + L"\r\n";
    return block;
}

std::wstring VerifySummaryBlock(const std::wstring& ChecksumPath, const TVerifySummary& Summary) {
    const TVerifyTally& t = Summary.Tally;
    std::wstring block = ChecksumFileLine(ChecksumPath) + L"共 " + std::to_wstring(t.Total()) + L" 个文件：一致 " +
                         std::to_wstring(t.Equal) + L" 个，不一致 " + std::to_wstring(t.Different) + L" 个，无法读取 " +
                         std::to_wstring(t.Unreadable) + L" 个，未找到 " + std::to_wstring(t.Missing) + L" 个\r\n";
    if (t.NoneExists())
        block += L"校验文件中列出的文件都不存在\r\n";
    if (Summary.OutsideFolder != 0)
        block += std::to_wstring(Summary.OutsideFolder) + L" 个条目位于校验文件所在文件夹之外\r\n";
    block += BadLinesLine(Summary.BadLines);
    if (Summary.Signed)
        block += SignatureLine;
    return block;
}

TChecksumFileProblem ProblemOf(const TChecksumFile& File) {
    switch (File.Exceeded) {
    case TChecksumLimit::LineLength:
        return TChecksumFileProblem::LineTooLong;
    case TChecksumLimit::Entries:
        return TChecksumFileProblem::TooManyEntries;
    case TChecksumLimit::None:
        break;
    }
    if (!File.Entries.empty())
        return TChecksumFileProblem::None;
    if (!File.BadLines.empty())
        return TChecksumFileProblem::NoUsableLine;
    return File.OnlyBlankLines ? TChecksumFileProblem::Empty : TChecksumFileProblem::NoChecksumLine;
}

std::wstring ChecksumFileProblemBlock(const std::wstring& ChecksumPath, TChecksumFileProblem Problem,
                                      const TChecksumFile& File) {
    std::wstring block = ChecksumFileLine(ChecksumPath) + L"错误原因：" + ProblemReason(Problem, File) + L"\r\n" +
                         BadLinesLine(File.BadLines);
    if (File.Signed)
        block += SignatureLine;
    return block;
}
