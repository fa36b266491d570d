// The reading rules shared by every parameter table, and the detection of
// fields that are no key.
#include "model/parameter_table.h"

#include <cstdio>
#include <cstring>

#include "model/grid_limits.h"

// Linear search in the view's order, so the first of two fields with the same name wins. The
// result points at the view's own element, and null means that no field has the name.
const ParmField* ParmView::find(const char* name) const
{
    for (const ParmField& f : fields)
        if (f.name == name) return &f;
    return nullptr;
}

int32_t UnableToRead(const char* key)
{
    console::print("Unable to read parameter %s\n", key);
    return 1;
}

bool TruncateToInt32(double x, int32_t& out)
{
    // Truncation comes before the range test, so 2147483647.9 is accepted as 2147483647 and
    // -2147483648.5 as -2147483648.
    const double t = std::trunc(x);
    // The test is written as a negated conjunction because both comparisons are false for NaN,
    // which is thereby refused along with the infinities. Past this line the cast is defined.
    if (!(t >= -2147483648.0 && t <= 2147483647.0)) return false;
    out = static_cast<int32_t>(t);
    return true;
}

int32_t OutsideInt32(const char* key, double x)
{
    // Written as MATLAB and Octave write them.
    char given[32];
    if (std::isnan(x))
        std::snprintf(given, sizeof given, "NaN");
    else if (std::isinf(x))
        std::snprintf(given, sizeof given, x > 0 ? "Inf" : "-Inf");
    else
        std::snprintf(given, sizeof given, "%g", x);
    console::print("Unable to read parameter %s: expected a number within the int32 range, got %s.\n", key, given);
    return 1;
}

