// Memory for the work tables of a conversion (hundreds of kilobytes to megabytes), which are
// written whole right after they are made. Fresh memory costs a page fault at the first write
// of every 4 KB page, and on some machines those faults cost more than the work itself:
// - from 2 MB on, the memory lies on 2 MB pages of its own, which the system may back with
//   large pages (one fault for each);
// - from 256 KB on, all its pages are put in place by one call to the system;
// - smaller tables take the ordinary allocator.
#pragma once

#include <cstddef>
#include <limits>
#include <new>

// `bytes` of memory as above; zero-filled from 256 KB on; nullptr when the system has none.
void* AllocateWorkMemory(std::size_t bytes);
// Frees what AllocateWorkMemory(bytes) returned, with the same `bytes`.
void FreeWorkMemory(void* memory, std::size_t bytes) noexcept;

// A standard allocator over AllocateWorkMemory, for std::vector.
template <typename T>
struct WorkMemoryAllocator {
    using value_type = T;

    WorkMemoryAllocator() = default;
    template <typename U>
    WorkMemoryAllocator(const WorkMemoryAllocator<U>&) noexcept {}

    T* allocate(std::size_t count) {
        if (count > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
        void* memory = AllocateWorkMemory(count * sizeof(T));
        if (memory == nullptr) throw std::bad_alloc();
        return static_cast<T*>(memory);
    }
    void deallocate(T* memory, std::size_t count) noexcept { FreeWorkMemory(memory, count * sizeof(T)); }

    template <typename U>
    bool operator==(const WorkMemoryAllocator<U>&) const noexcept {
        return true;
    }
};
