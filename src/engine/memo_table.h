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
    // Forgets every stored key and allows room for up to `expected` distinct keys. The table
    // starts small and doubles as it fills, so that a pass over few distinct values touches
    // little memory.
    void Reset(std::size_t expected) {
        limit_ = kFirstCapacity;
        while (limit_ < expected * 2) limit_ *= 2;
        Clear(limit_ < kStartCapacity ? limit_ : kStartCapacity);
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

    // Stores a value under a key that is not present. Beyond half the room that Reset allowed
    // nothing more is stored (the caller simply computes again).
    void Insert(std::uint64_t key, const Value& value) {
        if ((count_ + 1) * 2 > keys_.size()) {
            if (keys_.size() >= limit_) return;
            Grow();
        }
        Place(key, value);
        ++count_;
    }

    std::size_t Count() const { return count_; }
    // The slots in use now (half of them at most hold keys).
    std::size_t Capacity() const { return keys_.size(); }

private:
    static constexpr std::size_t kFirstCapacity = 64;
    static constexpr std::size_t kStartCapacity = 4096;

    void Clear(std::size_t capacity) {
        keys_.assign(capacity, 0);
        values_.resize(capacity);
        mask_ = capacity - 1;
        shift_ = 64;
        for (std::size_t c = capacity; c > 1; c >>= 1) --shift_;
        count_ = 0;
    }

    void Place(std::uint64_t key, const Value& value) {
        std::size_t slot = SlotOf(key);
        while (keys_[slot] != 0) slot = (slot + 1) & mask_;
        keys_[slot] = key;
        values_[slot] = value;
    }

    void Grow() {
        decltype(keys_) keys;
        decltype(values_) values;
        keys.swap(keys_);
        values.swap(values_);
        const std::size_t count = count_;
        Clear(keys.size() * 2);
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (keys[i] != 0) Place(keys[i], values[i]);
        }
        count_ = count;
    }

    std::size_t SlotOf(std::uint64_t key) const {
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> shift_) & mask_;
    }

    // Megabytes for a whole picture: see WorkMemoryAllocator.
    std::vector<std::uint64_t, WorkMemoryAllocator<std::uint64_t>> keys_;
    std::vector<Value, WorkMemoryAllocator<Value>> values_;
    std::size_t limit_ = kFirstCapacity;
    std::size_t mask_ = 0;
    int shift_ = 64;
    std::size_t count_ = 0;
};

}  // namespace engine
