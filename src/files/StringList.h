// The ordered list of paths that the intake fills and the hash job works through: not sorted,
// duplicates kept. Not thread-safe by itself; FileListLock guards it while a job may run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TStringList {
public:
    // Code, when not 0, is the system error that kept the intake from listing the folder Path;
    // the job reports it for that entry instead of opening anything.
    void Add(std::wstring Path, uint32_t Code = 0) {
        chars_ += Path.size();
        items_.push_back(std::move(Path));
        codes_.push_back(Code);
    }
    void AddStrings(const std::vector<std::wstring>& Paths) {
        for (const std::wstring& path : Paths)
            Add(path);
    }
    void AddStrings(const TStringList& Other) {
        items_.insert(items_.end(), Other.items_.begin(), Other.items_.end());
        codes_.insert(codes_.end(), Other.codes_.begin(), Other.codes_.end());
        chars_ += Other.chars_;
    }
    void Clear() {
        items_.clear();
        codes_.clear();
        chars_ = 0;
        taken_ = 0;
        takenChars_ = 0;
    }
    int Count() const { return static_cast<int>(items_.size()); }
    const std::wstring& operator[](int Index) const { return items_[static_cast<size_t>(Index)]; }
    uint32_t Code(int Index) const { return codes_[static_cast<size_t>(Index)]; }
    const std::vector<std::wstring>& Items() const { return items_; }

    // How far the job that reads the list has got: it has taken up the paths before Index. A job
    // that starts over from the first path sets it back. The intake reads it to keep a walk from
    // running further ahead of the job than WaitingChars and WaitingCount allow.
    void MarkTaken(int Index) {
        const size_t next = static_cast<size_t>(Index);
        if (next < taken_) {
            taken_ = 0;
            takenChars_ = 0;
        }
        for (; taken_ < next && taken_ < items_.size(); ++taken_)
            takenChars_ += items_[taken_].size();
    }
    // The paths the job has not taken up yet, and their characters.
    int WaitingCount() const { return static_cast<int>(items_.size() - taken_); }
    size_t WaitingChars() const { return chars_ - takenChars_; }

private:
    std::vector<std::wstring> items_;
    std::vector<uint32_t> codes_; // one per item
    size_t chars_ = 0;            // the characters of all items
    size_t taken_ = 0;            // items taken up by the job, and their characters
    size_t takenChars_ = 0;
};
