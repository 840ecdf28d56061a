// The records behind the result view follow what is deleted from it: the view's content is cut
// as the view's "删除" cuts it, and its records must then hold exactly the files, and the digests,
// whose lines the text still shows whole. The text store runs with small chunks, so that blocks
// and cuts straddle chunks' edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "ResultViewContent.h"
#include "Texts.h"
#include "VerifyReport.h"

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

// The kind a line of no file's block gets: its colour.
TLineKind KindOfLine(const std::wstring& Line) {
    const TLineTone tone = LineTone(Line);
    return tone == TLineTone::Fault ? TLineKind::Fault : tone == TLineTone::Match ? TLineKind::Match : TLineKind::Plain;
}

std::wstring ShortSize(int64_t) {
    return L"3 bytes";
}

std::wstring SizeLine() {
    return Texts::FileSizeLabel + Texts::FileSizeText(L"3 bytes", L"3");
}

THashOptions Options(bool Upper = false) {
    THashOptions options;
    options.Upcase = Upper;
    return options;
}

// The view's content, and its text as a plain string (one L'\n' a break).
struct TView {
    TViewContent Content{64};

    std::wstring Text() const { return Content.Text().Range(0, Content.Text().Size(), L"\n"); }
    // A file's block as the job writes it: the name, size and digest lines (upper-case digests
    // when Upper).
    void Add(const TFileRecord& R, bool Upper = false) {
        ASSERT_TRUE(Content.AddFile(R, FileBlock(R, Options(Upper), &ShortSize), Options(Upper)));
    }
    void Erase(size_t From, size_t To) { Content.Erase(From, To); }
};

