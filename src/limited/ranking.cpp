/*
 * Ranks palette entries by their usage counts into a full descending count list and the K best
 * entry numbers. RankMostUsedEntries then copies both into the 1-based State tables.
 */
#include "limited/ranking.h"

#include <algorithm>
#include <functional>
#include <numeric>

#include "state/state.h"
EntryRanking RankEntriesByUsage(std::span<const Int> counts, Int k) {
    const Int n = static_cast<Int>(counts.size());
    EntryRanking ranking;

    // Padding with zeros up to 512 before sorting leaves every place after N at 0.
    ranking.Sorted.assign(512, 0);
    std::copy_n(counts.begin(), std::min<Int>(n, 512), ranking.Sorted.begin());
    std::sort(ranking.Sorted.begin(), ranking.Sorted.end(), std::greater<Int>());

    // Entry numbers by count, highest first; among equal counts the higher number first.
    std::vector<Int> entries(static_cast<std::size_t>(n));
    std::iota(entries.begin(), entries.end(), Int{1});
    std::stable_sort(entries.begin(), entries.end(), [&](Int a, Int b) {
        const Int ca = counts[static_cast<std::size_t>(a - 1)];
        const Int cb = counts[static_cast<std::size_t>(b - 1)];
        if (ca != cb) return ca > cb;
        // Ties go to the higher entry: counts {5, 9, 5} for entries 1..3 rank 2, 3, 1.
        return a > b;
    });

    ranking.Places.assign(static_cast<std::size_t>(std::max<Int>(k, 0)), 0);
    // With N below K the remaining places stay 0; a negative K leaves Places empty.
    const Int taken = std::min(k, n);
    for (Int r = 0; r < taken; ++r) ranking.Places[static_cast<std::size_t>(r)] = entries[static_cast<std::size_t>(r)];
    return ranking;
}

std::vector<std::uint8_t> ChosenEntryFlags(std::span<const Int> places, Int n) {
    // Holds N + 1 flags so that entry N can be indexed directly.
    std::vector<std::uint8_t> chosen(static_cast<std::size_t>(std::max<Int>(n, 0) + 1), 0);
    for (const Int entry : places) {
        if (entry >= 1 && entry <= n) chosen[static_cast<std::size_t>(entry)] = 1;
    }
    return chosen;
}

void RankMostUsedEntries(Int k) {
    // Clamping bounds N to 512 and K to 256 before the 1-based copies below.
    const Int n = std::clamp<Int>(State.PaletteCount, 0, 512);
    k = std::clamp<Int>(k, 0, 256);
    const EntryRanking ranking =
        RankEntriesByUsage(std::span<const Int>(State.UsageCount.data() + 1, static_cast<std::size_t>(n)), k);
    for (Int place = 1; place <= 512; ++place) State.SortedCount[place] = ranking.Sorted[place - 1];
    for (Int place = 1; place <= k; ++place) State.DominantIndex[place] = ranking.Places[place - 1];
}
