#include "pictures/large_pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace {

constexpr std::size_t kLargePage = std::size_t{1} << 21;

std::size_t RoundUp(std::size_t bytes) { return (bytes + kLargePage - 1) / kLargePage * kLargePage; }

}  // namespace

void* AllocateLargePages(std::size_t bytes) {
    if (bytes < kLargePage) return ::operator new(bytes, std::nothrow);
    if (bytes > SIZE_MAX - 2 * kLargePage) return nullptr;
    // Mapped with a large page to spare, then trimmed to a 2 MB boundary on both sides.
    const std::size_t size = RoundUp(bytes);
    void* mapped = mmap(nullptr, size + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + kLargePage - 1) / kLargePage * kLargePage;
    if (aligned > start) munmap(mapped, aligned - start);
    if (const std::size_t after = kLargePage - (aligned - start); after > 0) {
        munmap(reinterpret_cast<void*>(aligned + size), after);
    }
    void* memory = reinterpret_cast<void*>(aligned);
    // Only a hint: on small pages the memory works the same.
    madvise(memory, size, MADV_HUGEPAGE);
    return memory;
}

void FreeLargePages(void* memory, std::size_t bytes) noexcept {
    if (memory == nullptr) return;
    if (bytes < kLargePage) {
        ::operator delete(memory);
        return;
    }
    munmap(memory, RoundUp(bytes));
}
