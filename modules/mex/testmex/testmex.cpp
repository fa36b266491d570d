// Stand-in MEX and matrix API for tests: arrays in memory, console in a buffer.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "testmex_support.h"

// One type serves every class: `cls` tells which members hold the data, and m and n give the size.
// Logical and character arrays also keep their elements in `re`, one double each. A structure owns
// the arrays in its slots.
struct mxArray_tag {
    mxClassID cls = mxUNKNOWN_CLASS;
    size_t m = 0, n = 0;
    bool complex = false;
    bool sparse = false;         // double class: re holds the nonzeros
    std::vector<double> re, im;  // double class
    std::vector<int32_t> i32;    // int32 class
    std::vector<std::string> names;               // struct class: field names
    std::vector<std::vector<mxArray*>> elements;  // struct class: [element][field]
    mxArray_tag() { ++live(); }
    ~mxArray_tag()
    {
        // Deleting a value runs this destructor on its own fields, so a whole tree goes at once.
        // Unset slots are null, which delete ignores. An array may therefore sit in one slot only.
        for (auto& e : elements)
            for (mxArray* v : e) delete v;
        --live();
    }
    // Arrays now in existence, nested ones included; equal counts before and after a call show
    // that it left none behind.
    static long& live()
    {
        static long count = 0;
        return count;
    }
};

namespace {

// Solves may print from several threads at once.
std::mutex g_console_mutex;
std::string g_console;
// The length of g_console at each flush, so a test can tell which text had been printed by then.
std::vector<size_t> g_flushes;
std::vector<testmex::Warning> g_warnings;

// The position found is valid for `names` and for the slots of every element, which are kept in
// the same order; -1 when there is no such name.
int find_field(const mxArray* s, const char* name)
{
    for (size_t k = 0; k < s->names.size(); ++k)
        if (s->names[k] == name) return static_cast<int>(k);
    return -1;
}

std::string vformat(const char* fmt, va_list ap)
{
    va_list ap2;
    // Measuring the length uses up an argument list, so the first pass runs on a copy and `ap` is
    // left for the second.
    va_copy(ap2, ap);
    int len = std::vsnprintf(nullptr, 0, fmt, ap2);
    va_end(ap2);
    // A formatting error gives a negative length and hence an empty string.
    std::string out(len > 0 ? static_cast<size_t>(len) : 0, '\0');
    if (len > 0) std::vsnprintf(&out[0], out.size() + 1, fmt, ap);
    return out;
}

mxArray* new_double(size_t m, size_t n)
{
    auto* a = new mxArray;
    a->cls = mxDOUBLE_CLASS;
    a->m = m;
    a->n = n;
    a->re.assign(m * n, 0.0);
    return a;
}

}  // namespace

