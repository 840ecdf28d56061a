// The result view's text store on its own: breaks, the line index, Find, chunks against a plain
// copy of the text, its size in bytes, and appends that find no memory.
#ifdef _WIN32
#include <windows.h>
#else
#include <clocale>
#include <cwctype>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "ResultViewText.h"
#include "Texts.h"
#include "support/TextHelpers.h"

namespace {

// Capitals as the system makes them, for the expected results of searches that ignore case.
std::wstring Upper(std::wstring Text) {
#ifdef _WIN32
    CharUpperBuffW(Text.data(), static_cast<DWORD>(Text.size()));
#else
    for (wchar_t& c : Text)
        c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
#endif
    return Text;
}

#ifndef _WIN32
// Letters beyond ASCII change case only in a locale that knows them.
const bool utf8Locale = std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
#endif

std::wstring NumberedBlock(int Index) {
    return Texts::FileNameLabel + (L"C:\\data\\folder\\file" + std::to_wstring(Index)) + L".bin\r\n" +
           Texts::FileSizeLabel + Texts::FileSizeText(L"1.00 KB", L"1,024") +
           L"\r\nMD5: 0123456789abcdef0123456789abcdef\r\n"
           L"SHA256: 0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef\r\n";
}

// Chunk sizes that put chunk edges inside lines, breaks and searched texts, and the real one.
constexpr size_t ChunkSizes[] = {1, 2, 5, 64, TViewText::DefaultChunkUnits};

// Every kind of line break is one character inside and CR LF outside; erasing across lines
// keeps the line index right.
TEST(ResultViewText, BreaksIndexAndErase) {
    struct TCase {
        const wchar_t* Appended;
        size_t EraseFrom, EraseTo;
        const wchar_t* Outside;
        size_t Lines;
    } const cases[] = {
        {L"a\r\nb\rc\nd", 0, 0, L"a\r\nb\r\nc\r\nd", 4},
        {L"a\r\n\r\nb\r\n", 0, 0, L"a\r\n\r\nb\r\n", 4},
        {L"\r\r\n", 0, 0, L"\r\n\r\n", 3},
        {L"ab\r\ncd\r\nef", 1, 4, L"ad\r\nef", 2}, // "b", break, "c" go
        {L"ab\r\ncd\r\nef", 0, 8, L"", 1},
        {L"ab\r\ncd\r\nef", 2, 3, L"abcd\r\nef", 2},
        {L"名称\r\n大小: 1\r\nMD5", 1, 5, L"名: 1\r\nMD5", 2},
    };
    for (size_t chunk : ChunkSizes) {
        for (const TCase& c : cases) {
            SCOPED_TRACE(testing::Message() << "chunk " << chunk << ", " << Narrow(c.Appended));
            TViewText text(chunk);
            text.Append(c.Appended, wcslen(c.Appended));
            text.Erase(c.EraseFrom, c.EraseTo);
            const std::wstring outside = text.Range(0, text.Size());
            EXPECT_EQ(outside, c.Outside);
            EXPECT_EQ(text.ExternalLength(), outside.size());
            ASSERT_EQ(text.LineCount(), c.Lines);
            // Each line runs from its start to the next line's break.
            std::wstring joined;
            for (size_t line = 0; line < text.LineCount(); ++line)
                joined += text.Range(text.LineStart(line), text.LineEnd(line)) +
                          (line + 1 < text.LineCount() ? L"\r\n" : L"");
            EXPECT_EQ(joined, outside);
            // WM_GETTEXT's copy: cut where the room ends, never inside a break.
            std::vector<wchar_t> buffer(outside.size() + 1, L'#');
            EXPECT_EQ(text.CopyOut(buffer.data(), buffer.size()), outside.size());
            EXPECT_EQ(std::wstring(buffer.data()), outside);
        }
        TViewText text(chunk);
        text.Append(L"ab\ncd", 5);
        wchar_t small[4];
        EXPECT_EQ(text.CopyOut(small, 4), 2u); // "ab", and no half break
        EXPECT_STREQ(small, L"ab");
    }
}

// The first occurrence wins, letters of any case, breaks inside the text searched for too.
TEST(ResultViewText, FindIgnoresCaseUnlessAskedTo) {
#ifndef _WIN32
    ASSERT_TRUE(utf8Locale) << "the C.UTF-8 locale is missing";
#endif
    const std::wstring content = L"xxAbCdef\r\nline TWO\r\nabcDEF\r\n\u00c9t\u00e9";
    struct TCase {
        const wchar_t* Needle;
        size_t From;
        bool MatchCase;
        ptrdiff_t Expected;
    } const cases[] = {
        {L"abcdef", 0, false, 2},         {L"ABCDEF", 3, false, 18},   {L"abcdef", 0, true, -1},
        {L"AbCdef", 0, true, 2},          {L"f\r\nline", 0, false, 7}, {L"two\nab", 0, false, 14},
        {L"\u00e9T\u00c9", 0, false, 25}, {L"missing", 0, false, -1},  {L"", 0, false, -1},
    };
    for (size_t chunk : ChunkSizes) {
        SCOPED_TRACE(testing::Message() << "chunk " << chunk);
        TViewText text(chunk);
        text.Append(content.data(), content.size());
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::to_string(c.Expected));
            EXPECT_EQ(text.Find(c.Needle, c.From, text.Size(), c.MatchCase), c.Expected);
        }
        // Only occurrences that lie wholly within the range count.
        EXPECT_EQ(text.Find(L"abcdef", 0, 7, false), -1);
        EXPECT_EQ(text.Find(L"abcdef", 0, 8, false), 2);
    }
}

