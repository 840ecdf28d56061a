/*
 * Recognises what kind of public key file the bytes are and fills a key ring from them. The bare
 * form is tried first because its check is strict: after an optional comment line, one line must
 * decode to exactly 42 bytes starting with "Ed". Whatever fails that goes to the OpenPGP reader,
 * whose status is translated for the caller.
 */
#include "KeyRing.h"

#include "Armor.h"
#include "SignatureLimits.h"

namespace {

constexpr std::string_view UntrustedPrefix = "untrusted comment: ";
constexpr std::size_t BareKeySize = 2 + 8 + 32; // "Ed", key id, public key

std::string_view StripCr(std::string_view Line) {
    if (!Line.empty() && Line.back() == '\r')
        Line.remove_suffix(1);
    return Line;
}

} // namespace

std::string BareKeyIdText(TByteView KeyId) {
    TBytes reversed(KeyId.rbegin(), KeyId.rend());
    return HexOf(reversed);
}

bool ReadBareKey(std::string_view Text, TBareKey& Key) {
    Key = {};
    std::string_view line = Text.substr(0, Text.find('\n'));
    std::string_view rest = line.size() < Text.size() ? Text.substr(line.size() + 1) : std::string_view{};
    line = StripCr(line);
    if (line.substr(0, UntrustedPrefix.size()) == UntrustedPrefix) {
        Key.Comment = std::string(line.substr(UntrustedPrefix.size()));
        line = StripCr(rest.substr(0, rest.find('\n')));
        // If the line ended in CR LF, line is one shorter than its text, so rest starts at the
        // '\n', which the loop below accepts as blank.
        rest = line.size() < rest.size() ? rest.substr(line.size() + 1) : std::string_view{};
    }
    // Nothing but blank lines may follow the key.
    for (char c : rest)
        if (c != '\r' && c != '\n' && c != ' ' && c != '\t')
            return false;
    TBytes bytes;
    if (!DecodeBase64(line, bytes) || bytes.size() != BareKeySize || bytes[0] != 'E' || bytes[1] != 'd')
        return false;
    // A base64 line without a comment therefore counts as Signify; a caller that knows better has
    // to set Kind itself.
    Key.Kind = Key.Comment.starts_with("minisign") ? TBareKeyKind::Minisign : TBareKeyKind::Signify;
    Key.KeyId.assign(bytes.begin() + 2, bytes.begin() + 10);
    Key.PublicKey.assign(bytes.begin() + 10, bytes.end());
    return true;
}

TKeyFileStatus ReadPublicKeyFile(std::string_view Bytes, TKeyRing& Found) {
    Found = {};
    if (Bytes.size() > MaxKeyFileSize)
        return TKeyFileStatus::TooLarge;
    TBareKey bare;
    if (ReadBareKey(Bytes, bare)) {
        Found.Bare.push_back(std::move(bare));
        return TKeyFileStatus::Ok;
    }
    switch (ReadPgpKeyFile(Bytes, Found.Pgp)) {
    // A file can parse without error and still give no key, for instance when no self-signature
    // verified.
    case TPgpStatus::Ok: return Found.Pgp.empty() ? TKeyFileStatus::NoKeys : TKeyFileStatus::Ok;
    case TPgpStatus::TooLarge: return TKeyFileStatus::TooLarge;
    case TPgpStatus::Unsupported: return TKeyFileStatus::Unsupported;
    case TPgpStatus::Malformed: break;
    }
    return TKeyFileStatus::Malformed;
}
