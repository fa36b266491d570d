/*
 * Converts between a caller's parameter view, an owning set of named arrays that can be edited key
 * by key, and a solution seen as an initial guess. Copying goes in through CopyParameters and back
 * out through ViewOf; lookups and edits scan the fields in order, so the first of two equal names
 * wins.
 */
#include "solver/strategies/parameter_set.h"

#include <cmath>

ParameterSet CopyParameters(const ParmView& view)
{
    ParameterSet set;
    for (const ParmField& f : view.fields) {
        ParameterSet::Field c;
        c.name = f.name;
        c.numeric = f.numeric;
        // A field that is not numeric keeps its name and flag but loses its contents, and comes
        // back from ViewOf with count 0.
        if (f.numeric && f.count > 0) c.values.assign(f.data, f.data + f.count);
        set.fields.push_back(std::move(c));
    }
    return set;
}

ParmView ViewOf(const ParameterSet& set)
{
    ParmView view;
    view.has_element = true;
    for (const ParameterSet::Field& c : set.fields) {
        ParmField f;
        f.name = c.name;
        f.numeric = c.numeric;
        f.count = c.values.size();
        // Borrowed storage: changing or destroying `set` while the view is in use leaves this
        // pointer dangling.
        f.data = c.values.empty() ? nullptr : c.values.data();
        view.fields.push_back(std::move(f));
    }
    return view;
}

const ParameterSet::Field* FieldOf(const ParameterSet& set, const std::string& key)
{
    for (const ParameterSet::Field& c : set.fields)
        if (c.name == key) return &c;
    return nullptr;
}

double ScalarOf(const ParameterSet& set, const std::string& key)
{
    const ParameterSet::Field* f = FieldOf(set, key);
    return f && f->numeric && !f->values.empty() ? f->values[0] : std::nan("");
}

void SetValues(ParameterSet& set, const std::string& key, std::vector<double> values)
{
    for (ParameterSet::Field& c : set.fields)
        if (c.name == key) {
            // A field that was not numeric becomes numeric here, since its new values are numbers.
            c.numeric = true;
            c.values = std::move(values);
            return;
        }
    set.fields.push_back({key, true, std::move(values)});
}

void SetScalar(ParameterSet& set, const std::string& key, double value) { SetValues(set, key, {value}); }

ParmView GuessOf(const Solution& s)
{
    ParmView view;
    view.has_element = true;
    const std::pair<const char*, const std::vector<double>*> arrays[] = {
        {"CVD", &s.CVD},     {"CVND", &s.CVND}, {"qH_ND", &s.qH_ND},     {"qL_ND", &s.qL_ND},
        {"qH_D", &s.qH_D},   {"qL_D", &s.qL_D}, {"defprob", &s.defprob}, {"grid_y_nd", &s.parms.grid_y_nd},
        {"grid_mpr", &s.parms.grid_mpr}};
    for (const auto& [name, values] : arrays) view.fields.push_back({name, true, values->size(), values->data()});
    return view;
}
