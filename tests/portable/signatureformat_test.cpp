// The signature formats' own parsing, without any tool: armour, packet framing, clear-signed
// messages, minisign and signify lines, and the Ed25519 check against RFC 8032's first vector.
// Every malformed row must be refused, never read as far as it goes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Armor.h"
#include "KeyRing.h"
#include "OpenPgpPackets.h"
#include "PublicKeyMath.h"
#include "SignatureCheck.h"
#include "SignatureLimits.h"

namespace {

// Hand-written texts and byte rows go straight to the parsers, and the returned status is
// compared, with the parsed fields where the input is sound. In the tables a row carries its
// input, the expected status and a reason that SCOPED_TRACE prints on failure. Armored and
// SignatureBody assemble inputs from parts, so a row can spoil one part and keep the rest well
// formed. The later tests join the layers: a key goes into a TKeyRing, and the detached and
// clear-signed checks take that ring and end in an outcome. The tests share nothing but constant
// texts, so their order does not matter.
TBytes Hex(std::string_view Text) {
    TBytes out;
    for (std::size_t i = 0; i + 1 < Text.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(std::string(Text.substr(i, 2)), nullptr, 16)));
    return out;
}

// "hello" is aGVsbG8= in base64; its CRC-24 (RFC 9580, section 6.1, init B704CE, polynomial
// 1864CFB) is 0x47F58A, "R/WK" in base64.
std::string Armored(const std::string& Body, const std::string& Crc = "=R/WK", const std::string& Headers = "") {
    // The newline after Headers is the blank line that ends the header section, so a header passed
    // in must bring its own line end. An empty Crc drops the whole CRC line instead of leaving an
    // empty one, which would be a different input.
    return "-----BEGIN PGP SIGNATURE-----\n" + Headers + "\n" + Body + "\n" + (Crc.empty() ? "" : Crc + "\n") +
           "-----END PGP SIGNATURE-----\n";
}

