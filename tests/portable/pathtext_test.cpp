// The algebra of Windows paths as text that checksum files and the extended-length form share:
// the folder of a path and the comparison of names. How paths are cut, resolved and joined is
// checked where it is used (ResolveChecksumName, PathForChecksumFile, ExtendedLengthPath).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "PathText.h"
#include "TextCodec.h"

namespace {

TEST(FolderOf, EverythingBeforeTheLastSeparatorAndARootKeepsItsOwn) {
    const std::vector<std::pair<std::wstring, std::wstring>> cases = {
        {L"C:\\sums\\x.md5", L"C:\\sums"},
        {L"C:/sums/sub/x.md5", L"C:/sums/sub"},
        {L"sub\\x.md5", L"sub"},
        {L"..\\x.md5", L".."},
        {L"x.md5", L""},
        {L"C:x.md5", L""},
        // A root without its separator would name the drive's current folder ("C:") or the
        // current folder itself ("").
        {L"C:\\x.md5", L"C:\\"},
        {L"c:/x.md5", L"c:/"},
        {L"\\x.md5", L"\\"},
        {L"\\\\?\\C:\\x.md5", L"\\\\?\\C:\\"},
        {L"\\\\srv\\share\\x.md5", L"\\\\srv\\share\\"},
        {L"\\\\srv\\share\\dir\\x.md5", L"\\\\srv\\share\\dir"},
    };
    for (const auto& [path, folder] : cases)
        EXPECT_EQ(FolderOf(path), folder) << ToUtf8(path);
}

TEST(JoinPath, OneBackslashBetweenFolderAndName) {
    EXPECT_EQ(JoinPath(L"C:\\a", L"b.txt"), L"C:\\a\\b.txt");
    EXPECT_EQ(JoinPath(L"C:\\", L"b.txt"), L"C:\\b.txt");
    EXPECT_EQ(JoinPath(L"\\\\?\\C:\\a", L"b. "), L"\\\\?\\C:\\a\\b. ");
}

// Device names are ASCII; the platform compares names with them through SameName, which must
// then match their ASCII spellings only, whatever else it folds.
TEST(SameName, NoLetterOutsideASCIIMatchesAnASCIILetter) {
    EXPECT_TRUE(SameName(L"con", L"CON"));
    EXPECT_TRUE(SameName(L"\u00E4\u03B1\u0436\uFF41", L"\u00C4\u0391\u0416\uFF21"));
    EXPECT_FALSE(SameName(L"\uFF23\uFF2F\uFF2E", L"CON")); // full-width letters
    for (wchar_t ascii = L'A'; ascii <= L'z'; ++ascii) {
        if (ascii > L'Z' && ascii < L'a')
            continue;
        for (unsigned c = 0x80; c <= 0xFFFF; ++c)
            if (SameName(std::wstring(1, static_cast<wchar_t>(c)), std::wstring(1, ascii)))
                ADD_FAILURE() << std::hex << c << " matches " << static_cast<char>(ascii);
    }
}

} // namespace
