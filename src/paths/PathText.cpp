/*
 * Turns path text into a root and a list of names, and back into text. SplitPath takes off the
 * extended-length prefix, settles the root and hands the rest to SplitNames, which cuts it at
 * separators and leaves "." and ".." to AppendName. ResolveBelow applies a second path's names
 * through that same AppendName, and JoinParts writes the parts out. FolderOf calls SplitPath to
 * tell a root from an ordinary folder. No state is kept between calls.
 */
#include "PathText.h"

#include <algorithm>
#include <cstddef>

namespace {

// The upper-case form of the letters whose case Windows folds in names and that users meet in
// practice; enough to tell "C:\Data" and "c:\data" apart from different folders.
wchar_t FoldCase(wchar_t C) {
    const auto c = static_cast<unsigned long>(C);
    // Letters in these ranges lie 0x20 above their capitals: 'a', 0x61, becomes 0x41. 0xF7 (the
    // division sign) and 0x3C2 (final sigma) are left out, since 0x20 below them stands no capital
    // of theirs.
    if ((c >= 0x61 && c <= 0x7A) || (c >= 0xE0 && c <= 0xFE && c != 0xF7) || (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) ||
        (c >= 0x430 && c <= 0x44F) || (c >= 0xFF41 && c <= 0xFF5A))
        return static_cast<wchar_t>(c - 0x20);
    if (c >= 0x450 && c <= 0x45F)
        return static_cast<wchar_t>(c - 0x50);
    return C;
}

void AppendName(std::vector<std::wstring>& Names, std::wstring_view Name, bool Absolute) {
    if (Name.empty() || Name == L".")
        return;
    if (Name == L"..") {
        // A ".." already kept cannot be taken away by the next one: relative "a\..\..\.." adds and
        // removes "a", then keeps two "..".
        if (!Names.empty() && Names.back() != L"..")
            Names.pop_back();
        else if (!Absolute)
            Names.emplace_back(Name);
        return;
    }
    Names.emplace_back(Name);
}

void SplitNames(std::wstring_view Rest, bool Absolute, std::vector<std::wstring>& Names) {
    std::size_t start = 0;
    // Runs one step past the last character so that a name without a separator after it is added
    // too. Doubled separators give empty names, which AppendName drops.
    for (std::size_t i = 0; i <= Rest.size(); ++i) {
        if (i == Rest.size() || IsSeparator(Rest[i])) {
            AppendName(Names, Rest.substr(start, i - start), Absolute);
            start = i + 1;
        }
    }
}

std::size_t NextSeparator(std::wstring_view Text, std::size_t From) {
    for (std::size_t i = From; i < Text.size(); ++i)
        if (IsSeparator(Text[i]))
            return i;
    return Text.size();
}

} // namespace

bool IsSeparator(wchar_t C) {
    return C == L'\\' || C == L'/';
}

bool IsDriveLetter(wchar_t C) {
    return (C >= L'A' && C <= L'Z') || (C >= L'a' && C <= L'z');
}

bool SameName(std::wstring_view A, std::wstring_view B) {
    return std::equal(A.begin(), A.end(), B.begin(), B.end(),
                      [](wchar_t X, wchar_t Y) { return FoldCase(X) == FoldCase(Y); });
}

bool StartsWithName(std::wstring_view Text, std::wstring_view Prefix) {
    return Text.size() >= Prefix.size() && SameName(Text.substr(0, Prefix.size()), Prefix);
}

