/*
 * Turns a key ring into line-based text and back, merges imported keys into it, and builds the
 * rows that describe it. OpenPGP keys are stored as their packets and parsed again on load, so
 * their validity is worked out anew instead of being read from the text. Bare keys become their
 * 42-byte key line again, with the kind and the comment beside it as plain text. Rows and removal
 * share one numbering, so an index holds only until the ring changes.
 */
#include "KeyStore.h"

namespace {

constexpr std::string_view PgpTag = "openpgp ";
constexpr std::string_view MinisignTag = "minisign ";
constexpr std::string_view SignifyTag = "signify ";

std::string EncodeBase64(TByteView Bytes) {
    static constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < Bytes.size(); i += 3) {
        const std::size_t left = Bytes.size() - i;
        // Up to three bytes are packed into 24 bits, missing ones as zero, and cut into four 6-bit
        // indexes. The two bytes 45 64 give 0x456400 and the indexes 17, 22 and 16, so the text is
        // "RWQ=", padded once because one byte was missing.
        const uint32_t group = (uint32_t{Bytes[i]} << 16) | (left > 1 ? uint32_t{Bytes[i + 1]} << 8 : 0) |
                               (left > 2 ? uint32_t{Bytes[i + 2]} : 0);
        out.push_back(Alphabet[(group >> 18) & 63]);
        out.push_back(Alphabet[(group >> 12) & 63]);
        out.push_back(left > 1 ? Alphabet[(group >> 6) & 63] : '=');
        out.push_back(left > 2 ? Alphabet[group & 63] : '=');
    }
    return out;
}

std::string AlgorithmText(const TPgpKeyPacket& Key) {
    const TPublicKeyMaterial& m = Key.Material;
    switch (m.Algorithm) {
    case TKeyAlgorithm::Rsa: return "RSA " + std::to_string(m.Bits);
    case TKeyAlgorithm::EdDsaLegacy:
    case TKeyAlgorithm::Ed25519: return "Ed25519";
    case TKeyAlgorithm::Ecdsa:
        return m.Curve == TCurve::NistP256   ? "ECDSA P-256"
               : m.Curve == TCurve::NistP384 ? "ECDSA P-384"
                                             : "ECDSA P-521";
    case TKeyAlgorithm::Other: break;
    }
    return "#" + std::to_string(Key.AlgorithmId);
}

} // namespace

std::string SerializeKeyStore(const TKeyRing& Keys) {
    std::string out;
    for (const TPgpKey& key : Keys.Pgp)
        out += std::string(PgpTag) + EncodeBase64(key.Packets) + "\n";
    for (const TBareKey& key : Keys.Bare) {
        TBytes line = {'E', 'd'};
        line.insert(line.end(), key.KeyId.begin(), key.KeyId.end());
        line.insert(line.end(), key.PublicKey.begin(), key.PublicKey.end());
        std::string comment = key.Comment;
        // A line break inside the comment would end the record early, and its remainder would be
        // read back as a line of its own.
        for (char& c : comment)
            if (c == '\n' || c == '\r')
                c = ' ';
        out += std::string(key.Kind == TBareKeyKind::Minisign ? MinisignTag : SignifyTag) + EncodeBase64(line) + " " +
               comment + "\n";
    }
    return out;
}

TKeyRing ParseKeyStore(std::string_view Text, std::size_t* Skipped) {
    TKeyRing keys;
    std::size_t skipped = 0;
    std::size_t pos = 0;
    while (pos < Text.size()) {
        std::size_t end = Text.find('\n', pos);
        // The last line may lack its '\n'; pos then becomes Text.size() + 1, which ends the loop.
        if (end == std::string_view::npos)
            end = Text.size();
        std::string_view line = Text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty())
            continue;
        bool read = false;
        if (line.substr(0, PgpTag.size()) == PgpTag) {
            TBytes packets;
            std::vector<TPgpKey> found;
            // A key whose self-signatures do not verify still parses with Ok but leaves found
            // empty, so the count has to be checked as well.
            read = DecodeBase64(line.substr(PgpTag.size()), packets) &&
                   ParsePgpKeys(packets, found) == TPgpStatus::Ok && found.size() == 1;
            if (read)
                keys.Pgp.push_back(std::move(found[0]));
        } else {
            const bool minisign = line.substr(0, MinisignTag.size()) == MinisignTag;
            const bool signify = line.substr(0, SignifyTag.size()) == SignifyTag;
            if (minisign || signify) {
                line.remove_prefix(minisign ? MinisignTag.size() : SignifyTag.size());
                // Base64 has no blanks, so the first one ends the key and everything after it,
                // further blanks included, is the comment. Without a blank, npos makes the whole
                // line the key.
                const std::size_t blank = line.find(' ');
                TBareKey key;
                read = ReadBareKey(line.substr(0, blank), key);
                if (read) {
                    // ReadBareKey saw no comment line here and so could not tell the kind; the tag
                    // decides it.
                    key.Kind = minisign ? TBareKeyKind::Minisign : TBareKeyKind::Signify;
                    key.Comment = blank == std::string_view::npos ? std::string() : std::string(line.substr(blank + 1));
                    keys.Bare.push_back(std::move(key));
                }
            }
        }
        skipped += read ? 0 : 1;
    }
    if (Skipped)
        *Skipped = skipped;
    return keys;
}