extern "C" {

bool mxIsStruct(const mxArray* a) { return a && a->cls == mxSTRUCT_CLASS; }
bool mxIsDouble(const mxArray* a) { return a && a->cls == mxDOUBLE_CLASS; }
bool mxIsComplex(const mxArray* a) { return a && a->complex; }

const char* mxGetClassName(const mxArray* a)
{
    // Reads the class directly, so `a` must not be null, unlike in the tests of class above.
    switch (a->cls) {
    case mxSTRUCT_CLASS: return "struct";
    case mxCHAR_CLASS: return "char";
    case mxLOGICAL_CLASS: return "logical";
    case mxDOUBLE_CLASS: return "double";
    case mxINT32_CLASS: return "int32";
    case mxUNKNOWN_CLASS: break;
    }
    return "unknown";
}
bool mxIsSparse(const mxArray* a) { return a && a->sparse; }

double mxGetScalar(const mxArray* a)
{
    // Octave refuses an empty array here; a module must not ask.
    if (!a || a->m * a->n == 0)
        throw testmex::MexError("", "invalid conversion from real matrix to real scalar");
    // `re` can be empty here although m * n is not 0, because it holds nonzeros only; the scalar
    // is then 0.
    if (a->sparse) return a->re.empty() ? 0.0 : a->re[0];
    switch (a->cls) {
    case mxDOUBLE_CLASS:
    case mxLOGICAL_CLASS:
    case mxCHAR_CLASS: return a->re[0];
    case mxINT32_CLASS: return a->i32[0];
    default: return 0.0;
    }
}

int mxGetFieldNumber(const mxArray* s, const char* name)
{
    if (!mxIsStruct(s)) return -1;
    return find_field(s, name);
}

// Null stands for several cases: no structure, an index out of range, an unknown name, or a field
// that was never set. The array returned still belongs to the structure.
mxArray* mxGetField(const mxArray* s, mwIndex index, const char* name)
{
    if (!mxIsStruct(s) || index >= s->elements.size()) return nullptr;
    int k = find_field(s, name);
    return k < 0 ? nullptr : s->elements[index][static_cast<size_t>(k)];
}

int mxGetNumberOfFields(const mxArray* s) { return mxIsStruct(s) ? static_cast<int>(s->names.size()) : 0; }

const char* mxGetFieldNameByNumber(const mxArray* s, int n)
{
    // The sign is tested before the cast, which would turn a negative number into a huge index.
    if (!mxIsStruct(s) || n < 0 || static_cast<size_t>(n) >= s->names.size()) return nullptr;
    // The pointer leads into the structure's own list of names, so it must not be kept across
    // set_field or remove_field.
    return s->names[static_cast<size_t>(n)].c_str();
}

mxArray* mxGetFieldByNumber(const mxArray* s, mwIndex index, int n)
{
    if (!mxIsStruct(s) || index >= s->elements.size() || n < 0 || static_cast<size_t>(n) >= s->names.size())
        return nullptr;
    return s->elements[index][static_cast<size_t>(n)];
}

size_t mxGetNumberOfElements(const mxArray* a) { return a ? a->m * a->n : 0; }

double* mxGetPr(const mxArray* a)
{
    // An int32 array keeps nothing in `re`, so it gives null just as an empty array does.
    if (!a || a->re.empty()) return nullptr;
    return const_cast<double*>(a->re.data());
}

mxArray* mxCreateStructMatrix(mwSize m, mwSize n, int nfields, const char** names)
{
    auto* a = new mxArray;
    a->cls = mxSTRUCT_CLASS;
    a->m = m;
    a->n = n;
    // With no fields, `names` is not read and may be null, as make_struct passes it.
    for (int k = 0; k < nfields; ++k) a->names.emplace_back(names[k]);
    // Every slot starts as null and stays so until mxSetField fills it.
    a->elements.assign(m * n, std::vector<mxArray*>(static_cast<size_t>(nfields), nullptr));
    return a;
}

mxArray* mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity flag)
{
    mxArray* a = new_double(m, n);
    if (flag == mxCOMPLEX) {
        a->complex = true;
        a->im.assign(m * n, 0.0);
    }
    return a;
}

// Only double arrays; the layer keeps two dimensions, the first and the
// product of the others, as MATLAB's two-dimensional view of the array.
mxArray* mxCreateNumericArray(mwSize ndim, const mwSize* dims, mxClassID cls, mxComplexity flag)
{
    if (cls != mxDOUBLE_CLASS || flag != mxREAL || ndim == 0)
        throw std::invalid_argument("mxCreateNumericArray: the test layer makes real double arrays");
    size_t n = 1;
    // Extents 4, 3 and 2 become 4 x 6.
    for (mwSize k = 1; k < ndim; ++k) n *= dims[k];
    return new_double(dims[0], n);
}

mxArray* mxCreateLogicalScalar(bool value) { return testmex::make_logical(value).release(); }

mxArray* mxCreateString(const char* text) { return testmex::make_string(text).release(); }

bool mxIsChar(const mxArray* a) { return a->cls == mxCHAR_CLASS; }

size_t mxGetM(const mxArray* a) { return a->m; }

int mxGetString(const mxArray* a, char* buf, mwSize n)
{
    // With n = 0 there is no room even for the terminating zero, so nothing is written.
    if (n == 0) return 1;
    buf[0] = '\0';
    if (a->cls != mxCHAR_CLASS) return 1;
    // For "abcde" and n = 4 this copies 3 characters, the buffer ends as "abc" and the result is
    // 1; "abc" fits exactly and gives 0.
    const size_t count = a->re.size() < n - 1 ? a->re.size() : n - 1;
    for (size_t i = 0; i < count; ++i) buf[i] = static_cast<char>(a->re[i]);
    buf[count] = '\0';
    return count < a->re.size() ? 1 : 0;
}