TPathParts SplitPath(std::wstring_view Path) {
    TPathParts parts;
    std::wstring_view rest = Path;

    // "\\?\C:\x" and "\\?\UNC\server\share\x" name the same files as "C:\x" and "\\server\share\x".
    bool share = false;
    if (rest.size() >= 4 && IsSeparator(rest[0]) && IsSeparator(rest[1]) && rest[2] == L'?' && IsSeparator(rest[3])) {
        rest.remove_prefix(4);
        // The separator is required so that a name merely beginning with "UNC" is not taken for a
        // share.
        if (StartsWithName(rest, L"UNC") && rest.size() > 3 && IsSeparator(rest[3])) {
            rest.remove_prefix(4);
            share = true;
        }
    } else if (rest.size() >= 2 && IsSeparator(rest[0]) && IsSeparator(rest[1])) {
        rest.remove_prefix(2);
        share = true;
    }

    if (share) {
        const std::size_t serverEnd = NextSeparator(rest, 0);
        // For "srv\data\x" serverEnd is 3 and shareEnd 8, so the root becomes "\\srv\data" and
        // "\x" is left for the names. With a server alone both ends are the text's size.
        const std::size_t shareEnd = NextSeparator(rest, serverEnd + 1 < rest.size() ? serverEnd + 1 : rest.size());
        parts.Root = L"\\\\";
        parts.Root.append(rest.substr(0, serverEnd));
        if (serverEnd < rest.size()) {
            parts.Root.push_back(L'\\');
            parts.Root.append(rest.substr(serverEnd + 1, shareEnd - serverEnd - 1));
        }
        rest.remove_prefix(shareEnd);
        SplitNames(rest, true, parts.Names);
        return parts;
    }

    if (rest.size() >= 2 && IsDriveLetter(rest[0]) && rest[1] == L':') {
        parts.Root.assign(rest.substr(0, 2));
        rest.remove_prefix(2);
        // A bare "C:" counts as drive-relative too.
        parts.DriveRelative = rest.empty() || !IsSeparator(rest[0]);
    } else if (!rest.empty() && IsSeparator(rest[0])) {
        parts.Root = L"\\";
    }
    // IsAbsolute() is false for the root "\", yet ".." must not climb above it, so the test is
    // spelled out here. In "C:..\x" the ".." is kept.
    SplitNames(rest, !parts.Root.empty() && !parts.DriveRelative, parts.Names);
    return parts;
}

TPathParts ResolveBelow(TPathParts Base, const TPathParts& Path) {
    if (Path.Root == L"\\") {
        Base.Names.clear();
        if (Base.Root.empty())
            Base.Root = L"\\";
    }
    const bool absolute = Base.IsAbsolute() || Base.Root == L"\\";
    for (const std::wstring& name : Path.Names)
        AppendName(Base.Names, name, absolute);
    return Base;
}

std::wstring JoinParts(const TPathParts& Parts, wchar_t Separator) {
    std::wstring out;
    for (wchar_t c : Parts.Root)
        out.push_back(c == L'\\' ? Separator : c);
    // The root "\" is itself the separator, and one after a drive-relative "C:" would turn
    // "C:name" into "C:\name", a different file.
    const bool separatorAfterRoot = !Parts.Root.empty() && Parts.Root != L"\\" && !Parts.DriveRelative;
    for (std::size_t i = 0; i < Parts.Names.size(); ++i) {
        if (i > 0 || separatorAfterRoot)
            out.push_back(Separator);
        out.append(Parts.Names[i]);
    }
    if (out.empty() && Parts.Root.empty())
        out = L".";
    return out;
}

std::wstring JoinPath(const std::wstring& Folder, const std::wstring& Name) {
    if (!Folder.empty() && Folder.back() == L'\\')
        return Folder + Name;
    return Folder + L"\\" + Name;
}

std::wstring FolderOf(std::wstring_view Path) {
    // i stands one past the character looked at, so the unsigned count can end at 0 without
    // wrapping.
    for (std::size_t i = Path.size(); i > 0; --i) {
        if (!IsSeparator(Path[i - 1]))
            continue;
        const std::wstring_view withSeparator = Path.substr(0, i);
        const TPathParts folder = SplitPath(withSeparator);
        // "C:\x" gives "C:\", which has a root and no names and keeps its separator; "C:\a\b"
        // gives "C:\a".
        if (folder.Names.empty() && !folder.Root.empty())
            return std::wstring(withSeparator);
        return std::wstring(Path.substr(0, i - 1));
    }
    return {};
}

std::wstring BackslashesOnly(std::wstring Path) {
    for (wchar_t& c : Path)
        if (c == L'/')
            c = L'\\';
    return Path;
}
