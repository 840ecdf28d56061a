// The publisher's signature over a checksum file, wherever it was published: inside the file (an
// OpenPGP clear-signed message, an OpenBSD signify file whose checksum lines follow the
// signature) or beside it (a detached signature named after the file plus ".sig", ".asc",
// ".gpg", ".sign" or ".minisig"). What it covers is all that is read as checksum lines, and its
// result leads the report and the summary. Pure: the caller reads the files and loads the keys.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "KeyRing.h"
#include "SignatureCheck.h"
#include "VerifyReport.h"

// What a checksum file's own bytes carry.
enum class TEmbeddedSignature { None, ClearSigned, Signify };
TEmbeddedSignature EmbeddedSignatureOf(std::string_view Bytes);

// Where a detached signature of the file at Path is looked for, in this order.
std::vector<std::wstring> DetachedSignaturePaths(const std::wstring& Path);

// A signature opened itself: the file it signs, its own path without the extension (".sig",
// ".asc", ".gpg", ".sign", ".minisig", any case); empty when the extension is none of these.
std::wstring SignedFileOf(const std::wstring& SignaturePath);

// Whether a file's name says it lists checksums (SHA256SUMS, *.sha512, *-CHECKSUM, ...), so that
// a signature opened itself verifies the files it lists rather than the file alone.
bool IsChecksumFileName(const std::wstring& Path);

struct TChecksumSignature {
    std::wstring SignaturePath;   // the file the signature is in (the checksum file when embedded)
    TSignatureOutcome Outcome;
    // The imported keys could not be read: the system's reason, which the report gives instead of
    // the outcome (the signature was checked against no key).
    std::wstring KeysProblem;
    std::size_t UnsignedLines = 0; // non-blank lines around a clear-signed message, left unread
};

// Checks the signature that Bytes carry themselves (Kind from EmbeddedSignatureOf, not None) and
// makes Bytes what is read as checksum lines: the signed lines of a clear-signed message, or the
// message of a signify file, each line at its own number in the file. A clear-signed message
// whose frame is not whole keeps its bytes (the checksum parser names what is missing) and
// cannot be verified.
void CheckEmbeddedSignature(TEmbeddedSignature Kind, std::string& Bytes, const TKeyRing& Keys, int64_t Now,
                            TChecksumSignature& Signature);

// The detached signatures found beside the data, checked against it: one outcome for them all
// (CombineOutcomes).
TSignatureOutcome CheckDetachedSignatures(const std::vector<std::string>& Signatures, std::string_view Data,
                                          const TKeyRing& Keys, int64_t Now);

TSignatureVerdict SignatureVerdictOf(const TChecksumSignature& Signature);

// The block that opens a signed file's report: the result line(s), then the signature's file.
std::wstring SignatureBlock(const TChecksumSignature& Signature);

// A detached signature opened itself over a file that lists no checksums: the result, the
// signature's file and the file it signs.
std::wstring SignedFileBlock(const TChecksumSignature& Signature, const std::wstring& SignedFile);
// The file it signs is not there.
std::wstring SignedFileMissingBlock(const std::wstring& SignaturePath, const std::wstring& SignedFile);

// The same result in a summary: an invalid signature declares the digests untrustworthy, and
// the lines left outside a clear signature are counted.
std::wstring SignatureSummaryLines(const TChecksumSignature& Signature);

// The taskbar's verdict with the signature's: an invalid signature is a fault whatever the
// digests say; one that cannot be verified asks for a look when nothing else failed.
TVerifyVerdict VerdictWithSignature(TVerifyVerdict Digests, TSignatureVerdict Signature);
