/*
 * Builds the texts of a verification against a checksum file and keeps its counts. Outcomes enter
 * TVerifyTally through Add, and Verdict and VerifySummaryBlock read the totals from it. For a
 * checksum file with nothing to verify, ProblemOf derives the reason from the parsed file and
 * ChecksumFileProblemBlock words it. The list of missing files is composed in one place, the
 * counted form of ForEachMissingFilesPart, which the list form and MissingFilesBlock build on.
 */
#include "VerifyReport.h"

#include "Texts.h"
#include "VisibleName.h"

namespace {

// What the file's OpenPGP frame is, a line each: a whole signature, a signed message without
// one, a signature without its end.
std::wstring SignatureLines(bool Signed, bool MessageWithoutSignature, int UnendedSignatureLine) {
    std::wstring lines;
    if (Signed)
        lines += std::wstring(Texts::SignatureText) + L"\r\n";
    if (MessageWithoutSignature)
        lines += std::wstring(Texts::MessageWithoutSignatureText) + L"\r\n";
    if (UnendedSignatureLine != 0)
        lines += Texts::UnendedSignatureText(UnendedSignatureLine) + L"\r\n";
    return lines;
}

std::wstring ChecksumFileLine(const std::wstring& ChecksumPath) {
    return Texts::ChecksumFileLabel + VisibleName(ChecksumPath) + L"\r\n";
}

// Only LineTooLong reads File, for the number of the line, so that problem needs the parsed file
// passed along. None gives empty text.
std::wstring ProblemReason(TChecksumFileProblem Problem, const TChecksumFile& File) {
    switch (Problem) {
    case TChecksumFileProblem::None:
        break;
    case TChecksumFileProblem::Empty:
        return Texts::EmptyChecksumFile;
    case TChecksumFileProblem::NoChecksumLine:
        return Texts::NoChecksumLine;
    case TChecksumFileProblem::NoUsableLine:
        return Texts::NoUsableChecksumLine;
    case TChecksumFileProblem::TooLarge:
        return Texts::ChecksumFileTooLargeText(MaxChecksumFileSize / (1024 * 1024));
    case TChecksumFileProblem::LineTooLong:
        return Texts::ChecksumLineTooLongText(File.ExceededLine, MaxChecksumLineLength);
    case TChecksumFileProblem::TooManyEntries:
        return Texts::TooManyChecksumLinesText(MaxChecksumEntries);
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

// Faults are tested first, so they outweigh missing files. Three equal and two missing give
// MissingOnly; two missing and nothing else give Fault through NoneExists. An empty tally is
// Clean. Unverified does not come from here, as the tally knows nothing of signatures.
TVerifyVerdict TVerifyTally::Verdict() const {
    if (Different != 0 || Unreadable != 0 || NoneExists())
        return TVerifyVerdict::Fault;
    return Missing != 0 ? TVerifyVerdict::MissingOnly : TVerifyVerdict::Clean;
}

std::wstring VerifyResultLine(bool Equal, const std::wstring& Expected) {
    if (Equal)
        return Texts::MatchText + std::wstring(L"\r\n");
    return Texts::MismatchExpectedText(Expected) + L"\r\n";
}

std::wstring BadLinesLine(const std::vector<int>& BadLines) {
    if (BadLines.empty())
        return {};
    std::wstring numbers;
    for (std::size_t i = 0; i < BadLines.size() && i < BadLineNumbersShown; ++i) {
        if (i > 0)
            numbers += Texts::BadLineSeparator;
        numbers += std::to_wstring(BadLines[i]);
    }
    // The count is that of all bad lines, even when fewer numbers are listed: 12 bad lines give
    // ten numbers, the count 12 and true for the cut. Exactly ten give false.
    return Texts::BadLinesText(BadLines.size(), numbers, BadLines.size() > BadLineNumbersShown) + L"\r\n";
}

std::wstring MissingFilesBlock(const std::vector<std::wstring>& Paths) {
    std::wstring block;
    ForEachMissingFilesPart(Paths, [&](const std::wstring& Part) {
        // Parts before the last arrive without their closing break, so it is put back between two
        // parts. An empty block marks the first part.
        if (!block.empty())
            block += L"\r\n";
        block += Part;
        return true;
    });
    return block;
}

void ForEachMissingFilesPart(const std::vector<std::wstring>& Paths,
                             const std::function<bool(const std::wstring& Part)>& Part) {
    ForEachMissingFilesPart(Paths.size(), [&Paths](std::size_t I) { return Paths[I]; }, Part);
}

void ForEachMissingFilesPart(std::size_t Count, const std::function<std::wstring(std::size_t)>& PathAt,
                             const std::function<bool(const std::wstring& Part)>& Part) {
    if (Count == 0)
        return;
    std::wstring part = Texts::MissingFilesText(Count);
    for (std::size_t i = 0; i < Count; ++i) {
        const std::wstring line = VisibleName(PathAt(i));
        // The 2 stands for the break that would join the line to the part. With the limit of
        // 65,536, a part of 65,500 characters still takes a path of 34 but not one of 35.
        if (part.size() + 2 + line.size() > MissingFilesPartChars) {
            if (!Part(part))
                return;
            // The new part starts with the path itself, without a break in front. A path longer
            // than the limit is added all the same and so makes up a part by itself, unless it is
            // the last, which also gets the closing break.
            part.clear();
        } else {
            part += L"\r\n";
        }
        part += line;
    }
    // Only this last part ends in a break. Its result is ignored because nothing is left to stop.
    Part(part + L"\r\n");
}

std::wstring VerifySummaryBlock(const std::wstring& ChecksumPath, const TVerifySummary& Summary) {
    const TVerifyTally& t = Summary.Tally;
    std::wstring block = ChecksumFileLine(ChecksumPath) + Summary.SignatureLines +
                         Texts::CountsText(t.Total(), t.Equal, t.Different, t.Unreadable, t.Missing) + L"\r\n";
    std::wstring digests;
    // Names follow the order of DigestTable. If no digest is set, the whole line is left out.
    for (const TDigestInfo& info : DigestTable)
        if (Summary.Digests[info.Algorithm])
            digests += (digests.empty() ? L"" : Texts::BadLineSeparator) + std::wstring(info.Name);
    if (!digests.empty())
        block += Texts::DigestsUsedLabel + digests + L"\r\n";
    if (t.NoneExists())
        block += Texts::NoListedFileExists + std::wstring(L"\r\n");
    if (Summary.OutsideFolder != 0)
        block += Texts::OutsideFolderText(Summary.OutsideFolder) + L"\r\n";
    block += BadLinesLine(Summary.BadLines);
    return block + SignatureLines(Summary.Signed, Summary.MessageWithoutSignature, Summary.UnendedSignatureLine);
}

TChecksumFileProblem ProblemOf(const TChecksumFile& File) {
    // An exceeded limit comes before everything else, even if entries had been read by then.
    // TooLarge is not among the results, so a caller must name that problem itself.
    switch (File.Exceeded) {
    case TChecksumLimit::LineLength:
        return TChecksumFileProblem::LineTooLong;
    case TChecksumLimit::Entries:
        return TChecksumFileProblem::TooManyEntries;
    case TChecksumLimit::None:
        break;
    }
    // One usable entry is enough; bad lines beside it are no problem here and are reported by the
    // summary instead.
    if (!File.Entries.empty())
        return TChecksumFileProblem::None;
    if (!File.BadLines.empty())
        return TChecksumFileProblem::NoUsableLine;
    return File.OnlyBlankLines ? TChecksumFileProblem::Empty : TChecksumFileProblem::NoChecksumLine;
}

std::wstring ChecksumFileProblemBlock(const std::wstring& ChecksumPath, TChecksumFileProblem Problem,
                                      const TChecksumFile& File) {
    std::wstring block = ChecksumFileLine(ChecksumPath) + Texts::ReasonLabel + ProblemReason(Problem, File) + L"\r\n" +
                         BadLinesLine(File.BadLines);
    return block + SignatureLines(File.Signed, File.MessageWithoutSignature, File.UnendedSignatureLine);
}