// Each file's name and the digests its record still has, as "b.txt MD5 SHA256".
std::vector<std::wstring> Summary(const TViewContent& Content) {
    std::vector<std::wstring> out;
    for (const TFileRecord& r : Content.Records()) {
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
        {"a few characters in the middle of b's name line",
         {{NameLine(L"b.txt"), 6, NameLine(L"b.txt"), 9}},
         {L"a.txt MD5 SHA256", L"c.txt MD5 SHA256"}},
        // a's SHA256 line and b's name line become one line: neither is whole.
        {"the break after a's SHA256 line and the blank line: a joined to b",
         {{Sha256Line(L'a'), 72, NameLine(L"b.txt"), 0}},
         {L"a.txt MD5", L"c.txt MD5 SHA256"}},
        {"a's and b's whole blocks", {{NameLine(L"a.txt"), 0, NameLine(L"c.txt"), 0}}, {L"c.txt MD5 SHA256"}},
        {"from a's name line into c's size line, across every block",
         {{NameLine(L"a.txt"), 4, NameLine(L"c.txt"), static_cast<int>(NameLine(L"c.txt").size()) + 3}},
         {}},
        // The blank line after b's block takes the break's place: b's SHA256 line still ends at
        // a break, and c's name line still starts after one.
        {"the break after b's SHA256 line",
         {{Sha256Line(L'b'), 72, Sha256Line(L'b'), 73}},
         {L"a.txt MD5 SHA256", L"b.txt MD5 SHA256", L"c.txt MD5 SHA256"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TView view;
        view.Add(Record(L"a.txt", L'a'));
        view.Add(Record(L"b.txt", L'b'));
        view.Add(Record(L"c.txt", L'c'), true);
        for (const TCut& cut : c.Cuts) {
            const std::wstring text = view.Text();
            const size_t from = text.find(cut.From), to = text.find(cut.To);
            ASSERT_NE(from, std::wstring::npos);
            ASSERT_NE(to, std::wstring::npos);
            view.Erase(from + cut.FromShift, to + cut.ToShift);
        }
        EXPECT_EQ(Summary(view.Content), c.Left);
    }
}

TEST(ViewRecords, ClearEmptiesAndLaterBlocksStartAfresh) {
    TView view;
    view.Add(Record(L"a.txt", L'a'));
    view.Content.Clear();
    EXPECT_TRUE(view.Content.Records().empty());
    view.Add(Record(L"b.txt", L'b'));
    const size_t at = view.Text().find(Sha256Line(L'b'));
    view.Erase(at, at + 1);
    EXPECT_EQ(Summary(view.Content), std::vector<std::wstring>{L"b.txt MD5"});
}

const char* Name(TLineTone Tone) {
    return Tone == TLineTone::Fault ? "Fault" : Tone == TLineTone::Match ? "Match" : "Plain";
}

// The lines' colours come from the kinds their blocks were typed with, not from their text; they
// must read as the text itself would have them (LineTone), for every kind of file block.
TEST(ViewContent, FileLinesAreColouredAsTheirTextReads) {
    TFileRecord plain = Record(L"plain.txt", L'1');
    plain.Version = TFileVersion{1, 2, 3, 4};
    plain.Modified = TLocalTime{2026, 12, 17, 22, 0, 1};
    plain.ElapsedMs = 1500;
    TFileRecord match = Record(L"match.txt", L'2'), mismatch = Record(L"mismatch.txt", L'3');
    match.Check = TDigestCheck{Hex(64, L'2'), true};
    mismatch.Check = TDigestCheck{Hex(64, L'f'), false};
    TFileRecord failed;
    failed.Path = failed.ListedPath = L"C:\\d\\gone.txt";
    failed.Failure = TFileFailure::Open;
    failed.Error = L"系统找不到指定的文件。";
    THashOptions options;
    options.CalcTime = true;
    TViewContent content(64);
    for (const TFileRecord* r : {&plain, &match, &mismatch, &failed})
        ASSERT_TRUE(content.AddFile(*r, FileBlock(*r, options, &ShortSize), options));
    TVerifySummary summary;
    summary.Tally = TVerifyTally{3, 1, 1, 1};
    ASSERT_TRUE(content.AddLines(VerifySummaryBlock(L"C:\\sums\\SHA256SUMS", summary), false));

    const TViewText& text = content.Text();
    int faults = 0, matches = 0;
    for (size_t line = 0; line < text.LineCount(); ++line) {
        const std::wstring shown = text.Range(text.LineStart(line), text.LineEnd(line));
        const TLineTone tone = content.Tone(line);
        EXPECT_STREQ(Name(tone), Name(LineTone(shown))) << line;
        faults += tone == TLineTone::Fault;
        matches += tone == TLineTone::Match;
    }
    // The mismatch, the reason and the summary's count line; the match.
    EXPECT_EQ(faults, 3);
    EXPECT_EQ(matches, 1);
    EXPECT_EQ(content.Kind(0), TLineKind::Name);
    EXPECT_EQ(content.Kind(4), DigestLineKind(TChecksumAlgorithm::MD5));
}

// Deletions of every kind against the rule said plainly: a line stays whole while none of its
// characters is deleted, it still ends at a break (or the text's end) and still starts after one
// (or at the text's start). A model of the lines, each with the file and kind it was written as,
// applies that rule position by position; the view's content must agree with it on the text, the
// records, and the kind of every line, after each of many random deletions.
TEST(ViewContent, RandomDeletionsFollowTheRuleOfWholeLines) {
    struct TLine {
        std::wstring Text;
        TLineKind Kind;
        int Owner; // the file's index, or -1
    };
    std::vector<TFileRecord> files;
    std::vector<bool> live;
    std::vector<TLine> model;
    auto addModelLines = [&](const std::wstring& Block, const std::vector<TLineKind>& Kinds, int Owner) {
        size_t k = 0;
        for (size_t from = 0; from < Block.size(); ++k) {
            const size_t at = Block.find(L"\r\n", from);
            const std::wstring line = Block.substr(from, at - from);
            model.push_back({line, Owner >= 0 ? Kinds[k] : KindOfLine(line), Owner});
            from = at + 2;
        }
        model.push_back({L"", TLineKind::Plain, -1}); // the blank line after each block
    };
    std::mt19937 random(20261217);
    for (int trial = 0; trial < 30; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        files.clear();
        live.clear();
        model.clear();
        // Chunks of a few lines and chunks of many: deletions within one chunk and across several.
        TViewContent content(trial % 2 ? 64 : 4096);
        for (int i = 0; i < 40; ++i) {
            if (i % 7 == 3) {
                const std::wstring block =
                    std::wstring(Texts::ReasonLabel) + L"x\r\nnote " + std::to_wstring(i) + L"\r\n";
                ASSERT_TRUE(content.AddLines(block, false));
                addModelLines(block, {}, -1);
                continue;
            }
            TFileRecord r = Record(L"f" + std::to_wstring(i) + L".txt", L"0123456789abcdef"[i % 16]);
            if (i % 5 == 1)
                r.Check = TDigestCheck{r.Digest(TChecksumAlgorithm::SHA256), true};
            const std::wstring block = FileBlock(r, Options(i % 2 == 1), &ShortSize);
            ASSERT_TRUE(content.AddFile(r, block, Options(i % 2 == 1)));
            addModelLines(block, FileBlockKinds(r, Options()), static_cast<int>(files.size()));
            files.push_back(r);
            live.push_back(true);
        }
        model.push_back({L"", TLineKind::Plain, -1}); // the last line, after the last break

        auto modelText = [&] {
            std::wstring text;
            for (size_t l = 0; l < model.size(); ++l)
                text += model[l].Text + (l + 1 < model.size() ? L"\n" : L"");
            return text;
        };
        for (int round = 0; round < 40 && model.size() > 1; ++round) {
            const std::wstring text = modelText();
            ASSERT_EQ(content.Text().Range(0, content.Text().Size(), L"\n"), text);
            // Line starts and ends are the edges that matter most: half the cuts begin or end at one.
            std::vector<size_t> edges{0, text.size()};
            for (size_t i = 0; i < text.size(); ++i)
                if (text[i] == L'\n')
                    edges.insert(edges.end(), {i, i + 1});
            std::sort(edges.begin(), edges.end());
            const size_t from = random() % 2 ? edges[random() % edges.size()] : random() % (text.size() + 1);
            size_t to = from + 1 + random() % (random() % 8 == 0 ? 600 : 40);
            if (random() % 2) {
                const auto next = std::upper_bound(edges.begin(), edges.end(), from) - edges.begin();
                to = edges[std::min<size_t>(edges.size() - 1, static_cast<size_t>(next) + random() % 12)];
            }
            to = std::min(to, text.size());
            if (from >= to)
                continue;
            // The model: the lines from..to touches become one; which stay whole.
            size_t start = 0, first = SIZE_MAX, last = 0;
            std::vector<size_t> starts;
            for (size_t l = 0; l < model.size(); ++l) {
                starts.push_back(start);
                const size_t end = start + model[l].Text.size();
                if (start <= to && end >= from) {
                    first = std::min(first, l);
                    last = l;
                }
                start = end + 1;
            }
            const bool breakBefore = from == 0 || text[from - 1] == L'\n';
            const bool breakAfter = to == text.size() || text[to] == L'\n';
            int kept = -1;
            for (size_t l = first; l <= last; ++l) {
                const size_t s = starts[l], e = s + model[l].Text.size();
                const bool whole = !(s < to && from < e) && !(e == from && !breakAfter) && !(s == to && !breakBefore);
                if (whole && kept < 0) {
                    kept = static_cast<int>(l);
                    continue;
                }
                const TLine& broken = model[l];
                if (broken.Owner < 0)
                    continue;
                if (broken.Kind == TLineKind::Name)
                    live[static_cast<size_t>(broken.Owner)] = false;
                else if (const auto algorithm = DigestOfLine(broken.Kind))
                    files[static_cast<size_t>(broken.Owner)].Digests[static_cast<size_t>(*algorithm)].clear();
            }
            const std::wstring merged = text.substr(starts[first], from - starts[first]) +
                                        text.substr(to, starts[last] + model[last].Text.size() - to);
            TLine joined = kept >= 0 ? model[static_cast<size_t>(kept)] : TLine{merged, KindOfLine(merged), -1};
            joined.Text = merged;
            model.erase(model.begin() + static_cast<ptrdiff_t>(first) + 1,
                        model.begin() + static_cast<ptrdiff_t>(last) + 1);
            model[first] = joined;

            content.Erase(from, to);
            SCOPED_TRACE("round " + std::to_string(round) + ": " + std::to_string(from) + ".." + std::to_string(to));
            std::vector<TFileRecord> expected;
            for (size_t i = 0; i < files.size(); ++i)
                if (live[i])
                    expected.push_back(files[i]);
            ASSERT_EQ(std::vector<TFileRecord>(content.Records().begin(), content.Records().end()), expected);
            ASSERT_EQ(content.Text().LineCount(), model.size());
            for (size_t l = 0; l < model.size(); ++l)
                ASSERT_EQ(static_cast<int>(content.Kind(l)), static_cast<int>(model[l].Kind)) << "line " << l;
        }
    }
}

} // namespace
