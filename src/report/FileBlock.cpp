/*
 * Turns one file's record into the text of its report block. FileBlockKinds decides which lines
 * the block has and in what order; FileBlock walks that plan and has each line rendered, so the
 * kinds and the written lines stay in step. A failed record takes a shorter way: its plan is the
 * two error kinds, and ErrorBlock writes the text. Optional parts of the record are dereferenced
 * during rendering without another test, because the plan lists their kinds only when they are
 * present.
 */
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
    // Open shares the label after the switch with None, so a label comes back for these two as
    // well.
    case TFileFailure::Open:
    case TFileFailure::None:
        break;
    }
    return Texts::OpenFailedLabel;
}

// Must stay at two lines, since FileBlockKinds answers a failed record with ErrorHead and
// ErrorReason. The listed path is shown whole here, whatever Options.Path says.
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
        // For "C:a.txt" the colon is at index 1 and the name starts at index 2. A path with
        // neither separator is kept whole.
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
    // Bytes per millisecond divided by 1000 are millions of bytes per second: 250,000,000 bytes in
    // 2,000 ms give 125,000, then 125.00. The test above also keeps zero out of the divisor.
    const double megabytesPerSecond = static_cast<double>(Size) / static_cast<double>(ElapsedMs) / 1000.0;
    return Texts::SpeedText(FormatFixed2(megabytesPerSecond));
}

std::optional<TChecksumAlgorithm> DigestOfLine(TLineKind Kind) {
    // Digest + 2 gives index 2. A kind before Digest wraps round to a huge unsigned number, which
    // the test below turns away.
    const unsigned index = static_cast<unsigned>(Kind) - static_cast<unsigned>(TLineKind::Digest);
    if (Kind < TLineKind::Digest || index >= ChecksumAlgorithmCount)
        return std::nullopt;
    return static_cast<TChecksumAlgorithm>(index);
}

std::vector<TLineKind> FileBlockKinds(const TFileRecord& Record, const THashOptions& Options) {
    if (Record.Failed())
        return {TLineKind::ErrorHead, TLineKind::ErrorReason};
    std::vector<TLineKind> kinds{TLineKind::Name};
    if (Options.Size)
        kinds.push_back(TLineKind::Size);
    if (Options.Ver && Record.Version)
        kinds.push_back(TLineKind::Version);
    if (Options.Time && Record.Modified)
        kinds.push_back(TLineKind::Time);
    // The record decides here, not Options.Digests: a digest gets a line when its text is not
    // empty.
    for (const TDigestInfo& info : DigestTable)
        if (!Record.Digest(info.Algorithm).empty())
            kinds.push_back(DigestLineKind(info.Algorithm));
    // Tests that a time is present, not that it is above zero, so a measured 0 ms still gets its
    // line.
    if (Options.CalcTime && Record.ElapsedMs)
        kinds.push_back(TLineKind::CalcTime);
    if (Record.Check)
        kinds.push_back(Record.Check->Matched ? TLineKind::CheckMatch : TLineKind::CheckMismatch);
    return kinds;
}

std::wstring FileBlock(const TFileRecord& Record, const THashOptions& Options, TShortSizeText ShortSize) {
    if (Record.Failed())
        return ErrorBlock(Record);
    std::wstring block;
    for (const TLineKind kind : FileBlockKinds(Record, Options)) {
        switch (kind) {
        case TLineKind::Name:
            block += GetFileNameLine(Record.ListedPath, Options.Path);
            break;
        case TLineKind::Size:
            // The short form is asked for only when the plan has a size line.
            block += FileSizeLine(Record.Size, ShortSize(Record.Size));
            break;
        case TLineKind::Version:
            block += FileVersionLine(*Record.Version);
            break;
        case TLineKind::Time:
            block += FileTimeLine(*Record.Modified);
            break;
        case TLineKind::CalcTime: {
            const uint32_t elapsed = *Record.ElapsedMs;
            block += Texts::CalcTimeLabel + Texts::SecondsText(FormatFixed2(elapsed / 1000.0)) +
                     GetSpeedText(Record.Size, elapsed) + LineBreak;
            break;
        }
        case TLineKind::CheckMatch:
        case TLineKind::CheckMismatch:
            block += VerifyResultLine(Record.Check->Matched, Record.Check->Expected);
            break;
        // Digest kinds beyond the first have no enumerator of their own, so they are all handled
        // here. For a kind that is no digest, DigestOfLine gives nothing and no text is added.
        default:
            if (const std::optional<TChecksumAlgorithm> algorithm = DigestOfLine(kind)) {
                const TDigestInfo& info = AlgorithmInfo(*algorithm);
                block += info.Name + std::wstring(L": ") + DigestInCase(Record.Digest(*algorithm), Options.Upcase) +
                         LineBreak;
            }
            break;
        }
    }
    return block;
}