mxArray* mxCreateDoubleScalar(double value)
{
    mxArray* a = new_double(1, 1);
    a->re[0] = value;
    return a;
}

// Takes ownership of `value` and frees the one it replaces. When the index or the name does not
// exist, nothing is stored and `value` stays with the caller.
void mxSetField(mxArray* s, mwIndex index, const char* name, mxArray* value)
{
    if (!mxIsStruct(s) || index >= s->elements.size()) return;
    int k = find_field(s, name);
    if (k < 0) return;
    mxArray*& slot = s->elements[index][static_cast<size_t>(k)];
    // Setting the array that is already there must not free it.
    if (slot != value) delete slot;
    slot = value;
}

void mxDestroyArray(mxArray* a) { delete a; }

int mexPrintf(const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    std::string s = vformat(fmt, ap);
    va_end(ap);
    // The text is formatted before the lock is taken, and one locked append keeps the output of a
    // call in one piece.
    const std::lock_guard<std::mutex> lock(g_console_mutex);
    g_console += s;
    return static_cast<int>(s.size());
}

void mexErrMsgIdAndTxt(const char* id, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    std::string s = vformat(fmt, ap);
    va_end(ap);
    // Leaving by an exception keeps the promise not to return, and destructors run on the way up
    // to testmex::call, which catches it.
    throw testmex::MexError(id, s);
}

void mexWarnMsgIdAndTxt(const char* id, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    std::string s = vformat(fmt, ap);
    va_end(ap);
    const std::lock_guard<std::mutex> lock(g_console_mutex);
    g_warnings.push_back({id, s});
}

int mexEvalString(const char* command)
{
    const std::lock_guard<std::mutex> lock(g_console_mutex);
    // Only the command "flush" is recorded; any other is accepted and does nothing.
    if (std::strcmp(command, "flush") == 0) g_flushes.push_back(g_console.size());
    return 0;
}
}

