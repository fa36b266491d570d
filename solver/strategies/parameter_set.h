// An owning copy of a caller's parameter structure that a strategy can
// change key by key and hand to the reader again, and the view of a solution
// as the start of another solve.
#pragma once

#include <string>
#include <vector>

#include "model/parameter_view.h"
#include "solver/solve.h"

struct ParameterSet {
    struct Field {
        std::string name;
        bool numeric = false;
        std::vector<double> values;
    };
    std::vector<Field> fields;
};

ParameterSet CopyParameters(const ParmView& view);

// The view the reader takes; it points into `set`.
ParmView ViewOf(const ParameterSet& set);

// The field `key`, or null.
const ParameterSet::Field* FieldOf(const ParameterSet& set, const std::string& key);

// The first value of a numeric field, or NaN when there is none.
double ScalarOf(const ParameterSet& set, const std::string& key);

// Makes `key` the array `values`, adding the field when it is missing.
void SetValues(ParameterSet& set, const std::string& key, std::vector<double> values);

// Makes `key` the scalar `value`, adding the field when it is missing.
void SetScalar(ParameterSet& set, const std::string& key, double value);

// The seven iterated arrays and the TFP and mpr grids of a solution, as an
// initial guess; it points into `solution`.
ParmView GuessOf(const Solution& solution);
