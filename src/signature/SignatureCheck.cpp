/*
 * Checks OpenPGP, minisign and signify signatures against data and reduces the result to one
 * outcome. Opening a signature sorts it in one of two ways: a reason already known goes to a
 * settled list, and work that still needs the data becomes a pending entry holding its digest or
 * message buffer. Data is then fed to the pending entries, and finishing turns each into an
 * outcome before all are combined. Constructing, updating and finishing must happen in that order,
 * and finishing uses the pending state up. Pending entries point into the caller's key ring, which
 * must stay alive and unchanged until the finish.
 */
#include "SignatureCheck.h"

#include <algorithm>

#include "OpenPgpPackets.h"
#include "PublicKeyMath.h"
#include "SignatureLimits.h"

namespace {

// The closing blank belongs to both prefixes, so cutting off TrustedPrefix.size() characters
// leaves exactly the comment's text.
constexpr std::string_view UntrustedPrefix = "untrusted comment: ";
constexpr std::string_view TrustedPrefix = "trusted comment: ";
// 74 bytes: StartBare takes bytes 0-1 as the algorithm, 2-9 as the key id and 10-73 as the
// signature.
constexpr std::size_t BareSignatureSize = 2 + 8 + 64; // algorithm, key id, Ed25519 signature
constexpr std::size_t Ed25519SignatureSize = 64;

// Verdict is left at its default, CannotVerify, so a Problem outcome never claims that the data
// was changed.
TSignatureOutcome Problem(TSignatureFormat Format, TSignatureProblem Why, std::string WantedKey = {}) {
    TSignatureOutcome out;
    out.Format = Format;
    out.Problem = Why;
    out.WantedKey = std::move(WantedKey);
    return out;
}

// Used once a cryptographic check has failed, unlike Problem, which gives a reason why no verdict
// was reached.
TSignatureOutcome Invalid(TSignatureFormat Format, std::string Fingerprint) {
    TSignatureOutcome out;
    out.Format = Format;
    out.Verdict = TSignatureVerdict::Invalid;
    out.Problem = TSignatureProblem::None;
    out.Fingerprint = std::move(Fingerprint);
    return out;
}

// Line endings of a text signature's data made CR LF, across pieces.
struct TTextCanon {
    // Carries the last byte's state between pieces, so a CR LF pair split across two Feed calls is
    // still seen as one line ending.
    bool LastWasCr = false;
    // Copies runs of bytes unchanged and replaces each LF that has no CR before it. "a\nb" is
    // hashed as "a", CR LF, "b". The pieces "a\r" and "\nb" are hashed as they are, because
    // LastWasCr is true when the second begins. A CR without an LF passes through unchanged.
    void Feed(TDigest& Digest, TByteView Data) {
        static constexpr uint8_t CrLf[] = {'\r', '\n'};
        std::size_t start = 0;
        for (std::size_t i = 0; i < Data.size(); ++i) {
            if (Data[i] == '\n' && !(i == 0 ? LastWasCr : Data[i - 1] == '\r')) {
                Digest.Update(Data.subspan(start, i - start));
                Digest.Update(CrLf);
                start = i + 1;
            }
        }
        Digest.Update(Data.subspan(start));
        // An empty piece must leave the flag alone; back() on it would also be undefined.
        if (!Data.empty())
            LastWasCr = Data.back() == '\r';
    }
};

struct TPgpCandidate {
    // Both pointers borrow from the key ring's vectors; changing those vectors before the check
    // finishes would leave them dangling.
    const TPgpKey* Key = nullptr;
    const TPgpSubkey* Subkey = nullptr; // null: the primary key signed
    const TPgpKeyPacket& Packet() const { return Subkey ? Subkey->Key : Key->Primary; }
};

// One OpenPGP signature waiting for data. Each has its own digest, since signatures in the same
// file may differ in algorithm, salt and text handling.
struct TPgpPending {
    TPgpSignature Signature;
    std::vector<TPgpCandidate> Candidates;
    TDigest Digest;
    TTextCanon Canon;
};

// A minisign or signify signature that passed the shape, algorithm and key checks. Data goes
// either into Blake (Prehashed) or into Message, not both.
struct TBarePending {
    TSignatureFormat Format = TSignatureFormat::Minisign;
    const TBareKey* Key = nullptr;
    bool Prehashed = false; // minisign "ED": BLAKE2b-512 of the data is signed
    TDigest Blake;
    TBytes Message;
    // Set once the data outgrows MaxWholeMessageSize; from then on Message stays empty and
    // FinishBare reports the size instead of verifying.
    bool TooLarge = false;
    TBytes Signature;
    TBytes GlobalSignature;
    std::string TrustedComment;
};

// Keeps the ring's order, each primary key before its subkeys. FinishPgp tries candidates in this
// order and names the first one's primary key when none verifies.
std::vector<TPgpCandidate> CandidatesFor(const TPgpSignature& Sig, const TKeyRing& Keys) {
    std::vector<TPgpCandidate> found;
    for (const TPgpKey& key : Keys.Pgp) {
        if (MayBeIssuedBy(Sig, key.Primary))
            found.push_back({&key, nullptr});
        for (const TPgpSubkey& sub : key.Subkeys)
            if (MayBeIssuedBy(Sig, sub.Key))
                found.push_back({&key, &sub});
    }
    return found;
}

// The fingerprint is preferred to the key id. The result is empty when the signature names no
// issuer at all.
std::string WantedKeyOf(const TPgpSignature& Sig) {
    if (!Sig.IssuerFingerprint.empty())
        return HexOf(Sig.IssuerFingerprint);
    return Sig.IssuerKeyId.empty() ? std::string() : HexOf(Sig.IssuerKeyId);
}

const char* DigestHeaderName(TDigestKind Kind) {
    switch (Kind) {
    case TDigestKind::Sha224: return "SHA224";
    case TDigestKind::Sha256: return "SHA256";
    case TDigestKind::Sha384: return "SHA384";
    case TDigestKind::Sha512: return "SHA512";
    case TDigestKind::Sha3_256: return "SHA3-256";
    case TDigestKind::Sha3_512: return "SHA3-512";
    default: return "";
    }
}

// True when the "Hash:" headers of a clear-signed message (if any) name the digest.
bool HeadersAllow(const std::vector<std::string>* Headers, TDigestKind Kind) {
    // A null list means an ordinary detached signature and an empty one a message without headers;
    // neither restricts the digest.
    if (!Headers || Headers->empty())
        return true;
    const std::string_view wanted = DigestHeaderName(Kind);
    for (const std::string& header : *Headers) {
        std::string_view rest = header;
        // Each header may hold several names: "SHA512, SHA256" is tried as "SHA512", then, with
        // its leading blank dropped, as "SHA256". The comparison is exact, including case. Without
        // a comma, substr(0, npos) takes the whole rest and the loop ends after it.
        while (!rest.empty()) {
            const std::size_t comma = rest.find(',');
            std::string_view name = rest.substr(0, comma);
            while (!name.empty() && name.front() == ' ')
                name.remove_prefix(1);
            if (name == wanted)
                return true;
            rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
        }
    }
    return false;
}

// Returns views into Text, which must outlive them, with LF or CR LF removed. Consumed receives
// the offset just past the last line taken: for "a\r\nb\nc" and MaxLines 2 the lines are "a" and
// "b" and Consumed is 5, where "c" starts. A final line break adds no empty line.
std::vector<std::string_view> SplitLines(std::string_view Text, std::size_t MaxLines, std::size_t* Consumed = nullptr) {
    std::vector<std::string_view> lines;
    std::size_t pos = 0;
    while (pos < Text.size() && lines.size() < MaxLines) {
        std::size_t end = Text.find('\n', pos);
        const bool last = end == std::string_view::npos;
        if (last)
            end = Text.size();
        std::string_view line = Text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        pos = last ? Text.size() : end + 1;
    }
    if (Consumed)
        *Consumed = pos;
    return lines;
}

// True for empty text as well, so a file that ends right after its signature lines passes.
bool OnlyBlank(std::string_view Text) {
    return std::all_of(Text.begin(), Text.end(), [](char c) { return c == '\r' || c == '\n' || c == ' ' || c == '\t'; });
}

// substr clamps to the text's length, so a Text shorter than Prefix compares unequal instead of
// reading past its end.
bool StartsWith(std::string_view Text, std::string_view Prefix) {
    return Text.substr(0, Prefix.size()) == Prefix;
}

// Reads the digits right after the first "timestamp:"; "timestamp:1700000000 file:x" gives
// 1700000000. No tag, or no digit directly after it, gives nullopt.
std::optional<int64_t> TimestampOf(std::string_view TrustedComment) {
    constexpr std::string_view Tag = "timestamp:";
    const std::size_t at = TrustedComment.find(Tag);
    if (at == std::string_view::npos)
        return std::nullopt;
    int64_t value = 0;
    std::size_t i = at + Tag.size(), digits = 0;
    // Stopping at 18 digits keeps the value below 10^18, which int64_t holds, so the
    // multiplication cannot overflow. Further digits are ignored.
    for (; i < TrustedComment.size() && TrustedComment[i] >= '0' && TrustedComment[i] <= '9' && digits < 18; ++i, ++digits)
        value = value * 10 + (TrustedComment[i] - '0');
    return digits ? std::optional<int64_t>(value) : std::nullopt;
}

} // namespace

