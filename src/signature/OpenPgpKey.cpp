/*
 * Builds keys from a sequence of OpenPGP packets and lets only signatures that verify decide what
 * each key may do. ReadPgpKeyFile removes armour where present and hands the binary data to
 * ParsePgpKeys, which feeds the packets in file order to a TKeyBuilder. That order carries
 * meaning: a signature applies to the key, user id or subkey it follows. The builder gathers the
 * newest self-signatures while reading and settles expiry and usage only when the key is closed.
 * PgpKeyUseAt then judges the finished key at a given time.
 */
#include "OpenPgpKey.h"

#include "Armor.h"
#include "SignatureLimits.h"

namespace {

constexpr uint8_t ReasonSuperseded = 1;
constexpr uint8_t ReasonRetired = 3;

bool IsCertification(uint8_t Type) {
    return Type >= PgpSigCertGeneric && Type <= PgpSigCertPositive;
}

// The form in which a certification hashes a user id: a marker byte, the length as four big-endian
// bytes, then the text. "Al" becomes B4 00 00 00 02 41 6C.
TBytes UserIdHashedForm(std::string_view UserId) {
    const auto size = static_cast<uint32_t>(UserId.size());
    TBytes out{0xB4, uint8_t(size >> 24), uint8_t(size >> 16), uint8_t(size >> 8), uint8_t(size)};
    out.insert(out.end(), UserId.begin(), UserId.end());
    return out;
}

// A revocation without a reason counts as hard. A missing creation time becomes 0, so a soft
// revocation without one applies at every time.
TPgpRevocation RevocationOf(const TPgpSignature& Sig) {
    const bool soft = Sig.RevocationReason &&
                      (*Sig.RevocationReason == ReasonSuperseded || *Sig.RevocationReason == ReasonRetired);
    return {Sig.Created.value_or(0), !soft};
}

// The result does not depend on the order of the packets: a hard revocation replaces a soft one
// and then stays, and of two soft ones the earlier wins. Soft at 200, then soft at 100, then hard
// at 300 leaves first 200, then 100, then the hard one.
void NoteRevocation(TPgpKeyValidity& Validity, const TPgpSignature& Sig) {
    const TPgpRevocation r = RevocationOf(Sig);
    if (!Validity.Revocation || r.Hard || (!Validity.Revocation->Hard && r.At < Validity.Revocation->At))
        Validity.Revocation = Validity.Revocation && Validity.Revocation->Hard ? Validity.Revocation : r;
}

// The newest verified self-signature decides expiry and usage.
struct TNewest {
    bool Any = false;
    uint32_t Created = 0;
    std::optional<uint32_t> KeyExpiresAfter;
    std::optional<uint8_t> KeyFlags;

    void Offer(const TPgpSignature& Sig) {
        // On equal times the later one in the file wins. Expiry and flags are taken together from
        // one signature, so a newer signature without an expiry also cancels the expiry an older
        // one had set.
        if (Any && Sig.Created.value_or(0) < Created)
            return;
        Any = true;
        Created = Sig.Created.value_or(0);
        KeyExpiresAfter = Sig.KeyExpiresAfter;
        KeyFlags = Sig.KeyFlags;
    }
    void Apply(TPgpKeyValidity& Validity, const TPgpKeyPacket& Key, bool Primary) const {
        Validity.Bound = Any;
        // A primary key without key flags may sign (as keys made before flags existed do); a
        // subkey signs only when its binding says so.
        Validity.CanSign = Any && (KeyFlags ? (*KeyFlags & PgpKeyFlagSign) != 0 : Primary);
        // The signature gives the lifetime in seconds from the key's creation, not a date: created
        // at 1000 with 500 gives 1500. Zero means that the key does not expire.
        if (Any && KeyExpiresAfter && *KeyExpiresAfter != 0)
            Validity.ExpiresAt = Key.Created + *KeyExpiresAfter;
    }
};

// A self-signature we believe: a strong digest, made after the key, by the key.
bool Believable(const TPgpSignature& Sig, const TPgpKeyPacket& Key) {
    // These are only the cheap conditions; the caller still has to verify the signature itself.
    return Sig.Digest && !IsWeakDigest(*Sig.Digest) && Sig.Created && *Sig.Created >= Key.Created &&
           !Sig.UnknownCritical;
}

// The back signature a signing subkey makes over its primary key.
bool HasBackSignature(const TPgpSignature& Binding, const TPgpKeyPacket& Primary, const TPgpKeyPacket& Subkey) {
    TPgpSignature back;
    if (Binding.EmbeddedSignature.empty() ||
        ParseSignaturePacket(Binding.EmbeddedSignature, back, MaxSignatureNesting) != TPgpStatus::Ok)
        return false;
    // The parts are the same as for the binding, but here the subkey is the signer. This shows
    // that the holder of the subkey agreed to belong to this primary key; without it, a primary
    // key could claim somebody else's signing subkey.
    return back.Type == PgpSigPrimaryBinding && Believable(back, Subkey) &&
           VerifyPgpSignatureOver(back, Subkey, {Primary.HashedForm, Subkey.HashedForm});
}

class TKeyBuilder {
public:
    TKeyBuilder(std::vector<TPgpKey>& Keys, std::size_t& Skipped) : keys_(Keys), skipped_(Skipped) {}

