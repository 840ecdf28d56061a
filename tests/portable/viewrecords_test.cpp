// The records behind the result view follow what is deleted from it: a stand-in for the view
// (its text, one L'\n' a break, grown as the view grows it) is cut as the view's "删除" cuts it,
// and the records must then hold exactly the files, and the digests, whose lines the text still
// shows whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Texts.h"
#include "ViewRecords.h"

namespace {

// A digest that tells its file and algorithm apart from every other in the text: Digit repeated.
std::wstring Hex(size_t Length, wchar_t Digit) {
    return std::wstring(Length, Digit);
}

TFileRecord Record(const std::wstring& Name, wchar_t Digit) {
    TFileRecord r;
    r.Path = L"C:\\d\\" + Name;
    r.ListedPath = r.Path;
    r.Size = 3;
    r.Digests[size_t(TChecksumAlgorithm::MD5)] = Hex(32, Digit);
    r.Digests[size_t(TChecksumAlgorithm::SHA256)] = Hex(64, Digit);
    return r;
}

std::wstring SizeLine() {
    return Texts::FileSizeLabel + Texts::FileSizeText(L"3 bytes", L"3");
}

// The block as the job renders it with the name, size and digest lines (upper-case digests when
// Upper).
std::wstring Block(const TFileRecord& R, bool Upper) {
    return Texts::FileNameLabel + R.Path + L"\r\n" + SizeLine() + L"\r\nMD5: " +
           DigestInCase(R.Digest(TChecksumAlgorithm::MD5), Upper) + L"\r\nSHA256: " +
           DigestInCase(R.Digest(TChecksumAlgorithm::SHA256), Upper) + L"\r\n";
}

// The view's text and the records, changed together.
struct TView {
    std::wstring Text;
    TViewRecords Records;

