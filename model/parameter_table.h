// The machinery behind a parameter table: one entry per key of a parameter
// structure, with the record member it fills, its type, where it appears in
// the report, the range the plausibility checks admit and the infinity (if
// any) the model gives a meaning. Reading, the report, the finiteness and
// range checks and the detection of misspelled keys are driven by a table;
// the current and the legacy record each have one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "model/parameter_view.h"

enum class KeyType {
    Double,     // a real scalar
    Int32,      // a scalar truncated toward zero to an int32
    GridSize,   // an Int32 that sizes arrays: at least 1, checked as soon as it is read
    Regimes,    // the Int32 number of update regimes R, at least 1
    PerRegime,  // R doubles
    PerSwitch,  // R - 1 values truncated to int32
};

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// An interval of admissible values. `outside` is false for NaN, as every
// plausibility test is: NaN is caught by the finiteness test instead.
struct Range {
    double lo = -kInfinity;
    double hi = kInfinity;
    bool lo_open = false;
    bool hi_open = false;

    bool outside(double v) const { return below(v) || above(v); }
    bool below(double v) const { return v < lo || (lo_open && v == lo); }
    bool above(double v) const { return v > hi || (hi_open && v == hi); }
    bool any() const { return lo == -kInfinity && hi == kInfinity; }
};

inline constexpr Range kAnyValue{};
constexpr Range Above(double lo) { return {lo, kInfinity, true, false}; }
constexpr Range AtLeast(double lo) { return {lo, kInfinity, false, false}; }
constexpr Range Closed(double lo, double hi) { return {lo, hi, false, false}; }
constexpr Range ClosedOpen(double lo, double hi) { return {lo, hi, false, true}; }
constexpr Range Open(double lo, double hi) { return {lo, hi, true, true}; }

// The infinity a double key may take because the model gives it a meaning
// (for instance no cap at all); every other non-finite value is refused.
enum class Infinity { None, Plus, Minus };

template <class Record>
struct KeySpec {
    const char* key;
    KeyType type;
    int report;  // position of the key's line in the report; 0: not reported
    Range range;
    Infinity infinity;
    double Record::*real = nullptr;                    // Double
    int32_t Record::*integer = nullptr;                // Int32, GridSize, Regimes
    std::vector<double> Record::*reals = nullptr;      // PerRegime
    std::vector<int32_t> Record::*integers = nullptr;  // PerSwitch
};

// The member pointer of a table entry follows from the member's type.
template <class Record, class Member>
KeySpec<Record> Spec(const char* key, KeyType type, int report, Range range, Infinity inf, Member Record::*m)
{
    KeySpec<Record> k{key, type, report, range, inf};
    if constexpr (std::is_same_v<Member, double>)
        k.real = m;
    else if constexpr (std::is_same_v<Member, int32_t>)
        k.integer = m;
    else if constexpr (std::is_same_v<Member, std::vector<double>>)
        k.reals = m;
    else
        k.integers = m;
    return k;
}

// The table of a record type, in reading order. Each record defines its own
// through LIQ_DEFINE_PARAMETER_TABLE.
template <class Record>
const std::vector<KeySpec<Record>>& ParameterTable();

// A record's member type for each key type.
#define LIQ_KEY_TYPE_Double double
#define LIQ_KEY_TYPE_Int32 int32_t
#define LIQ_KEY_TYPE_GridSize int32_t
#define LIQ_KEY_TYPE_Regimes int32_t
#define LIQ_KEY_TYPE_PerRegime std::vector<double>
#define LIQ_KEY_TYPE_PerSwitch std::vector<int32_t>

// Declares the record's member of one table line.
#define LIQ_DECLARE_KEY(name, type, report, range, inf) LIQ_KEY_TYPE_##type name{};

