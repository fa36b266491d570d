// BuildReentryTables: recovery fraction and nearest re-entry grid point per
// debt grid point.
#include <gtest/gtest.h>

#include <vector>

#include "model/reentry_tables.h"

namespace {

struct Case {
    const char* name;
    std::vector<double> grid;
    double writedown, recovery_bmax;
    std::vector<double> fraction;
    std::vector<int32_t> index;
};

TEST(ReentryTables, FractionsAndNearestGridPoints)
{
    const std::vector<double> four{0.0, 1.0, 2.0, 3.0};
    const Case cases[] = {
        // Targets 0.5 and 1.5 lie halfway between grid points: lower index.
        {"half writedown", four, 0.5, 3.0, {0.5, 0.5, 0.5, 0.5}, {0, 0, 1, 1}},
        {"no writedown", four, 0.0, 3.0, {1.0, 1.0, 1.0, 1.0}, {0, 1, 2, 3}},
        {"full writedown", four, 1.0, 3.0, {0.0, 0.0, 0.0, 0.0}, {0, 0, 0, 0}},
        {"no recovery above zero debt", four, 0.5, 0.0, {0.5, 0.0, 0.0, 0.0}, {0, 0, 0, 0}},
        // The cap binds from b = 3 on: written-down debt 2.2, nearest point 2.
        {"recovery cap",
         {0.0, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0},
         0.0,
         2.2,
         {1.0, 1.0, 1.0, 2.2 / 3.0, 2.2 / 4.0, 2.2 / 5.0, 2.2 / 6.0},
         {0, 1, 2, 2, 2, 2, 2}},
        // Cap and writedown together on an uneven grid: targets 0, 0.25,
        // 0.75, 1.2, 1.2 against points 0, 0.5, 1.5, 2.5, 4 (0.25 and 0.75
        // are ties).
        {"cap with writedown",
         {0.0, 0.5, 1.5, 2.5, 4.0},
         0.5,
         1.2,
         {0.5, 0.5, 0.5, 1.2 / 2.5, 1.2 / 4.0},
         {0, 0, 1, 2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Parms parms;
        parms.gridsize_b = static_cast<int32_t>(c.grid.size());
        parms.grid_b = c.grid;
        parms.bmax = c.grid.back();
        parms.debt_writedown_reentry = c.writedown;
        parms.recovery_bmax = c.recovery_bmax;
        const ReentryTables t = BuildReentryTables(parms);
        ASSERT_EQ(t.fraction.size(), c.grid.size());
        ASSERT_EQ(t.index.size(), c.grid.size());
        for (size_t i = 0; i < c.grid.size(); ++i) {
            EXPECT_DOUBLE_EQ(t.fraction[i], c.fraction[i]) << "point " << i;
            EXPECT_EQ(t.index[i], c.index[i]) << "point " << i;
        }
    }
}

}  // namespace
