// The choice of the K most used palette entries, shared by the limited-colour conversions
// and the dominant-colour analysis, and the set of entries such a choice names.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "state/types.h"

// The outcome of one ranking over the counts of entries 1..N.
struct EntryRanking {
    // Places 1..512 of the descending order of the counts (index 0 is place 1); places
    // after N hold 0.
    std::vector<Int> Sorted;
    // Places 1..K (index 0 is place 1): the entry chosen for each place, 0 for none.
    std::vector<Int> Places;
};

// Ranks entries 1..N by their counts. counts[j - 1] is the count of entry j, so
// N = counts.size() (1..512); K is 1..256.
//
// Each place takes a different entry: the most used first, and among equal counts the
// higher entry number first. Places after N hold 0 (only possible when N < K).
EntryRanking RankEntriesByUsage(std::span<const Int> counts, Int k);

// Chosen flags of entries 0..N (index = entry number, 1 for chosen): entry j is chosen when
// one of the given places holds it. Places holding 0 or a number above N choose nothing;
// repeats count once. Flag 0 is always 0.
std::vector<std::uint8_t> ChosenEntryFlags(std::span<const Int> places, Int n);

// RankMostUsedEntries with K: reads PaletteCount and UsageCount[1..N], writes
// SortedCount[1..512] and DominantIndex[1..K]; DominantIndex places above K keep what they
// hold (0 from the start of the run). Element 0 of each table is left alone.
void RankMostUsedEntries(Int k);
