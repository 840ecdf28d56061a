// Publishers' signatures made by the tools publishers use (gpg, minisign, signify-openbsd) with
// throwaway keys, checked by us and by the same tool, case by case: good, one byte of the data
// changed, one byte of the signature changed, a signer we have no key for, a key expired before
// it signed, a revoked key, a SHA-1 signature, clear-signed text with lines around it.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "KeyStore.h"
#include "SignatureCheck.h"
#include "support/TempDir.h"
#include "support/host/Shell.h"

namespace {

namespace fs = std::filesystem;
using V = TSignatureVerdict;
using P = TSignatureProblem;

std::string ReadBytes(const fs::path& Path) {
    std::ifstream in(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& Path, const std::string& Bytes) {
    std::ofstream(Path, std::ios::binary) << Bytes;
}

// What the reference tool says, in the terms we judge by.
enum class TOracle { Good, Bad, Expired, Revoked, NoKey, Error };

const char* Name(TOracle O) {
    static const char* const names[] = {"good", "bad", "expired key", "revoked key", "no key", "error"};
    return names[static_cast<int>(O)];
}

class SignatureInterop : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        for (const char* tool : {"gpg", "gpgconf", "minisign", "signify-openbsd"})
            RequireTool(tool);
        dir = new TempDir();
        const fs::path script = fs::path(VESKAR_TEST_SOURCE_DIR) / "host/make-signature-fixtures.sh";
        const RunResult made = RunShell(dir->Path(), Quoted(script.string()) + " " + Quoted(dir->Path().string()));
        ASSERT_EQ(made.Status, 0) << made.Output;
        keys = new TKeyRing();
        for (const char* file : {"keys.asc", "mini.pub", "signify.pub"}) {
            TKeyRing found;
            ASSERT_EQ(ReadPublicKeyFile(ReadBytes(dir->Path() / file), found), TKeyFileStatus::Ok) << file;
            keys->Pgp.insert(keys->Pgp.end(), found.Pgp.begin(), found.Pgp.end());
            keys->Bare.insert(keys->Bare.end(), found.Bare.begin(), found.Bare.end());
        }
    }
    static void TearDownTestSuite() {
        RunShell(dir->Path(), "GNUPGHOME=" + Quoted((dir->Path() / "gnupg").string()) + " gpgconf --kill gpg-agent");
        delete keys;
        delete dir;
    }

    static fs::path At(const std::string& Name) { return dir->Path() / Name; }

    // Our verdict, the data fed in uneven pieces as a file read would.
    static TSignatureOutcome Ours(const std::string& Signature, const std::string& Data) {
        TDetachedCheck check(Signature, *keys, std::time(nullptr));
        const TByteView data = ViewOf(Data);
        for (std::size_t at = 0; at < data.size(); at += 7)
            check.Update(data.subspan(at, std::min<std::size_t>(7, data.size() - at)));
        return check.Finish();
    }

    static TOracle Gpg(const fs::path& Signature, const std::optional<fs::path>& Data) {
        const std::string command = "GNUPGHOME=" + Quoted((dir->Path() / "gnupg").string()) +
                                    " gpg --batch --status-fd 1 --verify " + Quoted(Signature.string()) +
                                    (Data ? " " + Quoted(Data->string()) : std::string());
        const std::string out = RunShell(dir->Path(), command).Output;
        for (auto [tag, oracle] : {std::pair{"[GNUPG:] GOODSIG", TOracle::Good}, {"[GNUPG:] BADSIG", TOracle::Bad},
                                   {"[GNUPG:] EXPKEYSIG", TOracle::Expired}, {"[GNUPG:] REVKEYSIG", TOracle::Revoked},
                                   {"[GNUPG:] NO_PUBKEY", TOracle::NoKey}})
            if (out.find(tag) != std::string::npos)
                return oracle;
        return TOracle::Error;
    }

