// The cycle of a time series: the series less its trend, for the
// business-cycle moments of simulated samples. One implementation serves
// both hosts, so that their moments agree to the bit.
//
// Hodrick-Prescott: the trend tau minimises
//     sum_t (x_t - tau_t)^2 + lambda sum_t (tau_{t+1} - 2 tau_t + tau_{t-1})^2,
// that is (I + lambda K'K) tau = x with K the (T - 2) x T matrix of second
// differences. The matrix is symmetric positive definite and pentadiagonal;
// Eigen's sparse LDL' factorisation in the natural order keeps that band
// (no fill-in), so one factorisation costs O(T) and serves every series of
// that length. Linear: the least-squares line in t (of a logged series, a
// log-linear trend). None: the trend is 0 and the cycle the series itself.
#pragma once

#include <cstddef>
#include <memory>

enum class Detrend { HodrickPrescott, Linear, None };

// The option's name of each method: "hp", "linear", "none".
const char* DetrendName(Detrend method);

// Removes the trend of series of one length by one method. A series of one
// or two points, or a constant one, is its own trend under either filter:
// its cycle is exactly 0 (so that a sample without variation of a series
// leaves its ratios and correlations undefined, not huge).
class Detrender {
public:
    Detrender(size_t length, Detrend method, double lambda);
    ~Detrender();
    Detrender(const Detrender&) = delete;
    Detrender& operator=(const Detrender&) = delete;

    // cycle[t] = x[t] - trend[t] for t < length; x and cycle may be the same
    // array. A NaN anywhere in x gives a NaN cycle under a filter.
    void cycle(const double* x, double* cycle) const;

private:
    struct Factor;
    size_t length_;
    Detrend method_;
    std::unique_ptr<Factor> factor_;
};
