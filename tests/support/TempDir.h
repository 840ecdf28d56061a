// A scratch folder for one test, removed with everything in it when the test ends.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }

    // Writes a file below the folder (creating parent folders) and returns its full path.
    std::filesystem::path WriteFile(const std::filesystem::path& relative, std::string_view bytes) const;
    std::filesystem::path WriteFile(const std::filesystem::path& relative, uint64_t size, char fill) const;
    std::filesystem::path MakeDir(const std::filesystem::path& relative) const;

private:
    std::filesystem::path path_;
};
