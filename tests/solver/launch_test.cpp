// device::launch: a kernel body runs exactly once for every state index in
// [0, n) and for no other, whatever n is against the 128-thread blocks of a
// GPU launch; the kernel bodies rely on it.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "platform/device_launch.h"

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

}  // namespace