// The store against a plain string of the same text, over appends and erasures of texts with
// few and with many different characters beyond ASCII (the latter overflow a chunk's table):
// every position, line and range, and Find of pieces of the text in both cases.
TEST(ResultViewText, ChunksAgreeWithAPlainCopyOfTheText) {
    struct TAlphabet {
        const char* Name;
        std::wstring Other; // the characters beyond ASCII
    };
    std::wstring manyCjk;
    for (wchar_t c = 0x4E00; c < 0x4E00 + 400; ++c)
        manyCjk.push_back(c);
    const TAlphabet alphabets[] = {
        {"ASCII", L""},
        {"labels", L"文件名称大小字节修改时间\u00e9\u00c9"},
        {"many", manyCjk + L"\u00e9\u00c9\U0001F600"},
    };
    for (size_t chunk : {size_t{3}, size_t{64}, size_t{1000}}) {
        for (const TAlphabet& alphabet : alphabets) {
            SCOPED_TRACE(testing::Message() << "chunk " << chunk << ", " << alphabet.Name);
            uint32_t seed = 12345;
            auto next = [&seed](uint32_t Bound) {
                seed = seed * 1103515245u + 12345u;
                return (seed >> 8) % Bound;
            };
            TViewText text(chunk);
            std::wstring model; // breaks as L'\n'
            for (int step = 0; step < 60; ++step) {
                if (step % 10 == 9 && !model.empty()) {
                    const size_t from = next(static_cast<uint32_t>(model.size()));
                    const size_t to =
                        from + next(static_cast<uint32_t>(std::min<size_t>(model.size() - from, 300)) + 1);
                    text.Erase(from, to);
                    model.erase(from, to - from);
                } else {
                    std::wstring piece, normal;
                    for (uint32_t i = 0, n = next(200); i < n; ++i) {
                        const uint32_t kind = next(20);
                        if (kind == 0) {
                            piece += L"\r\n";
                            normal += L'\n';
                        } else if (kind == 1 || (kind == 2 && (piece.empty() || piece.back() != L'\r'))) {
                            // A CR that ends one append and an LF that starts the next are two.
                            piece += kind == 1 ? L"\r" : L"\n";
                            normal += L'\n';
                        } else if (kind < 5 && !alphabet.Other.empty()) {
                            const wchar_t c = alphabet.Other[next(static_cast<uint32_t>(alphabet.Other.size()))];
                            piece += c;
                            normal += c;
                        } else {
                            const wchar_t c = L"aBcDeF0189: \\."[next(14)];
                            piece += c;
                            normal += c;
                        }
                    }
                    ASSERT_TRUE(text.Append(piece.data(), piece.size()));
                    model += normal;
                }
                ASSERT_EQ(text.Size(), model.size());
                ASSERT_EQ(text.LineCount(), static_cast<size_t>(std::count(model.begin(), model.end(), L'\n')) + 1);
            }
            std::wstring outside;
            for (wchar_t c : model)
                outside += c == L'\n' ? std::wstring(L"\r\n") : std::wstring(1, c);
            EXPECT_EQ(text.Range(0, text.Size()), outside);
            for (size_t line = 0, start = 0; line < text.LineCount(); ++line) {
                const size_t end = std::min(model.find(L'\n', start), model.size());
                ASSERT_EQ(text.LineStart(line), start) << "line " << line;
                ASSERT_EQ(text.LineEnd(line), end) << "line " << line;
                start = end + 1;
            }
            for (size_t p = 0; p <= model.size(); ++p) {
                ASSERT_EQ(text.LineOf(p), static_cast<size_t>(std::count(model.begin(), model.begin() + p, L'\n')));
                if (p < model.size()) {
                    ASSERT_EQ(text.At(p), model[p]);
                }
            }
            for (int i = 0; i < 50; ++i) {
                const size_t from = next(static_cast<uint32_t>(model.size()));
                const size_t to = from + next(static_cast<uint32_t>(model.size() - from) + 1);
                ASSERT_EQ(std::wstring(text.Chars(from, to), to - from), model.substr(from, to - from));
                // A piece of the text, in capitals unless the case must match, from a start
                // before or after it: the first occurrence as a plain search finds it.
                const size_t length = std::min<size_t>(to - from, 1 + next(70));
                std::wstring needle = model.substr(from, length);
                const bool matchCase = i % 2 == 0;
                if (!matchCase)
                    needle = Upper(needle);
                const size_t searchFrom = i % 3 == 0 ? from + 1 : next(static_cast<uint32_t>(from) + 1);
                ptrdiff_t expected = -1;
                for (size_t at = searchFrom; expected < 0 && at + needle.size() <= model.size(); ++at) {
                    std::wstring here = model.substr(at, needle.size());
                    if (!matchCase)
                        here = Upper(here);
                    if (here == needle)
                        expected = static_cast<ptrdiff_t>(at);
                }
                ASSERT_EQ(text.Find(needle, searchFrom, text.Size(), matchCase), expected)
                    << "from " << searchFrom << ", length " << needle.size();
            }
        }
    }
}

