#include "solver/strategies/portfolio.h"

#include <cmath>
#include <vector>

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
    const char* const keys[] = {"UpdateWeightOldV", "UpdateWeightOldQ", "UpdateWeightOldDefProb"};
    for (const char* key : keys) {
        const ParameterSet::Field* f = FieldOf(p, key);
        std::vector<double> w = f && f->numeric && !f->values.empty() ? f->values : std::vector<double>(1, 0.0);
        const bool values = key == keys[0];
        w.back() = values ? schedule.V : schedule.Q;
        if (!values && !std::isnan(schedule.first_Q) && w.size() > 1) w.front() = schedule.first_Q;
        SetValues(q, key, std::move(w));
    }
    return q;
}
