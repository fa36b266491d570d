// batch::pow and batch::exp: every value is the scalar function's, bit for
// bit, whatever the batch size, the operands or the lanes' neighbours.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "platform/batch_math.h"

namespace {

// Compares representations, so 0.0 and -0.0 count as different although == calls them equal. Two
// NaNs match whatever their sign or payload.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0 || (a != a && b != b); }

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Runs the values through batches of every size from 1 to kMaxBatch and
// counts the results that differ from the scalar function's.
template <class Batch, class Scalar>
long mismatches(const std::vector<double>& values, Batch batch, Scalar scalar)
{
    // Counts every mismatch in the whole run, while only the first few are printed.
    long bad = 0;
    // One full batch is enough, since n below never exceeds kMaxBatch and each batch is checked
    // before the next overwrites it.
    double out[batch::kMaxBatch];
    size_t at = 0;
    // The size runs 1, 2, up to kMaxBatch, then starts again at 1, so operands land in different
    // lanes beside different neighbours. With a kMaxBatch of 4, ten values would go as 1, 2, 3 and
    // 4.
    for (int size = 1; at < values.size(); size = size % batch::kMaxBatch + 1) {
        // The last batch is cut to what is left, so nothing past the end of values is read: seven
        // values go as 1, 2, 3 and then a single one.
        const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(size), values.size() - at));
        batch(&values[at], out, n);
        for (int i = 0; i < n; ++i)
            if (!same_bits(out[i], scalar(values[at + static_cast<size_t>(i)]))) {
                // Printing stops after three failures per call; the caller's comparison with 0
                // still shows the full count.
                if (++bad <= 3)
                    ADD_FAILURE() << std::hexfloat << "operand " << values[at + static_cast<size_t>(i)] << ": batch "
                                  << out[i] << ", scalar " << scalar(values[at + static_cast<size_t>(i)]);
            }
        at += static_cast<size_t>(n);
    }
    return bad;
}

std::vector<double> uniform(double lo, double hi, int count, unsigned seed)
{
    // A fixed seed gives the same operands on each run with the same standard library, so a
    // reported mismatch can be reproduced.
    std::mt19937_64 gen(seed);
    std::uniform_real_distribution<double> u(lo, hi);
    std::vector<double> v(static_cast<size_t>(count));
    for (double& x : v) x = u(gen);
    return v;
}

// Logarithmically spread over [lo, hi], 0 < lo < hi.
std::vector<double> spread(double lo, double hi, int count, unsigned seed)
{
    // Drawing uniformly in the logarithm gives each decade about the same share: over [1e-3, 1e3],
    // each of the six gets roughly a sixth.
    std::vector<double> v = uniform(std::log(lo), std::log(hi), count, seed);
    for (double& x : v) x = std::exp(x);
    return v;
}

TEST(BatchMath, PowEqualsTheScalarFunctionBitForBit)
{
    // Each case has one exponent because batch::pow takes a single y for the whole batch. Where a
    // label names an rra, y is 1 - rra, so rra 5 gives -4. With y = -2, 1e-200 overflows to
    // infinity while 1e300 underflows to 0.
    const struct {
        const char* what;
        std::vector<double> x;
        double y;
    } cases[] = {
        {"consumption, rra 2", uniform(1e-6, 3.0, 400000, 1), -1.0},
        {"consumption, rra 5", uniform(0.05, 2.0, 400000, 2), -4.0},
        {"rra 0.5", uniform(0.01, 10.0, 200000, 3), 0.5},
        {"rra 3.5", spread(1e-3, 1e3, 200000, 4), -2.5},
        {"near 1", uniform(0.999, 1.001, 200000, 5), -1.0},
        {"whole range, small exponent", spread(1e-300, 1e300, 200000, 6), 0.01},
        {"large exponent", uniform(0.5, 2.0, 200000, 7), -9.0},
        {"integer results", {1.0, 2.0, 4.0, 0.5, 0.25, 8.0, 1024.0}, 2.0},
        {"zero, negative, subnormal, huge and non-finite operands",
         {0.0, -0.0, -1.0, -2.5, DBL_MIN, DBL_MIN / 8, DBL_TRUE_MIN, DBL_MAX, kInf, -kInf, kNaN, 1e-200, 1e200},
         -1.5},
        {"the same operands, rra 2",
         {0.0, -0.0, -1.0, -2.5, DBL_MIN, DBL_MIN / 8, DBL_TRUE_MIN, DBL_MAX, kInf, -kInf, kNaN, 1e-200, 1e200,
          0x1p-40, 0x1p40, 3.0},
         -1.0},
        {"overflowing results", {1e-200, 1e-300, 1e300}, -2.0},
        {"exponent 0", {0.0, 1.0, kNaN, kInf, 3.0}, 0.0},
        {"non-finite exponent", {0.5, 1.0, 2.0}, kInf},
        {"NaN exponent", {0.5, 1.0, 2.0}, kNaN},
    };
    for (const auto& c : cases) {
        const double y = c.y;
        EXPECT_EQ(mismatches(
                      c.x, [y](const double* x, double* out, int n) { batch::pow(x, y, out, n); },
                      [y](double x) { return std::pow(x, y); }),
                  0)
            << c.what;
        // The single power takes the batches' shortcuts.
        EXPECT_EQ(mismatches(
                      c.x,
                      [y](const double* x, double* out, int n) {
                          // Filling out element by element lets mismatches check the single
                          // function with the same operands and comparison as the batches.
                          for (int i = 0; i < n; ++i) out[i] = batch::single_pow(x[i], y);
                      },
                      [y](double x) { return std::pow(x, y); }),
                  0)
            << c.what << ", one at a time";
    }
}

TEST(BatchMath, ExpEqualsTheScalarFunctionBitForBit)
{
    // The special operands straddle the limits of double: exp(709.7) is finite and exp(709.8)
    // infinite, exp(-708.5) and exp(-744) are subnormal, and exp(-746) is 0. Multiples of ln 2 put
    // results next to powers of two, where the exponent changes.
    const struct {
        const char* what;
        std::vector<double> x;
    } cases[] = {
        {"the density's exponents", uniform(-2.0, 0.0, 400000, 11)},
        {"the whole finite range", uniform(-745.0, 710.0, 400000, 12)},
        {"tiny", uniform(-1e-10, 1e-10, 200000, 13)},
        {"near the binades", {0.0, M_LN2, -M_LN2, 2 * M_LN2, 1e-300, -1e-300, 0x1p-60, -0x1p-60}},
        {"special", {kInf, -kInf, kNaN, 709.8, 709.7, -708.5, -744.0, -746.0, DBL_MAX, -DBL_MAX}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mismatches(
                      c.x, [](const double* x, double* out, int n) { batch::exp(x, out, n); },
                      [](double x) { return std::exp(x); }),
                  0)
            << c.what;
}

}  // namespace