std::size_t MergeKeys(TKeyRing& Keys, const TKeyRing& Imported) {
    std::size_t added = 0;
    for (const TPgpKey& key : Imported.Pgp) {
        bool replaced = false;
        for (TPgpKey& stored : Keys.Pgp)
            if (stored.Primary.Fingerprint == key.Primary.Fingerprint) {
                // The imported copy takes over the slot whole and keeps its position in the list.
                // If Imported holds the same key twice, the second replaces the first, and the key
                // is counted once.
                stored = key;
                replaced = true;
            }
        if (!replaced) {
            Keys.Pgp.push_back(key);
            ++added;
        }
    }
    for (const TBareKey& key : Imported.Bare) {
        bool replaced = false;
        for (TBareKey& stored : Keys.Bare)
            if (stored.KeyId == key.KeyId) {
                stored = key;
                replaced = true;
            }
        if (!replaced) {
            Keys.Bare.push_back(key);
            ++added;
        }
    }
    return added;
}

std::string GroupedFingerprint(const std::string& Hex) {
    std::string out;
    for (std::size_t i = 0; i < Hex.size(); i += 4) {
        if (i > 0)
            out.push_back(' ');
        // substr stops at the end of the text, so a length that is not a multiple of four gives a
        // shorter last group: "ABCDEF" becomes "ABCD EF".
        out += Hex.substr(i, 4);
    }
    return out;
}

std::vector<TKeyRow> DescribeKeys(const TKeyRing& Keys, int64_t Now) {
    std::vector<TKeyRow> rows;
    for (const TPgpKey& key : Keys.Pgp) {
        TKeyRow row;
        row.UserId = key.UserIds.empty() ? std::string() : key.UserIds.front();
        row.Fingerprint = GroupedFingerprint(HexOf(key.Primary.Fingerprint));
        row.Algorithm = AlgorithmText(key.Primary);
        row.Created = key.Primary.Created;
        row.Expires = key.Validity.ExpiresAt.value_or(0);
        // Revocation is tested before expiry, so a key that is both shows as Revoked. A soft
        // revocation dated after Now does not count yet, while a hard one counts whatever its
        // date.
        if (key.Validity.Revocation && (key.Validity.Revocation->Hard || key.Validity.Revocation->At <= Now))
            row.State = TKeyState::Revoked;
        else if (key.Validity.ExpiresAt && Now >= *key.Validity.ExpiresAt)
            row.State = TKeyState::Expired;
        rows.push_back(std::move(row));
    }
    for (const TBareKey& key : Keys.Bare) {
        TKeyRow row;
        row.UserId = key.Comment;
        row.Fingerprint = BareKeyIdText(key.KeyId);
        row.Algorithm = key.Kind == TBareKeyKind::Minisign ? "minisign Ed25519" : "signify Ed25519";
        rows.push_back(std::move(row));
    }
    return rows;
}

// The first test guarantees that the subtraction in the second cannot wrap. With two OpenPGP and
// three bare keys, index 3 removes Bare[1], and index 5 is past the end and removes nothing.
void RemoveKeyAt(TKeyRing& Keys, std::size_t Index) {
    if (Index < Keys.Pgp.size())
        Keys.Pgp.erase(Keys.Pgp.begin() + static_cast<std::ptrdiff_t>(Index));
    else if (Index - Keys.Pgp.size() < Keys.Bare.size())
        Keys.Bare.erase(Keys.Bare.begin() + static_cast<std::ptrdiff_t>(Index - Keys.Pgp.size()));
}
