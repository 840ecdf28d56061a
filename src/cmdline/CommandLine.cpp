/*
 * Splits a command line into arguments, sorts them into paths to hash or one verification, and
 * words what a verification leaves over. The three steps run in that order, each working on the
 * result of the one before and sharing nothing else.
 */
#include "CommandLine.h"

#include <string_view>

#include "Texts.h"

std::vector<std::wstring> CommandLineParams(const wchar_t* CommandLine) {
    const wchar_t* p = CommandLine ? CommandLine : L"";
    // Holds p by reference, so a call goes on where the last one stopped. At the end of the text
    // it returns an empty string, which ends the loop below.
    auto next = [&p] {
        for (;;) {
            while (*p && *p <= L' ')
                ++p;
            if (p[0] == L'"' && p[1] == L'"')
                p += 2;
            else
                break;
        }
        std::wstring param;
        while (*p > L' ') {
            if (*p == L'"') {
                ++p;
                // Blanks count as text between quotes, so D:\"My Files"\a is one argument. An
                // unclosed quote runs to the end of the text, and the test after the loop keeps p
                // from stepping over the terminator.
                while (*p && *p != L'"')
                    param += *p++;
                if (*p)
                    ++p;
            } else {
                param += *p++;
            }
        }
        return param;
    };
    next(); // the program itself
    std::vector<std::wstring> params;
    for (std::wstring param = next(); !param.empty(); param = next())
        params.push_back(std::move(param));
    return params;
}

namespace {

// Letters compared by their ASCII lower case: the switch is ASCII, and a path that merely
// resembles it in other scripts stays a path.
bool IsVerifySwitch(const std::wstring& Param) {
    constexpr std::wstring_view Name = L"verify";
    // The length is compared first, so the indexing here and in the loop stays within Param.
    if (Param.size() != 1 + Name.size() || (Param[0] != L'/' && Param[0] != L'-'))
        return false;
    for (size_t i = 0; i < Name.size(); ++i) {
        wchar_t c = Param[i + 1];
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
        if (c != Name[i])
            return false;
    }
    return true;
}

} // namespace

TCommandLine ParseCommandLine(const std::vector<std::wstring>& Params) {
    TCommandLine line;
    // The size stands for "no switch found".
    size_t switchAt = Params.size();
    for (size_t i = 0; i < Params.size(); ++i) {
        if (IsVerifySwitch(Params[i])) {
            switchAt = i;
            break;
        }
    }
    if (switchAt == Params.size()) {
        line.Paths = Params;
        return line;
    }
    line.Verify = true;
    line.VerifySwitch = Params[switchAt];
    // Whatever follows the switch is its checksum file, even a second switch: a file may be
    // named "-verify".
    const size_t fileAt = switchAt + 1;
    // With the switch last, fileAt equals the size: VerifyPath stays empty and the loop below has
    // no file to leave out. For a.txt /verify b.sha c.txt the file is b.sha, and a.txt and c.txt
    // are ignored.
    if (fileAt < Params.size())
        line.VerifyPath = Params[fileAt];
    for (size_t i = 0; i < Params.size(); ++i)
        if (i != switchAt && i != fileAt)
            line.Ignored.push_back(Params[i]);
    return line;
}

std::vector<std::wstring> CommandLineProblemBlocks(const TCommandLine& Line) {
    std::vector<std::wstring> blocks;
    if (!Line.Verify)
        return blocks;
    if (Line.VerifyPath.empty())
        blocks.push_back(Texts::SwitchErrorText(Line.VerifySwitch) + L"\r\n" + Texts::ReasonLabel +
                         Texts::SwitchWithoutFileReason + L"\r\n");
    for (const std::wstring& path : Line.Ignored)
        blocks.push_back(Texts::UnhandledArgumentText(path) + L"\r\n" + Texts::ReasonLabel +
                         Texts::OneChecksumFileReason(Line.VerifySwitch) + L"\r\n");
    return blocks;
}