    static TOracle Minisign(const fs::path& Signature, const fs::path& Data, const char* Key) {
        const RunResult r = RunShell(dir->Path(), "minisign -V -p " + std::string(Key) + " -x " +
                                                      Quoted(Signature.string()) + " -m " + Quoted(Data.string()));
        if (r.Status == 0)
            return TOracle::Good;
        return r.Output.find("but the key id in the public key is") != std::string::npos ? TOracle::NoKey : TOracle::Bad;
    }

    static TOracle Signify(const fs::path& Signature, const fs::path& Data, bool Embedded) {
        const RunResult r = RunShell(dir->Path(), std::string("signify-openbsd -V -q ") + (Embedded ? "-e " : "") +
                                                      "-p signify.pub -x " + Quoted(Signature.string()) + " -m " +
                                                      Quoted(Data.string()));
        return r.Status == 0 ? TOracle::Good : TOracle::Bad;
    }

    static TempDir* dir;
    static TKeyRing* keys;
};

TempDir* SignatureInterop::dir = nullptr;
TKeyRing* SignatureInterop::keys = nullptr;

enum class TChange { None, DataByte, SignatureByte, IssuerRemoved };
enum class TTool { Gpg, Minisign, MinisignOtherKey, Signify };

struct TCase {
    const char* Signature;
    TChange Change;
    TTool Tool;
    TOracle Oracle;      // what the reference tool says
    V Verdict;           // what we say
    P Problem;           // and why, when not valid
    const char* Signer;  // the user id (OpenPGP) or key comment we name when valid
};

// The byte changed in a signature: the last one, inside the signature's own number or point
// (the armoured file's last byte would be its END line, so its checksum line's character is
// taken there instead, which gpg reports as a CRC error).
std::string ChangeSignature(std::string Bytes, const std::string& Name) {
    if (Name.ends_with(".asc")) {
        const std::size_t crc = Bytes.rfind("\n=");
        Bytes[crc + 2] = Bytes[crc + 2] == 'A' ? 'B' : 'A';
    } else if (Name.ends_with(".minisig") || Name.ends_with(".signify")) {
        // The second line's base64, well inside the Ed25519 signature.
        const std::size_t line2 = Bytes.find('\n') + 1;
        Bytes[line2 + 40] = Bytes[line2 + 40] == 'A' ? 'B' : 'A';
    } else {
        Bytes.back() ^= 0x01;
    }
    return Bytes;
}

// A binary v4 signature packet without the subpackets that name its issuer (the issuer
// fingerprint in the hashed area, the key id in the other), as some signers publish them. The
// hashed area changes, so no key verifies it any more.
std::string WithoutIssuer(const std::string& Packet) {
    std::size_t at = 0;
    const auto tag = static_cast<unsigned char>(Packet[at++]);
    if ((tag & 0x40) == 0) // old format: a length of one, two or four bytes
        at += std::size_t{1} << (tag & 3);
    else
        at += static_cast<unsigned char>(Packet[at]) < 192 ? 1 : 2;
    std::string body = Packet.substr(at, 4);
    at += 4; // version, type, key and digest algorithm
    for (int area = 0; area < 2; ++area) {
        const std::size_t length = (std::size_t(static_cast<unsigned char>(Packet[at])) << 8) |
                                   static_cast<unsigned char>(Packet[at + 1]);
        std::string kept;
        for (std::size_t sub = at + 2; sub < at + 2 + length;) {
            const std::size_t subLength = static_cast<unsigned char>(Packet[sub]); // short ones only
            const int type = static_cast<unsigned char>(Packet[sub + 1]) & 0x7F;
            if (type != 16 && type != 33)
                kept += Packet.substr(sub, subLength + 1);
            sub += subLength + 1;
        }
        body += static_cast<char>(kept.size() >> 8);
        body += static_cast<char>(kept.size() & 0xFF);
        body += kept;
        at += 2 + length;
    }
    body += Packet.substr(at);
    // A new-format header with a one- or two-byte length (RFC 9580, section 4.2.1.2).
    if (body.size() < 192)
        return std::string{char(0xC2), char(body.size())} + body;
    const std::size_t length = body.size() - 192;
    return std::string{char(0xC2), char(192 + (length >> 8)), char(length & 0xFF)} + body;
}