// The working state behind TDetachedCheck, also used directly by CheckSignifyEmbedded. A signature
// ends up in Settled or in one of the pending members, never in both.
struct TDetachedCheck::TState {
    // Read by FinishPgp for signature expiry. Minisign and signify checks do not use it, so
    // CheckSignifyEmbedded can leave it at 0.
    int64_t Now = 0;
    std::vector<TSignatureOutcome> Settled;
    std::vector<TPgpPending> Pgp;
    std::optional<TBarePending> Bare;

    // Parses one signature packet and either settles it with a reason or queues it with its
    // candidate keys and a started digest.
    void AddPgpSignature(TByteView Body, const TKeyRing& Keys, const std::vector<std::string>* HashHeaders) {
        constexpr TSignatureFormat F = TSignatureFormat::OpenPgp;
        TPgpPending pending;
        TPgpSignature& sig = pending.Signature;
        switch (ParseSignaturePacket(Body, sig)) {
        case TPgpStatus::Ok: break;
        case TPgpStatus::Unsupported: Settled.push_back(Problem(F, TSignatureProblem::UnsupportedVersion)); return;
        case TPgpStatus::TooLarge: Settled.push_back(Problem(F, TSignatureProblem::TooLarge)); return;
        case TPgpStatus::Malformed: Settled.push_back(Problem(F, TSignatureProblem::Malformed)); return;
        }
        // The order matters: sig.Digest must be known to exist before IsWeakDigest and
        // HeadersAllow dereference it. Passing this chain also guarantees that Digest and Created
        // are set, which FinishPgp relies on when it dereferences both.
        TSignatureProblem why = TSignatureProblem::None;
        if (sig.Type != PgpSigBinary && sig.Type != PgpSigText)
            why = TSignatureProblem::NotDocumentSignature;
        else if (!sig.Digest)
            why = TSignatureProblem::UnsupportedAlgorithm;
        else if (IsWeakDigest(*sig.Digest))
            why = TSignatureProblem::WeakDigest;
        else if (!sig.MaterialKnown)
            why = TSignatureProblem::UnsupportedAlgorithm;
        else if (sig.UnknownCritical)
            why = TSignatureProblem::UnsupportedVersion;
        else if (!sig.Created || !HeadersAllow(HashHeaders, *sig.Digest))
            why = TSignatureProblem::Malformed;
        if (why != TSignatureProblem::None) {
            Settled.push_back(Problem(F, why, WantedKeyOf(sig)));
            return;
        }
        // Matching keys are sought before any hashing, so a signature from an unknown signer does
        // not make the caller read the data.
        pending.Candidates = CandidatesFor(sig, Keys);
        if (pending.Candidates.empty()) {
            Settled.push_back(Problem(F, TSignatureProblem::NoKey, WantedKeyOf(sig)));
            return;
        }
        pending.Digest = TDigest(*sig.Digest);
        if (!pending.Digest.Ready()) {
            Settled.push_back(Problem(F, TSignatureProblem::UnsupportedAlgorithm));
            return;
        }
        // The salt must enter the digest ahead of the data, so it is added here, before the first
        // Update. An empty salt changes nothing.
        pending.Digest.Update(sig.Salt);
        Pgp.push_back(std::move(pending));
    }

