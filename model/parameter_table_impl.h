// Template definitions of model/parameter_table.h.
#pragma once

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "platform/console.h"

// Copies the `count` elements of array key `key` into `dest`, sized only once
// the count is known to match. Returns 0, or 1 after printing "Unable to read
// parameter KEY" with the count expected (`per`: what it counts) and the one
// given, or the class given.
int32_t ReadParmVector(std::vector<double>& dest, const ParmView& view, int32_t count, const char* key,
                       const char* per);

// Makes a single pass in table order, carrying the regime count from the Regimes key to the array
// keys. The table must therefore list Regimes before any PerRegime or PerSwitch key: with
// `regimes` still 0, a PerRegime key would accept only an empty array and a PerSwitch key would be
// refused. On failure the members read so far keep their new values.
template <class Record, class SizeCheck>
int32_t ReadTable(Record& record, const std::vector<KeySpec<Record>>& table, const ParmView& view,
                  SizeCheck check_sizes)
{
    int32_t regimes = 0;
    for (const KeySpec<Record>& k : table) {
        switch (k.type) {
        case KeyType::Double:
            if (ReadParmScalar(record.*k.real, view, k.key)) return 1;
            break;
        case KeyType::Int32:
            if (ReadParmScalar(record.*k.integer, view, k.key)) return 1;
            break;
        case KeyType::GridSize:
            // The order matters: `check_sizes` runs only on a size that was read and is at least
            // 1. It sees the record as filled so far, so grid sizes further down the table have
            // not been read yet.
            if (ReadParmScalar(record.*k.integer, view, k.key) || CheckGridSize(k.key, record.*k.integer) ||
                check_sizes(record, k.key))
                return 1;
            break;
        case KeyType::Regimes:
            if (ReadParmScalar(record.*k.integer, view, k.key)) return 1;
            regimes = record.*k.integer;
            // This bound also keeps `regimes - 1` from going negative for the PerSwitch keys.
            if (regimes < 1) {
                console::print("Unable to read parameter %s: the number of update regimes must be at least 1.\n",
                               k.key);
                return 1;
            }
            break;
        case KeyType::PerRegime:
            if (ReadParmVector(record.*k.reals, view, regimes, k.key, "one per update regime")) return 1;
            break;
        case KeyType::PerSwitch: {
            std::vector<double> values;
            // R regimes have R - 1 changes between them: 3 regimes take 2 values, and a single
            // regime takes an empty array.
            if (ReadParmVector(values, view, regimes - 1, k.key, "one per change of regime")) return 1;
            std::vector<int32_t>& dest = record.*k.integers;
            dest.assign(values.size(), 0);
            for (size_t i = 0; i < values.size(); ++i)
                if (!TruncateToInt32(values[i], dest[i])) return OutsideInt32(k.key, values[i]);
            break;
        }
        }
    }
    return 0;
}

template <class Record>
void PrintTable(const Record& record, const std::vector<KeySpec<Record>>& table, const char* header,
                const std::vector<DerivedLine>& derived)
{
    console::print("%s", header);
    int last = 0;
    for (const KeySpec<Record>& k : table) last = std::max(last, k.report);
    for (const DerivedLine& d : derived) last = std::max(last, d.report);
    // Slots start at 1, which is what leaves out keys with position 0. Keys that share a slot
    // print in table order, followed by the derived lines of that slot.
    for (int slot = 1; slot <= last; ++slot) {
        for (const KeySpec<Record>& k : table) {
            if (k.report != slot) continue;
            // Array keys have neither pointer set and print nothing here, even with a report
            // position; they follow after the slots.
            if (k.real)
                console::print("%s: %g\n", k.key, record.*k.real);
            else if (k.integer)
                console::print("%s: %d\n", k.key, record.*k.integer);
        }
        for (const DerivedLine& d : derived)
            if (d.report == slot) console::print("%s: %g\n", d.label, d.value);
    }

    for (const KeySpec<Record>& k : table) {
        if (k.type != KeyType::PerSwitch) continue;
        const std::vector<int32_t>& values = record.*k.integers;
        for (size_t i = 0; i < values.size(); ++i) console::print("%s[%d]: %d\n", k.key, static_cast<int>(i), values[i]);
    }
    size_t regimes = 0;
    for (const KeySpec<Record>& k : table)
        if (k.type == KeyType::PerRegime) regimes = std::max(regimes, (record.*k.reals).size());
    // Regimes form the outer loop, so lines are grouped by regime: keys A and B with two regimes
    // print A[0], B[0], A[1], B[1]. The size test in the inner loop allows arrays of different
    // lengths.
    for (size_t i = 0; i < regimes; ++i)
        for (const KeySpec<Record>& k : table)
            if (k.type == KeyType::PerRegime && i < (record.*k.reals).size())
                console::print("%s[%d]: %g\n", k.key, static_cast<int>(i), (record.*k.reals)[i]);
}

// Relies on Spec having set exactly one member pointer, so the last case needs no test. Converting
// int32 values to double is exact, which lets the range tests work on doubles alone.
template <class Record>
std::vector<double> KeyValues(const Record& record, const KeySpec<Record>& k)
{
    if (k.real) return {record.*k.real};
    if (k.integer) return {static_cast<double>(record.*k.integer)};
    if (k.reals) return record.*k.reals;
    const std::vector<int32_t>& values = record.*k.integers;
    return std::vector<double>(values.begin(), values.end());
}