    // The packet is stored after Take, because a primary key packet makes Take close the previous
    // key and start a new one, and the packet belongs to the new one. Signatures that Take passed
    // over are stored too.
    TPgpStatus Add(const TPgpPacket& Packet) {
        const TPgpStatus status = Take(Packet);
        if (status == TPgpStatus::Ok && current_ && !skipping_ && Packet.Tag != PgpTagTrust)
            current_->Packets.insert(current_->Packets.end(), Packet.Whole.begin(), Packet.Whole.end());
        return status;
    }

    TPgpStatus Take(const TPgpPacket& Packet) {
        switch (Packet.Tag) {
        case PgpTagPublicKey: {
            // Nothing in the data marks the end of a key; the next primary key packet is the sign
            // that the previous one is complete.
            Close();
            TPgpKey key;
            const TPgpStatus status = ParseKeyPacket(Packet.Body, key.Primary);
            if (status == TPgpStatus::Unsupported) {
                ++skipped_;
                // Every packet up to the next primary key belongs to the unread key; the flag lets
                // them pass without being taken for a malformed file.
                skipping_ = true;
                return TPgpStatus::Ok;
            }
            if (status != TPgpStatus::Ok)
                return status;
            current_ = std::move(key);
            skipping_ = false;
            return TPgpStatus::Ok;
        }
        case PgpTagMarker:
        case PgpTagTrust:
            return TPgpStatus::Ok;
        case PgpTagSecretKey:
        case PgpTagSecretSubkey:
            return TPgpStatus::Unsupported; // a secret key is never read, nor stored
        default:
            break;
        }
        if (skipping_)
            return TPgpStatus::Ok;
        if (!current_)
            return TPgpStatus::Malformed; // a key file starts with a primary key
        switch (Packet.Tag) {
        case PgpTagUserId:
            userId_ = std::string(TextOf(Packet.Body));
            place_ = TPlace::UserId;
            return TPgpStatus::Ok;
        case PgpTagUserAttribute:
            place_ = TPlace::Attribute;
            return TPgpStatus::Ok;
        case PgpTagPublicSubkey: {
            TPgpSubkey sub;
            const TPgpStatus status = ParseKeyPacket(Packet.Body, sub.Key);
            if (status == TPgpStatus::Malformed)
                return status;
            // A subkey that cannot be read does not spoil the key. Moving to Attribute keeps its
            // signatures from being checked against the subkey before it.
            place_ = status == TPgpStatus::Ok ? TPlace::Subkey : TPlace::Attribute;
            if (status == TPgpStatus::Ok) {
                current_->Subkeys.push_back(std::move(sub));
                subNewest_.emplace_back();
            }
            return TPgpStatus::Ok;
        }
        case PgpTagSignature:
            return AddSignature(Packet.Body);
        default:
            return TPgpStatus::Malformed;
        }
    }

    void Close() {
        if (!current_)
            return;
        TPgpKey& key = *current_;
        newest_.Apply(key.Validity, key.Primary, true);
        for (std::size_t i = 0; i < key.Subkeys.size(); ++i) {
            // A binding that lets the subkey sign was only taken with its back signature.
            subNewest_[i].Apply(key.Subkeys[i].Validity, key.Subkeys[i].Key, false);
        }
        // A subkey without a valid binding does not drop the key; it stays in the list with Bound
        // false, which PgpKeyUseAt reports as Unbound.
        if (key.Validity.Bound && keys_.size() < MaxKeysPerFile)
            keys_.push_back(std::move(key));
        else
            ++skipped_;
        current_.reset();
        newest_ = {};
        subNewest_.clear();
        place_ = TPlace::Key;
    }

private:
    // What the next signature is about. Attribute doubles as the place where signatures are
    // ignored: after a user attribute, an unread subkey or a revoked user id.
    enum class TPlace { Key, UserId, Attribute, Subkey };

