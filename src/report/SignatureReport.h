// A signature's outcome as the lines a report shows: the result line first (valid, invalid or
// cannot verify, with the signer, the fingerprint and the time, or the reason), then a minisign
// trusted comment. Pure: the caller places the lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "SignatureCheck.h"

// "YYYY-MM-DD HH:MM:SS UTC" of seconds since 1970.
std::wstring SignatureTimeText(int64_t Seconds);

std::vector<std::wstring> SignatureResultLines(const TSignatureOutcome& Outcome);