TEST_F(SignatureInterop, DetachedSignaturesAgreeWithTheirTools) {
    const TCase cases[] = {
        {"rsa.sig", TChange::None, TTool::Gpg, TOracle::Good, V::Valid, P::None, "RSA Signer <rsa@example.org>"},
        {"rsa.sig", TChange::DataByte, TTool::Gpg, TOracle::Bad, V::Invalid, P::None, ""},
        {"rsa.sig", TChange::SignatureByte, TTool::Gpg, TOracle::Bad, V::Invalid, P::None, ""},
        {"rsa.asc", TChange::None, TTool::Gpg, TOracle::Good, V::Valid, P::None, "RSA Signer <rsa@example.org>"},
        {"rsa.asc", TChange::DataByte, TTool::Gpg, TOracle::Bad, V::Invalid, P::None, ""},
        // A changed armour fails its CRC-24: gpg stops with an error, we call it malformed.
        {"rsa.asc", TChange::SignatureByte, TTool::Gpg, TOracle::Error, V::CannotVerify, P::Malformed, ""},
        {"ed.sig", TChange::None, TTool::Gpg, TOracle::Good, V::Valid, P::None, "Ed Signer <ed@example.org>"},
        {"ed.sig", TChange::DataByte, TTool::Gpg, TOracle::Bad, V::Invalid, P::None, ""},
        {"ed.sig", TChange::SignatureByte, TTool::Gpg, TOracle::Bad, V::Invalid, P::None, ""},
        {"ec.sig", TChange::None, TTool::Gpg, TOracle::Good, V::Valid, P::None, "EC Signer <ec@example.org>"},
        {"ec.sig", TChange::DataByte, TTool::Gpg, TOracle::Bad, V::Invalid, P::None, ""},
        {"ec.sig", TChange::SignatureByte, TTool::Gpg, TOracle::Bad, V::Invalid, P::None, ""},
        // A subkey signed: the primary key's fingerprint and user id are named.
        {"sub.sig", TChange::None, TTool::Gpg, TOracle::Good, V::Valid, P::None, "Sub Signer <sub@example.org>"},
        {"sub.sig", TChange::DataByte, TTool::Gpg, TOracle::Bad, V::Invalid, P::None, ""},
        {"text.sig", TChange::None, TTool::Gpg, TOracle::Good, V::Valid, P::None, "Ed Signer <ed@example.org>"},
        {"text.sig", TChange::DataByte, TTool::Gpg, TOracle::Bad, V::Invalid, P::None, ""},
        {"both.asc", TChange::None, TTool::Gpg, TOracle::Good, V::Valid, P::None, nullptr},
        {"both.asc", TChange::DataByte, TTool::Gpg, TOracle::Bad, V::Invalid, P::None, ""},
        {"unknown.sig", TChange::None, TTool::Gpg, TOracle::NoKey, V::CannotVerify, P::NoKey, ""},
        // A signature that names no signer and that no imported key verifies may come from a key
        // the user does not have: nothing proves it changed.
        {"unknown.sig", TChange::IssuerRemoved, TTool::Gpg, TOracle::NoKey, V::CannotVerify, P::NoKey, ""},
        {"ed.sig", TChange::IssuerRemoved, TTool::Gpg, TOracle::NoKey, V::CannotVerify, P::NoKey, ""},
        // gpg calls the signature good and warns about the key; we refuse what the key could
        // not sign any more when it signed.
        {"expired.sig", TChange::None, TTool::Gpg, TOracle::Expired, V::CannotVerify, P::KeyExpired, ""},
        {"expired.sig", TChange::DataByte, TTool::Gpg, TOracle::Bad, V::Invalid, P::None, ""},
        {"revoked.sig", TChange::None, TTool::Gpg, TOracle::Revoked, V::CannotVerify, P::KeyRevoked, ""},
        {"revoked.sig", TChange::DataByte, TTool::Gpg, TOracle::Bad, V::Invalid, P::None, ""},
        // gpg still accepts SHA-1 over data; we do not.
        {"sha1.sig", TChange::None, TTool::Gpg, TOracle::Good, V::CannotVerify, P::WeakDigest, ""},
        {"data.minisig", TChange::None, TTool::Minisign, TOracle::Good, V::Valid, P::None, ""},
        {"data.minisig", TChange::DataByte, TTool::Minisign, TOracle::Bad, V::Invalid, P::None, ""},
        {"data.minisig", TChange::SignatureByte, TTool::Minisign, TOracle::Bad, V::Invalid, P::None, ""},
        {"legacy.minisig", TChange::None, TTool::Minisign, TOracle::Good, V::Valid, P::None, ""},
        {"legacy.minisig", TChange::DataByte, TTool::Minisign, TOracle::Bad, V::Invalid, P::None, ""},
        {"unknown.minisig", TChange::None, TTool::MinisignOtherKey, TOracle::NoKey, V::CannotVerify, P::NoKey, ""},
        {"data.signify", TChange::None, TTool::Signify, TOracle::Good, V::Valid, P::None, "signify public key"},
        {"data.signify", TChange::DataByte, TTool::Signify, TOracle::Bad, V::Invalid, P::None, ""},
        {"data.signify", TChange::SignatureByte, TTool::Signify, TOracle::Bad, V::Invalid, P::None, ""},
    };
    const std::string data = ReadBytes(At("data.txt"));
    std::string changedData = data;
    changedData[10] ^= 0x20;
    WriteBytes(At("changed-data.txt"), changedData);
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Signature) + (c.Change == TChange::DataByte        ? " (data changed)"
                                                 : c.Change == TChange::SignatureByte ? " (signature changed)"
                                                 : c.Change == TChange::IssuerRemoved ? " (issuer removed)"
                                                                                      : ""));
        std::string signature = ReadBytes(At(c.Signature));
        fs::path signaturePath = At(c.Signature);
        if (c.Change == TChange::SignatureByte || c.Change == TChange::IssuerRemoved) {
            signature = c.Change == TChange::SignatureByte ? ChangeSignature(signature, c.Signature)
                                                           : WithoutIssuer(signature);
            signaturePath = At(std::string("changed-") + c.Signature);
            WriteBytes(signaturePath, signature);
        }
        const fs::path dataPath = At(c.Change == TChange::DataByte ? "changed-data.txt" : "data.txt");
        TOracle oracle = TOracle::Error;
        switch (c.Tool) {
        case TTool::Gpg: oracle = Gpg(signaturePath, dataPath); break;
        case TTool::Minisign: oracle = Minisign(signaturePath, dataPath, "mini.pub"); break;
        case TTool::MinisignOtherKey: oracle = Minisign(signaturePath, dataPath, "mini.pub"); break;
        case TTool::Signify: oracle = Signify(signaturePath, dataPath, false); break;
        }
        EXPECT_EQ(Name(oracle), std::string(Name(c.Oracle)));

        const TSignatureOutcome ours = Ours(signature, c.Change == TChange::DataByte ? changedData : data);
        EXPECT_EQ(ours.Verdict, c.Verdict);
        if (c.Verdict == V::CannotVerify) {
            EXPECT_EQ(ours.Problem, c.Problem);
        }
        if (c.Verdict == V::Valid && c.Signer && *c.Signer) {
            EXPECT_EQ(ours.SignerUserId, c.Signer);
        }
        if (c.Verdict == V::Valid && c.Tool == TTool::Gpg) {
            // The fingerprint gpg names as the primary key's (the last field of VALIDSIG).
            const std::string out =
                RunShell(dir->Path(), "GNUPGHOME=" + Quoted((dir->Path() / "gnupg").string()) +
                                          " gpg --batch --status-fd 1 --verify " + Quoted(signaturePath.string()) +
                                          " data.txt 2>/dev/null | sed -n 's/.*VALIDSIG .* //p' | head -n 1")
                    .Output;
            EXPECT_NE(out.find(ours.Fingerprint), std::string::npos) << out;
            EXPECT_EQ(ours.Fingerprint.size(), 40u);
        }
        if (c.Verdict == V::Valid && c.Tool == TTool::Minisign) {
            EXPECT_NE(ours.TrustedComment.find("timestamp:"), std::string::npos);
        }
    }
}

