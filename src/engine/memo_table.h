// A small open-addressing table from 64-bit keys to values, cleared per pass. Used to compute
// a per-pixel result once per distinct input value. Key 0 is reserved for empty slots.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pictures/work_memory.h"

namespace engine {

template <typename Value>
class MemoTable {
public:
    // Makes room for `expected` distinct keys and forgets every stored key. Memory is kept
    // between passes, so the same sizes never allocate again.
    void Reset(std::size_t expected) {
        std::size_t capacity = 64;
        while (capacity < expected * 2) capacity *= 2;
        if (keys_.size() != capacity) {
            keys_.assign(capacity, 0);
            values_.resize(capacity);
        } else {
            std::fill(keys_.begin(), keys_.end(), 0);
        }
        mask_ = capacity - 1;
        shift_ = 64;
        for (std::size_t c = capacity; c > 1; c >>= 1) --shift_;
        count_ = 0;
    }

    // The value stored under `key`, or nullptr.
    const Value* Find(std::uint64_t key) const {
        std::size_t slot = SlotOf(key);
        while (true) {
            const std::uint64_t k = keys_[slot];
            if (k == key) return &values_[slot];
            if (k == 0) return nullptr;
            slot = (slot + 1) & mask_;
        }
    }

    // Stores a value under a key that is not present. Beyond half the capacity nothing
    // more is stored (the caller simply computes again).
    void Insert(std::uint64_t key, const Value& value) {
        if ((count_ + 1) * 2 > keys_.size()) return;
        std::size_t slot = SlotOf(key);
        while (keys_[slot] != 0) slot = (slot + 1) & mask_;
        keys_[slot] = key;
        values_[slot] = value;
        ++count_;
    }

    std::size_t Count() const { return count_; }

private:
    std::size_t SlotOf(std::uint64_t key) const {
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> shift_) & mask_;
    }

    // Megabytes for a whole picture: see WorkMemoryAllocator.
    std::vector<std::uint64_t, WorkMemoryAllocator<std::uint64_t>> keys_;
    std::vector<Value, WorkMemoryAllocator<Value>> values_;
    std::size_t mask_ = 0;
    int shift_ = 64;
    std::size_t count_ = 0;
};

}  // namespace engine
