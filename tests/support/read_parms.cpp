/*
 * Parses test structures into Parms through ReadParms.
 */
#include <gtest/gtest.h>

#include "read_parms.h"

namespace fixtures {

Parms read(const testmex::Array& s)
{
    Parms p;
    // ASSERT_EQ needs a void function; after a failure p is still returned.
    EXPECT_EQ(ReadParms(p, ViewOfStruct(s.get()), GridLimits::Solver), 0) << testmex::console();
    return p;
}

}  // namespace fixtures
