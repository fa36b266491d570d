#include "solver/strategies/portfolio.h"

#include <cmath>
#include <vector>

namespace {

const char* const kWeightKeys[] = {"UpdateWeightOldV", "UpdateWeightOldQ", "UpdateWeightOldDefProb"};

// The weights of `key` in p, one per regime (0 when p has none).
std::vector<double> WeightsOf(const ParameterSet& p, const char* key)
{
    const ParameterSet::Field* f = FieldOf(p, key);
    return f && f->numeric && !f->values.empty() ? f->values : std::vector<double>(1, 0.0);
}

}  // namespace

const DampingSchedule kPortfolio[7] = {
    {0.5, 0.7, NAN},   // lighter prices, heavier values
    {0, 0.7, NAN},     // lighter prices
    {0.3, 0.8, NAN},   // heavier values
    {0.3, 0.7, NAN},   // lighter prices, heavier values
    {0, 0.85, NAN},    // heavier prices
    {0, 0.9, 0.95},    // heavier prices in both regimes
    {0.2, 0.75, NAN},  // slightly lighter prices, slightly heavier values
};

ParameterSet WithSchedule(const ParameterSet& p, const DampingSchedule& schedule)
{
    ParameterSet q = p;
    for (const char* key : kWeightKeys) {
        std::vector<double> w = WeightsOf(p, key);
        const bool values = key == kWeightKeys[0];
        w.back() = values ? schedule.V : schedule.Q;
        if (!values && !std::isnan(schedule.first_Q) && w.size() > 1) w.front() = schedule.first_Q;
        SetValues(q, key, std::move(w));
    }
    return q;
}

ParameterSet WithLastRegimeThroughout(const ParameterSet& q)
{
    ParameterSet r = q;
    for (const char* key : kWeightKeys) {
        std::vector<double> w = WeightsOf(q, key);
        w.assign(w.size(), w.back());
        SetValues(r, key, std::move(w));
    }
    return r;
}
