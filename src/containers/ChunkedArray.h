// A sequence that grows a chunk at a time: growing never copies what it holds, so it never needs
// its size twice over for a moment, as a vector that doubles does.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

template <typename T, std::size_t ChunkSize = 4096>
class TChunkedArray {
public:
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T& operator[](std::size_t Index) { return chunks_[Index / ChunkSize][Index % ChunkSize]; }
    const T& operator[](std::size_t Index) const { return chunks_[Index / ChunkSize][Index % ChunkSize]; }

    // Room for one more, so that the push_back after it asks for no memory (std::bad_alloc, with
    // nothing changed, when there is none).
    void ReserveOne() {
        if (size_ < chunks_.size() * ChunkSize)
            return;
        if (chunks_.size() == chunks_.capacity())
            chunks_.reserve(chunks_.empty() ? 16 : chunks_.size() * 2);
        chunks_.push_back(std::make_unique<T[]>(ChunkSize));
    }
    void push_back(const T& Value) {
        ReserveOne();
        (*this)[size_] = Value;
        ++size_;
    }
    // Keeps the first Count and frees the chunks past them.
    void Truncate(std::size_t Count) {
        if (Count >= size_)
            return;
        size_ = Count;
        chunks_.resize((Count + ChunkSize - 1) / ChunkSize);
    }
    void clear() {
        std::vector<std::unique_ptr<T[]>>().swap(chunks_);
        size_ = 0;
    }

private:
    std::vector<std::unique_ptr<T[]>> chunks_;
    std::size_t size_ = 0;
};