    void StartPgp(std::string_view File, const TKeyRing& Keys, const std::vector<std::string>* HashHeaders) {
        constexpr TSignatureFormat F = TSignatureFormat::OpenPgp;
        // Owns the decoded armor that data may view; it is declared at function level so that the
        // bytes outlast the packet loop.
        TBytes binary;
        TByteView data = ViewOf(File);
        if (LooksArmored(File)) {
            std::vector<TArmorBlock> blocks;
            const TArmorStatus status = DecodeArmor(File, MaxSignatureFileSize, 1, blocks);
            if (status != TArmorStatus::Ok || blocks[0].Label != "PGP SIGNATURE") {
                Settled.push_back(Problem(F, status == TArmorStatus::TooLarge ? TSignatureProblem::TooLarge
                                                                              : TSignatureProblem::Malformed));
                return;
            }
            binary = std::move(blocks[0].Data);
            data = binary;
        }
        std::vector<TPgpPacket> packets;
        // The limit passed is 17, one above the 16 signatures allowed. It applies before marker
        // packets are removed, so markers count toward it.
        switch (ReadPgpPackets(data, MaxSignaturesPerFile + 1, packets)) {
        case TPgpStatus::Ok: break;
        case TPgpStatus::TooLarge: Settled.push_back(Problem(F, TSignatureProblem::TooLarge)); return;
        case TPgpStatus::Unsupported: Settled.push_back(Problem(F, TSignatureProblem::UnsupportedVersion)); return;
        case TPgpStatus::Malformed: Settled.push_back(Problem(F, TSignatureProblem::Malformed)); return;
        }
        // OpenPGP tells readers to ignore marker packets, so they are dropped before the test that
        // everything left is a signature.
        std::erase_if(packets, [](const TPgpPacket& p) { return p.Tag == PgpTagMarker; });
        if (packets.empty() || packets.size() > MaxSignaturesPerFile ||
            std::any_of(packets.begin(), packets.end(), [](const TPgpPacket& p) { return p.Tag != PgpTagSignature; })) {
            // Signatures only: a signed message with its data inside is not a detached signature.
            Settled.push_back(Problem(F, packets.size() > MaxSignaturesPerFile ? TSignatureProblem::TooLarge
                                                                               : TSignatureProblem::Malformed));
            return;
        }
        // Each packet is judged by itself; one that cannot be checked does not keep the others
        // from being queued.
        for (const TPgpPacket& packet : packets)
            AddPgpSignature(packet.Body, Keys, HashHeaders);
    }

