/*
 * Finds out whether a checksum file carries its own signature, checks embedded or detached
 * signatures against a key ring, and turns the result into report text and a verdict. For an
 * embedded signature, EmbeddedSignatureOf picks the kind, and CheckEmbeddedSignature then stores
 * the outcome and rewrites the caller's bytes for the checksum parser. The text and verdict
 * functions read the filled TChecksumSignature, where a non-empty KeysProblem overrides the
 * outcome.
 */
#include "ChecksumSignature.h"

#include <array>
#include <cwctype>

#include "Armor.h"
#include "ChecksumParser.h"
#include "SignatureLimits.h"
#include "SignatureReport.h"
#include "Texts.h"
#include "VisibleName.h"

namespace {

// The extensions a detached signature takes, in the order they are looked for beside a file.
constexpr std::array<std::wstring_view, 5> SignatureExtensions = {L".sig", L".asc", L".gpg", L".sign", L".minisig"};

bool EndsWithNoCase(std::wstring_view Text, std::wstring_view End) {
    if (Text.size() < End.size())
        return false;
    const std::wstring_view tail = Text.substr(Text.size() - End.size());
    for (std::size_t i = 0; i < End.size(); ++i)
        if (std::towlower(tail[i]) != std::towlower(End[i]))
            return false;
    return true;
}

std::wstring_view NameOf(std::wstring_view Path) {
    const std::size_t slash = Path.find_last_of(L"\\/");
    return slash == std::wstring_view::npos ? Path : Path.substr(slash + 1);
}

// Text whose line numbers are those of the file: First - 1 empty lines, then Lines.
template <typename TLines>
std::string AtLine(int First, const TLines& Lines) {
    std::string text(First > 1 ? static_cast<std::size_t>(First - 1) : 0, '\n');
    for (const auto& line : Lines) {
        text.append(line.data(), line.size());
        text += '\n';
    }
    return text;
}

// The views point into Text, which must outlive them. A final line break adds no empty last line,
// while blank lines between others are kept: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string_view> LinesOf(std::string_view Text) {
    std::vector<std::string_view> lines;
    while (!Text.empty()) {
        const std::size_t end = Text.find('\n');
        lines.push_back(Text.substr(0, end));
        Text = end == std::string_view::npos ? std::string_view() : Text.substr(end + 1);
    }
    return lines;
}

// A reason from the system, on one line: each line break one blank.
std::wstring OneLine(const std::wstring& Text) {
    std::wstring line;
    for (std::size_t i = 0; i < Text.size(); ++i) {
        // Only the CR of a CR LF pair is skipped; its LF then becomes the single blank. A lone CR
        // or LF becomes a blank by itself.
        if (Text[i] == L'\r' && i + 1 < Text.size() && Text[i + 1] == L'\n')
            continue;
        line += Text[i] == L'\r' || Text[i] == L'\n' ? L' ' : Text[i];
    }
    return line;
}

std::vector<std::wstring> ResultLines(const TChecksumSignature& Signature) {
    if (!Signature.KeysProblem.empty())
        return {Texts::SignatureUnverifiedText(Texts::SignatureKeysUnreadableReason(OneLine(Signature.KeysProblem)))};
    return SignatureResultLines(Signature.Outcome);
}

} // namespace

TEmbeddedSignature EmbeddedSignatureOf(std::string_view Bytes) {
    if (SignatureFileKindOf(Bytes) == TSignatureFileKind::SignifyEmbedded)
        return TEmbeddedSignature::Signify;
    TClearSigned message;
    // Every status except NotClearSigned counts as clear-signed, so a message with a damaged frame
    // still reaches the signature check instead of passing for an unsigned file.
    return SplitClearSigned(Bytes, MaxClearSignedSize, message) == TClearSignedStatus::NotClearSigned
               ? TEmbeddedSignature::None
               : TEmbeddedSignature::ClearSigned;
}

std::vector<std::wstring> DetachedSignaturePaths(const std::wstring& Path) {
    std::vector<std::wstring> paths;
    for (std::wstring_view extension : SignatureExtensions)
        paths.push_back(Path + std::wstring(extension));
    return paths;
}

std::wstring SignedFileOf(const std::wstring& SignaturePath) {
    // The name must be longer than the extension: "SHA256SUMS.asc" gives "SHA256SUMS", but a file
    // named just ".asc" gives an empty result.
    for (std::wstring_view extension : SignatureExtensions)
        if (EndsWithNoCase(SignaturePath, extension) && NameOf(SignaturePath).size() > extension.size())
            return SignaturePath.substr(0, SignaturePath.size() - extension.size());
    return {};
}

