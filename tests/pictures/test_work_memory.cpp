#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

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