    // minisign (four lines) or signify (two lines) without embedded message.
    void StartBare(std::string_view File, const TKeyRing& Keys, TSignatureFormat Format, bool Embedded = false) {
        // Offset just past the signature's own lines; what follows there must be blank unless the
        // message is embedded.
        std::size_t consumed = 0;
        const std::size_t lineCount = Format == TSignatureFormat::Minisign ? 4 : 2;
        const std::vector<std::string_view> lines = SplitLines(File, lineCount, &consumed);
        TBytes signature, global;
        // The operands' order is needed: the line count is tested before any line is indexed, and
        // the third and fourth lines are touched for minisign alone. Requiring exactly 74 decoded
        // bytes is what allows the fixed slices below.
        const bool shaped = lines.size() == lineCount && StartsWith(lines[0], UntrustedPrefix) &&
                            DecodeBase64(lines[1], signature) && signature.size() == BareSignatureSize &&
                            (Embedded || OnlyBlank(File.substr(consumed))) &&
                            (Format != TSignatureFormat::Minisign ||
                             (StartsWith(lines[2], TrustedPrefix) && DecodeBase64(lines[3], global) &&
                              global.size() == Ed25519SignatureSize));
        if (!shaped) {
            Settled.push_back(Problem(Format, TSignatureProblem::Malformed));
            return;
        }
        TBarePending pending;
        pending.Format = Format;
        const std::string algorithm(signature.begin(), signature.begin() + 2);
        const TBytes keyId(signature.begin() + 2, signature.begin() + 10);
        // "Ed" signs the message itself and is accepted in both formats; "ED", the prehashed form,
        // is accepted for minisign alone.
        if (algorithm != "Ed" && !(Format == TSignatureFormat::Minisign && algorithm == "ED")) {
            Settled.push_back(Problem(Format, TSignatureProblem::UnsupportedAlgorithm, BareKeyIdText(keyId)));
            return;
        }
        // There is no break, so if several imported keys share this id, the last one in the ring
        // is used.
        for (const TBareKey& key : Keys.Bare)
            if (key.KeyId == keyId)
                pending.Key = &key;
        if (!pending.Key) {
            Settled.push_back(Problem(Format, TSignatureProblem::NoKey, BareKeyIdText(keyId)));
            return;
        }
        pending.Prehashed = algorithm == "ED";
        if (pending.Prehashed)
            pending.Blake = TDigest(TDigestKind::Blake2b512);
        pending.Signature.assign(signature.begin() + 10, signature.end());
        pending.GlobalSignature = std::move(global);
        // SplitLines has already removed the line ending, and the prefix is cut here. What remains
        // must be the exact bytes the global signature covers, so no further trimming may be
        // added.
        if (Format == TSignatureFormat::Minisign)
            pending.TrustedComment = std::string(lines[2].substr(TrustedPrefix.size()));
        Bare = std::move(pending);
    }