// Defines ParameterTable<Record>() from the record's key list.
#define LIQ_TABLE_ENTRY(name, type, report, range, inf) \
    Spec(#name, KeyType::type, report, range, Infinity::inf, &TableRecord::name),
#define LIQ_DEFINE_PARAMETER_TABLE(Record, KEYS)                                  \
    template <>                                                                   \
    const std::vector<KeySpec<Record>>& ParameterTable<Record>()                  \
    {                                                                             \
        using TableRecord = Record;                                               \
        static const std::vector<KeySpec<Record>> table = {KEYS(LIQ_TABLE_ENTRY)}; \
        return table;                                                             \
    }

// ---------------------------------------------------------------------------
// Reading: the rules every key of every table follows.

// "Unable to read parameter KEY" and a newline; always 1.
int32_t UnableToRead(const char* key);

// Truncates x toward zero into out; false, leaving out as it was, when that
// is undefined (NaN, infinite or outside the int32 range).
bool TruncateToInt32(double x, int32_t& out);

// "Unable to read parameter KEY: expected a number within the int32 range,
// got X." and a newline; always 1.
int32_t OutsideInt32(const char* key, double x);

// A scalar key: exactly one element of a real double array. An int32
// destination takes the value truncated toward zero and refuses NaN,
// infinities and values outside the int32 range. Returns 0, or 1 after
// printing "Unable to read parameter KEY", alone for a key the structure
// lacks, else with what the key takes and what it holds.
int32_t ReadParmScalar(double& dest, const ParmView& view, const char* key);
int32_t ReadParmScalar(int32_t& dest, const ParmView& view, const char* key);

// Copies the `count` elements of array key `key` into `dest`. Returns 1,
// printing nothing, when the key is absent, unusable, or has another count.
int32_t ReadParmArray(double* dest, const ParmView& view, int32_t count, const char* key);

// Refuses a grid size below 1, or an array of `length` elements (named
// `product` in the message) longer than the int32 range; 0, or 1 after
// printing "Unable to read parameter KEY: " and the reason.
int32_t CheckGridSize(const char* key, int32_t n);
int32_t CheckArrayLength(const char* key, int64_t length, const char* product);

// Refuses, for the inspection modules, a record whose arrays would hold more
// than kMaxInspectionBytes in `elements` doubles; 0, or 1 after printing why.
int32_t CheckInspectionMemory(const char* key, int64_t elements);

// Reads every key of `table` in order into `record`, stopping at the first
// failure. After each GridSize key, `check_sizes(record, key)` refuses sizes
// the record cannot use (it returns 0 or 1 after printing why). The arrays of
// the update schedule are sized only once the structure is known to hold that
// many elements, so a mistyped count never sizes a buffer.
template <class Record, class SizeCheck>
int32_t ReadTable(Record& record, const std::vector<KeySpec<Record>>& table, const ParmView& view,
                  SizeCheck check_sizes);

// ---------------------------------------------------------------------------
// Report and finiteness.

// A report line that is not a key: "<label>: %g".
struct DerivedLine {
    int report;
    const char* label;
    double value;
};

// The header, then the keys' and the derived lines by report position, then
// the update schedule: the PerSwitch lines "KEY[i]: %d", and for each regime
// i the PerRegime lines "KEY[i]: %g" in table order.
template <class Record>
void PrintTable(const Record& record, const std::vector<KeySpec<Record>>& table, const char* header,
                const std::vector<DerivedLine>& derived);

// Every value a key holds in the record, as doubles: one for a scalar key,
// one per element for an array key.
template <class Record>
std::vector<double> KeyValues(const Record& record, const KeySpec<Record>& k);

// One warning per double key (or weight array) holding a NaN, "warning: KEY is
// not a number.", or an infinity the model gives no meaning, "warning: KEY is
// not finite.". Returns true when any was printed.
template <class Record>
bool WarnNonFinite(const Record& record, const std::vector<KeySpec<Record>>& table);

// The table entry of a record member.
template <class Record, class Member>
const KeySpec<Record>& SpecOf(const std::vector<KeySpec<Record>>& table, Member Record::*m);

// ---------------------------------------------------------------------------
// Range tests. A check routine writes its own tests with their own warnings,
// each naming its keys through OutsideRange, BelowRange or AboveRange; then
// WarnUnnamedRanges tests every key no test named against the range its table
// line declares. So a range in the table always applies, and a new key needs
// no test of its own.

template <class Record>
struct RangeTests {
    const Record& record;
    const std::vector<KeySpec<Record>>& table;
    std::vector<const char*> named = {};  // the keys a test has named
};

// True when a value of any of `members` lies outside its range (below it,
// above it). Every member counts as named, whatever the outcome, so a test
// names all its keys in one call.
template <class Record, class... Members>
bool OutsideRange(RangeTests<Record>& tests, Members Record::*... members);
template <class Record, class... Members>
bool BelowRange(RangeTests<Record>& tests, Members Record::*... members);
template <class Record, class... Members>
bool AboveRange(RangeTests<Record>& tests, Members Record::*... members);

// The failed condition of a range in the style of the checks' warnings:
// "KEY <= 0", "KEY < 2 || KEY > 256".
std::string RangeViolation(const char* key, const Range& range);

// "warning: " and the RangeViolation of each key that no test named and whose
// value lies outside its range, in table order. Returns true when any was
// printed.
template <class Record>
bool WarnUnnamedRanges(const RangeTests<Record>& tests);

// ---------------------------------------------------------------------------
// Fields that are no key: a misspelling, or a key of another form.

struct UnknownField {
    std::string name;
    std::string nearest;  // the known key closest to it
};

// The keys of a table, in reading order.
template <class Record>
std::vector<const char*> KeyNames(const std::vector<KeySpec<Record>>& table);

// The fields of `view` that are none of `keys`, in the view's order.
std::vector<UnknownField> UnknownFields(const ParmView& view, const std::vector<const char*>& keys);

// "Unknown parameter NAME is ignored; did you mean NEAREST?"
std::string UnknownFieldWarning(const UnknownField& f);

#include "model/parameter_table_impl.h"
