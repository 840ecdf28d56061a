/*
 * Holds the table of digest engines and the CRC-32 engine's own functions. A caller finds an
 * engine by id, and if it is not the platform's, runs Start, any number of Feeds and one Finish on
 * the state that Start returned. OwnDigestOf does this in one call and gives the result as text.
 */
#include "DigestEngine.h"

#include <memory>
#include <new>
#include <vector>

#include "Crc32.h"

namespace {

// CRC-32: the running value, kept in its finished form as Crc32Update wants it.
void* Crc32Start() {
    return new (std::nothrow) uint32_t(0);
}

void Crc32Feed(void* State, const void* Data, std::size_t Length) {
    auto& crc = *static_cast<uint32_t*>(State);
    const auto* bytes = static_cast<const unsigned char*>(Data);
    // Crc32Update takes 32-bit lengths.
    while (Length != 0) {
        // A longer length would lose its upper bits in the cast, so it goes in pieces of at most 1
        // GiB, each continuing the running value.
        const uint32_t piece = Length > 0x40000000u ? 0x40000000u : static_cast<uint32_t>(Length);
        crc = Crc32Update(crc, bytes, piece);
        bytes += piece;
        Length -= piece;
    }
}

void Crc32Finish(void* State, unsigned char* Digest) {
    // Takes the state over, so it is freed on return even when Digest is null and nothing is
    // written.
    const std::unique_ptr<uint32_t> crc(static_cast<uint32_t*>(State));
    if (Digest)
        for (int i = 0; i < 4; ++i) // written most significant byte first, as SFV files show it
            Digest[i] = static_cast<unsigned char>(*crc >> (24 - 8 * i));
}

} // namespace

const TDigestEngine Md5Engine = {AlgIdMd5, 16, nullptr, nullptr, nullptr};
const TDigestEngine Sha1Engine = {AlgIdSha1, 20, nullptr, nullptr, nullptr};
const TDigestEngine Sha256Engine = {AlgIdSha256, 32, nullptr, nullptr, nullptr};
const TDigestEngine Sha512Engine = {AlgIdSha512, 64, nullptr, nullptr, nullptr};
const TDigestEngine Crc32Engine = {AlgIdCrc32, 4, &Crc32Start, &Crc32Feed, &Crc32Finish};

const TDigestEngine* DigestEngineOf(uint32_t AlgId) {
    // The lookup knows just the engines listed here; an id missing from the list yields null.
    for (const TDigestEngine* engine : {&Md5Engine, &Sha1Engine, &Sha256Engine, &Sha512Engine, &Crc32Engine,
                                        &Blake3Engine, &Blake2bEngine, &Sha3_256Engine, &Xxh128Engine})
        if (engine->AlgId == AlgId)
            return engine;
    return nullptr;
}

std::wstring DigestHex(const unsigned char* Bytes, std::size_t Count) {
    static constexpr wchar_t HexDigits[] = L"0123456789abcdef";
    std::wstring text(Count * 2, L'0');
    for (std::size_t i = 0; i < Count; ++i) {
        // The upper four bits come first, so 0x3A becomes "3a".
        text[2 * i] = HexDigits[Bytes[i] >> 4];
        text[2 * i + 1] = HexDigits[Bytes[i] & 15];
    }
    return text;
}

std::wstring OwnDigestOf(const TDigestEngine& Engine, std::string_view Data) {
    // Platform is asked first because Start is a null pointer for those engines. They end in the
    // same empty text as a failed start.
    void* state = Engine.Platform() ? nullptr : Engine.Start();
    if (!state)
        return {};
    Engine.Feed(state, Data.data(), Data.size());
    std::vector<unsigned char> digest(Engine.DigestBytes);
    Engine.Finish(state, digest.data());
    return DigestHex(digest.data(), digest.size());
}
