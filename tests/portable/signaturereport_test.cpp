// A signature's outcome as the report's lines: the verdict first, then who signed and when, or
// why it could not be verified.
#include <gtest/gtest.h>

#include <string>

#include "ResultViewTone.h"
#include "SignatureReport.h"
#include "Texts.h"

namespace {

// Sets just the verdict and the problem. Signer, key, time and format keep their initial values
// until a test assigns them, so a bare outcome also stands for a signature about which nothing
// more is known.
TSignatureOutcome Outcome(TSignatureVerdict Verdict, TSignatureProblem Problem) {
    TSignatureOutcome o;
    o.Verdict = Verdict;
    o.Problem = Problem;
    return o;
}

TEST(SignatureReport, ResultLineLeadsWithTheVerdictAndNamesSignerKeyAndTime) {
    TSignatureOutcome valid = Outcome(TSignatureVerdict::Valid, TSignatureProblem::None);
    valid.SignerUserId = "Debian CD signing key <debian-cd@lists.debian.org>";
    valid.Fingerprint = "DF9B9C49EAA9298432589D76DA87E80D6294BE9B";
    valid.SignedAt = 1700000000; // 2023-11-14 22:13:20 UTC
    const std::vector<std::wstring> lines = SignatureResultLines(valid);
    // ASSERT rather than EXPECT, because lines[0] below must not be read from an empty vector.
    ASSERT_EQ(lines.size(), 1u);
    // The 40 hex digits come out as ten groups of four with single blanks between them: DF9B9C49…
    // becomes "DF9B 9C49 …".
    EXPECT_EQ(lines[0], std::wstring(Texts::SignatureValidLabel) +
                            L"（签名者 Debian CD signing key <debian-cd@lists.debian.org>，指纹 DF9B 9C49 EAA9 2984 "
                            L"3258 9D76 DA87 E80D 6294 BE9B，签名时间 2023-11-14 22:13:20 UTC）");
    // LineTone gets nothing but the text, so the line must still be recognised by its wording once
    // the signer's details follow the label.
    EXPECT_EQ(LineTone(lines[0]), TLineTone::Match);

    // minisign: the key id as minisign prints it, and the trusted comment on a line of its own.
    TSignatureOutcome minisign = valid;
    // The copy keeps the Valid verdict and the signing time; only the format, signer, key and
    // trusted comment differ.
    minisign.Format = TSignatureFormat::Minisign;
    minisign.SignerUserId = "minisign public key 0807060504030201";
    minisign.Fingerprint = "0807060504030201";
    minisign.TrustedComment = "timestamp:1700000000\tfile:image.iso";
    const std::vector<std::wstring> two = SignatureResultLines(minisign);
    ASSERT_EQ(two.size(), 2u);
    // The comma belongs to the searched text: it shows that the 16 digits stay in one piece,
    // unlike the grouped fingerprint above.
    EXPECT_NE(two[0].find(L"指纹 0807060504030201，"), std::wstring::npos);
    EXPECT_EQ(two[1], L"可信注释: timestamp:1700000000\tfile:image.iso");

    EXPECT_EQ(SignatureResultLines(Outcome(TSignatureVerdict::Invalid, TSignatureProblem::None)),
              std::vector<std::wstring>{Texts::SignatureInvalidText});
}

TEST(SignatureReport, EveryReasonNamesItselfAndNoKeyNamesTheKeyToImport) {
    const struct {
        TSignatureProblem Problem;
        const wchar_t* Reason;
    } reasons[] = {
        {TSignatureProblem::UnsupportedAlgorithm, Texts::SignatureUnsupportedAlgorithm},
        {TSignatureProblem::UnsupportedVersion, Texts::SignatureUnsupportedVersion},
        {TSignatureProblem::WeakDigest, Texts::SignatureWeakDigest},
        {TSignatureProblem::KeyExpired, Texts::SignatureKeyExpired},
        {TSignatureProblem::KeyRevoked, Texts::SignatureKeyRevoked},
        {TSignatureProblem::KeyNotForSigning, Texts::SignatureKeyNotForSigning},
        {TSignatureProblem::SignatureExpired, Texts::SignatureExpired},
        {TSignatureProblem::NotDocumentSignature, Texts::SignatureNotForFiles},
        {TSignatureProblem::Malformed, Texts::SignatureMalformed},
        {TSignatureProblem::TooLarge, Texts::SignatureTooLarge},
    };
    // The expected line is built with the same Texts function, so this checks which reason is
    // picked for a problem, not how it is worded. NoKey is left to the checks below, since its
    // text depends on WantedKey.
    for (const auto& r : reasons) {
        const std::vector<std::wstring> lines = SignatureResultLines(Outcome(TSignatureVerdict::CannotVerify, r.Problem));
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], Texts::SignatureUnverifiedText(r.Reason));
        EXPECT_EQ(LineTone(lines[0]), TLineTone::Warning);
    }
    TSignatureOutcome noKey = Outcome(TSignatureVerdict::CannotVerify, TSignatureProblem::NoKey);
    // The wanted key is grouped in fours like a fingerprint, and the line also points to the place
    // where keys are managed.
    noKey.WantedKey = "C1A09F801D4AFA6F";
    EXPECT_NE(SignatureResultLines(noKey)[0].find(L"C1A0 9F80 1D4A FA6F"), std::wstring::npos);
    EXPECT_NE(SignatureResultLines(noKey)[0].find(L"公钥管理"), std::wstring::npos);
    // A signature that names no signer: nothing to look for but the publisher's key.
    EXPECT_EQ(SignatureResultLines(Outcome(TSignatureVerdict::CannotVerify, TSignatureProblem::NoKey)),
              std::vector<std::wstring>{Texts::SignatureUnverifiedText(Texts::SignatureNoKeyUnnamedReason)});
}

TEST(SignatureReport, TimesAcrossDatesAndLeapYears) {
    EXPECT_EQ(SignatureTimeText(0), L"1970-01-01 00:00:00 UTC");
    // 2000 is divisible by 400 and so keeps its 29 February, although it is a century year.
    EXPECT_EQ(SignatureTimeText(951782400), L"2000-02-29 00:00:00 UTC");
    // The last second of 2099 is beyond 2147483647, so a signed 32-bit count of seconds could not
    // hold it.
    EXPECT_EQ(SignatureTimeText(4102444799), L"2099-12-31 23:59:59 UTC");
}

} // namespace
