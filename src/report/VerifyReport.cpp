#include "VerifyReport.h"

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
    }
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

std::wstring VerifySummaryBlock(const std::wstring& ChecksumPath, const TVerifyTally& Tally,
                                const std::vector<int>& BadLines) {
    return L"校验文件: " + ChecksumPath + L"\r\n" + L"共 " + std::to_wstring(Tally.Total()) + L" 个文件：一致 " +
           std::to_wstring(Tally.Equal) + L" 个，不一致 " + std::to_wstring(Tally.Different) + L" 个，无法读取 " +
           std::to_wstring(Tally.Unreadable) + L" 个\r\n" + BadLinesLine(BadLines);
}

std::wstring ChecksumFileProblemBlock(const std::wstring& ChecksumPath, TChecksumFileProblem Problem,
                                      const std::vector<int>& BadLines) {
    const wchar_t* reason = L"";
    switch (Problem) {
    case TChecksumFileProblem::Empty:
        reason = L"校验文件为空";
        break;
    case TChecksumFileProblem::NoUsableLine:
        reason = L"校验文件中没有可识别的校验行";
        break;
    case TChecksumFileProblem::TooLarge:
        reason = L"校验文件过大";
        break;
    }
    return L"校验文件: " + ChecksumPath + L"\r\n" + L"错误原因：" + reason + L"\r\n" + BadLinesLine(BadLines);
}
