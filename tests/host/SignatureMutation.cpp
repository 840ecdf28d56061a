// Mutation run over the signature parsers: takes the signatures and keys that
// make-signature-fixtures.sh made, changes them at random (bits, bytes, insertions, deletions,
// cut ends, repeated slices, runs of 0xFF that make lengths huge), and checks every result.
// Built with the address and undefined-behaviour sanitizers, so a crash or an overrun stops it.
//
//   signature_mutation <fixture folder> <cases> [seed]
//
// It fails when a case is valid that must not be: changed data; a changed signature whose signed
// parts differ from the original's; a changed key file that makes a signature valid under
// another key. A case that takes longer than MaxCaseTime counts as a hang.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "Armor.h"
#include "SignatureBytes.h"
#include "SignatureCheck.h"

namespace {

namespace fs = std::filesystem;
constexpr double MaxCaseTime = 2.0; // seconds

std::string ReadBytes(const fs::path& Path) {
    std::ifstream in(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class TMutator {
public:
    explicit TMutator(unsigned Seed) : random_(Seed) {}

    std::string Mutate(std::string Bytes, std::string& Trace) {
        const int count = 1 + Pick(4);
        for (int i = 0; i < count; ++i) {
            const std::size_t at = Bytes.empty() ? 0 : Pick(Bytes.size());
            switch (Pick(7)) {
            case 0:
                if (!Bytes.empty())
                    Bytes[at] = static_cast<char>(Bytes[at] ^ (1 << Pick(8)));
                Trace += " flip@" + std::to_string(at);
                break;
            case 1:
                if (!Bytes.empty())
                    Bytes[at] = static_cast<char>(Pick(256));
                Trace += " set@" + std::to_string(at);
                break;
            case 2:
                Bytes.insert(Bytes.begin() + static_cast<std::ptrdiff_t>(at), static_cast<char>(Pick(256)));
                Trace += " insert@" + std::to_string(at);
                break;
            case 3:
                if (!Bytes.empty())
                    Bytes.erase(at, 1 + Pick(8));
                Trace += " erase@" + std::to_string(at);
                break;
            case 4:
                Bytes.resize(at);
                Trace += " cut@" + std::to_string(at);
                break;
            case 5: {
                const std::string slice = Bytes.substr(at, 1 + Pick(64));
                Bytes.insert(at, slice);
                Trace += " repeat@" + std::to_string(at);
                break;
            }
            default:
                Bytes.insert(at, std::string(1 + Pick(4), '\xFF'));
                Trace += " ff@" + std::to_string(at);
                break;
            }
        }
        return Bytes;
    }

    std::size_t Pick(std::size_t Below) { return std::uniform_int_distribution<std::size_t>(0, Below - 1)(random_); }

private:
    std::mt19937 random_;
};

// What a signature file signs with: every signature's hashed parts and numbers. Two files with
// the same fingerprint here may both be valid; any other change may not.
std::string SignedParts(const std::string& File) {
    std::string parts;
    TBytes binary(File.begin(), File.end());
    if (LooksArmored(File)) {
        std::vector<TArmorBlock> blocks;
        if (DecodeArmor(File, 1 << 20, 4, blocks) != TArmorStatus::Ok)
            return "unreadable";
        binary = blocks[0].Data;
    }
    if (File.rfind("untrusted comment: ", 0) == 0) {
        // minisign and signify: the signature on the second line (minisign's trusted comment is
        // judged by what the check reports of it). Line ends and trailing blanks sign nothing.
        const std::size_t first = File.find('\n');
        if (first == std::string::npos)
            return "unreadable";
        std::size_t end = File.find('\n', first + 1);
        std::string line = File.substr(first + 1, end == std::string::npos ? std::string::npos : end - first - 1);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        TBytes signature;
        return DecodeBase64(line, signature) ? HexOf(signature) : "unreadable";
    }
    std::vector<TPgpPacket> packets;
    if (ReadPgpPackets(binary, 64, packets) != TPgpStatus::Ok)
        return "unreadable";
    for (const TPgpPacket& p : packets) {
        TPgpSignature sig;
        if (p.Tag != PgpTagSignature || ParseSignaturePacket(p.Body, sig) != TPgpStatus::Ok)
            continue;
        parts += HexOf(sig.Trailer) + HexOf(sig.Salt) + HexOf(sig.Material.R) + HexOf(sig.Material.S) + "|";
    }
    return parts;
}

TKeyRing LoadRing(const fs::path& Folder, const std::string& PgpKeys) {
    TKeyRing ring, found;
    ReadPublicKeyFile(PgpKeys, found);
    ring.Pgp = found.Pgp;
    for (const char* file : {"mini.pub", "signify.pub"})
        if (ReadPublicKeyFile(ReadBytes(Folder / file), found) == TKeyFileStatus::Ok)
            ring.Bare.insert(ring.Bare.end(), found.Bare.begin(), found.Bare.end());
    return ring;
}

TSignatureOutcome CheckDetached(const std::string& Signature, const std::string& Data, const TKeyRing& Ring) {
    TDetachedCheck check(Signature, Ring, std::time(nullptr));
    check.Update(ViewOf(Data));
    return check.Finish();
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <fixture folder> <cases> [seed]\n", argv[0]);
        return 2;
    }
    const fs::path folder = argv[1];
    const long cases = std::atol(argv[2]);
    const unsigned seed = argc > 3 ? static_cast<unsigned>(std::atol(argv[3])) : 20261217u;
    const std::string keys = ReadBytes(folder / "keys.asc");
    const std::string data = ReadBytes(folder / "data.txt");
    const TKeyRing ring = LoadRing(folder, keys);
    if (ring.Pgp.size() < 6 || ring.Bare.size() < 2 || data.empty()) {
        std::fprintf(stderr, "fixtures missing in %s\n", folder.string().c_str());
        return 2;
    }
    const std::vector<std::string> detached = {"rsa.sig", "rsa.asc", "ed.sig", "ec.sig", "sub.sig", "text.sig",
                                               "both.asc", "data.minisig", "legacy.minisig", "data.signify"};
    const std::vector<std::string> clear = {"clear.txt", "clear-ec.txt"};

    TMutator mutator(seed);
    const char* kinds[] = {"signature", "data", "clear-signed", "key file", "signify embedded"};
    long tried[5] = {}, failures = 0;
    double slowest = 0;
    for (long n = 0; n < cases; ++n) {
        const int kind = static_cast<int>(n % 5);
        std::string trace, seedName;
        const auto start = std::chrono::steady_clock::now();
        bool failed = false;
        std::string why;
        switch (kind) {
        case 0: { // a changed signature over the right data
            seedName = detached[mutator.Pick(detached.size())];
            const std::string original = ReadBytes(folder / seedName);
            const std::string changed = mutator.Mutate(original, trace);
            const TSignatureOutcome out = CheckDetached(changed, data, ring);
            // A minisign file cut after its signature line is signify's layout, and a sound
            // signify signature by the same key: valid with no trusted comment.
            if (out.Verdict == TSignatureVerdict::Valid &&
                (SignedParts(changed) != SignedParts(original) ||
                 (!out.TrustedComment.empty() &&
                  out.TrustedComment != CheckDetached(original, data, ring).TrustedComment))) {
                failed = true;
                why = "valid although the signed parts changed";
            }
            break;
        }
        case 1: { // changed data under a good signature
            seedName = detached[mutator.Pick(detached.size())];
            const std::string changed = mutator.Mutate(data, trace);
            if (changed != data && CheckDetached(ReadBytes(folder / seedName), changed, ring).Verdict ==
                                       TSignatureVerdict::Valid) {
                failed = true;
                why = "valid over changed data";
            }
            break;
        }
        case 2: { // a changed clear-signed message
            seedName = clear[mutator.Pick(clear.size())];
            const std::string original = ReadBytes(folder / seedName);
            const std::string changed = mutator.Mutate(original, trace);
            const TClearSignedCheck before = CheckClearSigned(original, ring, std::time(nullptr));
            const TClearSignedCheck after = CheckClearSigned(changed, ring, std::time(nullptr));
            if (after.Outcome.Verdict == TSignatureVerdict::Valid &&
                (CanonicalSignedText(after.Message) != CanonicalSignedText(before.Message) ||
                 SignedParts(after.Message.SignatureArmor) != SignedParts(before.Message.SignatureArmor))) {
                failed = true;
                why = "valid although the signed text or signature changed";
            }
            break;
        }
        case 3: { // a changed key file: no signature may become valid under another key
            const bool binary = mutator.Pick(2) == 0;
            seedName = binary ? "ed.gpg" : "keys.asc";
            const std::string original = ReadBytes(folder / seedName);
            const std::string changed = mutator.Mutate(original, trace);
            const TKeyRing mutated = LoadRing(folder, changed);
            // Compared with the unchanged file's keys, not the whole ring: a signature made by
            // two keys names the first key it finds, and ed.gpg holds only the second (a
            // change that leaves its key readable, or sets a byte to the value it had, then
            // names that key rightly).
            const TKeyRing unchanged = LoadRing(folder, original);
            for (const std::string& name : detached) {
                const std::string signature = ReadBytes(folder / name);
                const TSignatureOutcome now = CheckDetached(signature, data, mutated);
                if (now.Verdict != TSignatureVerdict::Valid)
                    continue;
                const TSignatureOutcome before = CheckDetached(signature, data, unchanged);
                if (before.Verdict != TSignatureVerdict::Valid || before.Fingerprint != now.Fingerprint) {
                    failed = true;
                    why = name + " valid under another key";
                }
            }
            break;
        }
        default: { // a changed signify file with its message inside
            seedName = "embedded.sig";
            const std::string original = ReadBytes(folder / seedName);
            const std::string changed = mutator.Mutate(original, trace);
            const TSignifyEmbeddedCheck before = CheckSignifyEmbedded(original, ring);
            const TSignifyEmbeddedCheck after = CheckSignifyEmbedded(changed, ring);
            if (after.Outcome.Verdict == TSignatureVerdict::Valid && after.Message != before.Message) {
                failed = true;
                why = "valid over a changed message";
            }
            break;
        }
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        slowest = std::max(slowest, seconds);
        if (seconds > MaxCaseTime) {
            failed = true;
            why = "took " + std::to_string(seconds) + " s";
        }
        ++tried[kind];
        if (failed) {
            ++failures;
            std::printf("FAIL case %ld (%s, %s):%s: %s\n", n, kinds[kind], seedName.c_str(), trace.c_str(), why.c_str());
        }
    }
    std::printf("seed %u: tried %ld cases:", seed, cases);
    for (int k = 0; k < 5; ++k)
        std::printf(" %s %ld%s", kinds[k], tried[k], k < 4 ? "," : "");
    std::printf("; failures %ld; slowest case %.0f ms\n", failures, slowest * 1000);
    return failures == 0 ? 0 : 1;
}
