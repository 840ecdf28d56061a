// The ordered list of paths that the intake fills and the hash job works through: not sorted,
// duplicates kept. Not thread-safe by itself; FileListLock guards it while a job may run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TStringList {
public:
    // Code, when not 0, is the system error that kept the intake from listing the folder Path;
    // the job reports it for that entry instead of opening anything.
    void Add(std::wstring Path, uint32_t Code = 0) {
        items_.push_back(std::move(Path));
        codes_.push_back(Code);
    }
    void AddStrings(const std::vector<std::wstring>& Paths) {
        items_.insert(items_.end(), Paths.begin(), Paths.end());
        codes_.resize(items_.size(), 0);
    }
    void AddStrings(const TStringList& Other) {
        items_.insert(items_.end(), Other.items_.begin(), Other.items_.end());
        codes_.insert(codes_.end(), Other.codes_.begin(), Other.codes_.end());
    }
    void Clear() {
        items_.clear();
        codes_.clear();
    }
    int Count() const { return static_cast<int>(items_.size()); }
    const std::wstring& operator[](int Index) const { return items_[static_cast<size_t>(Index)]; }
    uint32_t Code(int Index) const { return codes_[static_cast<size_t>(Index)]; }
    const std::vector<std::wstring>& Items() const { return items_; }

private:
    std::vector<std::wstring> items_;
    std::vector<uint32_t> codes_; // one per item
};
