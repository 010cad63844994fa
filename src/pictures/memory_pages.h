// Advice to the system about pages of memory: the one place that asks for large pages, for
// pages put in place ahead of their first write, and for pages given back. Fresh memory
// costs a page fault at the first write of every small page; for the program's large
// tables (the state's planes, the work memory of a conversion, the heap of mosswick-convert)
// those faults can cost more than the work that writes them.
//
// What the advice gains, measured on x86-64 with transparent huge pages on "madvise" (the
// usual default), 8 cores shared with other work: medians of 21 and of 31 launches, each
// advice switched off in turn.
// - The first conversion of a fresh process (bench/bench_first_conversion.cpp: the 512-colour
//   lattice on the 512 by 384 benchmark picture): 42 ms and 1,382 page faults with all the
//   advice; 84-105 ms and 4,214 faults with none; without the state planes' large pages
//   alone 79-81 ms and 3,703 faults, without the work memory's alone 50-54 ms and 1,893.
// - mosswick-convert on that picture as a PNG with item 203, the whole process timed as
//   bench/startup/startup.sh times it: 54-66 ms and about 1,440 faults with all the
//   advice; 116-126 ms and 4,610 faults with none; about 1,850 faults and 70-81 ms without
//   the large pages of its heap. Populating the state's pages before it is built gained
//   nothing measurable (1,426-1,503 faults, times within the spread): ZeroProgramState
//   gives the planes' pages back right after.
// - Giving pages back is not measured on its own: it spares a reset of the state the writing
//   of 14 MB, and the state's tests check that the planes then hold no page in memory.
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