// A report, its labels in Chinese, takes little more than a byte a character with its line
// index (UTF-16 alone takes two); a text of many different characters about what UTF-16 takes.
TEST(ResultViewText, AReportTakesAboutOneByteACharacter) {
    TViewText report;
    for (int i = 0; i < 3000; ++i) {
        const std::wstring block = NumberedBlock(i) + L"\r\n";
        ASSERT_TRUE(report.Append(block.data(), block.size()));
    }
    EXPECT_LT(report.Bytes(), report.Size() * 5 / 4) << report.Bytes() << " bytes for " << report.Size();
    TViewText many;
    for (size_t i = 0; i < 3 * TViewText::DefaultChunkUnits; ++i) {
        const auto c = static_cast<wchar_t>(0x4E00 + i % 20000);
        ASSERT_TRUE(many.Append(&c, 1));
    }
    EXPECT_LT(many.Bytes(), many.Size() * (sizeof(wchar_t) * 10 + 1) / 10)
        << many.Bytes() << " bytes for " << many.Size();
}

// An append that finds no memory (here: the byte limit) leaves the text, its lines and its
// index as they were, and what was stored before still reads back; the text that says so still
// goes in past the limit.
TEST(ResultViewText, AnAppendThatRunsOutOfMemoryChangesNothing) {
    for (size_t chunk : {size_t{16}, TViewText::DefaultChunkUnits}) {
        SCOPED_TRACE(testing::Message() << "chunk " << chunk);
        TViewText text(chunk);
        const std::wstring block = L"文件名称: C:\\a\\b.bin\r\nMD5: 0123456789abcdef\r\n\r\n";
        ASSERT_TRUE(text.Append(block.data(), block.size()));
        const size_t limit = text.Bytes() + 64;
        text.SetByteLimit(limit);
        std::wstring stored = text.Range(0, text.Size());
        int appended = 1;
        while (text.Append(block.data(), block.size())) {
            stored += block;
            ++appended;
            ASSERT_LT(appended, 1000);
        }
        EXPECT_LE(text.Bytes(), limit);
        EXPECT_EQ(text.Range(0, text.Size()), stored);
        EXPECT_EQ(text.LineCount(), static_cast<size_t>(appended) * 3 + 1);
        EXPECT_EQ(text.Find(L"b.bin", 0, text.Size(), false), 11);
        const std::wstring notice = L"内存不足，已停止：C:\\a\\b.bin\r\n";
        ASSERT_TRUE(text.Append(notice.data(), notice.size(), true));
        EXPECT_EQ(text.Range(0, text.Size()), stored + notice);
        // A mark taken before appends takes them back.
        const TViewText::TMark mark = text.Mark();
        text.SetByteLimit(SIZE_MAX);
        ASSERT_TRUE(text.Append(block.data(), block.size()));
        text.RollBack(mark);
        EXPECT_EQ(text.Range(0, text.Size()), stored + notice);
        EXPECT_EQ(text.LineEnd(text.LineCount() - 1), text.Size());
    }
}

} // namespace