    // Hands the same piece to every pending signature. Pieces must arrive in order, but may be cut
    // anywhere.
    void Update(TByteView Data) {
        for (TPgpPending& p : Pgp) {
            // Text signatures are defined over CR LF line endings; binary ones cover the bytes as
            // they stand.
            if (p.Signature.Type == PgpSigText)
                p.Canon.Feed(p.Digest, Data);
            else
                p.Digest.Update(Data);
        }
        if (Bare) {
            if (Bare->Prehashed) {
                Bare->Blake.Update(Data);
            } else if (!Bare->TooLarge) {
                // Tested before the insert, so the buffer never grows past the limit. A total of
                // exactly 256 MiB is still accepted.
                if (Bare->Message.size() + Data.size() > MaxWholeMessageSize) {
                    Bare->TooLarge = true;
                    // Swapping with an empty temporary gives the memory back at once; clear()
                    // would keep the capacity.
                    TBytes().swap(Bare->Message);
                } else {
                    Bare->Message.insert(Bare->Message.end(), Data.begin(), Data.end());
                }
            }
        }
    }

    // Completes the digest, looks for a candidate key that verifies it, then decides whether that
    // key and signature were acceptable. It may run once for each pending entry, because Finish
    // ends the digest.
    TSignatureOutcome FinishPgp(TPgpPending& P) const {
        constexpr TSignatureFormat F = TSignatureFormat::OpenPgp;
        const TPgpSignature& sig = P.Signature;
        // The trailer binds the signature's own fields to the data and must be hashed last, after
        // all of it.
        P.Digest.Update(sig.Trailer);
        const TBytes digest = P.Digest.Finish();
        const TPgpCandidate* signer = nullptr;
        for (const TPgpCandidate& c : P.Candidates) {
            const TPgpKeyPacket& key = c.Packet();
            // Skips keys whose algorithm or version differs from the signature's. A skipped key
            // counts as not verifying, so if all are skipped the result is the same as a failed
            // check.
            if (key.Material.Algorithm == TKeyAlgorithm::Other || sig.KeyAlgorithmId != key.AlgorithmId ||
                sig.Version != key.Version)
                continue;
            if (VerifyDigestSignature(key.Material, *sig.Digest, digest, sig.Material)) {
                signer = &c;
                break;
            }
        }
        if (!signer) {
            // A signature that names its signer was changed, or does not belong to this data. One
            // that names no signer was tried with every key imported: it may just as well come
            // from a key the user does not have.
            if (sig.IssuerFingerprint.empty() && sig.IssuerKeyId.empty())
                return Problem(F, TSignatureProblem::NoKey);
            return Invalid(F, HexOf(P.Candidates.front().Key->Primary.Fingerprint));
        }
        // From here the mathematics holds, so what follows yields Problem, not Invalid: the data
        // matches, but the key or the signature's age rules out a Valid verdict. The fingerprint
        // reported is the primary key's, even when a subkey signed.
        const TPgpKeyPacket& key = signer->Packet();
        const std::string fingerprint = HexOf(signer->Key->Primary.Fingerprint);
        if (key.Material.Algorithm == TKeyAlgorithm::Rsa && key.Material.Bits < MinRsaBits)
            return Problem(F, TSignatureProblem::UnsupportedAlgorithm, fingerprint);
        // The key is judged at the signature's creation time rather than at Now, so a signature
        // made before its key expired is not rejected for that expiry.
        switch (PgpKeyUseAt(*signer->Key, signer->Subkey, *sig.Created)) {
        case TPgpKeyUse::Usable: break;
        case TPgpKeyUse::Expired: return Problem(F, TSignatureProblem::KeyExpired, fingerprint);
        case TPgpKeyUse::Revoked: return Problem(F, TSignatureProblem::KeyRevoked, fingerprint);
        case TPgpKeyUse::NotYetValid: return Problem(F, TSignatureProblem::Malformed, fingerprint);
        case TPgpKeyUse::Unbound:
        case TPgpKeyUse::NotForSigning: return Problem(F, TSignatureProblem::KeyNotForSigning, fingerprint);
        }
        // ExpiresAfter counts seconds from creation, and 0 means no expiry. Created 1700000000
        // with 86400 ends at 1700086400, and a Now equal to that already counts as expired.
        // Widening to int64_t first keeps the sum from wrapping.
        if (sig.ExpiresAfter && *sig.ExpiresAfter != 0 && int64_t{*sig.Created} + *sig.ExpiresAfter <= Now)
            return Problem(F, TSignatureProblem::SignatureExpired, fingerprint);
        TSignatureOutcome out;
        out.Format = F;
        out.Verdict = TSignatureVerdict::Valid;
        out.Problem = TSignatureProblem::None;
        out.Fingerprint = fingerprint;
        out.SignerUserId = signer->Key->UserIds.empty() ? std::string() : signer->Key->UserIds.front();
        out.SignedAt = *sig.Created;
        return out;
    }

