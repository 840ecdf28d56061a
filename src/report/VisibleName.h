// Names as the result view shows them. A name can come from a checksum file that someone else
// wrote, so nothing in it may pass for the view's own text: a line break would start a line
// that looks like a verdict, and direction marks would reorder what the reader sees.
#pragma once

#include <string>
#include <string_view>

// Name with every control character written out: "\t", "\n" and "\r", "\xHH" for the other C0
// and C1 controls and DEL, "\uHHHH" for the line and paragraph separators and the marks that
// change the direction of text. A backslash stays as it is: in a Windows path it separates
// names, and no name can hold one.
std::wstring VisibleName(std::wstring_view Name);
