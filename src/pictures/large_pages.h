// Memory for large work tables (megabytes): whole 2 MB pages of their own, which the system
// may back with large pages, so that the first writes into a fresh table cost a few page
// faults instead of one for every 4 KB. Smaller requests take the ordinary allocator.
#pragma once

#include <cstddef>
#include <limits>
#include <new>

// `bytes` of zero-filled memory aligned to 2 MB when `bytes` is at least 2 MB, otherwise from
// operator new (not zero-filled); nullptr when the system has no memory for it.
void* AllocateLargePages(std::size_t bytes);
// Frees what AllocateLargePages(bytes) returned, with the same `bytes`.
void FreeLargePages(void* memory, std::size_t bytes) noexcept;

// A standard allocator over AllocateLargePages, for std::vector and friends.
template <typename T>
struct LargePageAllocator {
    using value_type = T;

    LargePageAllocator() = default;
    template <typename U>
    LargePageAllocator(const LargePageAllocator<U>&) noexcept {}

    T* allocate(std::size_t count) {
        if (count > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
        void* memory = AllocateLargePages(count * sizeof(T));
        if (memory == nullptr) throw std::bad_alloc();
        return static_cast<T*>(memory);
    }
    void deallocate(T* memory, std::size_t count) noexcept { FreeLargePages(memory, count * sizeof(T)); }

    template <typename U>
    bool operator==(const LargePageAllocator<U>&) const noexcept {
        return true;
    }
};
