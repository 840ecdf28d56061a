// Signed downloads as publishers lay them out (Debian's SHA512SUMS.sign, Fedora's clear-signed
// CHECKSUM, Arch's image.iso.sig, OpenBSD's SHA256.sig, a minisign signature), verified in the
// real main window with the publishers' keys imported, then each tampered with and each without
// its key. The fixtures are made on the build machine by gpg, signify and minisign
// (make-signature-fixtures.sh, a ctest fixture step), since none of them runs under Wine.
#include <windows.h>
#include <commdlg.h>
#include <shobjidl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "KeyStore.h"
#include "MainThread.h"
#include "Texts.h"
#include "TrustedKeysFile.h"
#include "UnitMain.h"
#include "support/TempDir.h"
#include "support/TextHelpers.h"
#include "support/windows/FormHarness.h"
#include "support/windows/SettingsSandbox.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& Path) {
    std::ifstream in(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const fs::path& Path, const std::string& Bytes) {
    std::ofstream(Path, std::ios::binary | std::ios::trunc) << Bytes;
}

// Hex digits, key comments: ASCII.
std::wstring Widen(const std::string& Ascii) {
    return std::wstring(Ascii.begin(), Ascii.end());
}

// The fixtures' folder as the build machine named it, seen through Wine's Z: drive.
fs::path FixtureFolder() {
    const char* unix = std::getenv("VESKAR_SIGNATURE_FIXTURES");
    if (!unix)
        return {};
    std::string path = std::string("Z:") + unix;
    for (char& c : path)
        c = c == '/' ? '\\' : c;
    return path;
}

// One hex digit of the first digest in a checksum file changed: one byte of the signed data.
std::string ChangeDigest(std::string Bytes) {
    std::size_t run = 0;
    for (std::size_t i = 0; i < Bytes.size(); ++i) {
        run = std::isxdigit(static_cast<unsigned char>(Bytes[i])) ? run + 1 : 0;
        if (run == 40) {
            char& digit = Bytes[i - 39];
            digit = digit == '0' ? '1' : '0';
            return Bytes;
        }
    }
    ADD_FAILURE() << "no digest in " << Bytes;
    return Bytes;
}

enum class TKeyShown { Fingerprint, MinisignId, Comment };

struct TDownload {
    const char* Folder;
    const wchar_t* Opened;   // what the user verifies
    const char* Changed;     // the file one byte of which is changed
    bool ListsFiles;         // a checksum file: a summary follows
    const char* Key;         // the fingerprint's file, or what else names the signer
    TKeyShown Shown;
};

class SignedDownloads : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_FALSE(FixtureFolder().empty()) << "run by ctest after its fixture step"; }

    void SetUp() override {
        fs::copy(FixtureFolder() / "downloads", dir_.Path(), fs::copy_options::recursive);
        form_ = sandbox_.OpenForm();
        TFormMainProbe(*form_).Dialogs().Open = [this](OPENFILENAMEW& Ofn, DWORD& Error) {
            Error = 0;
            seenFilter_ = DoubleNulListText(Ofn.lpstrFilter);
            wcscpy_s(Ofn.lpstrFile, Ofn.nMaxFile, choose_.c_str());
            return true;
        };
        UseShortBlocks(*form_);
    }
    void TearDown() override {
        form_.reset();
        ProcessMessages();
    }

    // The keys the publishers published, stored where the window looks for them.
    void ImportKeys() {
        TKeyRing keys;
        for (const char* file : {"keys.asc", "mini.pub", "signify.pub"}) {
            TKeyRing found;
            ASSERT_EQ(ReadPublicKeyFile(ReadAll(FixtureFolder() / file), found), TKeyFileStatus::Ok) << file;
            MergeKeys(keys, found);
        }
        SaveTrustedKeys(form_->TrustedKeysFile(), keys);
    }

    std::wstring Verify(const fs::path& Path) {
        choose_ = Path.wstring();
        const std::wstring before = form_->ResultText();
        TFormMainProbe(*form_).Command(IDM_Pop_Verify);
        ProcessMessagesUntil([this] { return !form_->JobRunning(); });
        ProcessMessages();
        // What this verification added (the first one takes the start-up hint away).
        const std::wstring after = form_->ResultText();
        return after.compare(0, before.size(), before) == 0 ? after.substr(before.size()) : after;
    }
    TBPFLAG Taskbar() { return TFormMainProbe(*form_).TaskbarVerifyState(); }

    // What names the signer in the result: OpenPGP's fingerprint in groups of four, minisign's
    // key id as minisign's own key file writes it, signify's key comment.
    std::wstring Signer(const TDownload& D) {
        switch (D.Shown) {
        case TKeyShown::Fingerprint: {
            std::string hex = ReadAll(FixtureFolder() / "downloads" / D.Key);
            hex.resize(40);
            return Widen(GroupedFingerprint(hex));
        }
        case TKeyShown::MinisignId: {
            // minisign's comment writes the id without its leading zeros; the report shows all
            // sixteen digits.
            const std::string pub = ReadAll(FixtureFolder() / "mini.pub");
            const std::string prefix = "minisign public key ";
            const std::size_t from = pub.find(prefix) + prefix.size();
            const std::string id = pub.substr(from, pub.find_first_not_of("0123456789ABCDEFabcdef", from) - from);
            return Widen(std::string(16 - std::min<std::size_t>(id.size(), 16), '0') + id);
        }
        case TKeyShown::Comment: break;
        }
        return Widen(D.Key);
    }

    TSettingsSandbox sandbox_;
    std::unique_ptr<TFormMain> form_;
    TempDir dir_;
    std::wstring choose_;
    std::wstring seenFilter_; // the open dialog's filter, its parts joined
};

