#include "ResultViewContent.h"

#include <new>
#include <vector>

namespace {

// Calls Line(text) for each line of Text, its breaks ("\r\n", a lone "\r" or "\n") as the text
// store counts them; a text that ends in a break has no line after it.
template <typename TLineFn>
void ForEachLine(std::wstring_view Text, TLineFn&& Line) {
    size_t i = 0;
    while (i < Text.size()) {
        size_t end = i;
        while (end < Text.size() && Text[end] != L'\r' && Text[end] != L'\n')
            ++end;
        Line(Text.substr(i, end - i));
        if (end == Text.size())
            return;
        i = end + (Text[end] == L'\r' && end + 1 < Text.size() && Text[end + 1] == L'\n' ? 2 : 1);
    }
}

TLineKind KindOfTone(TLineTone Tone) {
    switch (Tone) {
    case TLineTone::Fault:
        return TLineKind::Fault;
    case TLineTone::Match:
        return TLineKind::Match;
    case TLineTone::Plain:
        break;
    }
    return TLineKind::Plain;
}

TLineTag TagOfText(std::wstring_view Line) {
    return TLineTag{static_cast<uint8_t>(KindOfTone(LineTone(Line))), TLineTag::NoOwner};
}

// The tags of a text that is no file's block: each line by its colour.
std::vector<TLineTag> TagsOfText(std::wstring_view Text) {
    std::vector<TLineTag> tags;
    ForEachLine(Text, [&](std::wstring_view Line) { tags.push_back(TagOfText(Line)); });
    return tags;
}

} // namespace

TLineTone TViewContent::Tone(size_t Line) const {
    switch (Kind(Line)) {
    case TLineKind::Fault:
    case TLineKind::CheckMismatch:
    case TLineKind::ErrorReason:
        return TLineTone::Fault;
    case TLineKind::Match:
    case TLineKind::CheckMatch:
        return TLineTone::Match;
    default:
        return TLineTone::Plain;
    }
}

bool TViewContent::SetText(std::wstring_view Text) {
    text_.Clear();
    try {
        const std::vector<TLineTag> tags = TagsOfText(Text);
        return text_.Append(Text.data(), Text.size(), false, tags.data(), tags.size());
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool TViewContent::AppendLines(std::wstring_view Text, const std::vector<TLineTag>& Tags, bool Essential) {
    const TViewText::TMark mark = text_.Mark();
    const bool needsBreak = text_.Size() > 0 && text_.At(text_.Size() - 1) != L'\n';
    if ((needsBreak && !text_.Append(L"\n", 1, Essential)) ||
        !text_.Append(Text.data(), Text.size(), Essential, Tags.data(), Tags.size()) ||
        !text_.Append(L"\n", 1, Essential)) {
        text_.RollBack(mark);
        return false;
    }
    return true;
}

bool TViewContent::AddLines(std::wstring_view Text, bool Essential) {
    try {
        return AppendLines(Text, TagsOfText(Text), Essential);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool TViewContent::AddFile(const TFileRecord& Record, std::wstring_view Block, const THashOptions& Options) {
    try {
        if (!records_.Prepared())
            records_.Prepare(Record);
        const std::vector<TLineKind> kinds = FileBlockKinds(Record, Options);
        // Lines past the plan (a reason text that holds a break) belong to the record too.
        std::vector<TLineTag> tags;
        const auto owner = static_cast<uint32_t>(records_.Slots());
        ForEachLine(Block, [&](std::wstring_view) {
            const TLineKind kind = tags.size() < kinds.size() ? kinds[tags.size()] : TLineKind::Plain;
            tags.push_back(TLineTag{static_cast<uint8_t>(kind), owner});
        });
        if (!AppendLines(Block, tags, false))
            return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    records_.Commit();
    return true;
}

void TViewContent::Erase(size_t From, size_t To) {
    const bool stayedWhole = text_.Erase(From, To, [this](TLineTag Tag) {
        if (Tag.Owner == TLineTag::NoOwner)
            return;
        const auto kind = static_cast<TLineKind>(Tag.Kind);
        if (kind == TLineKind::Name || kind == TLineKind::ErrorHead)
            records_.EraseSlot(Tag.Owner);
        else if (const std::optional<TChecksumAlgorithm> algorithm = DigestOfLine(kind))
            records_.DropDigestAt(Tag.Owner, *algorithm);
    });
    if (stayedWhole)
        return;
    // The line the deletion made out of broken ones is no file's line any more: it is coloured
    // as any other text is.
    const size_t line = text_.LineOf(From);
    const size_t start = text_.LineStart(line), end = text_.LineEnd(line);
    try {
        text_.SetTag(line, TagOfText(std::wstring_view(text_.Chars(start, end), end - start)));
    } catch (const std::bad_alloc&) {
        // The line stays plain.
    }
}

void TViewContent::Clear() {
    text_.Clear();
    records_.clear();
}