    // As the view adds lines: a break first when the text does not end in one, a break after.
    void Add(const TFileRecord& R, bool Upper = false) {
        if (!Text.empty() && Text.back() != L'\n')
            Text += L'\n';
        const std::wstring block = Block(R, Upper);
        Records.Prepare(R);
        Records.Add(R, block, Text.size());
        for (size_t i = 0; i < block.size(); ++i)
            if (block[i] != L'\r')
                Text += block[i];
        Text += L'\n';
    }
    void Erase(size_t From, size_t To) {
        Records.Erase(From, To, Text);
        Text.erase(From, To - From);
    }
};

// Each file's name and the digests its record still has, as "b.txt MD5 SHA256".
std::vector<std::wstring> Summary(const TViewRecords& Records) {
    std::vector<std::wstring> out;
    for (const TFileRecord& r : Records.Records()) {
        std::wstring line = r.Path.substr(r.Path.rfind(L'\\') + 1);
        for (const TDigestInfo& info : DigestTable)
            if (!r.Digest(info.Algorithm).empty())
                line += std::wstring(L" ") + info.Name;
        out.push_back(line);
    }
    return out;
}

// One cut: from the first occurrence of From (after Shift characters) to that of To.
struct TCut {
    std::wstring From;
    int FromShift;
    std::wstring To;
    int ToShift;
};

std::wstring NameLine(const wchar_t* Name) {
    return Texts::FileNameLabel + (L"C:\\d\\" + std::wstring(Name));
}
std::wstring Sha256Line(wchar_t Digit) {
    return L"SHA256: " + Hex(64, Digit);
}
std::wstring Sha256LineUpper(wchar_t Digit) {
    return L"SHA256: " + DigestInCase(Hex(64, Digit), true);
}

TEST(ViewRecords, DeletionsTakeOutWhatTheyBreak) {
    const std::wstring sizeLine = SizeLine();
    struct TCase {
        const char* What;
        std::vector<TCut> Cuts;
        std::vector<std::wstring> Left;
    } cases[] = {
        {"nothing deleted", {}, {L"a.txt MD5 SHA256", L"b.txt MD5 SHA256", L"c.txt MD5 SHA256"}},
        {"b's whole block with the blank line after it",
         {{NameLine(L"b.txt"), 0, NameLine(L"c.txt"), 0}},
         {L"a.txt MD5 SHA256", L"c.txt MD5 SHA256"}},
        {"b's whole block without the blank line after it",
         {{NameLine(L"b.txt"), 0, NameLine(L"c.txt"), -1}},
         {L"a.txt MD5 SHA256", L"c.txt MD5 SHA256"}},
        {"b's SHA256 line with its break",
         {{Sha256Line(L'b'), 0, Sha256Line(L'b'), 73}},
         {L"a.txt MD5 SHA256", L"b.txt MD5", L"c.txt MD5 SHA256"}},
        {"one digit of c's upper-case SHA256 line",
         {{Sha256LineUpper(L'c'), 20, Sha256LineUpper(L'c'), 21}},
         {L"a.txt MD5 SHA256", L"b.txt MD5 SHA256", L"c.txt MD5"}},
        {"the size lines' texts only",
         {{sizeLine, 0, sizeLine, 7}, {sizeLine, 0, sizeLine, 4}},
         {L"a.txt MD5 SHA256", L"b.txt MD5 SHA256", L"c.txt MD5 SHA256"}},
        {"the blank line between a and b",
         {{NameLine(L"b.txt"), -1, NameLine(L"b.txt"), 0}},
         {L"a.txt MD5 SHA256", L"b.txt MD5 SHA256", L"c.txt MD5 SHA256"}},
        // The name line then goes on with the size line's text.
        {"the break after b's name line",
         {{sizeLine + L"\nMD5: " + Hex(32, L'b'), -1, sizeLine + L"\nMD5: " + Hex(32, L'b'), 0}},
         {L"a.txt MD5 SHA256", L"c.txt MD5 SHA256"}},
        // The end of a's SHA256 line then runs on into b's name line.
        {"from the middle of a's SHA256 line to b's name line",
         {{Sha256Line(L'a'), 30, NameLine(L"b.txt"), 0}},
         {L"a.txt MD5", L"c.txt MD5 SHA256"}},
        // a's name line is whole: its record stays, with no digest left to save.
        {"from a's MD5 line into c's name line", {{L"MD5: " + Hex(32, L'a'), 0, NameLine(L"c.txt"), 3}}, {L"a.txt"}},
        // Each later cut is found in the text the earlier ones left: the records' places moved
        // with it.
        {"b's block, then c's SHA256 line, then a's MD5 line",
         {{NameLine(L"b.txt"), 0, NameLine(L"c.txt"), 0},
          {Sha256LineUpper(L'c'), 0, Sha256LineUpper(L'c'), 73},
          {L"MD5: " + Hex(32, L'a'), 0, L"MD5: " + Hex(32, L'a'), 38}},
         {L"a.txt SHA256", L"c.txt MD5"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TView view;
        view.Add(Record(L"a.txt", L'a'));
        view.Add(Record(L"b.txt", L'b'));
        view.Add(Record(L"c.txt", L'c'), true);
        for (const TCut& cut : c.Cuts) {
            const size_t from = view.Text.find(cut.From), to = view.Text.find(cut.To);
            ASSERT_NE(from, std::wstring::npos);
            ASSERT_NE(to, std::wstring::npos);
            view.Erase(from + cut.FromShift, to + cut.ToShift);
        }
        EXPECT_EQ(Summary(view.Records), c.Left);
    }
}

TEST(ViewRecords, ClearEmptiesAndLaterBlocksStartAfresh) {
    TView view;
    view.Add(Record(L"a.txt", L'a'));
    view.Records.Clear();
    view.Text.clear();
    view.Add(Record(L"b.txt", L'b'));
    view.Erase(view.Text.find(Sha256Line(L'b')), view.Text.find(Sha256Line(L'b')) + 1);
    EXPECT_EQ(Summary(view.Records), std::vector<std::wstring>{L"b.txt MD5"});
}

TEST(ViewRecords, PositionsCountEachBreakOnce) {
    const struct {
        const wchar_t* Text;
        size_t Positions;
    } cases[] = {
        {L"", 0}, {L"ab", 2}, {L"a\r\nb", 3}, {L"a\rb\n", 4}, {L"\r\n\r\n", 2}, {L"\n\r", 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TViewRecords::PositionsOf(c.Text), c.Positions) << c.Positions;
}

} // namespace