    // Verifies the data's signature and, for minisign, the trusted comment's as well. It consumes
    // the digest or the buffered message, so it may run once.
    TSignatureOutcome FinishBare(TBarePending& P) const {
        const std::string id = BareKeyIdText(P.Key->KeyId);
        if (P.TooLarge)
            return Problem(P.Format, TSignatureProblem::TooLarge, id);
        // With Prehashed, the signed message is the BLAKE2b digest itself; otherwise it is the
        // buffered data, moved out to spare a second large copy.
        const TBytes message = P.Prehashed ? P.Blake.Finish() : std::move(P.Message);
        if (!VerifyEd25519(P.Key->PublicKey, message, P.Signature))
            return Invalid(P.Format, id);
        if (P.Format == TSignatureFormat::Minisign) {
            // The trusted comment is signed together with the signature it follows.
            TBytes signedComment = P.Signature;
            // The signed bytes are the 64 signature bytes followed by the comment's text. A
            // changed comment therefore makes the outcome Invalid even though the data verified.
            signedComment.insert(signedComment.end(), P.TrustedComment.begin(), P.TrustedComment.end());
            if (!VerifyEd25519(P.Key->PublicKey, signedComment, P.GlobalSignature))
                return Invalid(P.Format, id);
        }
        TSignatureOutcome out;
        out.Format = P.Format;
        out.Verdict = TSignatureVerdict::Valid;
        out.Problem = TSignatureProblem::None;
        out.Fingerprint = id;
        out.SignerUserId = P.Key->Comment;
        out.TrustedComment = P.TrustedComment;
        // Signify has no trusted comment, so its text is empty here and SignedAt stays unset.
        out.SignedAt = TimestampOf(P.TrustedComment);
        return out;
    }
};