TEST_F(SignatureInterop, ClearSignedTextAgreesWithGpgAndNamesLinesOutsideTheSignature) {
    struct TClearCase {
        const char* File;
        const char* Before; // prepended
        const char* After;  // appended
        bool ChangeText;
        TOracle Oracle;
        V Verdict;
        std::size_t LinesBefore, LinesAfter;
    };
    const TClearCase cases[] = {
        {"clear.txt", "", "", false, TOracle::Good, V::Valid, 0, 0},
        {"clear-ec.txt", "", "", false, TOracle::Good, V::Valid, 0, 0},
        // An attacker's lines around the message: the signature still holds, and they are not
        // among the signed lines.
        {"clear.txt", "evil-before\n", "SHA256 (evil.txt) = 00\n\n", false, TOracle::Good, V::Valid, 1, 1},
        {"clear.txt", "", "", true, TOracle::Bad, V::Invalid, 0, 0},
        {"clear-ec.txt", "", "", true, TOracle::Bad, V::Invalid, 0, 0},
    };
    for (const TClearCase& c : cases) {
        SCOPED_TRACE(std::string(c.File) + (c.ChangeText ? " changed" : "") + (*c.After ? " with lines after" : ""));
        std::string text = c.Before + ReadBytes(At(c.File)) + c.After;
        if (c.ChangeText)
            text[text.find("(image.iso)") + 1] = 'j';
        WriteBytes(At("clear-case.txt"), text);
        EXPECT_EQ(Name(Gpg(At("clear-case.txt"), std::nullopt)), std::string(Name(c.Oracle)));
        const TClearSignedCheck ours = CheckClearSigned(text, *keys, std::time(nullptr));
        ASSERT_EQ(ours.Status, TClearSignedStatus::Ok);
        EXPECT_EQ(ours.Outcome.Verdict, c.Verdict);
        EXPECT_EQ(ours.Message.LinesBefore, c.LinesBefore);
        EXPECT_EQ(ours.Message.LinesAfter, c.LinesAfter);
        ASSERT_EQ(ours.Message.Lines.size(), 3u);
        EXPECT_EQ(ours.Message.Lines[1], "line with trailing blanks");
        for (const std::string& line : ours.Message.Lines)
            EXPECT_EQ(line.find("evil"), std::string::npos);
    }
}

