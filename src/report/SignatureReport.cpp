/*
 * Words the outcome of a signature check as separate lines, adding no line breaks of its own.
 * SignatureResultLines chooses by verdict: a valid signature gives the signer's line and, if there
 * is one, the trusted comment; the other verdicts give one line each. ProblemText is consulted for
 * CannotVerify alone, so a Problem set beside another verdict is not shown. Text from keys and
 * signatures goes through Shown before it is placed in a line.
 */
#include "SignatureReport.h"

#include <chrono>
#include <cstdio>

#include "KeyStore.h"
#include "TextCodec.h"
#include "Texts.h"

namespace {

// Text from a key or a signature: UTF-8 as OpenPGP prescribes, else each byte as Latin-1, so
// that nothing in it is lost or taken for markup.
std::wstring Shown(const std::string& Utf8) {
    if (std::optional<std::wstring> text = FromUtf8(Utf8))
        return *text;
    return std::wstring(Utf8.begin(), Utf8.end());
}

std::wstring ProblemText(const TSignatureOutcome& Outcome) {
    switch (Outcome.Problem) {
    case TSignatureProblem::NoKey:
        // Without a wanted key there is nothing to name, so a text that takes no key is used.
        // Otherwise only OpenPGP keys are grouped; those of another format are shown as they are.
        if (Outcome.WantedKey.empty())
            return Texts::SignatureNoKeyUnnamedReason;
        return Texts::SignatureNoKeyReason(Shown(Outcome.Format == TSignatureFormat::OpenPgp
                                                     ? GroupedFingerprint(Outcome.WantedKey)
                                                     : Outcome.WantedKey));
    case TSignatureProblem::UnsupportedAlgorithm: return Texts::SignatureUnsupportedAlgorithm;
    case TSignatureProblem::UnsupportedVersion: return Texts::SignatureUnsupportedVersion;
    case TSignatureProblem::WeakDigest: return Texts::SignatureWeakDigest;
    case TSignatureProblem::KeyExpired: return Texts::SignatureKeyExpired;
    case TSignatureProblem::KeyRevoked: return Texts::SignatureKeyRevoked;
    case TSignatureProblem::KeyNotForSigning: return Texts::SignatureKeyNotForSigning;
    case TSignatureProblem::SignatureExpired: return Texts::SignatureExpired;
    case TSignatureProblem::NotDocumentSignature: return Texts::SignatureNotForFiles;
    case TSignatureProblem::TooLarge: return Texts::SignatureTooLarge;
    // Both end at the malformed text below, so CannotVerify has a reason even when Problem is
    // None.
    case TSignatureProblem::Malformed:
    case TSignatureProblem::None: break;
    }
    return Texts::SignatureMalformed;
}

} // namespace

std::wstring SignatureTimeText(int64_t Seconds) {
    using namespace std::chrono;
    const sys_seconds at{seconds{Seconds}};
    // Rounds down, not towards zero, so that times before 1970 work too: -1 falls on 1969-12-31
    // with 86,399 seconds left, shown as 23:59:59. Truncation would give 1970-01-01 and a negative
    // time of day.
    const sys_days day = floor<days>(at);
    const year_month_day date{day};
    const hh_mm_ss<seconds> time{at - day};
    wchar_t text[40];
    std::swprintf(text, std::size(text), L"%04d-%02u-%02u %02d:%02d:%02d UTC", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return text;
}

std::vector<std::wstring> SignatureResultLines(const TSignatureOutcome& Outcome) {
    std::vector<std::wstring> lines;
    switch (Outcome.Verdict) {
    case TSignatureVerdict::Valid: {
        const std::string fingerprint = Outcome.Format == TSignatureFormat::OpenPgp
                                            ? GroupedFingerprint(Outcome.Fingerprint)
                                            : Outcome.Fingerprint;
        // The signing time is optional and must be tested before it is dereferenced.
        lines.push_back(Texts::SignatureValidText(Shown(Outcome.SignerUserId), Shown(fingerprint),
                                                  Outcome.SignedAt ? SignatureTimeText(*Outcome.SignedAt) : L""));
        if (!Outcome.TrustedComment.empty())
            lines.push_back(Texts::SignatureTrustedCommentText(Shown(Outcome.TrustedComment)));
        break;
    }
    case TSignatureVerdict::Invalid: lines.push_back(Texts::SignatureInvalidText); break;
    case TSignatureVerdict::CannotVerify: lines.push_back(Texts::SignatureUnverifiedText(ProblemText(Outcome))); break;
    }
    return lines;
}
