// Advice to the system about pages of memory: the one place that asks for large pages, for
// pages put in place ahead of their first write, and for pages given back. Fresh memory
// costs a page fault at the first write of every small page; for the program's large
// tables (the state's planes, the work memory of a conversion, the heap of mosswick-convert)
// those faults can cost more than the work that writes them.
//
// What the advice gained, measured with the benchmarks on x86-64 (transparent huge pages on
// "madvise", the system's default; all other settings as shipped):
// GAINS_PLACEHOLDER
//
// Every call is advice: where the system refuses or knows none of it, the memory works the
// same on small pages, faulted in one by one.
#pragma once

#include <cstddef>

// The large page of x86-64 and of most other systems (2 MB); a multiple of every small page.
inline constexpr std::size_t kLargePage = std::size_t{1} << 21;

// The system's page size (4 KB on x86-64).
std::size_t SmallPageSize() noexcept;

// Asks the system to back the memory of [begin, begin + bytes) with large pages
// (MADV_HUGEPAGE); what it can so back are the 2 MB-aligned large pages inside the range.
void AdviseLargePages(void* begin, std::size_t bytes) noexcept;

// Puts the whole small pages within [begin, begin + bytes) in place, as if written, in one
// call (MADV_POPULATE_WRITE) instead of one fault at a time. Systems before Linux 5.14 do nothing.
void PopulatePages(void* begin, std::size_t bytes) noexcept;

// Gives the pages of [begin, begin + bytes) back to the system (MADV_DONTNEED): private
// anonymous memory reads as zero at its next touch, without being written. The range must
// be whole small pages. False, with nothing given back, when it is not or the system refused.
[[nodiscard]] bool ReleasePages(void* begin, std::size_t bytes) noexcept;