    TPgpStatus AddSignature(TByteView Body) {
        TPgpSignature sig;
        const TPgpStatus status = ParseSignaturePacket(Body, sig);
        if (status == TPgpStatus::Malformed || status == TPgpStatus::TooLarge)
            return status;
        TPgpKey& key = *current_;
        const TPgpKeyPacket& primary = key.Primary;
        if (status != TPgpStatus::Ok || !MayBeIssuedBy(sig, primary))
            // Another version, or someone else's certification: those say nothing about the key's
            // own statements and would only cost time.
            return TPgpStatus::Ok;
        const bool revocation = sig.Type == PgpSigKeyRevocation || sig.Type == PgpSigSubkeyRevocation ||
                                sig.Type == PgpSigCertRevocation;
        // Revocations are honoured whatever their digest: believing one wrongly only makes us
        // refuse a key.
        if (!revocation && !Believable(sig, primary))
            return TPgpStatus::Ok;
        switch (place_) {
        case TPlace::Key:
            if (sig.Type == PgpSigKeyRevocation && VerifyPgpSignatureOver(sig, primary, {primary.HashedForm}))
                NoteRevocation(key.Validity, sig);
            else if (sig.Type == PgpSigDirectKey && VerifyPgpSignatureOver(sig, primary, {primary.HashedForm}))
                newest_.Offer(sig);
            break;
        case TPlace::UserId: {
            const TBytes uid = UserIdHashedForm(userId_);
            if (IsCertification(sig.Type) && VerifyPgpSignatureOver(sig, primary, {primary.HashedForm, uid})) {
                newest_.Offer(sig);
                // Several certifications of one user id follow each other directly, so comparing
                // with the last entry is enough to list it once for them.
                if (key.UserIds.empty() || key.UserIds.back() != userId_)
                    key.UserIds.push_back(userId_);
            } else if (sig.Type == PgpSigCertRevocation &&
                       VerifyPgpSignatureOver(sig, primary, {primary.HashedForm, uid})) {
                std::erase(key.UserIds, userId_);
                place_ = TPlace::Attribute; // later certifications of a revoked user id do not count
            }
            break;
        }
        case TPlace::Subkey: {
            // place_ is Subkey only after a subkey was pushed, so the list is not empty and its
            // last entry is the one meant.
            const std::size_t index = key.Subkeys.size() - 1;
            TPgpSubkey& sub = key.Subkeys[index];
            // Bindings and subkey revocations hash the same two parts, so one check serves both
            // before the type is looked at.
            if (!VerifyPgpSignatureOver(sig, primary, {primary.HashedForm, sub.Key.HashedForm}))
                break;
            if (sig.Type == PgpSigSubkeyRevocation) {
                NoteRevocation(sub.Validity, sig);
            } else if (sig.Type == PgpSigSubkeyBinding) {
                const bool signs = sig.KeyFlags && (*sig.KeyFlags & PgpKeyFlagSign);
                // The binding is dropped whole, not just its signing flag, so the subkey stays
                // unbound unless another binding counts.
                if (signs && !HasBackSignature(sig, primary, sub.Key))
                    break;
                subNewest_[index].Offer(sig);
            }
            break;
        }
        case TPlace::Attribute:
            break;
        }
        return TPgpStatus::Ok;
    }

    std::vector<TPgpKey>& keys_;
    std::size_t& skipped_;
    std::optional<TPgpKey> current_;
    bool skipping_ = false;
    TPlace place_ = TPlace::Key;
    std::string userId_;
    TNewest newest_;
    // Entry i belongs to current_->Subkeys[i]; both lists have to grow and be cleared together.
    std::vector<TNewest> subNewest_;
};

} // namespace

bool MayBeIssuedBy(const TPgpSignature& Signature, const TPgpKeyPacket& Key) {
    if (!Signature.IssuerFingerprint.empty())
        return Signature.IssuerFingerprint == Key.Fingerprint;
    if (!Signature.IssuerKeyId.empty())
        return Signature.IssuerKeyId == Key.KeyId;
    return true;
}

bool VerifyPgpSignatureOver(const TPgpSignature& Signature, const TPgpKeyPacket& Signer,
                            std::initializer_list<TByteView> Parts) {
    if (!Signature.Digest || IsWeakDigest(*Signature.Digest) || !Signature.MaterialKnown ||
        Signer.Material.Algorithm == TKeyAlgorithm::Other || Signature.KeyAlgorithmId != Signer.AlgorithmId ||
        Signature.Version != Signer.Version)
        return false;
    TDigest digest(*Signature.Digest);
    if (!digest.Ready())
        return false;
    // An empty salt adds nothing to the digest, so signatures without one take the same path.
    digest.Update(Signature.Salt);
    for (TByteView part : Parts)
        digest.Update(part);
    digest.Update(Signature.Trailer);
    const TBytes value = digest.Finish();
    return VerifyDigestSignature(Signer.Material, *Signature.Digest, value, Signature.Material);
}