namespace testmex {

std::string console()
{
    const std::lock_guard<std::mutex> lock(g_console_mutex);
    return g_console;
}
std::vector<size_t> flush_offsets()
{
    const std::lock_guard<std::mutex> lock(g_console_mutex);
    return g_flushes;
}
std::vector<Warning> warnings()
{
    const std::lock_guard<std::mutex> lock(g_console_mutex);
    return g_warnings;
}
void clear_console()
{
    // The three are cleared together under one lock: flush offsets count into the console text and
    // mean nothing without it.
    const std::lock_guard<std::mutex> lock(g_console_mutex);
    g_console.clear();
    g_flushes.clear();
    g_warnings.clear();
}
long live_arrays() { return mxArray_tag::live(); }

Array& Array::operator=(Array&& o) noexcept
{
    // Without this test, assigning an object to itself would free its array and then lose the
    // pointer.
    if (this != &o) {
        delete a_;
        a_ = o.a_;
        o.a_ = nullptr;
    }
    return *this;
}
Array::~Array() { delete a_; }
mxArray* Array::release()
{
    mxArray* a = a_;
    // The null left here keeps the destructor from freeing an array that now belongs to the
    // caller.
    a_ = nullptr;
    return a;
}

// The braces select the list overload, which makes a 1 x 1 array; a plain v would call this
// function again.
Array make_double(double v) { return make_double({v}); }

Array make_double(std::initializer_list<double> values)
{
    return make_double(std::vector<double>(values), values.size(), 1);
}

Array make_double(const std::vector<double>& values, size_t rows, size_t cols)
{
    // The values are taken in column order, as the matrix API lays them out, and must fill the
    // array exactly.
    if (rows * cols != values.size()) throw std::invalid_argument("make_double: size mismatch");
    mxArray* a = new_double(rows, cols);
    a->re = values;
    return Array(a);
}

Array make_empty_double() { return Array(new_double(0, 0)); }

Array make_complex(double re, double im)
{
    Array a = make_double(re);
    a.get()->complex = true;
    a.get()->im.assign(1, im);
    return a;
}

Array make_sparse(size_t rows, size_t cols, const std::vector<double>& values)
{
    mxArray* a = new_double(rows, cols);
    a->sparse = true;
    // `values` are the nonzeros alone, so their number is not compared with rows * cols.
    a->re = values;
    return Array(a);
}

Array make_int32(int32_t v)
{
    auto* a = new mxArray;
    a->cls = mxINT32_CLASS;
    a->m = a->n = 1;
    a->i32.assign(1, v);
    return Array(a);
}

Array make_logical(bool v)
{
    auto* a = new mxArray;
    a->cls = mxLOGICAL_CLASS;
    a->m = a->n = 1;
    a->re.assign(1, v ? 1.0 : 0.0);
    return Array(a);
}

Array make_string(const std::string& s)
{
    auto* a = new mxArray;
    a->cls = mxCHAR_CLASS;
    a->m = 1;
    a->n = s.size();
    // Going through unsigned char stores bytes above 127 as positive numbers, whether or not char
    // is signed; text and mxGetString cast them back.
    for (char ch : s) a->re.push_back(static_cast<unsigned char>(ch));
    return Array(a);
}

Array make_struct(size_t m, size_t n) { return Array(mxCreateStructMatrix(m, n, 0, nullptr)); }

void set_field(mxArray* s, const char* name, Array value, size_t index)
{
    if (!mxIsStruct(s)) throw std::invalid_argument("set_field: not a structure");
    if (find_field(s, name) < 0) {
        s->names.emplace_back(name);
        // Every element gets the new slot, not just the one being set, so that names and slots
        // stay in step; the others remain null.
        for (auto& e : s->elements) e.push_back(nullptr);
    }
    mxSetField(s, index, name, value.release());
}

void remove_field(mxArray* s, const char* name)
{
    int k = find_field(s, name);
    if (k < 0) return;
    s->names.erase(s->names.begin() + k);
    for (auto& e : s->elements) {
        // The value is freed before its slot is erased, since erasing a raw pointer frees nothing.
        delete e[static_cast<size_t>(k)];
        e.erase(e.begin() + k);
    }
}

Array copy(const mxArray* a)
{
    // An unset field comes back as an empty Array, whose release gives null, so it is unset in the
    // copy too.
    if (!a) return Array();
    auto* c = new mxArray;
    c->cls = a->cls;
    c->m = a->m;
    c->n = a->n;
    c->complex = a->complex;
    c->sparse = a->sparse;
    c->re = a->re;
    c->im = a->im;
    c->i32 = a->i32;
    c->names = a->names;
    for (const auto& e : a->elements) {
        std::vector<mxArray*> ce;
        // Fields are copied recursively, so the copy shares no array with the source.
        for (const mxArray* v : e) ce.push_back(copy(v).release());
        c->elements.push_back(std::move(ce));
    }
    return Array(c);
}

size_t rows(const mxArray* a) { return a ? a->m : 0; }
size_t cols(const mxArray* a) { return a ? a->n : 0; }
std::vector<std::string> field_names(const mxArray* s) { return mxIsStruct(s) ? s->names : std::vector<std::string>{}; }
std::vector<double> values(const mxArray* a) { return a ? a->re : std::vector<double>{}; }
bool is_logical(const mxArray* a) { return a && a->cls == mxLOGICAL_CLASS; }
std::string text(const mxArray* a)
{
    std::string s;
    if (a && a->cls == mxCHAR_CLASS)
        for (double ch : a->re) s += static_cast<char>(ch);
    return s;
}

Call call(MexFunction fn, int nlhs, const std::vector<const mxArray*>& inputs)
{
    Call result;
    // Clearing first means that the result holds the console text and warnings of this call alone.
    clear_console();
    // There is at least one slot, because an entry may set plhs[0] even when nlhs is 0.
    std::vector<mxArray*> plhs(static_cast<size_t>(nlhs > 0 ? nlhs : 1), nullptr);
    try {
        fn(nlhs, plhs.data(), static_cast<int>(inputs.size()), const_cast<const mxArray**>(inputs.data()));
    } catch (const MexError& e) {
        result.raised = true;
        result.error_id = e.id;
        result.error_text = e.text;
    }
    // Each Array takes over its slot. There are nlhs outputs even after an error, null where the
    // entry set nothing.
    for (int k = 0; k < nlhs; ++k) result.outputs.emplace_back(plhs[static_cast<size_t>(k)]);
    // With nlhs = 0 there is one output if the entry set it and none otherwise.
    if (nlhs == 0 && plhs[0]) result.outputs.emplace_back(plhs[0]);
    result.console = console();
    result.warnings = warnings();
    return result;
}

}  // namespace testmex
