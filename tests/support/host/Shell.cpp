/*
 * Runs shell commands through a pipe and collects their output and exit code; the check for an
 * installed tool is built on the same call.
 */
#include "support/host/Shell.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

RunResult RunShell(const fs::path& Folder, const std::string& Command) {
    RunResult result;
    const std::string line = "cd '" + Folder.string() + "' && " + Command + " 2>&1";
    FILE* pipe = popen(line.c_str(), "r");
    if (!pipe)
        return result;
    std::array<char, 4096> buffer;
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        result.Output.append(buffer.data(), n);
    const int status = pclose(pipe);
    // A command ended by a signal has no exit code and yields -1, as when the pipe cannot be
    // opened.
    result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string Quoted(const std::string& Name) {
    return "'" + Name + "'";
}

void RequireTool(const char* Tool) {
    const RunResult r = RunShell(fs::temp_directory_path(), std::string("command -v ") + Tool);
    // ASSERT_EQ leaves only this function; the calling test runs on unless it checks for the
    // failure.
    ASSERT_EQ(r.Status, 0) << Tool << " is not installed (tools/install-deps.sh installs it)";
}
