// A seeded table of malformed parameter structures for the module tests:
// keys missing, NaN, infinite, huge, negative, empty, of another class,
// complex, sparse, of the wrong length, regimes that disagree with their
// arrays, unknown fields and structure arrays without an element 1. Each
// module's test feeds them through its mexFunction and checks that every
// outcome is one the module documents and that nothing leaks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "testmex_support.h"

namespace fixtures {

struct FuzzCase {
    std::string description;  // the mutations applied, for failure messages
    testmex::Array parameters;
};

// `count` cases made from `base` (whose keys are `keys`) by one to three
// mutations each, the same for the same seed. `maxiters`, where present and
// still a number, is kept at most 2 so that every solve is short.
std::vector<FuzzCase> MalformedStructures(const testmex::Array& base, const std::vector<std::string>& keys,
                                          uint32_t seed, int count);

// Removes from the front of `console` every message the reader, the
// discretisation, the checks and the solve driver document, and returns what
// is left (empty when the console held nothing else).
std::string UndocumentedConsole(std::string console);

}  // namespace fixtures

namespace fixtures {

// True when every block of `n` consecutive entries of `P` is a probability
// distribution (finite, non-negative, summing to 1 within 1e-10).
bool RowsAreDistributions(const std::vector<double>& P, size_t n);

}  // namespace fixtures