TPgpStatus ParsePgpKeys(TByteView Data, std::vector<TPgpKey>& Keys, std::size_t* Skipped) {
    Keys.clear();
    std::size_t skipped = 0;
    if (Data.size() > MaxKeyFileSize)
        return TPgpStatus::TooLarge;
    std::vector<TPgpPacket> packets;
    TPgpStatus status = ReadPgpPackets(Data, MaxPacketsPerKeyFile, packets);
    if (status != TPgpStatus::Ok)
        return status;
    TKeyBuilder builder(Keys, skipped);
    for (const TPgpPacket& packet : packets) {
        status = builder.Add(packet);
        if (status != TPgpStatus::Ok) {
            // One bad packet rejects the whole input, including keys already completed; Skipped is
            // then left unwritten.
            Keys.clear();
            return status;
        }
    }
    // No primary key packet follows the last key, so it would be lost without this call.
    builder.Close();
    if (Skipped)
        *Skipped = skipped;
    return TPgpStatus::Ok;
}

TPgpStatus ReadPgpKeyFile(std::string_view FileBytes, std::vector<TPgpKey>& Keys, std::size_t* Skipped) {
    Keys.clear();
    if (FileBytes.size() > MaxKeyFileSize)
        return TPgpStatus::TooLarge;
    if (!LooksArmored(FileBytes))
        return ParsePgpKeys(ViewOf(FileBytes), Keys, Skipped);
    std::vector<TArmorBlock> blocks;
    switch (DecodeArmor(FileBytes, MaxKeyFileSize, MaxArmorBlocks, blocks)) {
    case TArmorStatus::Ok: break;
    case TArmorStatus::TooLarge: return TPgpStatus::TooLarge;
    default: return TPgpStatus::Malformed;
    }
    std::size_t skippedTotal = 0;
    for (const TArmorBlock& block : blocks) {
        // Blocks with other labels are passed over. If no block has this one, the result is Ok
        // with no keys, which ReadPublicKeyFile reports as NoKeys.
        if (block.Label != "PGP PUBLIC KEY BLOCK")
            continue;
        // ParsePgpKeys empties its output first, so each block needs its own list to keep the keys
        // of earlier blocks.
        std::vector<TPgpKey> found;
        std::size_t skipped = 0;
        const TPgpStatus status = ParsePgpKeys(block.Data, found, &skipped);
        if (status != TPgpStatus::Ok) {
            Keys.clear();
            return status;
        }
        skippedTotal += skipped;
        for (TPgpKey& key : found)
            if (Keys.size() < MaxKeysPerFile)
                Keys.push_back(std::move(key));
    }
    if (Skipped)
        *Skipped = skippedTotal;
    return TPgpStatus::Ok;
}

TPgpKeyUse PgpKeyUseAt(const TPgpKey& Key, const TPgpSubkey* Subkey, uint32_t At) {
    // The primary key's state covers its subkeys: an expired or revoked primary key makes every
    // subkey's signature unusable too.
    const TPgpKeyValidity* validities[] = {&Key.Validity, Subkey ? &Subkey->Validity : nullptr};
    const TPgpKeyPacket* packets[] = {&Key.Primary, Subkey ? &Subkey->Key : nullptr};
    for (int i = 0; i < 2; ++i) {
        const TPgpKeyValidity* v = validities[i];
        if (!v)
            continue;
        // The order of these tests decides the answer when several apply: a hard revocation is
        // reported even for a time before it was made or for an unbound key.
        if (v->Revocation && (v->Revocation->Hard || v->Revocation->At <= At))
            return TPgpKeyUse::Revoked;
        if (!v->Bound)
            return TPgpKeyUse::Unbound;
        if (At < packets[i]->Created)
            return TPgpKeyUse::NotYetValid;
        // The expiry second itself is already too late. With creation at 1000 and expiry at 1500,
        // 999 is NotYetValid, 1499 passes and 1500 is Expired.
        if (v->ExpiresAt && At >= *v->ExpiresAt)
            return TPgpKeyUse::Expired;
    }
    // Only the key that signs needs the right to sign, so a primary key meant just for certifying
    // does not hold back its signing subkey.
    const TPgpKeyValidity& signer = Subkey ? Subkey->Validity : Key.Validity;
    return signer.CanSign ? TPgpKeyUse::Usable : TPgpKeyUse::NotForSigning;
}
