// The signature over a checksum file as the verification uses it: the names a signature goes by,
// what of a signed file is read as checksum lines (each line at its own number), the summary's
// lines and the taskbar's verdict.
#include <gtest/gtest.h>

#include <string>

#include "ChecksumParser.h"
#include "ChecksumSignature.h"
#include "ResultViewTone.h"
#include "Texts.h"

namespace {

TEST(ChecksumSignature, ASignatureNamesTheFileItSignsByItsOwnNameWithoutTheExtension) {
    const struct {
        const wchar_t* Signature;
        const wchar_t* Signed;
        bool ListsChecksums;
    } cases[] = {
        {L"C:\\d\\SHA512SUMS.sign", L"C:\\d\\SHA512SUMS", true},        // Debian
        {L"C:\\d\\SHA256SUMS.gpg", L"C:\\d\\SHA256SUMS", true},         // Ubuntu
        {L"C:\\d\\sha256sum.txt.GPG", L"C:\\d\\sha256sum.txt", true},   // Mint, extension in capitals
        {L"C:\\d\\archlinux.iso.sig", L"C:\\d\\archlinux.iso", false},  // Arch
        {L"C:\\d\\tails.img.asc", L"C:\\d\\tails.img", false},          // Tails
        {L"C:\\d\\tool.tar.gz.minisig", L"C:\\d\\tool.tar.gz", false},
        {L"C:\\d\\Fedora-41-x86_64-CHECKSUM.asc", L"C:\\d\\Fedora-41-x86_64-CHECKSUM", true},
        {L"C:\\d\\image.sha256.sig", L"C:\\d\\image.sha256", true},
        {L"C:\\d\\.sig", L"", false}, // nothing left to name a file
        {L"C:\\d\\SHA256SUMS", L"", false},
        {L"C:\\d\\notes.signature", L"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.Signature)));
        EXPECT_EQ(SignedFileOf(c.Signature), c.Signed);
        if (*c.Signed) {
            EXPECT_EQ(IsChecksumFileName(c.Signed), c.ListsChecksums);
        }
    }
    const std::vector<std::wstring> beside = DetachedSignaturePaths(L"C:\\d\\SHA512SUMS");
    EXPECT_EQ(beside, (std::vector<std::wstring>{L"C:\\d\\SHA512SUMS.sig", L"C:\\d\\SHA512SUMS.asc",
                                                 L"C:\\d\\SHA512SUMS.gpg", L"C:\\d\\SHA512SUMS.sign",
                                                 L"C:\\d\\SHA512SUMS.minisig"}));
}

// Without a key the outcome is "cannot verify"; what matters here is what the parser is left
// with: the signed lines only, each at the number it has in the file.
TEST(ChecksumSignature, OnlyTheSignedLinesAreReadAndKeepTheirNumbers) {
    const std::string md5 = "900150983cd24fb0d6963f7d28e17f72";
    // A whole signature block ("hello" with its CRC-24) is enough for the frame; it verifies
    // against no key.
    const std::string signature = "-----BEGIN PGP SIGNATURE-----\n\naGVsbG8=\n=R/WK\n-----END PGP SIGNATURE-----\n";
    const std::string file = "evil line before\n"                            // 1
                             "-----BEGIN PGP SIGNED MESSAGE-----\n"          // 2
                             "Hash: SHA512\n"                                // 3
                             "\n"                                            // 4
                             + md5 + "  a.txt\n"                             // 5
                             "not a checksum line\n"                         // 6
                             + md5 + "  b.txt\n"                             // 7
                             + signature +                                   // 8-12 (5 lines)
                             md5 + "  evil-after.txt\n";                     // 13
    ASSERT_EQ(EmbeddedSignatureOf(file), TEmbeddedSignature::ClearSigned);
    std::string bytes = file;
    TChecksumSignature result;
    CheckEmbeddedSignature(TEmbeddedSignature::ClearSigned, bytes, TKeyRing(), 0, result);
    EXPECT_EQ(SignatureVerdictOf(result), TSignatureVerdict::CannotVerify);
    EXPECT_EQ(result.UnsignedLines, 2u);
    const TChecksumFile parsed = ParseChecksumFile(bytes, L"C:\\d\\MD5SUMS", nullptr);
    ASSERT_EQ(parsed.Entries.size(), 2u);
    EXPECT_EQ(parsed.Entries[0].Name, L"a.txt");
    EXPECT_EQ(parsed.Entries[0].Line, 5);
    EXPECT_EQ(parsed.Entries[1].Line, 7);
    EXPECT_EQ(parsed.BadLines, std::vector<int>{6});
    EXPECT_FALSE(parsed.Signed);

    // A file that carries no signature of its own is left to the detached ones.
    EXPECT_EQ(EmbeddedSignatureOf(md5 + "  a.txt\n"), TEmbeddedSignature::None);
}

TEST(ChecksumSignature, SummaryAndTaskbarFollowTheSignature) {
    TChecksumSignature invalid;
    invalid.Outcome.Verdict = TSignatureVerdict::Invalid;
    invalid.UnsignedLines = 3;
    const std::wstring lines = SignatureSummaryLines(invalid);
    EXPECT_EQ(lines, Texts::SignatureInvalidSummaryText() + L"\r\n" + Texts::UnsignedLinesText(3) + L"\r\n");
    EXPECT_EQ(LineTone(Texts::SignatureInvalidSummaryText()), TLineTone::Fault);

    // Keys that cannot be read: cannot verify, with the system's reason on the same line.
    TChecksumSignature noKeys;
    noKeys.Outcome.Verdict = TSignatureVerdict::Valid;
    noKeys.KeysProblem = L"无法打开文件\r\n拒绝访问。";
    noKeys.SignaturePath = L"C:\\d\\SHA512SUMS.sign";
    EXPECT_EQ(SignatureVerdictOf(noKeys), TSignatureVerdict::CannotVerify);
    EXPECT_EQ(SignatureBlock(noKeys),
              Texts::SignatureUnverifiedText(Texts::SignatureKeysUnreadableReason(L"无法打开文件 拒绝访问。")) + L"\r\n" +
                  Texts::SignatureFileLabel + L"C:\\d\\SHA512SUMS.sign\r\n");

    using D = TVerifyVerdict;
    using S = TSignatureVerdict;
    const struct {
        D Digests;
        S Signature;
        D Shown;
    } verdicts[] = {
        {D::Clean, S::Valid, D::Clean},
        {D::Clean, S::Invalid, D::Fault},         // every digest equal, and still not to be trusted
        {D::Clean, S::CannotVerify, D::Unverified},
        {D::MissingOnly, S::CannotVerify, D::Unverified},
        {D::MissingOnly, S::Valid, D::MissingOnly},
        {D::Fault, S::CannotVerify, D::Fault},
        {D::Fault, S::Valid, D::Fault},
    };
    for (const auto& v : verdicts)
        EXPECT_EQ(VerdictWithSignature(v.Digests, v.Signature), v.Shown)
            << int(v.Digests) << " " << int(v.Signature);
}

} // namespace