template <class Record>
bool WarnNonFinite(const Record& record, const std::vector<KeySpec<Record>>& table)
{
    bool warned = false;
    for (const KeySpec<Record>& k : table) {
        // The remaining key types are held as int32, which can represent neither NaN nor an
        // infinity.
        if (k.type != KeyType::Double && k.type != KeyType::PerRegime) continue;
        bool nan = false, infinite = false;
        for (double v : KeyValues(record, k)) {
            nan = nan || std::isnan(v);
            // Only the infinity with the declared sign is admitted: a key marked Plus accepts
            // +infinity but is still warned about for -infinity.
            const bool admitted = (v == kInfinity && k.infinity == Infinity::Plus) ||
                                  (v == -kInfinity && k.infinity == Infinity::Minus);
            infinite = infinite || (std::isinf(v) && !admitted);
        }
        if (nan) console::print("warning: %s is not a number.\n", k.key);
        if (infinite) console::print("warning: %s is not finite.\n", k.key);
        warned = warned || nan || infinite;
    }
    return warned;
}

// Finds the entry by comparing member pointers. The branches are chosen at compile time because
// pointers to members of different types cannot be compared. The result refers into `table`, which
// has to outlive it.
template <class Record, class Member>
const KeySpec<Record>& SpecOf(const std::vector<KeySpec<Record>>& table, Member Record::*m)
{
    for (const KeySpec<Record>& k : table) {
        if constexpr (std::is_same_v<Member, double>) {
            if (k.real == m) return k;
        } else if constexpr (std::is_same_v<Member, int32_t>) {
            if (k.integer == m) return k;
        } else if constexpr (std::is_same_v<Member, std::vector<double>>) {
            if (k.reals == m) return k;
        } else {
            if (k.integers == m) return k;
        }
    }
    // Every member asked for is a key of its record's table.
    return table.front();
}

namespace range_tests {

enum class Side { Either, Below, Above };

// Names the key and tests every value it holds.
template <class Record>
bool beyond(RangeTests<Record>& tests, Side side, const KeySpec<Record>& k)
{
    // Recorded before the values are tested, so the early return below cannot skip it;
    // WarnUnnamedRanges relies on this to leave the key out. A NaN is neither below nor above a
    // bound and so never makes the result true.
    tests.named.push_back(k.key);
    for (double v : KeyValues(tests.record, k)) {
        const bool out = side == Side::Below   ? k.range.below(v)
                         : side == Side::Above ? k.range.above(v)
                                               : k.range.outside(v);
        if (out) return true;
    }
    return false;
}

// Within the fold, `beyond` has to stay the left operand of ||. With the operands swapped, a
// failure of the first member would short-circuit the call for the second, leaving that key
// unnamed.
template <class Record, class... Members>
bool any_beyond(RangeTests<Record>& tests, Side side, Members Record::*... members)
{
    // Each key is named even when an earlier one already failed.
    bool any = false;
    ((any = beyond(tests, side, SpecOf(tests.table, members)) || any), ...);
    return any;
}

}  // namespace range_tests

template <class Record, class... Members>
bool OutsideRange(RangeTests<Record>& tests, Members Record::*... members)
{
    return range_tests::any_beyond(tests, range_tests::Side::Either, members...);
}

// Tests the lower bound only, yet the key counts as named in full. WarnUnnamedRanges will then not
// test the upper bound, so a check that uses this must cover the other side itself where the range
// has one. The same holds for AboveRange with the sides exchanged.
template <class Record, class... Members>
bool BelowRange(RangeTests<Record>& tests, Members Record::*... members)
{
    return range_tests::any_beyond(tests, range_tests::Side::Below, members...);
}

template <class Record, class... Members>
bool AboveRange(RangeTests<Record>& tests, Members Record::*... members)
{
    return range_tests::any_beyond(tests, range_tests::Side::Above, members...);
}

// Has to run after all the tests that name keys, since it skips what `named` holds at the time of
// the call.
template <class Record>
bool WarnUnnamedRanges(const RangeTests<Record>& tests)
{
    bool warned = false;
    for (const KeySpec<Record>& k : tests.table) {
        // std::find compares the pointers, not the text. This works because `beyond` stores the
        // `key` pointer of the table entry itself; a name pushed from another string might not
        // match.
        if (k.range.any() || std::find(tests.named.begin(), tests.named.end(), k.key) != tests.named.end()) continue;
        const std::vector<double> values = KeyValues(tests.record, k);
        // One value outside is enough, and an array key gets a single warning however many of its
        // elements fail.
        if (std::none_of(values.begin(), values.end(), [&k](double v) { return k.range.outside(v); })) continue;
        console::print("warning: %s.\n", RangeViolation(k.key, k.range).c_str());
        warned = true;
    }
    return warned;
}

// The names are the table's own pointers, not copies. Their order carries over to UnknownFields,
// where it settles ties between equally close keys.
template <class Record>
std::vector<const char*> KeyNames(const std::vector<KeySpec<Record>>& table)
{
    std::vector<const char*> names;
    for (const KeySpec<Record>& k : table) names.push_back(k.key);
    return names;
}
