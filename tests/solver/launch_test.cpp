// device::launch: a kernel body runs exactly once for every state index in
// [0, n) and for no other, whatever n is against the 128-thread blocks of a
// GPU launch; the kernel bodies rely on it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "platform/device_launch.h"
#include "platform/device_runtime.h"

namespace {

TEST(PerStateLaunch, RunsTheBodyOnceForEachStateAndNoOther)
{
    // Within one block, exactly one, one past it; around a multiple of 128;
    // the baseline's state count.
    const struct {
        int n, blocks;
    } cases[] = {{1, 1}, {4, 1}, {127, 1}, {128, 1}, {129, 2}, {1023, 8}, {1024, 8}, {1025, 9}, {6300, 50}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "n " << c.n);
        EXPECT_EQ(device::block_count(c.n), c.blocks);
        const int threads = c.blocks * device::kThreadsPerBlock;
        std::vector<std::atomic<int>> visits(static_cast<size_t>(threads));
        for (auto& v : visits) v.store(0);
        std::atomic<int> outside{0};
        device::launch("test", c.n, [&](int t) {
            if (t < 0 || t >= threads)
                outside.fetch_add(1);
            else
                visits[static_cast<size_t>(t)].fetch_add(1);
        });
        EXPECT_EQ(outside.load(), 0);
        for (int t = 0; t < threads; ++t) ASSERT_EQ(visits[static_cast<size_t>(t)].load(), t < c.n ? 1 : 0) << "index " << t;
    }
}

// Arrays of a pass read together must not all start at the same offset in
// their pages (their neighbouring states would share cache sets): each
// allocation is line-aligned, at its own offset among the last 64, usable
// to its last byte and released whole (the sanitizer lane checks the rest).
TEST(DeviceMemory, ArraysStartLineAlignedAtDifferentPageOffsets)
{
    std::vector<device::Array<double>> arrays(64);
    std::set<uintptr_t> offsets;
    for (size_t i = 0; i < arrays.size(); ++i) {
        const size_t n = i % 2 ? 1 << 16 : 1 + i;
        ASSERT_EQ(arrays[i].allocate(n, "a test array"), 0);
        const uintptr_t address = reinterpret_cast<uintptr_t>(arrays[i].get());
        EXPECT_EQ(address % 64, 0u);
        offsets.insert(address % 4096);
        std::memset(arrays[i].get(), 0xff, n * sizeof(double));
    }
    EXPECT_EQ(offsets.size(), arrays.size());
}

}  // namespace
