// Checking a publisher's signature: the result as a typed outcome, and the checks for each form
// a signature is published in. The signed data is read once, in pieces, through Update, so a
// large image never has to be held in memory.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Armor.h"
#include "KeyRing.h"
#include "SignatureBytes.h"

enum class TSignatureFormat { OpenPgp, Minisign, Signify };
enum class TSignatureVerdict { Valid, Invalid, CannotVerify };

// Why a signature cannot be verified.
enum class TSignatureProblem {
    None,
    NoKey,                 // no imported key for this signer (WantedKey says which)
    UnsupportedAlgorithm,  // a key or digest algorithm we do not check
    UnsupportedVersion,    // a packet version we do not read
    WeakDigest,            // MD5, SHA-1, RIPEMD-160
    KeyExpired,            // at signing time
    KeyRevoked,            // at signing time
    KeyNotForSigning,      // a key not made or bound for signing
    SignatureExpired,
    NotDocumentSignature,  // a key certification, not a signature over a file
    Malformed,
    TooLarge,
};

struct TSignatureOutcome {
    TSignatureFormat Format = TSignatureFormat::OpenPgp;
    TSignatureVerdict Verdict = TSignatureVerdict::CannotVerify;
    TSignatureProblem Problem = TSignatureProblem::Malformed;
    std::string SignerUserId;  // OpenPGP user id; minisign/signify: the key's comment
    std::string Fingerprint;   // the primary key's fingerprint, or the minisign/signify key id
    std::string WantedKey;     // NoKey: the fingerprint or key id to look for
    std::optional<int64_t> SignedAt;
    std::string TrustedComment; // minisign
};

// One outcome from the outcomes of several signatures over the same data: any invalid one makes
// the whole invalid; else any valid one makes it valid; else the first reason stands.
TSignatureOutcome CombineOutcomes(const std::vector<TSignatureOutcome>& Outcomes);

// A detached signature (OpenPGP armoured or binary, minisign, signify without embedded message)
// checked against data given piece by piece. Now is the time signature expiry is judged by.
class TDetachedCheck {
public:
    // HashHeaders: a clear-signed message's "Hash:" headers, which must name the digest used.
    TDetachedCheck(std::string_view SignatureFile, const TKeyRing& Keys, int64_t Now,
                   const std::vector<std::string>* HashHeaders = nullptr);
    ~TDetachedCheck();
    TDetachedCheck(const TDetachedCheck&) = delete;
    TDetachedCheck& operator=(const TDetachedCheck&) = delete;

    // False when the outcome is settled without the data (malformed, no key, weak digest).
    bool NeedsData() const;
    void Update(TByteView Data);
    TSignatureOutcome Finish();

    struct TState;

private:
    std::unique_ptr<TState> state_;
};

// A clear-signed message: the outcome, and the message taken apart (its lines are what was
// signed, if anything).
struct TClearSignedCheck {
    TClearSignedStatus Status = TClearSignedStatus::NotClearSigned;
    TClearSigned Message;
    TSignatureOutcome Outcome;
};
TClearSignedCheck CheckClearSigned(std::string_view Text, const TKeyRing& Keys, int64_t Now);

// A signify file with its message embedded (OpenBSD's SHA256.sig): the outcome and the message.
struct TSignifyEmbeddedCheck {
    TSignatureOutcome Outcome;
    std::string Message;
};
TSignifyEmbeddedCheck CheckSignifyEmbedded(std::string_view FileBytes, const TKeyRing& Keys);

// What a signature file is, from its first lines.
enum class TSignatureFileKind { OpenPgp, Minisign, SignifyDetached, SignifyEmbedded };
TSignatureFileKind SignatureFileKindOf(std::string_view FileBytes);
