#include "ChecksumPath.h"

#include <cstddef>

namespace {

// The same root, and Folder's names followed by at least one more of File's.
bool NamesBelow(const TPathParts& File, const TPathParts& Folder) {
    if (!SameName(File.Root, Folder.Root) || File.Names.size() <= Folder.Names.size())
        return false;
    for (std::size_t i = 0; i < Folder.Names.size(); ++i)
        if (!SameName(File.Names[i], Folder.Names[i]))
            return false;
    return true;
}

} // namespace

std::wstring PathForChecksumFile(std::wstring_view Path, std::wstring_view Folder, wchar_t Separator) {
    TPathParts file = SplitPath(Path);
    const TPathParts folder = SplitPath(Folder);
    // "\x" from the root of the current drive is below "\" as well: both name the same drive.
    const auto rooted = [](const TPathParts& p) {
        return !p.Root.empty() && !p.DriveRelative;
    };
    if (rooted(file) && rooted(folder) && NamesBelow(file, folder)) {
        TPathParts relative;
        relative.Names.assign(file.Names.begin() + static_cast<std::ptrdiff_t>(folder.Names.size()), file.Names.end());
        return JoinParts(relative, Separator);
    }
    return JoinParts(file, Separator);
}

bool LiesBelow(std::wstring_view Path, std::wstring_view Folder) {
    const TPathParts file = SplitPath(Path);
    const TPathParts folder = SplitPath(Folder);
    // ".." is kept only at the start of a relative path: one after Folder's names climbs out.
    return file.DriveRelative == folder.DriveRelative && NamesBelow(file, folder) &&
           file.Names[folder.Names.size()] != L"..";
}

std::wstring ResolveChecksumName(std::wstring_view Name, std::wstring_view Folder) {
    const TPathParts name = SplitPath(Name);
    if (name.IsAbsolute() || name.DriveRelative)
        return JoinParts(name, L'\\');
    return JoinParts(ResolveBelow(SplitPath(Folder), name), L'\\');
}