// Text that does not begin with the untrusted comment prefix is taken for OpenPGP, armored or
// binary; StartPgp then rejects what it cannot read.
TSignatureFileKind SignatureFileKindOf(std::string_view FileBytes) {
    if (!StartsWith(FileBytes, UntrustedPrefix))
        return TSignatureFileKind::OpenPgp;
    std::size_t consumed = 0;
    // The trusted comment on the third line is what tells minisign from signify. This test comes
    // first, because otherwise those extra lines would pass for an embedded signify message.
    const std::vector<std::string_view> lines = SplitLines(FileBytes, 3, &consumed);
    if (lines.size() >= 3 && StartsWith(lines[2], TrustedPrefix))
        return TSignatureFileKind::Minisign;
    // Splits again with a limit of two, so that consumed marks the end of signify's two lines;
    // anything but blanks after that is an embedded message.
    SplitLines(FileBytes, 2, &consumed);
    return OnlyBlank(FileBytes.substr(consumed)) ? TSignatureFileKind::SignifyDetached
                                                 : TSignatureFileKind::SignifyEmbedded;
}

TDetachedCheck::TDetachedCheck(std::string_view SignatureFile, const TKeyRing& Keys, int64_t Now,
                               const std::vector<std::string>* HashHeaders)
    : state_(std::make_unique<TState>()) {
    state_->Now = Now;
    // The size is tested before the format is determined, so an oversized file is reported as
    // OpenPgp whatever it holds.
    if (SignatureFile.size() > MaxSignatureFileSize) {
        state_->Settled.push_back(Problem(TSignatureFormat::OpenPgp, TSignatureProblem::TooLarge));
        return;
    }
    switch (SignatureFileKindOf(SignatureFile)) {
    case TSignatureFileKind::OpenPgp: state_->StartPgp(SignatureFile, Keys, HashHeaders); break;
    case TSignatureFileKind::Minisign: state_->StartBare(SignatureFile, Keys, TSignatureFormat::Minisign); break;
    case TSignatureFileKind::SignifyDetached: state_->StartBare(SignatureFile, Keys, TSignatureFormat::Signify); break;
    case TSignatureFileKind::SignifyEmbedded:
        // Its message is inside; a detached check has nothing to check it against.
        state_->Settled.push_back(Problem(TSignatureFormat::Signify, TSignatureProblem::Malformed));
        break;
    }
}

// Defined here because unique_ptr needs the complete TState to delete it, and the header merely
// declares that type.
TDetachedCheck::~TDetachedCheck() = default;

bool TDetachedCheck::NeedsData() const {
    return !state_->Pgp.empty() || state_->Bare.has_value();
}

void TDetachedCheck::Update(TByteView Data) {
    state_->Update(Data);
}