const TDownload Downloads[] = {
    {"debian", L"SHA512SUMS", "SHA512SUMS", true, "rsa.fpr", TKeyShown::Fingerprint},
    {"fedora", L"CHECKSUM", "CHECKSUM", true, "ec.fpr", TKeyShown::Fingerprint},
    {"arch", L"image.iso.sig", "image.iso", false, "ed.fpr", TKeyShown::Fingerprint},
    {"openbsd", L"SHA256.sig", "SHA256.sig", true, "signify public key", TKeyShown::Comment},
    {"minisign", L"SHA256SUMS", "SHA256SUMS", true, nullptr, TKeyShown::MinisignId},
};

TEST_F(SignedDownloads, EachIsValidFirstInItsReportThenInvalidWhenChangedAndUnverifiedWithoutItsKey) {
    ImportKeys();
    for (const TDownload& d : Downloads) {
        SCOPED_TRACE(d.Folder);
        const fs::path folder = dir_.Path() / d.Folder;
        const std::wstring signer = Signer(d);

        // Good: the result leads the report, names the signer, and comes again in the summary.
        std::wstring text = Verify(folder / d.Opened);
        const std::size_t valid = text.find(Texts::SignatureValidLabel);
        ASSERT_NE(valid, std::wstring::npos) << Narrow(text);
        const std::wstring line = text.substr(valid, text.find(L"\r\n", valid) - valid);
        EXPECT_NE(line.find(signer), std::wstring::npos) << Narrow(line);
        EXPECT_EQ(text.find(Texts::SignatureUnverifiedLabel), std::wstring::npos) << Narrow(text);
        if (d.ListsFiles) {
            EXPECT_LT(valid, text.find(Texts::MatchText)) << Narrow(text);
            EXPECT_NE(text.find(Texts::SignatureValidLabel, text.find(Texts::ChecksumFileLabel)), std::wstring::npos)
                << Narrow(text);
            EXPECT_NE(text.find(Texts::CountsText(1, 1, 0, 0, 0)), std::wstring::npos) << Narrow(text);
        } else {
            EXPECT_NE(text.find(Texts::SignedFileLabel), std::wstring::npos) << Narrow(text);
        }
        EXPECT_EQ(Taskbar(), TBPF_NORMAL);

        // One byte changed: invalid, whatever the digests say, and the summary says why it matters.
        const fs::path changed = folder / d.Changed;
        const std::string original = ReadAll(changed);
        std::string tampered = original;
        if (d.ListsFiles)
            tampered = ChangeDigest(tampered);
        else
            tampered[tampered.size() / 2] ^= 0x01;
        WriteAll(changed, tampered);
        text = Verify(folder / d.Opened);
        EXPECT_NE(text.find(Texts::SignatureInvalidText), std::wstring::npos) << Narrow(text);
        EXPECT_EQ(text.find(Texts::SignatureValidLabel), std::wstring::npos) << Narrow(text);
        if (d.ListsFiles) {
            EXPECT_NE(text.find(Texts::SignatureInvalidSummaryText()), std::wstring::npos) << Narrow(text);
        }
        EXPECT_EQ(Taskbar(), TBPF_ERROR);
        WriteAll(changed, original);
    }

    // No key imported: cannot be verified, naming the key to import; the digests alone are fine,
    // so the taskbar asks for a look without alarm.
    SaveTrustedKeys(form_->TrustedKeysFile(), TKeyRing());
    for (const TDownload& d : Downloads) {
        SCOPED_TRACE(d.Folder);
        const std::wstring text = Verify(dir_.Path() / d.Folder / d.Opened);
        const std::size_t unverified = text.find(Texts::SignatureUnverifiedLabel);
        ASSERT_NE(unverified, std::wstring::npos) << Narrow(text);
        EXPECT_EQ(text.find(Texts::SignatureValidLabel), std::wstring::npos);
        EXPECT_NE(text.find(L"公钥管理", unverified), std::wstring::npos) << Narrow(text);
        EXPECT_EQ(Taskbar(), TBPF_PAUSED);
    }
}

