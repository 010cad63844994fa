#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "pictures/memory_pages.h"
#include "pictures/work_memory.h"

namespace {

constexpr std::size_t kLarge = std::size_t{1} << 21;
constexpr std::size_t kPopulated = std::size_t{1} << 18;

// Every size around the two lines gives writable memory of that size; from 256 KB on it comes
// zero-filled, from 2 MB on it starts on a 2 MB boundary. Several live at once without
// overlapping, and each frees with its own size.
TEST(WorkMemory, AllocationsAroundBothLines) {
    const std::size_t sizes[] = {1,          4096,       kPopulated - 1, kPopulated, kPopulated + 1, 786432,
                                 kLarge - 1, kLarge,     kLarge + 1,     5 * kLarge + 12345};
    std::vector<std::pair<std::byte*, std::size_t>> live;
    for (const std::size_t size : sizes) {
        auto* memory = static_cast<std::byte*>(AllocateWorkMemory(size));
        ASSERT_NE(memory, nullptr) << size;
        if (size >= kPopulated) {
            EXPECT_EQ(memory[0], std::byte{0}) << size;
            EXPECT_EQ(memory[size / 2], std::byte{0}) << size;
            EXPECT_EQ(memory[size - 1], std::byte{0}) << size;
        }
        if (size >= kLarge) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(memory) % kLarge, 0u) << size;
        }
        std::memset(memory, static_cast<int>(live.size() + 1), size);
        live.emplace_back(memory, size);
    }
    for (std::size_t i = 0; i < live.size(); ++i) {
        const auto [memory, size] = live[i];
        EXPECT_EQ(memory[0], static_cast<std::byte>(i + 1)) << size;
        EXPECT_EQ(memory[size - 1], static_cast<std::byte>(i + 1)) << size;
        FreeWorkMemory(memory, size);
    }
}

TEST(WorkMemory, VectorGrowsAcrossBothLinesKeepingItsValues) {
    std::vector<std::uint64_t, WorkMemoryAllocator<std::uint64_t>> values;
    for (std::uint64_t i = 0; i < 3 * kLarge / sizeof(std::uint64_t); ++i) values.push_back(i * 7);
    for (std::uint64_t i = 0; i < values.size(); i += 4099) ASSERT_EQ(values[i], i * 7);
    EXPECT_EQ(values.back(), (values.size() - 1) * 7);
}

}  // namespace

namespace {

// Advice on pages changes no byte of memory in use, whatever the range's edges; a release
// gives back whole pages only, which then read as zero, and refuses a ragged range without
// touching it.
TEST(MemoryPages, AdviceKeepsTheBytesAndReleaseTakesWholePagesOnly) {
    const std::size_t page = SmallPageSize();
    EXPECT_EQ(kLargePage % page, 0u);
    const std::size_t size = kLargePage + 8 * page;
    auto* memory = static_cast<std::byte*>(AllocateWorkMemory(size));
    ASSERT_NE(memory, nullptr);
    for (std::size_t i = 0; i < size; i += 97) memory[i] = static_cast<std::byte>(i % 251 + 1);
    const auto unchanged = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = (from + 96) / 97 * 97; i < to; i += 97) {
            if (memory[i] != static_cast<std::byte>(i % 251 + 1)) return false;
        }
        return true;
    };

    AdviseLargePages(memory + 3, size - 5);
    PopulatePages(memory + 3, size - 5);
    PopulatePages(memory + 1, 10);  // within one page: nothing to do
    EXPECT_TRUE(unchanged(0, size));

    EXPECT_TRUE(ReleasePages(memory + page, 0));
    EXPECT_FALSE(ReleasePages(memory + page + 1, page));
    EXPECT_FALSE(ReleasePages(memory + page, page + 1));
    EXPECT_TRUE(unchanged(0, size));

    ASSERT_TRUE(ReleasePages(memory + page, 2 * page));
    EXPECT_TRUE(unchanged(0, page));
    for (std::size_t i = page; i < 3 * page; ++i) ASSERT_EQ(memory[i], std::byte{0}) << i;
    EXPECT_TRUE(unchanged(3 * page, size));
    FreeWorkMemory(memory, size);
}

}  // namespace