bool IsChecksumFileName(const std::wstring& Path) {
    if (AlgorithmOfChecksumName(Path))
        return true;
    const std::wstring_view name = NameOf(Path);
    return EndsWithNoCase(name, L"SUMS") || EndsWithNoCase(name, L"CHECKSUM") || EndsWithNoCase(name, L"SUMS.txt");
}

void CheckEmbeddedSignature(TEmbeddedSignature Kind, std::string& Bytes, const TKeyRing& Keys, int64_t Now,
                            TChecksumSignature& Signature) {
    if (Kind == TEmbeddedSignature::Signify) {
        TSignifyEmbeddedCheck check = CheckSignifyEmbedded(Bytes, Keys);
        // AtLine builds the new text in full before Bytes is overwritten. This happens whatever
        // the outcome, so the caller must look at the verdict too.
        Signature.Outcome = std::move(check.Outcome);
        // The message follows the comment line and the signature line.
        Bytes = AtLine(3, LinesOf(check.Message));
        return;
    }
    TClearSignedCheck check = CheckClearSigned(Bytes, Keys, Now);
    Signature.Outcome = std::move(check.Outcome);
    // The outcome is already stored here, while Bytes and UnsignedLines stay untouched.
    if (check.Status != TClearSignedStatus::Ok)
        return;
    Signature.UnsignedLines = check.Message.LinesBefore + check.Message.LinesAfter;
    Bytes = AtLine(check.Message.FirstLine, check.Message.Lines);
}

TSignatureOutcome CheckDetachedSignatures(const std::vector<std::string>& Signatures, std::string_view Data,
                                          const TKeyRing& Keys, int64_t Now) {
    std::vector<TSignatureOutcome> outcomes;
    for (const std::string& signature : Signatures) {
        TDetachedCheck check(signature, Keys, Now);
        // Data is fed only to a check that asks for it, but Finish is called in either case, so
        // each signature adds one outcome.
        if (check.NeedsData())
            check.Update(ViewOf(Data));
        outcomes.push_back(check.Finish());
    }
    return CombineOutcomes(outcomes);
}

TSignatureVerdict SignatureVerdictOf(const TChecksumSignature& Signature) {
    // With unreadable keys the stored outcome says nothing about the signature, so it is passed
    // over.
    return Signature.KeysProblem.empty() ? Signature.Outcome.Verdict : TSignatureVerdict::CannotVerify;
}

std::wstring SignatureBlock(const TChecksumSignature& Signature) {
    std::wstring block;
    for (const std::wstring& line : ResultLines(Signature))
        block += line + L"\r\n";
    return block + Texts::SignatureFileLabel + VisibleName(Signature.SignaturePath) + L"\r\n";
}

std::wstring SignedFileBlock(const TChecksumSignature& Signature, const std::wstring& SignedFile) {
    return SignatureBlock(Signature) + Texts::SignedFileLabel + VisibleName(SignedFile) + L"\r\n";
}

std::wstring SignedFileMissingBlock(const std::wstring& SignaturePath, const std::wstring& SignedFile) {
    // No signature was checked in this case, so a reason stands where the result lines would be.
    return Texts::SignatureFileLabel + VisibleName(SignaturePath) + L"\r\n" + Texts::ReasonLabel +
           Texts::SignedFileMissing + L"：" + VisibleName(SignedFile) + L"\r\n";
}

std::wstring SignatureSummaryLines(const TChecksumSignature& Signature) {
    std::wstring lines;
    // An invalid signature gets one fixed line in place of its result lines; the count of unsigned
    // lines follows either way.
    if (SignatureVerdictOf(Signature) == TSignatureVerdict::Invalid)
        lines = Texts::SignatureInvalidSummaryText() + L"\r\n";
    else
        for (const std::wstring& line : ResultLines(Signature))
            lines += line + L"\r\n";
    if (Signature.UnsignedLines != 0)
        lines += Texts::UnsignedLinesText(Signature.UnsignedLines) + L"\r\n";
    return lines;
}

TVerifyVerdict VerdictWithSignature(TVerifyVerdict Digests, TSignatureVerdict Signature) {
    // The order matters: failed digests stay a Fault even when the signature cannot be verified.
    // Past this test, CannotVerify turns any other digest verdict into Unverified, and the
    // remaining signature verdicts leave the digests' own verdict as it is.
    if (Signature == TSignatureVerdict::Invalid || Digests == TVerifyVerdict::Fault)
        return TVerifyVerdict::Fault;
    if (Signature == TSignatureVerdict::CannotVerify)
        return TVerifyVerdict::Unverified;
    return Digests;
}
