/*
 * Checks the large-page allocation functions and the allocator built on them: raw blocks around
 * the 2 MB size must each keep their own contents while all are live, and a vector must keep its
 * values while it grows past that size.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "pictures/large_pages.h"

namespace {

// 1 << 21 bytes, the 2 MB boundary used for the alignment check.
constexpr std::size_t kLarge = std::size_t{1} << 21;

// Every size around the 2 MB line gives writable memory of that size; from 2 MB on it starts
// on a 2 MB boundary and comes zero-filled. Several live at once without overlapping.
TEST(LargePages, AllocationsAroundTheLargePageSize) {
    const std::size_t sizes[] = {1, 4096, kLarge - 1, kLarge, kLarge + 1, 5 * kLarge + 12345};
    std::vector<std::pair<std::byte*, std::size_t>> live;
    for (const std::size_t size : sizes) {
        auto* memory = static_cast<std::byte*>(AllocateLargePages(size));
        ASSERT_NE(memory, nullptr) << size;
        if (size >= kLarge) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(memory) % kLarge, 0u) << size;
            EXPECT_EQ(memory[0], std::byte{0}) << size;
            EXPECT_EQ(memory[size - 1], std::byte{0}) << size;
        }
        // Each block gets its own byte, index + 1, so overlapping blocks would show up as a wrong
        // byte in the second loop.
        std::memset(memory, static_cast<int>(live.size() + 1), size);
        live.emplace_back(memory, size);
    }
    for (std::size_t i = 0; i < live.size(); ++i) {
        const auto [memory, size] = live[i];
        EXPECT_EQ(memory[0], static_cast<std::byte>(i + 1)) << size;
        EXPECT_EQ(memory[size - 1], static_cast<std::byte>(i + 1)) << size;
        FreeLargePages(memory, size);
    }
}

TEST(LargePages, VectorGrowsAcrossTheLargePageSizeKeepingItsValues) {
    std::vector<std::uint64_t, LargePageAllocator<std::uint64_t>> values;
    // 3 * kLarge / 8 = 786432 elements, so the vector reallocates several times and ends near 6
    // MB.
    for (std::uint64_t i = 0; i < 3 * kLarge / sizeof(std::uint64_t); ++i) values.push_back(i * 7);
    // A stride of 4099 checks a spread of positions without reading every element.
    for (std::uint64_t i = 0; i < values.size(); i += 4099) ASSERT_EQ(values[i], i * 7);
    EXPECT_EQ(values.back(), (values.size() - 1) * 7);
}

}  // namespace