namespace {

// The field `key` of element 1 when it holds a full real double array.
const ParmField* numeric_field(const ParmView& view, const char* key)
{
    if (!view.has_element) return nullptr;
    const ParmField* f = view.find(key);
    return f && f->numeric ? f : nullptr;
}

// The field `key` when it holds a full real double array, or null after
// printing why not: the bare "Unable to read parameter KEY" when the
// structure lacks it, else `expected` and the class the host names.
const ParmField* usable_field(const ParmView& view, const char* key, const char* expected)
{
    // A structure without an element is treated as lacking the key, so it gets the bare message as
    // well.
    const ParmField* f = view.has_element ? view.find(key) : nullptr;
    if (!f) {
        UnableToRead(key);
        return nullptr;
    }
    if (!f->numeric) {
        console::print("Unable to read parameter %s: expected %s, got %s.\n", key, expected,
                       f->kind.empty() ? "a value of another class" : f->kind.c_str());
        return nullptr;
    }
    return f;
}

// Optimal-string-alignment distance: insertions, deletions, substitutions
// and swaps of neighbours each cost one.
size_t edit_distance(const std::string& a, const std::string& b)
{
    // d[i][j] is the distance between the first i characters of a and the first j of b; row and
    // column 0 are pure deletions and insertions. For "btea" and "beta", the swap branch sets
    // d[3][3] to d[1][1] + 1 = 1, and the equal last letters carry that 1 to d[4][4]. Two
    // substitutions would have cost 2.
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

}  // namespace

int32_t ReadParmScalar(double& dest, const ParmView& view, const char* key)
{
    const ParmField* f = usable_field(view, key, "a real double scalar");
    if (!f) return 1;
    // An empty array has count 0 and is refused here, before data[0] is read. `dest` is written
    // only on success.
    if (f->count != 1) {
        console::print("Unable to read parameter %s: expected a scalar, got %zu elements.\n", key, f->count);
        return 1;
    }
    dest = f->data[0];
    return 0;
}

int32_t ReadParmScalar(int32_t& dest, const ParmView& view, const char* key)
{
    double x = 0;
    // The double overload has already printed its reason, so nothing more is printed on this path.
    // Afterwards 2.9 is stored as 2 and -2.9 as -2, and a refused value leaves `dest` as it was.
    if (ReadParmScalar(x, view, key)) return 1;
    return TruncateToInt32(x, dest) ? 0 : OutsideInt32(key, x);
}

int32_t ReadParmArray(double* dest, const ParmView& view, int32_t count, const char* key)
{
    const ParmField* f = numeric_field(view, key);
    // The sign is tested before the cast, since a negative count would turn into a huge size_t. An
    // exact match is needed because `dest` is only known to have room for `count` elements.
    if (!f || count < 0 || f->count != static_cast<size_t>(count)) return 1;
    // An empty value may have no data pointer at all.
    if (count > 0) std::memcpy(dest, f->data, static_cast<size_t>(count) * sizeof(double));
    return 0;
}

int32_t ReadParmVector(std::vector<double>& dest, const ParmView& view, int32_t count, const char* key,
                       const char* per)
{
    const ParmField* f = usable_field(view, key, "a real double array");
    if (!f) return 1;
    // A mismatch returns before `dest` is touched, so a wrong count neither allocates nor clears
    // anything. A count of 0 with an empty field passes and leaves `dest` empty.
    if (count < 0 || f->count != static_cast<size_t>(count)) {
        console::print("Unable to read parameter %s: expected %d element%s (%s), got %zu.\n", key, count,
                       count == 1 ? "" : "s", per, f->count);
        return 1;
    }
    dest.assign(static_cast<size_t>(count), 0.0);
    return ReadParmArray(dest.data(), view, count, key) ? UnableToRead(key) : 0;
}

int32_t CheckGridSize(const char* key, int32_t n)
{
    if (n >= 1) return 0;
    console::print("Unable to read parameter %s: the grid size must be at least 1.\n", key);
    return 1;
}

// `length` is 64-bit so that a product of two int32 sizes still fits when it is compared: 50000 by
// 50000 gives 2500000000 and is refused. The caller has to form the product in 64 bits for this to
// work.
int32_t CheckArrayLength(const char* key, int64_t length, const char* product)
{
    if (length <= 2147483647) return 0;
    console::print("Unable to read parameter %s: %s is larger than 2147483647.\n", key, product);
    return 1;
}

int32_t CheckInspectionMemory(const char* key, int64_t elements)
{
    // Eight bytes per double; the shift by 20 below turns the byte limit into MiB for the message.
    if (elements * 8 <= kMaxInspectionBytes) return 0;
    console::print("Unable to read parameter %s: the grids and transition matrices would take more than %d MiB.\n",
                   key, static_cast<int>(kMaxInspectionBytes >> 20));
    return 1;
}

// Writes the negation of the admissible interval, so an open bound, which is violated by equality
// too, gets "<=" or ">=". ClosedOpen(0, 1) gives "KEY < 0 || KEY >= 1". An infinite side adds no
// condition, and a range unbounded on both sides gives an empty string.
std::string RangeViolation(const char* key, const Range& range)
{
    auto bound = [key](const char* op, double value) {
        char text[64];
        std::snprintf(text, sizeof text, " %s %g", op, value);
        return key + std::string(text);
    };
    std::string condition;
    if (range.lo > -kInfinity) condition = bound(range.lo_open ? "<=" : "<", range.lo);
    if (range.hi < kInfinity)
        condition += (condition.empty() ? "" : " || ") + bound(range.hi_open ? ">=" : ">", range.hi);
    return condition;
}

std::vector<UnknownField> UnknownFields(const ParmView& view, const std::vector<const char*>& keys)
{
    std::vector<UnknownField> unknown;
    for (const ParmField& f : view.fields) {
        bool known = false;
        size_t best = 0;
        const char* nearest = nullptr;
        for (const char* key : keys) {
            if (f.name == key) {
                known = true;
                break;
            }
            const size_t d = edit_distance(f.name, key);
            // The strict comparison keeps the earlier key on a tie, so the order of `keys` decides
            // which suggestion is made.
            if (!nearest || d < best) {
                best = d;
                nearest = key;
            }
        }
        // With an empty key list `nearest` stays null and no field is reported, as there is
        // nothing to suggest.
        if (!known && nearest) unknown.push_back({f.name, nearest});
    }
    return unknown;
}

std::string UnknownFieldWarning(const UnknownField& f)
{
    return "Unknown parameter " + f.name + " is ignored; did you mean " + f.nearest + "?";
}