TEST(Armor, DecodesOnlyWellFormedBlocks) {
    // The padding row turns on one bit: in "bG8=" the 8 stands for 111100, whose two unused low
    // bits are zero, while the 9 in "bG9=" stands for 111101 and leaves one set. A lenient decoder
    // would read "hello" from both. Likewise L is 11 where K is 10, so the wrong CRC is still
    // valid base64 and must be reported as BadChecksum, not Malformed.
    const struct {
        std::string Text;
        TArmorStatus Status;
        const char* Why;
    } cases[] = {
        {Armored("aGVsbG8="), TArmorStatus::Ok, "the data with its CRC-24"},
        {Armored("aGVsbG8=", ""), TArmorStatus::Ok, "RFC 9580 makes the CRC line optional"},
        {Armored("aGVsbG8=", "=R/WK", "Comment: made by a test\n"), TArmorStatus::Ok, "a header"},
        {"notes before\r\n" + Armored("aGVsbG8=") + "notes after\n", TArmorStatus::Ok, "text around, CR LF"},
        {Armored("aGVsbG8=", "=R/WL"), TArmorStatus::BadChecksum, "one bit of the CRC changed"},
        {Armored("aGVsbG9="), TArmorStatus::Malformed, "padding bits not zero"},
        {Armored("aGVsbG8"), TArmorStatus::Malformed, "a group cut short"},
        {Armored("aGVs*bG8="), TArmorStatus::Malformed, "a character outside base64"},
        {Armored("aG=sbG8="), TArmorStatus::Malformed, "padding inside"},
        {"-----BEGIN PGP SIGNATURE-----\n\naGVsbG8=\n=R/WK\n", TArmorStatus::Malformed, "no END line"},
        {"-----BEGIN PGP SIGNATURE-----\naGVsbG8=\n-----END PGP SIGNATURE-----\n", TArmorStatus::Malformed,
         "no blank line after the headers"},
        {"-----BEGIN PGP SIGNATURE-----\n\naGVsbG8=\n-----END PGP MESSAGE-----\n", TArmorStatus::Malformed,
         "an END line of another kind"},
        {"-----BEGIN PGP SIGNATURE-----\n\naGVsbG8=\n=R/WK\naGVs\n-----END PGP SIGNATURE-----\n",
         TArmorStatus::Malformed, "data after the CRC line"},
        {"no armour at all\n", TArmorStatus::NotArmored, "plain text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Why);
        // A new vector for each row keeps a block decoded by one row from being counted in the
        // next.
        std::vector<TArmorBlock> blocks;
        EXPECT_EQ(DecodeArmor(c.Text, 1024, 4, blocks), c.Status);
        if (c.Status == TArmorStatus::Ok) {
            // ASSERT, not EXPECT, because the next line reads blocks[0], which does not exist if
            // nothing was decoded.
            ASSERT_EQ(blocks.size(), 1u);
            EXPECT_EQ(std::string(blocks[0].Data.begin(), blocks[0].Data.end()), "hello");
        }
    }
    std::vector<TArmorBlock> blocks;
    // The two limits are tried one at a time. "hello" has five bytes against a size limit of 4;
    // then two small blocks meet a limit of one block, with the size limit far away.
    EXPECT_EQ(DecodeArmor(Armored("aGVsbG8="), 4, 4, blocks), TArmorStatus::TooLarge);
    EXPECT_EQ(DecodeArmor(Armored("aGVsbG8=") + Armored("aGVsbG8="), 1024, 1, blocks), TArmorStatus::TooLarge);
}

TEST(ClearSigned, SplitsSignedTextFromEverythingAround) {
    const std::string signature = Armored("aGVsbG8=");
    // The signed part holds one case of each line rule: trailing spaces and a tab, an escaped line
    // that itself starts with a dash, a line escaped without need, and an empty line that must be
    // kept. Blank lines stand before and after the message to show whether they are counted.
    const std::string message = "before 1\n\nbefore 2\n-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA256\n\n"
                                "first line  \t\n- -dash escaped\n- plain escaped\n\nlast\n" +
                                signature + "after\n\n";
    TClearSigned split;
    ASSERT_EQ(SplitClearSigned(message, 1 << 20, split), TClearSignedStatus::Ok);
    // Blank lines outside the message do not count: "before 1" and "before 2" make two, and
    // "after" makes one although an empty line follows it.
    EXPECT_EQ(split.LinesBefore, 2u);
    EXPECT_EQ(split.LinesAfter, 1u);
    EXPECT_EQ(split.FirstLine, 7);
    EXPECT_EQ(split.HashNames, std::vector<std::string>{"SHA256"});
    // The armour comes back unaltered, with its BEGIN and END lines and the last line break, so it
    // can be decoded as a block of its own.
    EXPECT_EQ(split.SignatureArmor, signature);
    // RFC 9580, section 7.2: dash escapes undone, trailing blanks gone, CR LF between lines and
    // none after the last.
    EXPECT_EQ(CanonicalSignedText(split), "first line\r\n-dash escaped\r\nplain escaped\r\n\r\nlast");

    // These rows keep the message sound but for the named defect, so a refusal can be put down to
    // it. Only the last row has no message at all, and it must give NotClearSigned so that a plain
    // checksum list is not taken for a damaged message.
    const struct {
        std::string Text;
        TClearSignedStatus Status;
        const char* Why;
    } refused[] = {
        {"-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA256\n\ntext\n", TClearSignedStatus::Malformed, "no signature"},
        {"-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA256\n\ntext\n-----BEGIN PGP SIGNATURE-----\n\nAA==\n",
         TClearSignedStatus::Malformed, "signature without END line"},
        {"-----BEGIN PGP SIGNED MESSAGE-----\nCharset: UTF-8\n\ntext\n" + signature, TClearSignedStatus::Malformed,
         "a header other than Hash"},
        {"-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA256\ntext\n" + signature, TClearSignedStatus::Malformed,
         "no blank line after the headers"},
        {"-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA256\n\n-not escaped\n" + signature,
         TClearSignedStatus::Malformed, "a dash line not escaped"},
        {"-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA256\n\nt\n" + signature +
             "-----BEGIN PGP SIGNED MESSAGE-----\n",
         TClearSignedStatus::Malformed, "a second message after the first"},
        {"SHA256 (a) = 00\n", TClearSignedStatus::NotClearSigned, "no message at all"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.Why);
        // split is used again from row to row and may hold earlier results, so only the status is
        // compared here.
        EXPECT_EQ(SplitClearSigned(c.Text, 1 << 20, split), c.Status);
    }
    EXPECT_EQ(SplitClearSigned(message, 16, split), TClearSignedStatus::TooLarge);
}

TEST(PgpPackets, LengthsAreCheckedAndPartialLengthsRefused) {
    // The first byte 0xC2 is the packet mark 0x80, the new format bit 0x40 and tag 2; 0x88 is the
    // mark with tag 2 shifted left by two and length type 0 in the low bits. In the new format C0
    // 00 means (0xC0 - 192) * 256 + 0 + 192 = 192 bytes, and E1 opens a partial length of 2 bytes.
    // That row does hold its 2 bytes, so it is refused for the kind of length and not for missing
    // data.
    const struct {
        TBytes Bytes;
        TPgpStatus Status;
        std::size_t Packets;
        const char* Why;
    } cases[] = {
        {{0xC2, 0x01, 0xAA}, TPgpStatus::Ok, 1, "new format, one-byte length"},
        {{0xC2, 0xC0, 0x00}, TPgpStatus::Malformed, 0, "two-byte length 192 beyond the end"},
        {{0xC2, 0xFF, 0x00, 0x00, 0x00, 0x01, 0xAA}, TPgpStatus::Ok, 1, "five-byte length"},
        {{0xC2, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xAA}, TPgpStatus::Malformed, 0, "a length of 4 GiB"},
        {{0xC2, 0xE1, 0xAA, 0xAA}, TPgpStatus::Unsupported, 0, "partial length"},
        {{0x88, 0x01, 0xAA}, TPgpStatus::Ok, 1, "old format, one-byte length (tag 2)"},
        {{0x89, 0x00, 0x01, 0xAA}, TPgpStatus::Ok, 1, "old format, two-byte length"},
        {{0x8B, 0xAA}, TPgpStatus::Unsupported, 0, "old format, indeterminate length"},
        {{0x89, 0x00}, TPgpStatus::Malformed, 0, "two-byte length cut short"},
        {{0x42, 0x01, 0xAA}, TPgpStatus::Malformed, 0, "the packet mark bit missing"},
        {{0xC0, 0x00}, TPgpStatus::Malformed, 0, "tag 0"},
        {{0xC2, 0x01, 0xAA, 0xC2}, TPgpStatus::Malformed, 0, "a second header without length"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Why);
        std::vector<TPgpPacket> packets;
        EXPECT_EQ(ReadPgpPackets(c.Bytes, 10, packets), c.Status);
        // The packet count means something only after Ok; the zeros in the refused rows are not
        // compared.
        if (c.Status == TPgpStatus::Ok) {
            EXPECT_EQ(packets.size(), c.Packets);
        }
    }
    std::vector<TPgpPacket> packets;
    // Three packets with empty bodies, two bytes each. The input is tiny, so it is the limit of
    // two packets that is exceeded.
    const TBytes three = {0xC2, 0x00, 0xC2, 0x00, 0xC2, 0x00};
    EXPECT_EQ(ReadPgpPackets(three, 2, packets), TPgpStatus::TooLarge);
}

// A v4 signature body: version, type 0x00, Ed25519 legacy (22), SHA-256 (8), the hashed and
// unhashed subpacket areas given, two bytes of digest prefix, then r and s as MPIs.
TBytes SignatureBody(const TBytes& Hashed, const TBytes& Unhashed, const TBytes& Material) {
    // The area lengths are two bytes, high byte first: a hashed area of 6 bytes gives 0, 6. They
    // are taken from the vectors and so always fit, which means a bad subpacket row is wrong
    // inside its area and not in the area's length.
    TBytes body = {4, 0x00, 22, 8, uint8_t(Hashed.size() >> 8), uint8_t(Hashed.size())};
    body.insert(body.end(), Hashed.begin(), Hashed.end());
    body.push_back(uint8_t(Unhashed.size() >> 8));
    body.push_back(uint8_t(Unhashed.size()));
    body.insert(body.end(), Unhashed.begin(), Unhashed.end());
    // An arbitrary digest prefix. Parsing has no signed data to compare it with, so any two bytes
    // do.
    body.push_back(0xAB);
    body.push_back(0xCD);
    // Material is copied as it stands, so the rows can pass integers with wrong bit counts,
    // missing parts or extra bytes.
    body.insert(body.end(), Material.begin(), Material.end());
    return body;
}

TEST(PgpPackets, SignatureFieldsAreBoundedAndTheTrailerCoversTheHashedPart) {
    // A subpacket's length counts its type byte: 5 is the type and four bytes of time, and 9 in
    // the next line is the type and eight bytes of key id.
    const TBytes created = {5, 2, 0x60, 0, 0, 0};             // creation time subpacket
    const TBytes issuer = {9, 16, 1, 2, 3, 4, 5, 6, 7, 8};    // issuer key id, unhashed
    const TBytes mpis = {0, 8, 0xFF, 0, 1, 0x01};             // r = 0xFF (8 bits), s = 1 (1 bit)
    TPgpSignature sig;
    const TBytes good = SignatureBody(created, issuer, mpis);
    ASSERT_EQ(ParseSignaturePacket(good, sig), TPgpStatus::Ok);
    EXPECT_EQ(sig.Created, 0x60000000u);
    // The issuer stands in the unhashed area, which shows that both areas are read.
    EXPECT_EQ(sig.IssuerKeyId, (TBytes{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(sig.Digest, TDigestKind::Sha256);
    // RFC 9580, section 5.2.4: the hashed part, then 04 FF and its length in four bytes.
    TBytes trailer(good.begin(), good.begin() + 6 + created.size());
    // The hashed part is six header bytes and the six of the creation time, so the length written
    // is 12. The unhashed area, the digest prefix and the integers must stay out, or the digest
    // would be taken over the wrong bytes.
    trailer.insert(trailer.end(), {4, 0xFF, 0, 0, 0, uint8_t(6 + created.size())});
    EXPECT_EQ(sig.Trailer, trailer);

    // The lengths are wrong in different ways. The first subpacket claims 5 bytes where 3 remain,
    // a length of zero leaves no room even for a type, and an integer of 9 bits needs two bytes
    // where one is given. The last two rows bypass SignatureBody because they end before its fixed
    // header is complete.
    const struct {
        TBytes Body;
        TPgpStatus Status;
        const char* Why;
    } cases[] = {
        {SignatureBody({5, 2, 0x60, 0}, issuer, mpis), TPgpStatus::Malformed, "subpacket longer than its area"},
        {SignatureBody({0}, issuer, mpis), TPgpStatus::Malformed, "a subpacket of length zero"},
        {SignatureBody(created, {9, 16, 1, 2, 3}, mpis), TPgpStatus::Malformed, "issuer cut short"},
        {SignatureBody(created, issuer, {0, 8, 0xFF, 0, 9, 0x01}), TPgpStatus::Malformed, "MPI bit count wrong"},
        {SignatureBody(created, issuer, {0, 8, 0xFF}), TPgpStatus::Malformed, "s missing"},
        {SignatureBody(created, issuer, {0, 8, 0xFF, 0, 1, 0x01, 0x00}), TPgpStatus::Malformed, "bytes after s"},
        {SignatureBody(created, issuer, {0xFF, 0xFF, 0x01}), TPgpStatus::Malformed, "an MPI beyond the limit"},
        {TBytes{3, 5}, TPgpStatus::Unsupported, "version 3"},
        {TBytes{4, 0, 22}, TPgpStatus::Malformed, "cut inside the header"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Why);
        EXPECT_EQ(ParseSignaturePacket(c.Body, sig), c.Status);
    }
    // A critical subpacket we do not know (a notation, 20) leaves the signature unjudgeable.
    const TBytes notation = {5, 2, 0x60, 0, 0, 0, 3, 0x80 | 20, 0, 0};
    // 0x80 in the type byte marks the subpacket as critical. Parsing still succeeds, and the flag
    // is reported on its own, so a caller that looks at the status alone would miss it.
    ASSERT_EQ(ParseSignaturePacket(SignatureBody(notation, issuer, mpis), sig), TPgpStatus::Ok);
    EXPECT_TRUE(sig.UnknownCritical);
}

TEST(Ed25519, RfcVectorVerifiesAndAnyChangeFails) {
    // RFC 8032, section 7.1, TEST 1 (the empty message).
    const TBytes key = Hex("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
    const TBytes signature = Hex("e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc6"
                                 "1e39701cf9b46bd25bf5f0595bbe24655141438e7a100b");
    EXPECT_TRUE(VerifyEd25519(key, {}, signature));
    TBytes changed = signature;
    // Byte 5 lies in the first half of the signature, the encoded point R. One flipped bit there
    // must be enough to fail.
    changed[5] ^= 1;
    EXPECT_FALSE(VerifyEd25519(key, {}, changed));
    const TBytes message = {0x72};
    EXPECT_FALSE(VerifyEd25519(key, message, signature));
    // A key of 31 bytes must give false rather than be read past its end.
    EXPECT_FALSE(VerifyEd25519(TBytes(key.begin(), key.end() - 1), {}, signature));
}

TEST(BareKeys, MinisignAndSignifyKeysAndSignatureFilesAreReadStrictly) {
    // A public key: "Ed", eight bytes of key id, 32 bytes of key (here the RFC 8032 key).
    const std::string line = "RWQBAgMEBQYHCNdamAGCsQq31Uv+08lkBzoO4XLz2qYjJa8CGmj3B1Ea";
    TBareKey key;
    // The key id is stored as bytes 01 to 08 but shown as a number whose lowest byte comes first,
    // so the text reads 08 to 01.
    ASSERT_TRUE(ReadBareKey("untrusted comment: minisign public key 0807060504030201\n" + line + "\n", key));
    EXPECT_EQ(key.Kind, TBareKeyKind::Minisign);
    EXPECT_EQ(BareKeyIdText(key.KeyId), "0807060504030201");
    EXPECT_EQ(HexOf(key.PublicKey), "D75A980182B10AB7D54BFED3C964073A0EE172F3DAA62325AF021A68F707511A");
    EXPECT_TRUE(ReadBareKey(line, key)) << "the line alone, as minisign -P takes it";
    // Four base64 characters are three bytes, so what is left is still valid base64 of 39 bytes.
    // Only a check of the decoded length, 42 bytes, can refuse it.
    EXPECT_FALSE(ReadBareKey(line.substr(0, line.size() - 4), key)) << "cut short";
    EXPECT_FALSE(ReadBareKey(line + "\nmore\n", key)) << "text after the key";
    // This line decodes to exactly ten bytes, the "Ed" mark and the key id, with nothing after
    // them.
    EXPECT_FALSE(ReadBareKey("untrusted comment: x\nRWQBAgMEBQYHCA==\n", key)) << "no key bytes";

    // RUQ= decodes to "ED" and RWQ= to "Ed". These stubs are far too short to be signatures, so
    // the kind is told from the layout of the file and says nothing about whether its content is
    // sound.
    const struct {
        std::string File;
        TSignatureFileKind Kind;
    } kinds[] = {
        {"untrusted comment: a\nRUQ=\ntrusted comment: b\nAA==\n", TSignatureFileKind::Minisign},
        {"untrusted comment: a\nRWQ=\n", TSignatureFileKind::SignifyDetached},
        {"untrusted comment: a\nRWQ=\nSHA256 (x) = 00\n", TSignatureFileKind::SignifyEmbedded},
        {"-----BEGIN PGP SIGNATURE-----\n", TSignatureFileKind::OpenPgp},
    };
    for (const auto& k : kinds)
        EXPECT_EQ(SignatureFileKindOf(k.File), k.Kind) << k.File;

    // Malformed signature files are never valid and say so, before any data is read.
    TKeyRing ring;
    ring.Bare.push_back(key);
    // The first file has minisign's layout, but its signature line holds only the two-byte mark.
    // The last is a binary OpenPGP header that announces one byte and then ends.
    for (const std::string file : {"untrusted comment: a\nRWQ=\ntrusted comment: b\nAA==\n",
                                   "untrusted comment: a\nnot base64\n", "", "\x88\x01"}) {
        TDetachedCheck check(file, ring, 0);
        // NeedsData is asked before any Update, so a caller can skip reading a large file. Finish
        // must still give a full outcome when no data was passed.
        EXPECT_FALSE(check.NeedsData()) << file;
        const TSignatureOutcome outcome = check.Finish();
        EXPECT_EQ(outcome.Verdict, TSignatureVerdict::CannotVerify);
        EXPECT_EQ(outcome.Problem, TSignatureProblem::Malformed);
    }
}

// RFC 9580, appendix A.3: the sample version 6 certificate (an Ed25519 primary key with a direct
// key signature and an X25519 subkey), and appendix A.7: the clear-signed message its primary
// key signed (a v6 text signature, SHA-512, salted). gpg 2.2 makes neither.
const std::string RfcV6Certificate = "-----BEGIN PGP PUBLIC KEY BLOCK-----\n"
                                     "\n"
                                     "xioGY4d/4xsAAAAg+U2nu0jWCmHlZ3BqZYfQMxmZu52JGggkLq2EVD34laPCsQYf\n"
                                     "GwoAAABCBYJjh3/jAwsJBwUVCg4IDAIWAAKbAwIeCSIhBssYbE8GCaaX5NUt+mxy\n"
                                     "KwwfHifBilZwj2Ul7Ce62azJBScJAgcCAAAAAK0oIBA+LX0ifsDm185Ecds2v8lw\n"
                                     "gyU2kCcUmKfvBXbAf6rhRYWzuQOwEn7E/aLwIwRaLsdry0+VcallHhSu4RN6HWaE\n"
                                     "QsiPlR4zxP/TP7mhfVEe7XWPxtnMUMtf15OyA51YBM4qBmOHf+MZAAAAIIaTJINn\n"
                                     "+eUBXbki+PSAld2nhJh/LVmFsS+60WyvXkQ1wpsGGBsKAAAALAWCY4d/4wKbDCIh\n"
                                     "BssYbE8GCaaX5NUt+mxyKwwfHifBilZwj2Ul7Ce62azJAAAAAAQBIKbpGG2dWTX8\n"
                                     "j+VjFM21J0hqWlEg+bdiojWnKfA5AQpWUWtnNwDEM0g12vYxoWM8Y81W+bHBw805\n"
                                     "I8kWVkXU6vFOi+HWvv/ira7ofJu16NnoUkhclkUrk0mXubZvyl4GBg==\n"
                                     "-----END PGP PUBLIC KEY BLOCK-----\n";
const std::string RfcV6Signature = "-----BEGIN PGP SIGNATURE-----\n"
                                   "\n"
                                   "wpgGARsKAAAAKQWCY5ijYyIhBssYbE8GCaaX5NUt+mxyKwwfHifBilZwj2Ul7Ce6\n"
                                   "2azJAAAAAGk2IHZJX1AhiJD39eLuPBgiUU9wUA9VHYblySHkBONKU/usJ9BvuAqo\n"
                                   "/FvLFuGWMbKAdA+epq7V4HOtAPlBWmU8QOd6aud+aSunHQaaEJ+iTFjP2OMW0KBr\n"
                                   "NK2ay45cX1IVAQ==\n"
                                   "-----END PGP SIGNATURE-----\n";
// The signature text must be defined above this one, since constants in one source file are
// initialised in order. The listed items begin with a dash themselves, so "- tofu" is written "- -
// tofu". The empty line before the signature belongs to the signed text, which therefore ends with
// a line break after "noodles".
const std::string RfcV6Message = "-----BEGIN PGP SIGNED MESSAGE-----\n"
                                 "\n"
                                 "What we need from the grocery store:\n"
                                 "\n"
                                 "- - tofu\n"
                                 "- - vegetables\n"
                                 "- - noodles\n"
                                 "\n" +
                                 RfcV6Signature;

TEST(PgpVersion6, RfcSampleCertificateAndClearSignedMessage) {
    TKeyRing ring;
    ASSERT_EQ(ReadPublicKeyFile(RfcV6Certificate, ring), TKeyFileStatus::Ok);
    // The reference below needs an element to refer to, so the test stops here if the ring holds
    // no key.
    ASSERT_EQ(ring.Pgp.size(), 1u);
    const TPgpKey& key = ring.Pgp[0];
    EXPECT_EQ(key.Primary.Version, 6);
    EXPECT_EQ(HexOf(key.Primary.Fingerprint), "CB186C4F0609A697E4D52DFA6C722B0C1F1E27C18A56708F6525EC27BAD9ACC9");
    ASSERT_EQ(key.Subkeys.size(), 1u);
    EXPECT_EQ(HexOf(key.Subkeys[0].Key.Fingerprint),
              "12C83F1E706F6308FE151A417743A1F033790E93E9978488D1DB378DA9930885");
    EXPECT_TRUE(key.Validity.Bound);
    EXPECT_FALSE(key.Subkeys[0].Validity.CanSign) << "an encryption subkey";

    // A fixed time later than the signature's, 0x6398A363 or 1670947683, keeps the result
    // independent of the day the test runs.
    const int64_t now = 1800000000;
    const TClearSignedCheck good = CheckClearSigned(RfcV6Message, ring, now);
    ASSERT_EQ(good.Status, TClearSignedStatus::Ok);
    EXPECT_EQ(good.Outcome.Verdict, TSignatureVerdict::Valid);
    EXPECT_EQ(good.Outcome.Fingerprint, HexOf(key.Primary.Fingerprint));
    EXPECT_EQ(good.Outcome.SignedAt, 0x6398A363);
    std::string changed = RfcV6Message;
    // The replacement has the same length and leaves the armour alone. The signature still parses
    // and its key is found, so the verdict must be Invalid and not CannotVerify.
    changed.replace(changed.find("tofu"), 4, "tofo");
    EXPECT_EQ(CheckClearSigned(changed, ring, now).Outcome.Verdict, TSignatureVerdict::Invalid);

    // The same text signature detached, over the text with mixed line ends: the text mode makes
    // every line end CR LF before hashing.
    for (const std::string text : {"What we need from the grocery store:\n\n- tofu\r\n- vegetables\n- noodles\n",
                                   "What we need from the grocery store:\r\n\r\n- tofu\r\n- vegetables\r\n- noodles\r\n"}) {
        TDetachedCheck check(RfcV6Signature, ring, now);
        // One byte at a time, so that a CR and its LF arrive in separate calls. The check has to
        // remember the CR between them, or it would hash an extra line end.
        for (char c : text)
            check.Update(ViewOf(std::string_view(&c, 1)));
        EXPECT_EQ(check.Finish().Verdict, TSignatureVerdict::Valid) << text;
    }
    // Without the key: no key, and the fingerprint to look for.
    const TClearSignedCheck unknown = CheckClearSigned(RfcV6Message, TKeyRing{}, now);
    EXPECT_EQ(unknown.Outcome.Problem, TSignatureProblem::NoKey);
    // The ring is empty, so this fingerprint can only come from the signature itself.
    EXPECT_EQ(unknown.Outcome.WantedKey, HexOf(key.Primary.Fingerprint));
}

TEST(Outcomes, OneInvalidSignatureOutweighsAValidOne) {
    // noKey sets only its problem and keeps the default verdict, as an outcome does when no
    // signature could be judged.
    TSignatureOutcome valid, invalid, noKey;
    valid.Verdict = TSignatureVerdict::Valid;
    invalid.Verdict = TSignatureVerdict::Invalid;
    noKey.Problem = TSignatureProblem::NoKey;
    EXPECT_EQ(CombineOutcomes({valid, invalid}).Verdict, TSignatureVerdict::Invalid);
    // A signature whose key is missing does not hold back a valid one beside it, as happens when a
    // file is signed by several people. An empty list must not count as valid, since nothing was
    // verified.
    EXPECT_EQ(CombineOutcomes({noKey, valid}).Verdict, TSignatureVerdict::Valid);
    EXPECT_EQ(CombineOutcomes({noKey}).Problem, TSignatureProblem::NoKey);
    EXPECT_EQ(CombineOutcomes({}).Verdict, TSignatureVerdict::CannotVerify);
}

} // namespace
