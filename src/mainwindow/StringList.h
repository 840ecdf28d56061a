// The ordered list of paths that the intake fills and the hash job works through: not sorted,
// duplicates kept. Not thread-safe by itself; FileListLock guards it while a job may run.
#pragma once

#include <string>
#include <vector>

class TStringList {
public:
    void Add(std::wstring Path) { items_.push_back(std::move(Path)); }
    void AddStrings(const std::vector<std::wstring>& Paths) { items_.insert(items_.end(), Paths.begin(), Paths.end()); }
    void Clear() { items_.clear(); }
    int Count() const { return static_cast<int>(items_.size()); }
    const std::wstring& operator[](int Index) const { return items_[static_cast<size_t>(Index)]; }
    const std::vector<std::wstring>& Items() const { return items_; }

private:
    std::vector<std::wstring> items_;
};
