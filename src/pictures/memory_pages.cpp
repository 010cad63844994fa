/*
 * Every advice call first shrinks its range through WholePages to the small pages lying wholly
 * inside it, so madvise never touches a page shared with neighbouring memory, and the result of
 * each advice call is dropped. SmallPageSize is computed once and cached. ReleasePages instead
 * demands an exactly page-aligned range and reports whether the system accepted it.
 */
#include "pictures/memory_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23  // Linux 5.14; older C libraries do not name it
#endif

namespace {

// The whole small pages within [begin, begin + bytes): false when there are none.
bool WholePages(void* begin, std::size_t bytes, void*& first, std::size_t& size) {
    const std::uintptr_t page = SmallPageSize();
    const auto start = reinterpret_cast<std::uintptr_t>(begin);
    // Refuses ranges whose end, or whose start rounded up, would wrap past the top of the address
    // space.
    if (bytes > UINTPTR_MAX - start || start > UINTPTR_MAX - (page - 1)) return false;
    // The start rounds up and the end rounds down: with 4096-byte pages, begin 0x1010 and 0x2000
    // bytes give low 0x2000 and high 0x3000, one page.
    const std::uintptr_t low = (start + page - 1) / page * page;
    const std::uintptr_t high = (start + bytes) / page * page;
    if (high <= low) return false;
    first = reinterpret_cast<void*>(low);
    size = high - low;
    return true;
}

void Advise(void* begin, std::size_t bytes, int advice) {
    void* first = nullptr;
    std::size_t size = 0;
    if (WholePages(begin, bytes, first, size)) (void)madvise(first, size, advice);
}

}  // namespace

std::size_t SmallPageSize() noexcept {
    static const std::size_t size = [] {
        const long page = sysconf(_SC_PAGESIZE);
        // A failing sysconf falls back to 4096.
        return page > 0 ? static_cast<std::size_t>(page) : std::size_t{4096};
    }();
    return size;
}

void AdviseLargePages(void* begin, std::size_t bytes) noexcept { Advise(begin, bytes, MADV_HUGEPAGE); }

void PopulatePages(void* begin, std::size_t bytes) noexcept { Advise(begin, bytes, MADV_POPULATE_WRITE); }

bool ReleasePages(void* begin, std::size_t bytes) noexcept {
    if (bytes == 0) return true;
    const std::size_t page = SmallPageSize();
    if (reinterpret_cast<std::uintptr_t>(begin) % page != 0 || bytes % page != 0) return false;
    return madvise(begin, bytes, MADV_DONTNEED) == 0;
}