// Settled outcomes come first in the list, so when nothing is Valid or Invalid, a settled reason
// is reported ahead of one found while finishing. The state is emptied: a second call has no
// outcomes to combine and returns Malformed.
TSignatureOutcome TDetachedCheck::Finish() {
    std::vector<TSignatureOutcome> outcomes = std::move(state_->Settled);
    for (TPgpPending& p : state_->Pgp)
        outcomes.push_back(state_->FinishPgp(p));
    if (state_->Bare)
        outcomes.push_back(state_->FinishBare(*state_->Bare));
    state_->Pgp.clear();
    state_->Bare.reset();
    return CombineOutcomes(outcomes);
}

// Two passes are needed so that an Invalid outcome wins even when a Valid one stands before it. An
// empty list gives CannotVerify with Malformed.
TSignatureOutcome CombineOutcomes(const std::vector<TSignatureOutcome>& Outcomes) {
    for (const TSignatureOutcome& o : Outcomes)
        if (o.Verdict == TSignatureVerdict::Invalid)
            return o;
    for (const TSignatureOutcome& o : Outcomes)
        if (o.Verdict == TSignatureVerdict::Valid)
            return o;
    return Outcomes.empty() ? Problem(TSignatureFormat::OpenPgp, TSignatureProblem::Malformed) : Outcomes.front();
}

// For text that is not clear-signed, Outcome keeps its defaults, so callers should look at Status
// first.
TClearSignedCheck CheckClearSigned(std::string_view Text, const TKeyRing& Keys, int64_t Now) {
    TClearSignedCheck out;
    out.Status = SplitClearSigned(Text, MaxClearSignedSize, out.Message);
    switch (out.Status) {
    case TClearSignedStatus::Ok: break;
    case TClearSignedStatus::NotClearSigned: return out;
    case TClearSignedStatus::TooLarge:
        out.Outcome = Problem(TSignatureFormat::OpenPgp, TSignatureProblem::TooLarge);
        return out;
    case TClearSignedStatus::Malformed:
        out.Outcome = Problem(TSignatureFormat::OpenPgp, TSignatureProblem::Malformed);
        return out;
    }
    // The armored signature goes through the same path as a detached one, including its 64 KiB
    // limit. The hash names are read during construction alone.
    TDetachedCheck check(out.Message.SignatureArmor, Keys, Now, &out.Message.HashNames);
    // The temporary text lives until the end of this full expression, which is long enough because
    // Update hashes or copies what it is given before returning.
    check.Update(ViewOf(CanonicalSignedText(out.Message)));
    out.Outcome = check.Finish();
    return out;
}

// Verifies the part of the file after its first two lines with the signature in those lines.
// Beyond the size limit, Message is left empty.
TSignifyEmbeddedCheck CheckSignifyEmbedded(std::string_view FileBytes, const TKeyRing& Keys) {
    TSignifyEmbeddedCheck out;
    std::size_t consumed = 0;
    SplitLines(FileBytes, 2, &consumed);
    if (FileBytes.size() > MaxWholeMessageSize) {
        out.Outcome = Problem(TSignatureFormat::Signify, TSignatureProblem::TooLarge);
        return out;
    }
    // The message is the file's, whether or not the signature can be checked: a file whose key
    // is missing still lists its checksums.
    out.Message = std::string(FileBytes.substr(consumed));
    // Uses TState directly, because TDetachedCheck settles an embedded signify file as Malformed.
    // Passing true lets StartBare accept non-blank text after the signature lines.
    TDetachedCheck::TState state;
    state.StartBare(FileBytes, Keys, TSignatureFormat::Signify, true);
    // No Bare means that StartBare settled a reason, such as a bad shape or a missing key, and
    // that reason becomes the outcome.
    if (!state.Bare) {
        out.Outcome = CombineOutcomes(state.Settled);
        return out;
    }
    // The message is shorter than the file, whose size was checked above, so this single Update
    // cannot set TooLarge.
    state.Update(ViewOf(out.Message));
    out.Outcome = state.FinishBare(*state.Bare);
    return out;
}
