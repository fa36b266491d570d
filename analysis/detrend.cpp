#include "analysis/detrend.h"

#include <Eigen/SparseCholesky>
#include <Eigen/SparseCore>

#include <vector>

struct Detrender::Factor {
    Eigen::SimplicialLDLT<Eigen::SparseMatrix<double>, Eigen::Lower, Eigen::NaturalOrdering<int>> ldlt;
};

const char* DetrendName(Detrend method)
{
    switch (method) {
    case Detrend::HodrickPrescott: return "hp";
    case Detrend::Linear: return "linear";
    case Detrend::None: break;
    }
    return "none";
}

Detrender::Detrender(size_t length, Detrend method, double lambda) : length_(length), method_(method)
{
    if (method != Detrend::HodrickPrescott || length < 3) return;
    // I + lambda K'K from the second differences (1, -2, 1) of each row of K.
    const int T = static_cast<int>(length);
    std::vector<Eigen::Triplet<double>> entries;
    entries.reserve(static_cast<size_t>(T) + 9 * static_cast<size_t>(T - 2));
    for (int t = 0; t < T; ++t) entries.emplace_back(t, t, 1.0);
    const double d[3] = {1.0, -2.0, 1.0};
    for (int r = 0; r + 2 < T; ++r)
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) entries.emplace_back(r + i, r + j, lambda * d[i] * d[j]);
    Eigen::SparseMatrix<double> A(T, T);
    A.setFromTriplets(entries.begin(), entries.end());
    factor_ = std::make_unique<Factor>();
    factor_->ldlt.compute(A);
}

Detrender::~Detrender() = default;

void Detrender::cycle(const double* x, double* out) const
{
    const size_t T = length_;
    if (method_ == Detrend::None) {
        for (size_t t = 0; t < T; ++t) out[t] = x[t];
        return;
    }
    // Two points lie on their line, and a constant is its own trend: its
    // cycle is exactly 0, not the rounding of a solve.
    bool constant = true;
    for (size_t t = 1; t < T; ++t) constant = constant && x[t] == x[0];
    if (T < 3 || constant) {
        for (size_t t = 0; t < T; ++t) out[t] = x[t] - x[t];
        return;
    }
    if (method_ == Detrend::HodrickPrescott) {
        const Eigen::Map<const Eigen::VectorXd> series(x, static_cast<Eigen::Index>(T));
        const Eigen::VectorXd trend = factor_->ldlt.solve(series);
        for (size_t t = 0; t < T; ++t) out[t] = x[t] - trend(static_cast<Eigen::Index>(t));
        return;
    }
    // The line through the mean at the middle period, with the slope of the
    // least-squares fit in the centred time.
    const double middle = 0.5 * static_cast<double>(T - 1);
    double mean = 0.0, moment = 0.0, spread = 0.0;
    for (size_t t = 0; t < T; ++t) mean += x[t];
    mean /= static_cast<double>(T);
    for (size_t t = 0; t < T; ++t) {
        const double c = static_cast<double>(t) - middle;
        moment += c * (x[t] - mean);
        spread += c * c;
    }
    const double slope = moment / spread;
    for (size_t t = 0; t < T; ++t) out[t] = x[t] - (mean + slope * (static_cast<double>(t) - middle));
}
