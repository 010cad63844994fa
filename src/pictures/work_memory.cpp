/*
 * Hands out work-table memory in three size tiers, and FreeWorkMemory picks the tier again from
 * the byte count, so it must get the same `bytes` that was allocated. From kLargePage up,
 * MapLargePages maps one spare kLargePage, trims it to a kLargePage boundary and advises large
 * pages. The length it keeps is RoundUp(bytes), and freeing unmaps that same length. From
 * kPopulated up, one pre-populated anonymous mapping is used; below that, nothrow operator new.
 */
#include "pictures/work_memory.h"

#include <sys/mman.h>

#include <cstdint>

#include "pictures/memory_pages.h"

namespace {

constexpr std::size_t kPopulated = std::size_t{1} << 18;

std::size_t RoundUp(std::size_t bytes) { return (bytes + kLargePage - 1) / kLargePage * kLargePage; }

void* MapLargePages(std::size_t bytes) {
    // Keeps RoundUp and the spare page from overflowing size_t; such a request just yields
    // nullptr.
    if (bytes > SIZE_MAX - 2 * kLargePage) return nullptr;
    // Mapped with a large page to spare, then trimmed to a 2 MB boundary on both sides.
    const std::size_t size = RoundUp(bytes);
    void* mapped = mmap(nullptr, size + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + kLargePage - 1) / kLargePage * kLargePage;
    if (aligned > start) munmap(mapped, aligned - start);
    // Head and tail trims always add up to one kLargePage; an already aligned start trims nothing
    // in front and the whole spare page behind.
    if (const std::size_t after = kLargePage - (aligned - start); after > 0) {
        munmap(reinterpret_cast<void*>(aligned + size), after);
    }
    void* memory = reinterpret_cast<void*>(aligned);
    AdviseLargePages(memory, size);
    return memory;
}

}  // namespace

void* AllocateWorkMemory(std::size_t bytes) {
    if (bytes >= kLargePage) return MapLargePages(bytes);
    if (bytes >= kPopulated) {
        void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        return mapped == MAP_FAILED ? nullptr : mapped;
    }
    return ::operator new(bytes, std::nothrow);
}

void FreeWorkMemory(void* memory, std::size_t bytes) noexcept {
    if (memory == nullptr) return;
    if (bytes >= kLargePage) {
        munmap(memory, RoundUp(bytes));
    } else if (bytes >= kPopulated) {
        munmap(memory, bytes);
    } else {
        ::operator delete(memory);
    }
}
