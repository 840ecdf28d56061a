#include "FileBlock.h"

#include "Texts.h"
#include "VerifyReport.h"
#include "VisibleName.h"

namespace {

const wchar_t* FailureLabel(TFileFailure Failure) {
    switch (Failure) {
    case TFileFailure::Size:
        return Texts::SizeFailedLabel;
    // A read that broke off, or a buffer that could not be had: the digests would describe only
    // part of the file, so the file gets an error block instead.
    case TFileFailure::Read:
        return Texts::ReadFailedLabel;
    // A digest that could not be started, fed or finished: the same, for the same reason.
    case TFileFailure::Digest:
        return Texts::DigestFailedLabel;
    case TFileFailure::Open:
    case TFileFailure::None:
        break;
    }
    return Texts::OpenFailedLabel;
}

std::wstring ErrorBlock(const TFileRecord& Record) {
    return FailureLabel(Record.Failure) + VisibleName(Record.ListedPath) + LineBreak + Texts::ReasonLabel +
           Record.Error + LineBreak;
}

} // namespace

std::wstring GetFileNameLine(const std::wstring& Path, bool ShowPath) {
    std::wstring name = Path;
    if (!ShowPath) {
        // "C:a.txt" names a file relative to drive C's current folder: the colon ends the drive.
        const size_t last = Path.find_last_of(L"\\:");
        if (last != std::wstring::npos)
            name = Path.substr(last + 1);
    }
    return Texts::FileNameLabel + VisibleName(name) + LineBreak;
}

std::wstring FileSizeLine(int64_t Size, const std::wstring& ShortSize) {
    return Texts::FileSizeLabel + Texts::FileSizeText(ShortSize, FormatGrouped(Size)) + LineBreak;
}

std::wstring FileVersionLine(const TFileVersion& Version) {
    // The file version, not the product version; each part is an unsigned 16-bit number.
    return Texts::FileVersionLabel + std::to_wstring(Version[0]) + L"." + std::to_wstring(Version[1]) + L"." +
           std::to_wstring(Version[2]) + L"." + std::to_wstring(Version[3]) + LineBreak;
}

std::wstring FileTimeLine(const TLocalTime& Time) {
    return Texts::FileTimeLabel +
           FormatReportDateTime(Time.Year, Time.Month, Time.Day, Time.Hour, Time.Minute, Time.Second) + LineBreak;
}

std::wstring GetSpeedText(int64_t Size, int64_t ElapsedMs) {
    // A file done within a second gets no throughput.
    if (ElapsedMs <= 1000)
        return {};
    const double megabytesPerSecond = static_cast<double>(Size) / static_cast<double>(ElapsedMs) / 1000.0;
    return Texts::SpeedText(FormatFixed2(megabytesPerSecond));
}

std::wstring FileBlock(const TFileRecord& Record, const THashOptions& Options, TShortSizeText ShortSize) {
    if (Record.Failed())
        return ErrorBlock(Record);
    std::wstring block = GetFileNameLine(Record.ListedPath, Options.Path);
    if (Options.Size)
        block += FileSizeLine(Record.Size, ShortSize(Record.Size));
    if (Options.Ver && Record.Version)
        block += FileVersionLine(*Record.Version);
    if (Options.Time && Record.Modified)
        block += FileTimeLine(*Record.Modified);
    for (const TDigestInfo& info : DigestTable) {
        const std::wstring& digest = Record.Digest(info.Algorithm);
        if (!digest.empty())
            block += info.Name + std::wstring(L": ") + DigestInCase(digest, Options.Upcase) + LineBreak;
    }
    if (Options.CalcTime && Record.ElapsedMs) {
        const uint32_t elapsed = *Record.ElapsedMs;
        block += Texts::CalcTimeLabel + Texts::SecondsText(FormatFixed2(elapsed / 1000.0)) +
                 GetSpeedText(Record.Size, elapsed) + LineBreak;
    }
    if (Record.Check)
        block += VerifyResultLine(Record.Check->Matched, Record.Check->Expected);
    return block;
}