TEST_F(SignatureInterop, SignifyEmbeddedMessageAgreesWithSignify) {
    const std::string file = ReadBytes(At("embedded.sig"));
    std::string changed = file;
    changed[changed.size() - 3] ^= 0x01;
    WriteBytes(At("changed-embedded.sig"), changed);
    const struct {
        const std::string* Bytes;
        const char* Path;
        TOracle Oracle;
        V Verdict;
    } cases[] = {{&file, "embedded.sig", TOracle::Good, V::Valid},
                 {&changed, "changed-embedded.sig", TOracle::Bad, V::Invalid}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path);
        EXPECT_EQ(Name(Signify(At(c.Path), At("embedded-out.txt"), true)), std::string(Name(c.Oracle)));
        const TSignifyEmbeddedCheck ours = CheckSignifyEmbedded(*c.Bytes, *keys);
        EXPECT_EQ(ours.Outcome.Verdict, c.Verdict);
        if (c.Verdict == V::Valid) {
            EXPECT_EQ(ours.Message, ReadBytes(At("data.txt")));
        }
    }
    // Without its key the file still lists what it lists: the lines are read, the result says
    // which key to import.
    const TSignifyEmbeddedCheck keyless = CheckSignifyEmbedded(file, TKeyRing());
    EXPECT_EQ(keyless.Outcome.Problem, P::NoKey);
    EXPECT_FALSE(keyless.Outcome.WantedKey.empty());
    EXPECT_EQ(keyless.Message, ReadBytes(At("data.txt")));
}

