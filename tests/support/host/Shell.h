// Running this machine's own tools from a host test.
#pragma once

#include <filesystem>
#include <string>

struct RunResult {
    int Status = -1;
    std::string Output;
};

// Runs a shell command in Folder, stdout and stderr together.
RunResult RunShell(const std::filesystem::path& Folder, const std::string& Command);

// The text in single quotes for the shell (no single quote inside).
std::string Quoted(const std::string& Name);

// Fails the test when the tool is not installed.
void RequireTool(const char* Tool);