TEST_F(SignedDownloads, LinesAroundAClearSignatureAreNeitherVerifiedNorTrusted) {
    ImportKeys();
    const fs::path checksum = dir_.Path() / "fedora" / "CHECKSUM";
    const std::string evil = "SHA256 (evil.txt) = " + std::string(64, '0') + "\n";
    WriteAll(checksum, evil + ReadAll(checksum) + evil);
    WriteAll(dir_.Path() / "fedora" / "evil.txt", "evil");
    const std::wstring text = Verify(checksum);
    EXPECT_NE(text.find(Texts::SignatureValidLabel), std::wstring::npos) << Narrow(text);
    EXPECT_EQ(text.find(L"evil.txt"), std::wstring::npos) << Narrow(text);
    EXPECT_NE(text.find(Texts::UnsignedLinesText(2)), std::wstring::npos) << Narrow(text);
    EXPECT_NE(text.find(Texts::CountsText(1, 1, 0, 0, 0)), std::wstring::npos) << Narrow(text);
}

TEST_F(SignedDownloads, ASignatureOpenedItselfNamesItsFileAndAnUnreadableKeyStoreIsNoCrash) {
    // The signature of a checksum file, opened itself: the checksum file is verified.
    ImportKeys();
    std::wstring text = Verify(dir_.Path() / "debian" / "SHA512SUMS.sign");
    EXPECT_NE(seenFilter_.find(L"*.sig;*.asc;*.gpg;*.sign;*.minisig"), std::wstring::npos) << Narrow(seenFilter_);
    EXPECT_NE(text.find(Texts::SignatureValidLabel), std::wstring::npos) << Narrow(text);
    EXPECT_NE(text.find(Texts::CountsText(1, 1, 0, 0, 0)), std::wstring::npos) << Narrow(text);

    // The file it names is not there.
    fs::remove(dir_.Path() / "arch" / "image.iso");
    text = Verify(dir_.Path() / "arch" / "image.iso.sig");
    EXPECT_NE(text.find(Texts::SignedFileMissing), std::wstring::npos) << Narrow(text);
    EXPECT_EQ(Taskbar(), TBPF_ERROR);

    // The key store is a folder: it cannot be read, and the result says so.
    const fs::path store = form_->TrustedKeysFile();
    fs::remove(store);
    fs::create_directories(store);
    text = Verify(dir_.Path() / "minisign" / "SHA256SUMS");
    EXPECT_NE(text.find(Texts::SignatureKeysUnreadableReason(L"")), std::wstring::npos) << Narrow(text);
    EXPECT_NE(text.find(Texts::CountsText(1, 1, 0, 0, 0)), std::wstring::npos) << Narrow(text);
    EXPECT_EQ(Taskbar(), TBPF_PAUSED);
}

// A checksum file without any signature reads exactly as before: no signature line at all.
TEST_F(SignedDownloads, AnUnsignedChecksumFileHasNoSignatureLine) {
    ImportKeys();
    const fs::path sums = dir_.Path() / "debian" / "SHA512SUMS";
    fs::remove(dir_.Path() / "debian" / "SHA512SUMS.sign");
    const std::wstring text = Verify(sums);
    EXPECT_EQ(text.find(L"签名"), std::wstring::npos) << Narrow(text);
    EXPECT_NE(text.find(Texts::CountsText(1, 1, 0, 0, 0)), std::wstring::npos) << Narrow(text);
    EXPECT_EQ(Taskbar(), TBPF_NORMAL);
}

} // namespace