TEST_F(SignatureInterop, KeyFileReadsEveryKeyWithItsState) {
    // keys.asc: six keys; the expired and revoked ones are kept with their state.
    ASSERT_GE(keys->Pgp.size(), 6u);
    int revoked = 0, expired = 0, withSubkeyThatSigns = 0;
    for (const TPgpKey& key : keys->Pgp) {
        EXPECT_EQ(key.UserIds.size(), 1u);
        revoked += key.Validity.Revocation.has_value();
        expired += key.Validity.ExpiresAt.has_value();
        for (const TPgpSubkey& sub : key.Subkeys)
            withSubkeyThatSigns += sub.Validity.Bound && sub.Validity.CanSign;
    }
    EXPECT_EQ(revoked, 1);
    EXPECT_EQ(expired, 1);
    EXPECT_EQ(withSubkeyThatSigns, 1);
    // The binary export of one key reads as that key.
    TKeyRing one;
    ASSERT_EQ(ReadPublicKeyFile(ReadBytes(At("ed.gpg")), one), TKeyFileStatus::Ok);
    ASSERT_EQ(one.Pgp.size(), 1u);
    EXPECT_EQ(one.Pgp[0].UserIds[0], "Ed Signer <ed@example.org>");
}

TEST_F(SignatureInterop, KeyStoreKeepsEveryKeyAndItsStateAcrossARoundTrip) {
    std::size_t skipped = 99;
    const TKeyRing back = ParseKeyStore(SerializeKeyStore(*keys), &skipped);
    EXPECT_EQ(skipped, 0u);
    const int64_t now = std::time(nullptr);
    const std::vector<TKeyRow> before = DescribeKeys(*keys, now), after = DescribeKeys(back, now);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(after[i].UserId, before[i].UserId);
        EXPECT_EQ(after[i].Fingerprint, before[i].Fingerprint);
        EXPECT_EQ(after[i].State, before[i].State);
        EXPECT_EQ(after[i].Expires, before[i].Expires);
    }
    // The rows as the key list shows them, against what gpg lists for the same keys.
    const std::string listed = RunShell(dir->Path(), "GNUPGHOME=" + Quoted((dir->Path() / "gnupg").string()) +
                                                         " gpg --batch --with-colons --list-keys 2>/dev/null")
                                   .Output;
    int revoked = 0, expired = 0;
    for (const TKeyRow& row : after) {
        if (row.Algorithm.find("Ed25519") != std::string::npos && row.Created == 0)
            continue; // minisign and signify keys
        std::string hex = row.Fingerprint;
        std::erase(hex, ' ');
        EXPECT_EQ(row.Fingerprint.size(), 49u) << "40 digits in ten groups";
        EXPECT_NE(listed.find("fpr:::::::::" + hex + ":"), std::string::npos) << row.Fingerprint;
        revoked += row.State == TKeyState::Revoked;
        expired += row.State == TKeyState::Expired;
    }
    EXPECT_EQ(revoked, 1);
    EXPECT_EQ(expired, 1);
    // The binary export of the Ed key merged into the store replaces the stored copy.
    TKeyRing stored = back, one;
    ASSERT_EQ(ReadPublicKeyFile(ReadBytes(At("ed.gpg")), one), TKeyFileStatus::Ok);
    EXPECT_EQ(MergeKeys(stored, one), 0u);
    EXPECT_EQ(stored.Pgp.size(), back.Pgp.size());
    RemoveKeyAt(stored, 0);
    EXPECT_EQ(stored.Pgp.size(), back.Pgp.size() - 1);
    // A stored line changed on disk reads as no key, not as a different one.
    std::string text = SerializeKeyStore(one);
    text[text.size() / 2] = text[text.size() / 2] == 'A' ? 'B' : 'A';
    EXPECT_TRUE(ParseKeyStore(text, &skipped).Pgp.empty());
    EXPECT_EQ(skipped, 1u);
}

} // namespace
